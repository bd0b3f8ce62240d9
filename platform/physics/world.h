// A world (scene) of the physics core: gravity, rigid colliders, cloths,
// fluids and joint records. Simulate advances everything by one step of the
// given length; the same seed, the same objects and the same calls give the
// same result bit for bit.
//
// The world owns what it creates; a pointer stays valid until its release
// or the world's end. Creating and releasing allocate; Simulate does not.
// One thread at a time per world.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cloth.h"
#include "collider.h"
#include "fluid.h"
#include "joint.h"
#include "live_objects.h"
#include "vec.h"

namespace physics {

struct WorldDesc {
  Vec3 gravity{0, -9.81f, 0};
  std::uint64_t seed = 1;
};

class World : public LiveObject {
 public:
  explicit World(const WorldDesc &desc = WorldDesc());
  ~World();
  World(const World &) = delete;
  World &operator=(const World &) = delete;

  Vec3 Gravity() const { return gravity_; }
  void SetGravity(const Vec3 &g) { gravity_ = g; }

  Collider *AddCollider(std::unique_ptr<Collider> collider);
  // Also ends cloth attachments to it and joints' references.
  bool ReleaseCollider(Collider *collider);
  Cloth *CreateCloth(std::shared_ptr<const ClothMesh> mesh, const Pose &pose,
                     const ClothParams &params);
  bool ReleaseCloth(Cloth *cloth);
  // Each fluid draws its randomness from the world's seed and its own
  // creation number.
  Fluid *CreateFluid(const FluidParams &params);
  bool ReleaseFluid(Fluid *fluid);
  Joint *CreateJoint();
  bool ReleaseJoint(Joint *joint);

  std::size_t ColliderCount() const { return colliders_.size(); }
  std::size_t ClothCount() const { return cloths_.size(); }
  std::size_t FluidCount() const { return fluids_.size(); }
  std::size_t JointCount() const { return joints_.size(); }
  std::uint64_t StepCount() const { return steps_; }
  // The colliders as the steppers take them (for objects stepped by their
  // owner beside the world).
  const std::vector<Collider *> &Colliders() const { return colliderView_; }

  // One step of dt seconds (nothing for dt <= 0).
  void Simulate(float dt);

 private:
  Vec3 gravity_;
  std::uint64_t seed_;
  std::uint64_t fluidsMade_ = 0;
  std::uint64_t steps_ = 0;
  std::vector<std::unique_ptr<Collider>> colliders_;
  std::vector<Collider *> colliderView_;  // the same, as the steppers take them
  std::vector<std::unique_ptr<Cloth>> cloths_;
  std::vector<std::unique_ptr<Fluid>> fluids_;
  std::vector<std::unique_ptr<Joint>> joints_;
};

}  // namespace physics
