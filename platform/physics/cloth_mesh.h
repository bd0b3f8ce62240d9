// A cooked cloth mesh: the rest shape of any triangle mesh (a rectangular
// flag is one case) with the constraints the solver keeps: one stretch
// constraint per edge and one bend constraint per pair of triangles that
// share an edge (between the two vertices opposite that edge). Cooking
// allocates; a cloth made from the mesh never does again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "live_objects.h"
#include "vec.h"

namespace physics {

struct DistanceConstraint {
  std::uint32_t a, b;
  float rest;  // distance in the rest shape
};

class ClothMesh : public LiveObject {
 public:
  // Points with any stride (x, y, z floats first); optional per-vertex
  // masses (floats, any stride; 0 pins the vertex) ; triangles of 16- or
  // 32-bit indices with any stride. False when a count is zero, an index is
  // out of range or a triangle repeats a vertex.
  bool Cook(const void *points, std::size_t pointCount, std::size_t pointStride,
            const void *masses, std::size_t massStride, const void *triangles,
            std::size_t triangleCount, std::size_t triangleStride, bool indices16);

  // Cooked bytes (see blob.h) and back; Read refuses damaged bytes.
  void Write(std::vector<std::uint8_t> *out) const;
  bool Read(const std::uint8_t *data, std::size_t size);

  std::size_t VertexCount() const { return rest_.size(); }
  std::size_t TriangleCount() const { return triangles_.size() / 3; }
  const std::vector<Vec3> &RestPositions() const { return rest_; }
  // Inverse mass per vertex (0: pinned by the mesh itself).
  const std::vector<float> &InverseMasses() const { return invMass_; }
  const std::vector<std::uint32_t> &Triangles() const { return triangles_; }
  const std::vector<DistanceConstraint> &Stretch() const { return stretch_; }
  const std::vector<DistanceConstraint> &Bend() const { return bend_; }

 private:
  bool BuildConstraints();
  void Clear();
  std::vector<Vec3> rest_;
  std::vector<float> invMass_;
  std::vector<std::uint32_t> triangles_;
  std::vector<DistanceConstraint> stretch_;
  std::vector<DistanceConstraint> bend_;
};

}  // namespace physics
