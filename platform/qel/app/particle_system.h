// The engine's particle system: a fixed number of slots that point emitters
// fill and a lifetime empties, shared with a physics plug-in through one
// emitter record (qel3d_mesh.h). The engine only decides which slots are
// born and which die, and where a particle starts; the plug-in that drains
// the record's lists creates and releases its own particles, sets the alive
// flags and writes the positions back. Without a plug-in no particle
// becomes alive.
//
// Every array is sized by create(): emitting, ageing and packing allocate
// nothing. Used on one render thread.
#pragma once

#include "qel3d_mesh.h"

#include <cstdint>
#include <vector>

class ParticleSystem {
public:
  static const int kMaxEmitters = 16;

  // Sizes the slots; false for a capacity of 0 or above 1000000, or a
  // lifetime that is not above 0 seconds.
  bool create(uint32_t capacity, float lifetimeSeconds, uint32_t seed);
  uint32_t capacity() const { return static_cast<uint32_t>(born_.size()); }

  // A point emitter of `rate` particles per second; a new particle starts
  // where it would be after leaving the emitter at `speed` (units per
  // second) in a random direction for a random part of 5 ms. Its index, or
  // -1 when the rate or speed is negative or there are kMaxEmitters already.
  int add_point_emitter(float rate, float speed);
  bool set_emitter_position(int emitter, float x, float y, float z);

  // Every emitter emits for `dt` seconds at time `now` (seconds): whole
  // particles go to the record's create list, the fraction is carried to
  // the next call. A full system emits nothing (the emitters' fractions
  // keep nothing either).
  void run_emitters(float now, float dt);
  // Particles born `lifetime` seconds before `now` or earlier leave: the
  // live ones go to the release list, and their slots are free again.
  void update_lifetimes(float now);

  qel3d::ParticleEmitterRecord *record() { return &record_; }
  // Slots waiting to be born or released are counted by the record; this
  // is the count of slots in use (born and not yet expired).
  uint32_t in_use() const { return inUse_; }

  // Positions (x, y, z) of the live particles packed into `out` (capacity
  // x 3 floats); their count.
  uint32_t pack_live_positions(float *out) const;

private:
  struct Emitter {
    float x, y, z;
    float rate, speed;
    float carry;  // particles owed from earlier calls, below 1
  };
  float random01();

  float lifetime_ = 0;
  uint32_t random_ = 1;
  std::vector<Emitter> emitters_;
  std::vector<float> born_;       // per slot: birth time, or -1 when free
  std::vector<uint32_t> free_;    // stack of free slots, the lowest on top
  uint32_t inUse_ = 0;
  uint32_t highWater_ = 0;        // slots at and above it were never used
  std::vector<uint64_t> release_;
  std::vector<uint64_t> create_;
  std::vector<uint32_t> alive_;
  std::vector<qel3d::vec4> positions_;
  qel3d::ParticleEmitterRecord record_ = {};
};
