/*
 * Turns buffer usage names into small codes and checks window sizes against the accepted range.
 */
#include "host_settings.h"

#include <cstring>

int buffer_usage_code(const char *glName) {
  static const char *const kNames[] = {"GL_STATIC_DRAW", "GL_STATIC_READ", "GL_DYNAMIC_DRAW",
                                       "GL_DYNAMIC_READ", "GL_STREAM_DRAW", "GL_STREAM_READ"};
  if (glName == nullptr)
    return -1;
  for (int i = 0; i < 6; ++i) {
    // The limit exceeds every name's length, so only whole names match: "GL_DYNAMIC_DRAW" at index
    // 2 gives 3.
    if (std::strncmp(glName, kNames[i], 127) == 0)
      return i + 1;
  }
  return -1;
}

bool is_valid_window_size(long long pixels) { return pixels >= kMinWindowSize && pixels <= kMaxWindowSize; }
