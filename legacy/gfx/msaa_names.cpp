/*
 * Maps an antialiasing name to its OpenGL sample count by linear search; a null or unlisted name
 * gives 0, just like "Off".
 */
#include "msaa_names.h"

#include <cstring>

namespace {

struct MsaaSamples {
  const char *name;
  int samples;
};

const MsaaSamples kOpenGLSamples[] = {
    {"Off", 0},
    {"2X MSAA", 2},
    {"4X MSAA", 4},
    {"8X MSAA", 8},
};

}  // namespace

int NYX5_GetMSAASamplesOpenGL(const char *msaaName) {
  if (!msaaName) return 0;
  for (const MsaaSamples &entry : kOpenGLSamples) {
    if (std::strcmp(entry.name, msaaName) == 0) return entry.samples;
  }
  return 0;
}
