/*
 * Checks the particle fluid in two ways: its slot bookkeeping directly on a Fluid, and its motion
 * through a World stepped by 0.005 s. Particles enter through Add, CreateAt or an emitter, occupy
 * numbered slots, and leave by Release or when their lifetime ends. ValidRange bounds the slots
 * worth scanning and Valid tells which of those hold a particle, so the loops over a fluid use the
 * two together. Runs are repeatable from the world's seed, which one test confirms byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "fluid.h"
#include "test_scenes.h"
#include "world.h"

namespace physics {
namespace {

using testing::BenchmarkFluid;

// The returned emitter stays open to changes by the caller, such as a new pose or rate. The tests
// pass a lifetime of 0 for particles that must not expire.
FluidEmitter *AddEmitter(Fluid *fluid, const Vec3 &at, float rate, float lifetime) {
  FluidEmitter *e = fluid->CreateEmitter();
  e->pose.p = at;
  e->rate = rate;
  e->lifetime = lifetime;
  e->randomPosition = {0.9f, 0.9f, 0.6f};
  e->randomAngle = 0.9f;
  e->speed = 0.5f;
  return e;
}

TEST(Fluid, LiveCountIsRateTimesLifetimeAndNeverAboveTheMaximum) {
  struct Case {
    std::uint32_t maxParticles;
    float rate, lifetime;
    std::uint32_t expected;  // steady live count
    const char *note;
  };
  // The steady count is rate times lifetime: 100 * 2 and 400 * 0.5 both give 200. The third case
  // would reach 200 too, but has only 150 slots.
  const Case cases[] = {
      {65000, 100, 2, 200, "one emitter, as the benchmark presets"},
      {65000, 400, 0.5f, 200, "fast and short-lived"},
      {150, 100, 2, 150, "capped by the maximum"},
  };
  for (const Case &c : cases) {
    World world;
    world.AddCollider(Collider::MakePlane({0, 1, 0}, -10));
    Fluid *fluid = world.CreateFluid(BenchmarkFluid(c.maxParticles));
    AddEmitter(fluid, {0, 0, 0}, c.rate, c.lifetime);
    std::uint32_t highest = 0;
    for (int step = 0; step < 1600; ++step) {  // 8 s of 0.005 s
      world.Simulate(0.005f);
      // The peak is tracked as well as the end value, since a brief overshoot before the count
      // settles would not show at the end.
      highest = std::max(highest, fluid->LiveCount());
      ASSERT_LE(fluid->LiveCount(), c.maxParticles) << c.note << ", step " << step;
    }
    // The tolerance is 3 per cent plus one particle, so 200 may be off by 7.
    EXPECT_NEAR(double(c.expected), double(fluid->LiveCount()), c.expected * 0.03 + 1) << c.note;
    EXPECT_LE(highest, c.maxParticles) << c.note;
    std::uint32_t valid = 0;
    // Counting the flags up to ValidRange proves that no live slot lies beyond it and that
    // LiveCount agrees with the flags.
    for (std::uint32_t s = 0; s < fluid->ValidRange(); ++s) valid += fluid->Valid(s) ? 1 : 0;
    EXPECT_EQ(fluid->LiveCount(), valid) << c.note;
  }
}

TEST(Fluid, ReleasedSlotsAreGoneAndTakenAgain) {
  FluidParams params;
  params.maxParticles = 8;
  Fluid fluid(params, 1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(i, fluid.Add({float(i), 0, 0}, {}, 0));
  EXPECT_EQ(-1, fluid.Add({}, {}, 0)) << "full";
  // Of the four entries two count: the second 5 is already free and 9 is beyond the 8 slots.
  const std::uint32_t released[] = {2, 5, 5, 9};
  EXPECT_EQ(2u, fluid.Release(released, 4)) << "a repeated and an outside slot are skipped";
  EXPECT_FALSE(fluid.Valid(2));
  EXPECT_FALSE(fluid.Valid(5));
  EXPECT_EQ(6u, fluid.LiveCount());
  // The range stays 8 because slot 7 is still live; holes below the top do not shrink it.
  EXPECT_EQ(8u, fluid.ValidRange());
  // The last released slot first.
  EXPECT_EQ(5, fluid.Add({50, 0, 0}, {}, 0));
  EXPECT_EQ(2, fluid.Add({20, 0, 0}, {}, 0));
  EXPECT_EQ(-1, fluid.Add({}, {}, 0));
  EXPECT_EQ(50.0f, fluid.Positions()[5].x);
  // Releasing the top slots shrinks the valid range.
  const std::uint32_t top[] = {7, 6};
  EXPECT_EQ(2u, fluid.Release(top, 2));
  // With 7 and 6 gone the highest live slot is 5, so the range ends at 6.
  EXPECT_EQ(6u, fluid.ValidRange());
  // Creation at chosen slots skips valid ones; the free list then skips
  // what was taken that way.
  const std::uint32_t slots[] = {6, 0, 7};
  const Vec3 at[] = {{6, 0, 0}, {0, 1, 0}, {7, 0, 0}};
  // Slots 6 and 7 are filled and slot 0 is passed over. Had it been overwritten, its y would now
  // be 1.
  EXPECT_EQ(2u, fluid.CreateAt(slots, 3, at, nullptr, 0));
  EXPECT_EQ(0.0f, fluid.Positions()[0].y) << "slot 0 was valid and kept its particle";
  EXPECT_EQ(8u, fluid.LiveCount());
  // The fluid is full, though 6 and 7 were released earlier and then taken by number. Add must not
  // hand them out a second time.
  EXPECT_EQ(-1, fluid.Add({}, {}, 0));
  fluid.ReleaseAll();
  EXPECT_EQ(0u, fluid.LiveCount());
  EXPECT_EQ(0u, fluid.ValidRange());
  for (int i = 0; i < 8; ++i) EXPECT_GE(fluid.Add({}, {}, 0), 0) << i;
}

TEST(Fluid, EmittedParticlesUseReleasedSlotsFirst) {
  World world;
  Fluid *fluid = world.CreateFluid(BenchmarkFluid(1000));
  FluidEmitter *e = AddEmitter(fluid, {0, 0, 0}, 200, 0);
  // 200 a second times 0.005 s is one particle a step.
  for (int step = 0; step < 100; ++step) world.Simulate(0.005f);  // 100 particles
  ASSERT_EQ(100u, fluid->LiveCount());
  const std::uint32_t gone[] = {10, 40, 70};
  ASSERT_EQ(3u, fluid->Release(gone, 3));
  e->rate = 200;
  world.Simulate(0.005f);  // one particle
  world.Simulate(0.005f);
  world.Simulate(0.005f);
  EXPECT_EQ(100u, fluid->LiveCount());
  EXPECT_TRUE(fluid->Valid(10) && fluid->Valid(40) && fluid->Valid(70));
  // Had the three new particles gone to fresh slots, the range would be 103.
  EXPECT_EQ(100u, fluid->ValidRange());
}

// Positions, velocities and live flags of a run, as bytes.
std::vector<std::uint8_t> RunFluid(std::uint64_t seed, int steps) {
  World world(WorldDesc{{0, -9.8f, 0}, seed});
  world.AddCollider(Collider::MakePlane({0, 1, 0}, -10));
  Fluid *fluid = world.CreateFluid(BenchmarkFluid(4000));
  AddEmitter(fluid, {0, 20, 0}, 300, 2);
  AddEmitter(fluid, {5, 25, 0}, 300, 2);
  for (int step = 0; step < steps; ++step) world.Simulate(0.005f);
  // One record is two vectors and a flag byte, an odd size, so the vectors are not aligned in the
  // buffer and have to go in by memcpy. Free slots are recorded too, so their leftover contents
  // must also match between runs.
  std::vector<std::uint8_t> out(fluid->Capacity() * (2 * sizeof(Vec3) + 1));
  std::uint8_t *p = out.data();
  for (std::uint32_t s = 0; s < fluid->Capacity(); ++s) {
    std::memcpy(p, &fluid->Positions()[s], sizeof(Vec3));
    std::memcpy(p + sizeof(Vec3), &fluid->Velocities()[s], sizeof(Vec3));
    p[2 * sizeof(Vec3)] = fluid->ValidFlags()[s];
    p += 2 * sizeof(Vec3) + 1;
  }
  return out;
}

TEST(Fluid, TheSameSeedGivesTheSameResult) {
  // 600 steps are 3 s, longer than the 2 s lifetime, so expiry and the reuse of slots are part of
  // what must repeat.
  const std::vector<std::uint8_t> a = RunFluid(42, 600), b = RunFluid(42, 600), c = RunFluid(43, 600);
  EXPECT_TRUE(a == b);
  // A different seed must change the bytes; otherwise the equality above could hold merely because
  // the seed had no effect.
  EXPECT_FALSE(a == c);
}

TEST(Fluid, ParticlesStayAboveTheGroundAndTheMeshTheyLandOn) {
  // A tilted square of two triangles under the emitter, the ground below.
  const float square[] = {-3, 0, -3, 3, 0, -3, 3, 0, 3, -3, 0, 3};
  const std::uint16_t tris[] = {0, 2, 1, 0, 3, 2};
  auto mesh = std::make_shared<TriangleMesh>();
  ASSERT_TRUE(mesh->Build(square, 4, 12, tris, 2, 6, true));
  World world;
  world.AddCollider(Collider::MakePlane({0, 1, 0}, -10));
  const Pose tilt{Quat::FromAxisAngle({1, 0, 0}, -0.5f), {0, 0, 0}};
  world.AddCollider(Collider::MakeMesh(mesh, tilt));
  FluidParams params = BenchmarkFluid(2000);
  params.externalAcceleration = {};
  Fluid *fluid = world.CreateFluid(params);
  FluidEmitter *e = AddEmitter(fluid, {0, 3, 0}, 200, 0);
  e->randomPosition = {1, 0, 1};
  e->pose.q = Quat::FromAxisAngle({1, 0, 0}, 1.5707964f);  // +z turned to -y
  int onMesh = 0;
  for (int step = 0; step < 1200; ++step) {
    world.Simulate(0.005f);
    for (std::uint32_t s = 0; s < fluid->ValidRange(); ++s) {
      if (!fluid->Valid(s)) continue;
      const Vec3 &p = fluid->Positions()[s];
      ASSERT_TRUE(IsFinite(p));
      ASSERT_GE(p.y, -10.0f) << "slot " << s << " fell through the ground";
      // Above the square: never below its plane.
      const Vec3 local = tilt.ApplyInv(p);
      // In the square's own frame its plane is y = 0. The limit of 2.5 keeps clear of the edges at
      // 3, and particles more than 0.2 below have run off the side and are on their way to the
      // ground.
      if (std::fabs(local.x) < 2.5f && std::fabs(local.z) < 2.5f && local.y > -0.2f) {
        EXPECT_GE(local.y, -0.01f) << "slot " << s << " went through the mesh";
        ++onMesh;
      }
    }
  }
  // Without a particle over the square the check above would have tested nothing.
  EXPECT_GT(onMesh, 0);
}

TEST(Fluid, CrowdedParticlesArePushedApart) {
  FluidParams params = BenchmarkFluid(64);
  params.gravity = false;
  params.externalAcceleration = {};
  World world;
  Fluid *fluid = world.CreateFluid(params);
  // 27 particles packed at a tenth of the rest spacing.
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y)
      for (int z = 0; z < 3; ++z) fluid->Add({x * 0.014f, y * 0.014f, z * 0.014f}, {}, 0);
  world.Simulate(0.005f);
  // Add fills slots in order, so particle (x, y, z) is in slot 9x + 3y + z and the centre (1, 1,
  // 1) in slot 13.
  EXPECT_GT(fluid->Densities()[13], 1.0f) << "the centre particle is crowded";
  for (int step = 0; step < 400; ++step) world.Simulate(0.005f);
  float spread = 0;
  for (std::uint32_t s = 0; s < 27; ++s) spread = std::max(spread, Length(fluid->Positions()[s] - fluid->Positions()[13]));
  // The corners start 0.014 * sqrt(3), about 0.024, from the centre. With gravity off, reaching
  // 0.1 takes a push from the particles themselves.
  EXPECT_GT(spread, 0.1f);
  for (std::uint32_t s = 0; s < 27; ++s) EXPECT_TRUE(IsFinite(fluid->Positions()[s]));
}

}  // namespace
}  // namespace physics
