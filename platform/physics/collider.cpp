/*
 * Tests a point against a plane, sphere, box or triangle mesh grown by a margin, and moves it out
 * onto the grown surface. Mesh data enters through Build from raw arrays or through Read from
 * cooked bytes; both end in Finish, which checks the indices and computes the bounds PushOut
 * rejects against. The Make functions set the kind that the queries switch on. Boxes and meshes
 * are tested in their local frame and the result is turned back to world space.
 */
#include "collider.h"

#include <cmath>
#include <cstring>

#include "blob.h"

namespace physics {
namespace {

constexpr std::uint32_t kMeshMagic = 0x48534D54;  // "TMSH"

// The point of triangle (a, b, c) closest to p (Ericson's region test).
Vec3 ClosestOnTriangle(const Vec3 &p, const Vec3 &a, const Vec3 &b, const Vec3 &c) {
  // Dot products along the edges sort p into a corner, edge or inner region, and only inner points
  // reach the end. For a = (0,0,0), b = (1,0,0), c = (0,1,0) and p = (0.25,0.25,1), vb and vc are
  // 0.25 and va is 0.5, giving (0.25,0.25,0). The triangle must have an area, or the final
  // division fails; PushOut skips flat ones first.
  const Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = Dot(ab, ap), d2 = Dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const Vec3 bp = p - b;
  const float d3 = Dot(ab, bp), d4 = Dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const Vec3 cp = p - c;
  const float d5 = Dot(ab, cp), d6 = Dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = 1.0f / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

}  // namespace

// --- Triangle meshes ----------------------------------------------------------

bool TriangleMesh::Build(const void *points, std::size_t pointCount, std::size_t pointStride,
                         const void *triangles, std::size_t triangleCount,
                         std::size_t triangleStride, bool indices16) {
  points_.clear();
  indices_.clear();
  if (!points || !triangles || pointCount == 0 || triangleCount == 0) return false;
  points_.resize(pointCount);
  for (std::size_t i = 0; i < pointCount; ++i) points_[i] = ReadStridedPoint(points, pointStride, i);
  ReadStridedTriangles(triangles, triangleCount, triangleStride, indices16, &indices_);
  return Finish();
}

bool TriangleMesh::Finish() {
  // Indices are checked once here, because PushOut looks points up without a range check.
  for (std::uint32_t index : indices_) {
    if (index >= points_.size()) {
      points_.clear();
      indices_.clear();
      return false;
    }
  }
  boundsMin_ = boundsMax_ = points_.empty() ? Vec3() : points_[0];
  for (const Vec3 &p : points_) {
    boundsMin_ = Min(boundsMin_, p);
    boundsMax_ = Max(boundsMax_, p);
  }
  return !points_.empty() && !indices_.empty();
}

void TriangleMesh::Write(std::vector<std::uint8_t> *out) const {
  BlobWriter w(out);
  // Read expects this same order: magic, point count, triangle count, points, indices. The bounds
  // are left out because Finish works them out again.
  w.U32(kMeshMagic);
  w.U32(static_cast<std::uint32_t>(points_.size()));
  w.U32(static_cast<std::uint32_t>(indices_.size() / 3));
  for (const Vec3 &p : points_) w.V3(p);
  for (std::uint32_t i : indices_) w.U32(i);
}

bool TriangleMesh::Read(const std::uint8_t *data, std::size_t size) {
  points_.clear();
  indices_.clear();
  BlobReader r(data, size);
  std::uint32_t magic = 0, pointCount = 0, triangleCount = 0;
  if (!r.U32(&magic) || magic != kMeshMagic || !r.U32(&pointCount) || !r.U32(&triangleCount))
    return false;
  // Each count is tested against the blob at 12 bytes an item before the resize, so a damaged
  // count cannot ask for a huge array.
  if (!r.Holds(pointCount, 12)) return false;
  points_.resize(pointCount);
  for (Vec3 &p : points_) r.V3(&p);
  if (!r.Holds(triangleCount, 12)) return false;
  indices_.resize(std::size_t(triangleCount) * 3);
  for (std::uint32_t &i : indices_) r.U32(&i);
  if (!r.AtEnd()) {
    points_.clear();
    indices_.clear();
    return false;
  }
  return Finish();
}

// --- Colliders ----------------------------------------------------------------

std::unique_ptr<Collider> Collider::MakePlane(const Vec3 &normal, float distance) {
  std::unique_ptr<Collider> c(new Collider());
  c->kind_ = ShapeKind::Plane;
  c->SetPlane(normal, distance);
  return c;
}

void Collider::SetPlane(const Vec3 &normal, float distance) {
  normal_ = Normalized(normal);
  if (LengthSq(normal_) == 0) normal_ = {0, 1, 0};
  distance_ = distance;
}

std::unique_ptr<Collider> Collider::MakeSphere(float radius, const Pose &pose) {
  std::unique_ptr<Collider> c(new Collider());
  c->kind_ = ShapeKind::Sphere;
  c->radius_ = std::fabs(radius);
  c->pose_ = pose;
  return c;
}

std::unique_ptr<Collider> Collider::MakeBox(const Vec3 &halfExtents, const Pose &pose) {
  std::unique_ptr<Collider> c(new Collider());
  c->kind_ = ShapeKind::Box;
  c->halfExtents_ = {std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
  c->pose_ = pose;
  return c;
}

std::unique_ptr<Collider> Collider::MakeMesh(std::shared_ptr<const TriangleMesh> mesh,
                                             const Pose &pose) {
  // The mesh queries dereference mesh_ without a check, so a mesh collider is never made without
  // one; callers must handle the null result.
  if (!mesh || mesh->Points().empty()) return nullptr;
  std::unique_ptr<Collider> c(new Collider());
  c->kind_ = ShapeKind::Mesh;
  c->mesh_ = std::move(mesh);
  c->pose_ = pose;
  return c;
}

bool Collider::Contains(const Vec3 &point, float margin) const {
  switch (kind_) {
    case ShapeKind::Plane:
      return Dot(normal_, point) - distance_ < margin;
    case ShapeKind::Sphere:
      return LengthSq(point - pose_.p) < (radius_ + margin) * (radius_ + margin);
    case ShapeKind::Box: {
      const Vec3 l = pose_.ApplyInv(point);
      return std::fabs(l.x) < halfExtents_.x + margin && std::fabs(l.y) < halfExtents_.y + margin &&
             std::fabs(l.z) < halfExtents_.z + margin;
    }
    // Works on a copy and without a start point, so only nearness counts. With a margin of 0 the
    // answer is false for any point.
    case ShapeKind::Mesh: {
      Vec3 p = point, n;
      return PushOut(&p, margin, &n);
    }
  }
  return false;
}

// point and normal are written only when the result is true, so a caller may pass its own position
// and keep it on a miss. Only a mesh looks at from.
bool Collider::PushOut(Vec3 *point, float margin, Vec3 *normal, const Vec3 *from) const {
  switch (kind_) {
    case ShapeKind::Plane: {
      const float d = Dot(normal_, *point) - distance_;
      if (d >= margin) return false;
      *point += normal_ * (margin - d);
      *normal = normal_;
      return true;
    }
    case ShapeKind::Sphere: {
      const Vec3 r = *point - pose_.p;
      const float reach = radius_ + margin;
      const float d2 = LengthSq(r);
      if (d2 >= reach * reach) return false;
      // At the centre there is no outward direction and 1 / d would divide by zero, so the point
      // leaves upwards.
      const float d = std::sqrt(d2);
      *normal = d > 1e-12f ? r * (1.0f / d) : Vec3(0, 1, 0);
      *point = pose_.p + *normal * reach;
      return true;
    }
    case ShapeKind::Box: {
      const Vec3 l = pose_.ApplyInv(*point);
      const Vec3 h(halfExtents_.x + margin, halfExtents_.y + margin, halfExtents_.z + margin);
      const float px = h.x - std::fabs(l.x), py = h.y - std::fabs(l.y), pz = h.z - std::fabs(l.z);
      if (px <= 0 || py <= 0 || pz <= 0) return false;
      // Out through the nearest face.
      Vec3 out = l, n;
      // The smallest depth wins, x before y before z on a tie. With h = (1,1,1) and l =
      // (0.9,-0.2,0.5) the depths are 0.1, 0.8 and 0.5, so the point goes to x = 1. A coordinate
      // of exactly 0 goes to the positive side.
      if (px <= py && px <= pz) {
        out.x = l.x < 0 ? -h.x : h.x;
        n = {l.x < 0 ? -1.0f : 1.0f, 0, 0};
      } else if (py <= pz) {
        out.y = l.y < 0 ? -h.y : h.y;
        n = {0, l.y < 0 ? -1.0f : 1.0f, 0};
      } else {
        out.z = l.z < 0 ? -h.z : h.z;
        n = {0, 0, l.z < 0 ? -1.0f : 1.0f};
      }
      *point = pose_.Apply(out);
      *normal = pose_.q.Rotate(n);
      return true;
    }
    case ShapeKind::Mesh: {
      const Vec3 l = pose_.ApplyInv(*point);
      const Vec3 lo = mesh_->BoundsMin(), hi = mesh_->BoundsMax();
      const bool swept = from != nullptr;
      // Without a start the sweep shrinks to the single point l. Both ends use the current pose,
      // so the collider's own motion is not part of the sweep.
      const Vec3 f = swept ? pose_.ApplyInv(*from) : l;
      const Vec3 sweptLo = Min(l, f), sweptHi = Max(l, f);
      if (sweptHi.x < lo.x - margin || sweptHi.y < lo.y - margin || sweptHi.z < lo.z - margin ||
          sweptLo.x > hi.x + margin || sweptLo.y > hi.y + margin || sweptLo.z > hi.z + margin)
        return false;
      const std::vector<Vec3> &pts = mesh_->Points();
      const std::vector<std::uint32_t> &idx = mesh_->Indices();
      // First the earliest crossing of a triangle on the way from `from`.
      float bestT = 2;
      Vec3 crossPoint, crossNormal;
      // Else the nearest triangle within the margin.
      float best = margin * margin;
      Vec3 bestPoint, bestNormal;
      bool near = false;
      const Vec3 move = l - f;
      for (std::size_t t = 0; t + 2 < idx.size(); t += 3) {
        const Vec3 &a = pts[idx[t]], &b = pts[idx[t + 1]], &c = pts[idx[t + 2]];
        const Vec3 face = Normalized(Cross(b - a, c - a));
        if (LengthSq(face) == 0) continue;
        const float sideFrom = Dot(f - a, face);
        if (swept) {
          const float sideTo = Dot(l - a, face);
          if ((sideFrom > 0) != (sideTo > 0) && sideFrom != sideTo) {
            // Signed heights of 0.3 before and -0.1 after meet the plane at 0.3 / 0.4 = 0.75 of
            // the move.
            const float s = sideFrom / (sideFrom - sideTo);
            const Vec3 hit = f + move * s;
            // The plane reaches beyond the triangle, so the hit counts only when its closest point
            // on the triangle is within 1e-5 of it; 1e-10 is a squared distance.
            if (s < bestT && LengthSq(ClosestOnTriangle(hit, a, b, c) - hit) < 1e-10f) {
              bestT = s;
              crossPoint = hit;
              crossNormal = sideFrom >= 0 ? face : -face;
            }
          }
        }
        const Vec3 q = ClosestOnTriangle(l, a, b, c);
        const float d2 = LengthSq(l - q);
        if (d2 < best) {
          best = d2;
          bestPoint = q;
          // The side the point came from; without it, the side it is on (on
          // the surface itself, the face's front).
          if (swept && std::fabs(sideFrom) > 1e-7f)
            bestNormal = sideFrom > 0 ? face : -face;
          else
            bestNormal = d2 > 1e-12f ? (l - q) * (1.0f / std::sqrt(d2)) : face;
          near = true;
        }
      }
      // A crossing outranks a near triangle, since the move may end close to some other face. The
      // point returns to the crossing, a margin out on the starting side, and the rest of the move
      // is dropped.
      if (bestT <= 1) {
        *point = pose_.Apply(crossPoint + crossNormal * margin);
        *normal = pose_.q.Rotate(crossNormal);
        return true;
      }
      // From here the height over the chosen face can be negative, when the point ended behind its
      // plane. At -0.02 with a margin of 0.1 it is lifted by 0.12 and keeps its place along the
      // face.
      if (!near) return false;
      if (swept && Dot(l - bestPoint, bestNormal) >= margin) return false;
      // Onto the margin on that side, sliding along the face.
      const float along = Dot(l - bestPoint, bestNormal);
      *point = pose_.Apply(l + bestNormal * (margin - along));
      *normal = pose_.q.Rotate(bestNormal);
      return true;
    }
  }
  return false;
}

}  // namespace physics
