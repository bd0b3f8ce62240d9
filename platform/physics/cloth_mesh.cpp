/*
 * Turns a triangle mesh into the distance constraints a cloth is solved with, and saves and
 * restores the result as bytes. Cook derives the constraints from the triangles, while Read takes
 * them from the bytes without deriving them again, so Write and Read must agree on field order and
 * sizes. Both ways of filling a mesh clear it first and leave it empty on failure.
 */
#include "cloth_mesh.h"

#include <algorithm>
#include <cstring>

#include "blob.h"

namespace physics {
namespace {

constexpr std::uint32_t kClothMagic = 0x4854434C;  // "LCTH"

// One record per triangle side. Ordering the two ends lets triangles that run along a shared edge
// in opposite directions produce matching keys.
struct HalfEdge {
  std::uint32_t lo, hi;   // the edge's vertices, lo < hi
  std::uint32_t opposite; // the triangle's third vertex
};

}  // namespace

void ClothMesh::Clear() {
  rest_.clear();
  invMass_.clear();
  triangles_.clear();
  stretch_.clear();
  bend_.clear();
}

bool ClothMesh::Cook(const void *points, std::size_t pointCount, std::size_t pointStride,
                     const void *masses, std::size_t massStride, const void *triangles,
                     std::size_t triangleCount, std::size_t triangleStride, bool indices16) {
  Clear();
  if (!points || !triangles || pointCount == 0 || triangleCount == 0) return false;
  rest_.resize(pointCount);
  invMass_.assign(pointCount, 1.0f);
  for (std::size_t i = 0; i < pointCount; ++i) {
    rest_[i] = ReadStridedPoint(points, pointStride, i);
    if (masses) {
      float m;
      std::memcpy(&m, static_cast<const std::uint8_t *>(masses) + i * massStride, sizeof m);
      // A mass of zero or less, or NaN, makes the vertex immovable. Without a mass array each
      // vertex weighs 1.
      invMass_[i] = m > 0 ? 1.0f / m : 0.0f;
    }
  }
  ReadStridedTriangles(triangles, triangleCount, triangleStride, indices16, &triangles_);
  if (!BuildConstraints()) {
    Clear();
    return false;
  }
  return true;
}

bool ClothMesh::BuildConstraints() {
  const std::size_t n = rest_.size();
  std::vector<HalfEdge> edges;
  edges.reserve(triangles_.size());
  for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
    const std::uint32_t v[3] = {triangles_[t], triangles_[t + 1], triangles_[t + 2]};
    // Must come before the indices are used on rest_ below. Triangles that repeat a vertex are
    // refused because a side would join a vertex to itself.
    if (v[0] >= n || v[1] >= n || v[2] >= n) return false;
    if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) return false;
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = v[k], b = v[(k + 1) % 3];
      edges.push_back({std::min(a, b), std::max(a, b), v[(k + 2) % 3]});
    }
  }
  // Brings equal edges together for the grouping below; comparing the opposite vertex as well
  // makes the constraint order repeatable.
  std::sort(edges.begin(), edges.end(), [](const HalfEdge &x, const HalfEdge &y) {
    return x.lo != y.lo ? x.lo < y.lo : x.hi != y.hi ? x.hi < y.hi : x.opposite < y.opposite;
  });
  // Each group of equal edges gives one stretch constraint. A square cut into triangles 0 1 2 and
  // 0 2 3 has five edges; only edge 0-2 has two triangles, so one bend constraint joins 1 and 3. A
  // border edge gives no bend, an edge with three triangles up to three.
  for (std::size_t i = 0; i < edges.size();) {
    std::size_t j = i + 1;
    while (j < edges.size() && edges[j].lo == edges[i].lo && edges[j].hi == edges[i].hi) ++j;
    const HalfEdge &e = edges[i];
    stretch_.push_back({e.lo, e.hi, Length(rest_[e.lo] - rest_[e.hi])});
    // Each pair of triangles on this edge bends about it.
    for (std::size_t a = i; a < j; ++a)
      for (std::size_t b = a + 1; b < j; ++b) {
        const std::uint32_t p = edges[a].opposite, q = edges[b].opposite;
        // Equal opposites mean the same triangle appears twice, and the constraint would join a
        // vertex to itself.
        if (p != q) bend_.push_back({p, q, Length(rest_[p] - rest_[q])});
      }
    i = j;
  }
  return true;
}

// Layout: five 4-byte header words, then 16 bytes per vertex, 12 per triangle and 12 per
// constraint. The square above takes 20 + 64 + 24 + 60 + 12 = 180 bytes.
void ClothMesh::Write(std::vector<std::uint8_t> *out) const {
  BlobWriter w(out);
  w.U32(kClothMagic);
  w.U32(static_cast<std::uint32_t>(rest_.size()));
  w.U32(static_cast<std::uint32_t>(triangles_.size() / 3));
  w.U32(static_cast<std::uint32_t>(stretch_.size()));
  w.U32(static_cast<std::uint32_t>(bend_.size()));
  for (std::size_t i = 0; i < rest_.size(); ++i) {
    w.V3(rest_[i]);
    w.F32(invMass_[i]);
  }
  for (std::uint32_t i : triangles_) w.U32(i);
  for (const DistanceConstraint &c : stretch_) { w.U32(c.a); w.U32(c.b); w.F32(c.rest); }
  for (const DistanceConstraint &c : bend_) { w.U32(c.a); w.U32(c.b); w.F32(c.rest); }
}

bool ClothMesh::Read(const std::uint8_t *data, std::size_t size) {
  Clear();
  BlobReader r(data, size);
  std::uint32_t magic = 0, vertices = 0, tris = 0, stretch = 0, bend = 0;
  if (!r.U32(&magic) || magic != kClothMagic || !r.U32(&vertices) || !r.U32(&tris) ||
      !r.U32(&stretch) || !r.U32(&bend))
    return false;
  // 16 bytes are three position floats and the inverse mass. Checking first keeps a damaged count
  // from causing a huge allocation.
  bool ok = r.Holds(vertices, 16);
  if (ok) {
    rest_.resize(vertices);
    invMass_.resize(vertices);
    for (std::uint32_t i = 0; i < vertices; ++i) ok = r.V3(&rest_[i]) && r.F32(&invMass_[i]) && ok;
  }
  ok = ok && r.Holds(tris, 12);
  if (ok) {
    triangles_.resize(std::size_t(tris) * 3);
    // With `ok` last, reading goes on after a bad index, yet one failure is never overwritten by a
    // later success.
    for (std::uint32_t &i : triangles_) ok = r.U32(&i) && i < vertices && ok;
  }
  for (std::vector<DistanceConstraint> *list : {&stretch_, &bend_}) {
    const std::uint32_t count = list == &stretch_ ? stretch : bend;
    ok = ok && r.Holds(count, 12);
    if (!ok) break;
    list->resize(count);
    for (DistanceConstraint &c : *list)
      ok = r.U32(&c.a) && r.U32(&c.b) && r.F32(&c.rest) && c.a < vertices && c.b < vertices && ok;
  }
  // Leftover bytes also count as damage, and a mesh without vertices or triangles is refused just
  // as in Cook.
  if (!ok || !r.AtEnd() || vertices == 0 || tris == 0) {
    Clear();
    return false;
  }
  return true;
}

}  // namespace physics
