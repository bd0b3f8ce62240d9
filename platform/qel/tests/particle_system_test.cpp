// The engine's particle system on its own: emission by rate with the
// fraction carried, the create and release lists of the emitter record as a
// plug-in drains them, expiry of live particles only, and a full system.

#include "particle_system.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// What a physics plug-in does with the record: releases the live listed
// slots, creates the listed ones.
void Drain(qel3d::ParticleEmitterRecord &r) {
  for (uint64_t i = 0; i < r.num_to_release; ++i) {
    if (r.alive[r.release_indices[i]] == 1) {
      r.alive[r.release_indices[i]] = 0;
      --r.num_alive;
    }
  }
  r.num_to_release = 0;
  for (uint64_t i = 0; i < r.num_to_create; ++i)
    r.alive[r.create_indices[i]] = 1;
  r.num_alive += r.num_to_create;
  r.num_to_create = 0;
}

TEST(ParticleSystem, EmitsByRateCarryingTheFraction) {
  struct Case {
    float rate, dt;
    int calls;
    uint64_t created;
  };
  const Case cases[] = {
      {800, 0.5f, 1, 400},    // whole particles only
      {10, 0.016f, 6, 0},     // 0.96: not yet one
      {10, 0.016f, 7, 1},     // 1.12: the fraction made one
      {0, 1.0f, 3, 0},        // a silent emitter
      {100, -0.5f, 2, 0},     // time going back emits nothing
  };
  for (const Case &c : cases) {
    ParticleSystem p;
    ASSERT_TRUE(p.create(1000, 25, 7));
    ASSERT_EQ(p.add_point_emitter(c.rate, 0), 0);
    for (int i = 0; i < c.calls; ++i)
      p.run_emitters(0, c.dt);
    EXPECT_EQ(p.record()->num_to_create, c.created) << c.rate << " " << c.dt << " x" << c.calls;
    EXPECT_EQ(p.in_use(), c.created);
  }
}

TEST(ParticleSystem, NewParticlesStartWithinSpeedTimesFiveMillisecondsOfTheirEmitter) {
  ParticleSystem p;
  ASSERT_TRUE(p.create(500, 25, 3));
  const int e = p.add_point_emitter(1000, 100);
  ASSERT_TRUE(p.set_emitter_position(e, 10, 25, -3));
  EXPECT_FALSE(p.set_emitter_position(e + 1, 0, 0, 0));
  p.run_emitters(0, 0.1f);
  qel3d::ParticleEmitterRecord &r = *p.record();
  ASSERT_EQ(r.num_to_create, 100u);
  for (uint64_t i = 0; i < r.num_to_create; ++i) {
    const qel3d::vec4 &q = r.positions[r.create_indices[i]];
    EXPECT_LE(std::sqrt((q.x - 10) * (q.x - 10) + (q.y - 25) * (q.y - 25) + (q.z + 3) * (q.z + 3)), 0.5f + 1e-4f);
    EXPECT_EQ(q.w, 1.0f);
  }
}

TEST(ParticleSystem, ExpiredLiveParticlesAreListedForReleaseAndTheirSlotsReused) {
  ParticleSystem p;
  ASSERT_TRUE(p.create(8, 2.0f, 1));
  p.add_point_emitter(4, 0);
  qel3d::ParticleEmitterRecord &r = *p.record();
  p.run_emitters(0, 1.0f);  // 4 born at t = 0
  Drain(r);
  p.run_emitters(1, 1.0f);  // 4 more at t = 1
  EXPECT_EQ(r.num_to_create, 4u);
  // Not handed over yet: at t = 2 the first four expire, and only the
  // live ones are to be released.
  p.update_lifetimes(2.0f);
  EXPECT_EQ(r.num_to_release, 4u);
  EXPECT_EQ(p.in_use(), 4u);
  Drain(r);
  EXPECT_EQ(r.num_alive, 4u);
  // The freed slots are born again.
  p.run_emitters(2, 1.0f);
  EXPECT_EQ(r.num_to_create, 4u);
  for (uint64_t i = 0; i < r.num_to_create; ++i)
    EXPECT_LT(r.create_indices[i], 4u);
  float packed[8 * 3];
  EXPECT_EQ(p.pack_live_positions(packed), 4u);
}

TEST(ParticleSystem, AFullSystemEmitsNothingMoreAndOwesNothing) {
  ParticleSystem p;
  ASSERT_TRUE(p.create(10, 25, 1));
  p.add_point_emitter(1000, 0);
  p.run_emitters(0, 1.0f);
  EXPECT_EQ(p.record()->num_to_create, 10u);
  Drain(*p.record());
  p.run_emitters(0, 1.0f);
  EXPECT_EQ(p.record()->num_to_create, 0u);
  EXPECT_EQ(p.in_use(), 10u);
}

TEST(ParticleSystem, RefusesBadSizesAndTooManyEmitters) {
  ParticleSystem p;
  EXPECT_FALSE(p.create(0, 25, 1));
  EXPECT_FALSE(p.create(2000000, 25, 1));
  EXPECT_FALSE(p.create(10, 0, 1));
  ASSERT_TRUE(p.create(10, 25, 1));
  EXPECT_EQ(p.add_point_emitter(-1, 0), -1);
  for (int i = 0; i < ParticleSystem::kMaxEmitters; ++i)
    EXPECT_EQ(p.add_point_emitter(1, 1), i);
  EXPECT_EQ(p.add_point_emitter(1, 1), -1);
}

}  // namespace
