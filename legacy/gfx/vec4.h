// Four floats for points, colours and vertex attributes handed to the
// graphics library. Points carry w = 1, directions w = 0.
#pragma once

struct vec4 {
  float x, y, z, w;
};
