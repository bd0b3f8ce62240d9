// Cloth over a cooked mesh, solved by position-based dynamics: each step
// integrates the particles (gravity, extra acceleration, wind, damping),
// then relaxes the stretch and bend constraints `solverIterations` times,
// keeps motion-constrained particles inside their spheres and pushes every
// free particle out of the collision planes and colliders.
//
// Pinned particles (inverse mass 0) stay where they were put; attached ones
// follow a collider's pose. Everything a step touches is sized when the
// cloth is made or when a pin, attachment, plane or motion constraint is
// added: a step allocates nothing.
//
// One thread at a time per cloth (the world's stepper).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "cloth_mesh.h"
#include "collider.h"
#include "live_objects.h"
#include "vec.h"

namespace physics {

struct ClothParams {
  float thickness = 0.01f;        // collision margin, m
  float density = 1.0f;           // mass per unit area (0: every particle weighs 1)
  float stretchStiffness = 1.0f;  // 0..1 per step, whatever the iteration count
  float bendStiffness = 0.5f;     // 0..1
  float damping = 0.1f;           // 0..1: share of velocity lost per second
  float friction = 0.5f;          // 0..1: share of sliding motion lost at a contact
  int solverIterations = 5;
  bool gravity = true;
  bool bending = true;
  Vec3 externalAcceleration;      // m/s^2, on every free particle
  Vec3 windAcceleration;          // m/s^2, along each triangle's normal (flutter)
};

class Cloth : public LiveObject {
 public:
  static constexpr int kMaxCollisionPlanes = 32;

  // The mesh's rest shape placed by `pose`.
  Cloth(std::shared_ptr<const ClothMesh> mesh, const Pose &pose, const ClothParams &params);

  ClothParams &Params() { return params_; }
  const ClothParams &Params() const { return params_; }
  const ClothMesh &Mesh() const { return *mesh_; }

  std::size_t VertexCount() const { return x_.size(); }
  const Vec3 *Positions() const { return x_.data(); }
  // Velocity of the last step, m/s.
  Vec3 Velocity(std::size_t i) const { return lastDt_ > 0 ? (x_[i] - prev_[i]) * (1 / lastDt_) : Vec3(); }
  float InverseMass(std::size_t i) const { return w_[i]; }
  // Overwrites the first `count` positions (at most the vertex count) and,
  // with `alsoPrevious`, their previous positions (no velocity).
  void SetPositions(const Vec3 *positions, std::size_t count, bool alsoPrevious);

  // Pins vertex i at a world point (inverse mass 0) until Free.
  bool Pin(std::size_t i, const Vec3 &world);
  // Gives vertex i its mesh mass back and ends its pin or attachment.
  bool Free(std::size_t i);
  // Attaches every vertex inside the collider grown by `margin` to it: they
  // follow the collider from then on. Returns how many were attached.
  int AttachToCollider(const Collider *collider, float margin);
  // Ends the attachments to a collider (it is being released).
  void DetachCollider(const Collider *collider);

  // Binds every particle to a sphere of `radius` around its current
  // position; a negative radius removes the binding.
  void SetMotionConstraints(float radius);
  // Planes the cloth alone collides with (normal, distance; solid below).
  bool AddCollisionPlane(const Vec3 &normal, float distance);
  int CollisionPlaneCount() const { return planeCount_; }

  void Step(float dt, const Vec3 &gravity, const std::vector<Collider *> &colliders);

  // Smooth vertex normals (area-weighted), `VertexCount` entries into out.
  void ComputeNormals(Vec3 *out) const;

 private:
  struct Attachment {
    std::uint32_t vertex;
    const Collider *collider;  // null: pinned at `local` in world space
    Vec3 local;
  };
  void Project(const DistanceConstraint &c, float stiffness);
  void Collide(std::size_t i, const std::vector<Collider *> &colliders);
  int FindAttachment(std::size_t i) const;

  std::shared_ptr<const ClothMesh> mesh_;
  ClothParams params_;
  std::vector<Vec3> x_, prev_, accel_;
  std::vector<float> w_, meshW_;
  std::vector<Attachment> attachments_;
  std::vector<Vec3> motionCentre_;
  float motionRadius_ = -1;
  Vec3 planeNormal_[kMaxCollisionPlanes];
  float planeDistance_[kMaxCollisionPlanes] = {};
  int planeCount_ = 0;
  float lastDt_ = 0;
};

}  // namespace physics
