// Mesh records as the data libraries hand them out (and as the asset
// generator writes them): plain little-endian floats and 32-bit indices, the
// same in 32- and 64-bit programs.
#pragma once

#include <cstdint>

struct MeshVertex {
  float x, y, z;     // position
  float nx, ny, nz;  // unit normal
  float u, v;        // texture coordinates
};

// The meshes are triangle soups: face k is (3k, 3k + 1, 3k + 2, 0).
struct MeshFace {
  uint32_t i0, i1, i2;
  uint32_t unused;  // always 0
};

static_assert(sizeof(MeshVertex) == 32, "MeshVertex is 32 bytes in every program");
static_assert(sizeof(MeshFace) == 16, "MeshFace is 16 bytes in every program");
