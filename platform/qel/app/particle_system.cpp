/*
 * Keeps a pool of particle slots: emitters take slots from a stack of free ones, and expiry puts
 * them back. Births and deaths are appended to the lists in the shared record, whose consumer has
 * to empty them and reset their counts, as only create() does so here.
 */
#include "particle_system.h"

#include <cmath>

bool ParticleSystem::create(uint32_t capacity, float lifetimeSeconds, uint32_t seed) {
  if (capacity == 0 || capacity > 1000000 || !(lifetimeSeconds > 0))
    return false;
  lifetime_ = lifetimeSeconds;
  random_ = seed != 0 ? seed : 1;
  emitters_.clear();
  emitters_.reserve(kMaxEmitters);
  born_.assign(capacity, -1.0f);
  free_.resize(capacity);
  // Filled downwards so the lowest slot is popped first: a capacity of 4 gives 3, 2, 1, 0 with 0
  // at the back.
  for (uint32_t i = 0; i < capacity; ++i)
    free_[i] = capacity - 1 - i;
  inUse_ = 0;
  highWater_ = 0;
  release_.assign(capacity, 0);
  create_.assign(capacity, 0);
  alive_.assign(capacity, 0);
  positions_.assign(capacity, qel3d::vec4{0, 0, 0, 1});
  record_.capacity = capacity;
  record_.num_to_release = 0;
  // The record holds raw pointers into these vectors, so they must not be resized after this.
  record_.release_indices = release_.data();
  record_.alive = alive_.data();
  record_.num_alive = 0;
  record_.num_to_create = 0;
  record_.create_indices = create_.data();
  record_.positions = positions_.data();
  return true;
}

int ParticleSystem::add_point_emitter(float rate, float speed) {
  // Written as negated comparisons so that NaN is refused too.
  if (!(rate >= 0) || !(speed >= 0) || emitters_.size() >= size_t(kMaxEmitters))
    return -1;
  emitters_.push_back(Emitter{0, 0, 0, rate, speed, 0});
  return static_cast<int>(emitters_.size()) - 1;
}

bool ParticleSystem::set_emitter_position(int emitter, float x, float y, float z) {
  if (emitter < 0 || emitter >= static_cast<int>(emitters_.size()))
    return false;
  emitters_[size_t(emitter)].x = x;
  emitters_[size_t(emitter)].y = y;
  emitters_[size_t(emitter)].z = z;
  return true;
}

float ParticleSystem::random01() {
  // xorshift32: the same seed gives the same particles.
  random_ ^= random_ << 13;
  random_ ^= random_ >> 17;
  random_ ^= random_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and below 1.
  return static_cast<float>(random_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::run_emitters(float now, float dt) {
  if (!(dt > 0))
    return;
  // The part of one 5 ms tick a new particle has flown from its emitter.
  const float kTick = 0.005f;
  for (Emitter &e : emitters_) {
    // At 100 per second and steps of 0.016 s the carry reaches 1.6: one particle now, 0.6 kept,
    // then 2.2 and two particles.
    e.carry += e.rate * dt;
    while (e.carry >= 1.0f) {
      if (free_.empty() || record_.num_to_create >= record_.capacity) {
        // Dropping the debt avoids a burst once slots are free again.
        e.carry = 0;
        break;
      }
      e.carry -= 1.0f;
      const uint32_t slot = free_.back();
      free_.pop_back();
      // A direction uniform on the sphere.
      const float z = 2.0f * random01() - 1.0f;
      const float a = 6.2831853f * random01();
      const float r = std::sqrt(1.0f - z * z);
      // At speed 10 a particle starts less than 0.05 units from its emitter.
      const float reach = e.speed * kTick * random01();
      positions_[slot] = qel3d::vec4{e.x + reach * r * std::cos(a), e.y + reach * z, e.z + reach * r * std::sin(a), 1};
      born_[slot] = now;
      ++inUse_;
      if (slot >= highWater_)
        highWater_ = slot + 1;
      create_[record_.num_to_create++] = slot;
    }
  }
}

void ParticleSystem::update_lifetimes(float now) {
  for (uint32_t slot = 0; slot < highWater_; ++slot) {
    // A negative birth time marks a free slot, so `now` must not be negative when particles are
    // born.
    if (born_[slot] < 0 || now - born_[slot] < lifetime_)
      continue;
    born_[slot] = -1.0f;
    --inUse_;
    free_.push_back(slot);
    // A slot that never became alive has nothing to release and is simply freed.
    if (alive_[slot] == 1 && record_.num_to_release < record_.capacity)
      release_[record_.num_to_release++] = slot;
  }
}

uint32_t ParticleSystem::pack_live_positions(float *out) const {
  uint32_t n = 0;
  for (uint32_t slot = 0; slot < highWater_; ++slot) {
    if (alive_[slot] != 1)
      continue;
    out[3 * n] = positions_[slot].x;
    out[3 * n + 1] = positions_[slot].y;
    out[3 * n + 2] = positions_[slot].z;
    ++n;
  }
  return n;
}
