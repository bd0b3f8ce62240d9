// The Zelbench passes' pure parts without a context: ground and sphere
// choice per sub-test, the film-effect ramp, the fur layer index, target
// sizes and the asteroid ring.
#include "zelbench_passes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "zelbench_sequencer.h"

namespace {

// Flat ground needs both conditions at once. The stress-run rows reuse fur and PhysX, which are
// flat in a benchmark, so their false result can only come from the benchmark flag.
TEST(ZelbenchPasses, FlatGroundOnlyInTheFurPhysxAndInstancingSubTestsOfABenchmark) {
  const struct {
    bool benchmark;
    int kind;
    bool flat;
  } cases[] = {
      {true, kZelbenchFur, true},          {true, kZelbenchTessellation, false},
      {true, kZelbenchPhysX, true},        {true, kZelbenchInstancing, true},
      {true, kZelbenchCombined, false},    {false, kZelbenchFur, false},
      {false, kZelbenchPhysX, false},      {false, kZelbenchCombined, false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(c.flat, ZelbenchFlatGround(c.benchmark, c.kind)) << c.benchmark << " kind " << c.kind;
}

TEST(ZelbenchPasses, SphereLayout) {
  int count = 0;
  bool large = false;
  // Both outputs start at values opposite to the expected ones, so the call has to write them. The
  // returned table is indexed only after the count check has passed.
  const ZelbenchSphereCopy *one = ZelbenchSphereLayout(true, kZelbenchTessellation, &count, &large);
  ASSERT_EQ(1, count);
  EXPECT_TRUE(large);
  EXPECT_EQ(0, one[0].textureSet);

  // One copy stands at each corner of a square 90 units wide, listed by walking round it. Each
  // corner has its own texture set and its own uv scale.
  const ZelbenchSphereCopy expected[4] = {
      {0, 3, -45, -45}, {1, 1, 45, -45}, {2, 2, 45, 45}, {3, 4, -45, 45}};
  // The large flag is still true from the single-sphere call, so the first pass also shows that
  // the four-copy layout writes false rather than leaving the flag alone.
  for (bool benchmark : {true, false}) {
    const ZelbenchSphereCopy *four = ZelbenchSphereLayout(benchmark, kZelbenchCombined, &count, &large);
    ASSERT_EQ(4, count);
    EXPECT_FALSE(large);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(expected[i].textureSet, four[i].textureSet);
      EXPECT_EQ(expected[i].uvScale, four[i].uvScale);
      EXPECT_EQ(expected[i].x, four[i].x);
      EXPECT_EQ(expected[i].z, four[i].z);
    }
  }
  // This is the kind that gave one large sphere above. With benchmark off, the same kind falls
  // back to the four copies.
  ZelbenchSphereLayout(false, kZelbenchTessellation, &count, &large);
  EXPECT_EQ(4, count) << "a stress run never shows the large sphere";
}

TEST(ZelbenchPasses, FilmEffectRamp) {
  // An amount of 0 is the full film look and 1 is none. In a benchmark the ramp is (t - start) /
  // duration, so 105 s gives (105 - 80) / 50 = 0.5. A stress run divides by a fixed 60 s and
  // ignores the duration: 30 s gives 0.5, where 30 / 50 would give 0.6. Later times are held at 1.
  const struct {
    bool benchmark;
    int kind;
    float t, start, duration, uvx;
    const char *note;
  } cases[] = {
      {true, kZelbenchCombined, 80.0f, 80.0f, 50.0f, 0.0f, "start of the combined test: full film look"},
      {true, kZelbenchCombined, 105.0f, 80.0f, 50.0f, 0.5f, "half-way"},
      {true, kZelbenchCombined, 129.9f, 80.0f, 50.0f, 0.998f, "just before its end"},
      {true, kZelbenchCombined, 130.0f, 80.0f, 50.0f, 1.0f, "at its end"},
      {true, kZelbenchCombined, 90.0f, 80.0f, 0.0f, 1.0f, "a zero duration: no film look"},
      {true, kZelbenchFur, 5.0f, 0.0f, 20.0f, 1.0f, "other sub-tests: none"},
      {true, kZelbenchPhysX, 45.0f, 40.0f, 20.0f, 1.0f, "other sub-tests: none"},
      {false, kZelbenchCombined, 0.0f, 0.0f, 50.0f, 0.0f, "stress run at 0 s"},
      {false, kZelbenchCombined, 30.0f, 0.0f, 50.0f, 0.5f, "stress run at 30 s"},
      {false, kZelbenchCombined, 60.0f, 0.0f, 50.0f, 1.0f, "stress run from 60 s on"},
      {false, kZelbenchCombined, 600.0f, 0.0f, 50.0f, 1.0f, "stress run from 60 s on"},
  };
  // The tolerance of 1e-3 is tight enough to tell 0.998, just before the end, from the final 1.0.
  for (const auto &c : cases)
    EXPECT_NEAR(c.uvx, ZelbenchFilmAmount(c.benchmark, c.kind, c.t, c.start, c.duration), 1e-3)
        << c.note;
}

// Shells are spread over the layers in proportion, rounding down: shell 69 of 70 over 10 layers
// gives 69 * 10 / 70 = 9.
TEST(ZelbenchPasses, FurLayerIndex) {
  // 40 shells over 10 layers: four shells a layer.
  for (int shell = 0; shell < 40; ++shell)
    EXPECT_EQ(shell / 4, ZelbenchFurLayerIndex(shell, 40, 10)) << shell;
  // 70 shells (the presets) over 10 layers: the first 7 share layer 0, the
  // last one is layer 9.
  EXPECT_EQ(0, ZelbenchFurLayerIndex(6, 70, 10));
  EXPECT_EQ(1, ZelbenchFurLayerIndex(7, 70, 10));
  EXPECT_EQ(9, ZelbenchFurLayerIndex(69, 70, 10));
  // Never outside the layer array.
  EXPECT_EQ(0, ZelbenchFurLayerIndex(0, 0, 10));
  // Zero shells or zero layers must yield index 0 instead of a division by zero or an index of -1.
  EXPECT_EQ(0, ZelbenchFurLayerIndex(3, 5, 0));
  // Shell 9 lies beyond the 5 shells. In proportion it would land on 9 * 3 / 5 = 5, so the result
  // is held at 2, the last of three layers.
  EXPECT_EQ(2, ZelbenchFurLayerIndex(9, 5, 3));
}

TEST(ZelbenchPasses, TargetSizes) {
  EXPECT_EQ(4096, ZelbenchShadowMapSize(true, 256)) << "a benchmark always uses 4096";
  EXPECT_EQ(256, ZelbenchShadowMapSize(false, 256));
  int w = 0, h = 0;
  ZelbenchBlurTargetSize(320, 240, &w, &h);
  EXPECT_EQ(160, w);
  EXPECT_EQ(120, h);
  // One side is odd in each direction from the previous size, so width and height are both seen to
  // round down.
  ZelbenchBlurTargetSize(321, 239, &w, &h);
  EXPECT_EQ(160, w) << "rounded down";
  EXPECT_EQ(119, h);
  // The point scale grows with the target height: 720 / 0.466308 is about 1544.04.
  EXPECT_NEAR(720.0f / 0.466308f, ZelbenchPointScale(720), 0.05f);
}

TEST(ZelbenchPasses, AsteroidsLieOnTheRing) {
  // The capacity is larger than the 40000 placed, so that slot 40000 exists and can be checked for
  // being left untouched.
  const int capacity = 100000;
  std::vector<vec4> positions(capacity, vec4{0, 0, 0, 1});
  // Placement draws from std::rand, so a fixed seed makes the run repeatable.
  std::srand(7);
  ZelbenchPlaceAsteroids(40000, capacity, positions.data());
  for (int i = 0; i < 40000; ++i) {
    const vec4 &p = positions[i];
    // Ring of radius 180, spread 60 each way in x and z.
    const float a = static_cast<float>(i) * (360.0f / 40000.0f) * 3.14159265f / 180.0f;
    // Sine goes with x and cosine with z, so instance 0 is centred on (0, 180) and instance 10000,
    // a quarter turn on, on (180, 0). The extra 0.01 absorbs float rounding. ASSERT stops at the
    // first bad instance instead of reporting thousands.
    ASSERT_LE(std::fabs(p.x - 180.0f * std::sin(a)), 60.01f) << i;
    ASSERT_LE(std::fabs(p.z - 180.0f * std::cos(a)), 60.01f) << i;
    ASSERT_GE(p.y, 10.0f) << i;
    ASSERT_LT(p.y, 20.0f) << i;
    ASSERT_EQ(1.0f, p.w);
  }
  EXPECT_EQ(0.0f, positions[40000].x) << "entries past the count stay";

  // The three draws of an instance spread x, z and the height, in that order.
  std::srand(7);
  // Seeding again replays the draws used for instance 0. Separate declarators are initialised left
  // to right, which keeps r1, r2 and r3 in drawing order; function arguments would not guarantee
  // that.
  const float r1 = static_cast<float>(std::rand()), r2 = static_cast<float>(std::rand()),
              r3 = static_cast<float>(std::rand());
  // Instance 0 sits at angle 0, so x spreads around 0 and z around 180. A draw of 16384 is the
  // midpoint: offset 0 and height 15.
  EXPECT_NEAR(r1 * 120.0f / 32768.0f - 60.0f, positions[0].x, 1e-3);
  EXPECT_NEAR(180.0f + r2 * 120.0f / 32768.0f - 60.0f, positions[0].z, 1e-3);
  EXPECT_NEAR(10.0f + r3 * 10.0f / 32768.0f, positions[0].y, 1e-3);

  // A count above the arrays places only what fits.
  std::vector<vec4> small(8, vec4{0, 0, 0, 1});
  // The vector holds exactly 8 entries, so a write for instance 8 would run past its end. A placed
  // height is at least 10, which tells slot 7 from its initial 0.
  ZelbenchPlaceAsteroids(100, 8, small.data());
  EXPECT_GE(small[7].y, 10.0f);
  std::vector<vec4> none(2, vec4{0, 0, 0, 1});
  // A negative count places nothing, and the height stays at its initial 0.
  ZelbenchPlaceAsteroids(-5, 2, none.data());
  EXPECT_EQ(0.0f, none[0].y);
}

}  // namespace
