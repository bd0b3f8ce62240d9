#include "gl_version.h"

#include <windows.h>

#include <GL/glew.h>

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

bool NYX5_QueryGLVersion(int &major, int &minor) {
  bool needsQuery = false;
  if (!NYX5_ParseGLVersionText(reinterpret_cast<const char *>(glGetString(GL_VERSION)), &major,
                               &minor, &needsQuery)) {
    return false;
  }
  if (needsQuery) {
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
  }
  return true;
}

int NYX5_QueryGLSamples() {
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLES, &samples);
  return samples;
}
