#include "gl_version.h"

bool NYX5_ParseGLVersionText(const char *text, int *major, int *minor, bool *needsQuery) {
  // Anything but a digit first is no version text at all.
  if (!text || text[0] < '0' || text[0] > '9') return false;
  *major = text[0] - '0';
  *needsQuery = *major >= 3;
  if (!*needsQuery) {
    // Never read past the terminator of a short text.
    *minor = (text[0] != '\0' && text[1] != '\0' && text[2] != '\0') ? text[2] - '0' : 0;
  }
  return true;
}
