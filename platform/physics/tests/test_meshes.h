// Meshes the physics tests share.
#pragma once

#include <cstdint>
#include <vector>

#include "cloth_mesh.h"
#include "vec.h"

namespace physics {
namespace testing {

// A flat grid of (cols + 1) x (rows + 1) vertices in the x-z plane (y = 0),
// `width` along x and `height` along z, from (0, 0, 0); two triangles per
// cell, 32-bit indices.
struct Grid {
  std::vector<Vec3> points;
  std::vector<std::uint32_t> indices;
  int cols = 0, rows = 0;
  std::uint32_t Index(int col, int row) const { return static_cast<std::uint32_t>(row * (cols + 1) + col); }
};

inline Grid MakeGrid(float width, float height, int cols, int rows) {
  Grid g;
  g.cols = cols;
  g.rows = rows;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c)
      g.points.push_back({width * c / cols, 0, height * r / rows});
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const std::uint32_t a = g.Index(c, r), b = g.Index(c + 1, r), d = g.Index(c, r + 1),
                          e = g.Index(c + 1, r + 1);
      g.indices.insert(g.indices.end(), {a, d, b, b, d, e});
    }
  return g;
}

inline bool CookGrid(const Grid &g, ClothMesh *mesh) {
  return mesh->Cook(g.points.data(), g.points.size(), sizeof(Vec3), nullptr, 0, g.indices.data(),
                    g.indices.size() / 3, 12, false);
}

}  // namespace testing
}  // namespace physics
