// Meshes and settings the physics tests share.
#pragma once

#include <cstdint>
#include <vector>

#include "cloth_mesh.h"
#include "fluid.h"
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

// The benchmark's fluid: 7 particles per metre, kernel 3, stiffness 50,
// viscosity 100, lifting acceleration 5 m/s^2.
inline FluidParams BenchmarkFluid(std::uint32_t maxParticles) {
  FluidParams p;
  p.maxParticles = maxParticles;
  p.restParticlesPerMeter = 7;
  p.kernelRadiusMultiplier = 3;
  p.motionLimitMultiplier = 3;
  p.collisionDistanceMultiplier = 0.12f;
  p.stiffness = 50;
  p.viscosity = 100;
  p.externalAcceleration = {0, 5, 0};
  p.restitution = 0.4f;
  p.dynamicFriction = 0.5f;
  return p;
}

}  // namespace testing
}  // namespace physics
