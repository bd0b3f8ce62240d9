// The Zelbench physics helpers without a scene: scene flags, cloth
// capacity, emitter paths and the particle copy.
#include "zelbench_physx.h"

#include <gtest/gtest.h>

namespace {

TEST(ZelbenchPhysx, SceneFlagsPerOption) {
  // The SDK thread option decides first: with it on, the flags are 0x4C whatever the other option
  // says. Own threads alone keep only 0x40 of those bits.
  struct Case {
    bool sdkThreads, ownThreads;
    NxU32 flags;
  } cases[] = {{true, false, 0x4C}, {true, true, 0x4C}, {false, true, 0x40}, {false, false, 0}};
  for (const Case &c : cases)
    EXPECT_EQ(c.flags, ZelbenchSceneFlags(c.sdkThreads, c.ownThreads))
        << c.sdkThreads << " " << c.ownThreads;
}

TEST(ZelbenchPhysx, ClothCapacityIsThreeTimesThePlane) {
  // A plane of resolution n has (n + 1) squared vertices, and the capacity is three times that: 50
  // gives 3 * 51 * 51 = 7803. Resolution 0 counts as 1, hence 12 and not 3.
  struct Case {
    int resolution, capacity;
  } cases[] = {{50, 7803}, {80, 19683}, {1, 12}, {0, 12}};
  for (const Case &c : cases) EXPECT_EQ(c.capacity, ZelbenchClothCapacity(c.resolution)) << c.resolution;
}

TEST(ZelbenchPhysx, EmitterPaths) {
  // At argument 0 both emitters are 50 units from the vertical axis but a quarter turn apart, the
  // first on z and the second on x.
  NxVec3 a = ZelbenchEmitter1Position(0.0f), b = ZelbenchEmitter2Position(0.0f);
  EXPECT_NEAR(0.0f, a.x, 1e-5);
  EXPECT_NEAR(40.0f, a.y, 1e-5);
  EXPECT_NEAR(50.0f, a.z, 1e-5);
  EXPECT_NEAR(50.0f, b.x, 1e-5);
  EXPECT_NEAR(30.0f, b.y, 1e-5);
  EXPECT_NEAR(0.0f, b.z, 1e-5);
}

TEST(ZelbenchPhysx, ParticleCopyFadesWithLifeAndStaysInsideTheBuffers) {
  ZelbenchFluid fluid;
  fluid.maxParticles = 4;
  fluid.particleLifetime = 5.0f;
  // Positions and life take three floats per particle, so 12 floats match the 4 draw entries.
  fluid.positions.assign(12, 0.0f);
  fluid.life.assign(12, 0.0f);
  fluid.drawPositions.assign(4, vec4{0, 0, 0, 1});
  fluid.drawColors.assign(4, vec4{0.9f, 0.9f, 0.9f, 1});
  // Alpha is remaining life over the lifetime of 5, so 2.5 becomes 0.5 and 1.0 becomes 0.2.
  const float lives[4] = {5.0f, 2.5f, 0.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    fluid.positions[3 * i] = static_cast<float>(i);
    fluid.positions[3 * i + 1] = 10.0f;
    // Only the first float of each life triple carries the value.
    fluid.life[3 * i] = lives[i];
  }
  fluid.particleCount = 1000;  // more than the buffers hold
  CopyFluidParticles(fluid);
  EXPECT_EQ(4, fluid.copyCount.load());
  const float alphas[4] = {1.0f, 0.5f, 0.0f, 0.2f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(alphas[i], fluid.drawColors[i].w) << i;
    // Fading changes alpha only; the colour keeps what it was filled with.
    EXPECT_FLOAT_EQ(0.9f, fluid.drawColors[i].x) << i;
    EXPECT_FLOAT_EQ(static_cast<float>(i), fluid.drawPositions[i].x);
    EXPECT_FLOAT_EQ(1.0f, fluid.drawPositions[i].w);
  }
  // A smaller count must lower copyCount again, or stale particles would still be counted.
  fluid.particleCount = 2;
  CopyFluidParticles(fluid);
  EXPECT_EQ(2, fluid.copyCount.load());
}

}  // namespace
