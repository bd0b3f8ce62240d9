// Plain vectors of the engine interface. Positions are (x, y, z), or
// (x, y, z, w) with w = 1; orientations are quaternions (x, y, z, w); colours
// are (r, g, b, a) in x, y, z, w. No operations: callers do their own maths.
#pragma once

namespace qel3d {

struct vec3 {
  float x, y, z;
};

struct vec4 {
  float x, y, z, w;
};

static_assert(sizeof(vec3) == 12, "vec3 is three packed floats");
static_assert(sizeof(vec4) == 16, "vec4 is four packed floats");

}  // namespace qel3d
