// Rigid shapes that cloth and particles collide with: planes, spheres,
// boxes and triangle meshes, each static or kinematic (moved by its owner,
// never by contacts). A kinematic collider's pose is set between steps;
// attached cloth vertices follow it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "live_objects.h"
#include "vec.h"

namespace physics {

// Triangle soup in the collider's local frame; shared by every collider
// made from it.
class TriangleMesh : public LiveObject {
 public:
  // From points with any stride (x, y, z floats first) and triangles of
  // 16- or 32-bit indices with any stride. False (and the mesh empty) when
  // an index is out of range or a count is zero.
  bool Build(const void *points, std::size_t pointCount, std::size_t pointStride,
             const void *triangles, std::size_t triangleCount, std::size_t triangleStride,
             bool indices16);

  // Cooked form (see blob.h) and back; Read refuses damaged bytes.
  void Write(std::vector<std::uint8_t> *out) const;
  bool Read(const std::uint8_t *data, std::size_t size);

  const std::vector<Vec3> &Points() const { return points_; }
  const std::vector<std::uint32_t> &Indices() const { return indices_; }
  std::size_t TriangleCount() const { return indices_.size() / 3; }
  Vec3 BoundsMin() const { return boundsMin_; }
  Vec3 BoundsMax() const { return boundsMax_; }

 private:
  bool Finish();
  std::vector<Vec3> points_;
  std::vector<std::uint32_t> indices_;
  Vec3 boundsMin_, boundsMax_;
};

enum class ShapeKind { Plane, Sphere, Box, Mesh };

struct Material {
  float restitution = 0.5f;
  float staticFriction = 0.5f;
  float dynamicFriction = 0.5f;
};

class Collider : public LiveObject {
 public:
  // A plane of points x with Dot(normal, x) = distance, solid below
  // (against the normal). The pose is not used.
  static std::unique_ptr<Collider> MakePlane(const Vec3 &normal, float distance);
  static std::unique_ptr<Collider> MakeSphere(float radius, const Pose &pose);
  static std::unique_ptr<Collider> MakeBox(const Vec3 &halfExtents, const Pose &pose);
  static std::unique_ptr<Collider> MakeMesh(std::shared_ptr<const TriangleMesh> mesh,
                                            const Pose &pose);

  ShapeKind Kind() const { return kind_; }
  bool Kinematic() const { return kinematic_; }
  void SetKinematic(bool on) { kinematic_ = on; }
  const Pose &GetPose() const { return pose_; }
  // Moves the collider at once (a static or kinematic one alike).
  void SetPose(const Pose &pose) { pose_ = pose; }
  // A plane's place (its pose is not used).
  void SetPlane(const Vec3 &normal, float distance);
  Material &GetMaterial() { return material_; }
  const Material &GetMaterial() const { return material_; }
  Vec3 PlaneNormal() const { return normal_; }
  float PlaneDistance() const { return distance_; }
  float Radius() const { return radius_; }
  Vec3 HalfExtents() const { return halfExtents_; }
  const TriangleMesh *Mesh() const { return mesh_.get(); }

  // Whether the world point lies inside the shape grown by `margin` (a
  // mesh has no inside: within `margin` of its surface).
  bool Contains(const Vec3 &point, float margin) const;

  // Moves `point` out of the shape grown by `margin`, onto its surface;
  // true when it was inside, with the outward surface normal. `from` (where
  // the point was before this step, or null) keeps a mesh, which has no
  // inside, from being crossed: a point that passed through a triangle, or
  // ends near it, goes back to the side it came from.
  bool PushOut(Vec3 *point, float margin, Vec3 *normal, const Vec3 *from = nullptr) const;

 private:
  Collider() = default;
  ShapeKind kind_ = ShapeKind::Plane;
  bool kinematic_ = false;
  Pose pose_;
  Material material_;
  Vec3 normal_{0, 1, 0};
  float distance_ = 0;
  float radius_ = 0;
  Vec3 halfExtents_;
  std::shared_ptr<const TriangleMesh> mesh_;
};

}  // namespace physics
