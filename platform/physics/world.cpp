/*
 * Owns the colliders, cloths, fluids and joints of one scene and steps the cloths, then the
 * fluids, under the same gravity. Colliders are held twice: in an owning list and in a list of
 * plain pointers handed to each stepper, so adding and releasing must change both. Joints are
 * stored here but not stepped.
 */
#include "world.h"

#include <algorithm>

namespace physics {
namespace {

template <typename T>
bool EraseOwned(std::vector<std::unique_ptr<T>> *list, const T *item) {
  // Erasing destroys the object and keeps the order of the rest, and so the order of stepping.
  for (auto it = list->begin(); it != list->end(); ++it) {
    if (it->get() == item) {
      list->erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace

World::World(const WorldDesc &desc) : gravity_(desc.gravity), seed_(desc.seed) {}

World::~World() = default;

Collider *World::AddCollider(std::unique_ptr<Collider> collider) {
  if (!collider) return nullptr;
  colliders_.push_back(std::move(collider));
  colliderView_.push_back(colliders_.back().get());
  return colliders_.back().get();
}

bool World::ReleaseCollider(Collider *collider) {
  auto view = std::find(colliderView_.begin(), colliderView_.end(), collider);
  if (view == colliderView_.end()) return false;
  // Every pointer to the collider goes before the last line destroys it; a later step would
  // otherwise read freed memory.
  colliderView_.erase(view);
  for (auto &cloth : cloths_) cloth->DetachCollider(collider);
  for (auto &joint : joints_)
    for (const Collider *&body : joint->body)
      if (body == collider) body = nullptr;
  return EraseOwned(&colliders_, collider);
}

Cloth *World::CreateCloth(std::shared_ptr<const ClothMesh> mesh, const Pose &pose,
                          const ClothParams &params) {
  if (!mesh || mesh->VertexCount() == 0) return nullptr;
  cloths_.push_back(std::make_unique<Cloth>(std::move(mesh), pose, params));
  return cloths_.back().get();
}

bool World::ReleaseCloth(Cloth *cloth) { return EraseOwned(&cloths_, cloth); }

Fluid *World::CreateFluid(const FluidParams &params) {
  // The counter never goes back on release, so no number is reused. With seed 1 the first fluid
  // gets 0x9E3779B97F4A7C14.
  const std::uint64_t seed = seed_ ^ (0x9E3779B97F4A7C15ull * ++fluidsMade_);
  fluids_.push_back(std::make_unique<Fluid>(params, seed));
  return fluids_.back().get();
}

bool World::ReleaseFluid(Fluid *fluid) { return EraseOwned(&fluids_, fluid); }

Joint *World::CreateJoint() {
  joints_.push_back(std::make_unique<Joint>());
  return joints_.back().get();
}

bool World::ReleaseJoint(Joint *joint) { return EraseOwned(&joints_, joint); }

void World::Simulate(float dt) {
  // Written as a negation so that a NaN dt is refused too.
  if (!(dt > 0)) return;
  for (auto &cloth : cloths_) cloth->Step(dt, gravity_, colliderView_);
  for (auto &fluid : fluids_) fluid->Step(dt, gravity_, colliderView_);
  ++steps_;
}

}  // namespace physics
