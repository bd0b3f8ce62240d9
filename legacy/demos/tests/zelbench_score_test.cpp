// The ZelScore, its partial scores and the log lines, from sub-test
// records alone.
#include "zelbench_score.h"

#include <gtest/gtest.h>

namespace {

struct Counts {
  int frames, cloth, fluid;
};

// The reset has to come first because it supplies the durations used below. Each duration must be
// at least one second, since it is cut to an int and then divides. The average is an integer
// quotient: 400 PhysX frames over 20 s give 20.
void Fill(ZelbenchSubTest (&tests)[kZelbenchSubTestCount], const Counts (&counts)[5]) {
  ResetZelbenchSubTests(tests);
  for (int i = 0; i < 5; ++i) {
    tests[i].frames = counts[i].frames;
    tests[i].clothSimulations = counts[i].cloth;
    tests[i].fluidSimulations = counts[i].fluid;
    tests[i].avgFps = counts[i].frames / static_cast<int>(tests[i].durationSeconds);
  }
}

// The expected values follow the order of the ZelbenchResults checks in the loop, with the total
// score last.
struct ScoreCase {
  Counts counts[5];
  bool competition;
  float graphics, graphicsFps, physx, physxFps, physxSps, combined, combinedFps, combinedSps;
  float zelScore;
  const char *note;
};

TEST(ZelScore, Cases) {
  // The graphics score is three times the harmonic mean of the records that have frames: 1000 and
  // 3000 give 3 * 1500 = 4500. The total is 1 / (0.6 / graphics + 0.15 / PhysX + 0.25 / combined),
  // leaving out parts that score zero. The weights are not rescaled, so graphics alone at 6000
  // gives 10000. In the last row 0.000375 + 0.00025 gives 1600, against about 23734 when the same
  // counts include simulations.
  const ScoreCase cases[] = {
      {{{2000, 0, 0}, {2000, 0, 0}, {0, 0, 0}, {2000, 0, 0}, {0, 0, 0}}, false,
       6000, 100, 0, 0, 0, 0, 0, 0, 6000.0f / 0.6f, "equal graphics frames: 3 x 2000"},
      {{{1000, 0, 0}, {0, 0, 0}, {0, 0, 0}, {3000, 0, 0}, {0, 0, 0}}, false,
       4500, 100, 0, 0, 0, 0, 0, 0, 4500.0f / 0.6f,
       "a graphics record without frames is left out of n, S, F and D"},
      {{{0, 0, 0}, {0, 0, 0}, {100, 0, 0}, {0, 0, 0}, {0, 0, 0}}, true,
       0, 0, 100, 5, 5, 0, 0, 0, 1.0f / (0.15f / 100.0f), "only PhysX: about 666.7"},
      {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false,
       0, 0, 0, 0, 0, 0, 0, 0, 0, "no frames at all"},
      {{{0, 0, 0}, {0, 0, 0}, {400, 9000, 7000}, {0, 0, 0}, {1000, 20000, 5000}}, false,
       0, 0, 0.8f * 16000 + 0.2f * 400, 20, 800, 0.3f * 25000 + 0.7f * 1000, 20, 500,
       1.0f / (0.15f / 12880.0f + 0.25f / 8200.0f), "own threads: simulations weigh in"},
      {{{0, 0, 0}, {0, 0, 0}, {400, 9000, 7000}, {0, 0, 0}, {1000, 20000, 5000}}, true,
       0, 0, 400, 20, 20, 1000, 20, 20, 1.0f / (0.15f / 400.0f + 0.25f / 1000.0f),
       "competition: frames only, SPS = FPS"},
  };
  for (const ScoreCase &c : cases) {
    SCOPED_TRACE(c.note);
    ZelbenchSubTest tests[kZelbenchSubTestCount];
    Fill(tests, c.counts);
    ZelbenchResults r;
    // A stale value shows that the call assigns the score and does not add to it.
    r.graphicsScore = 123;  // overwritten
    std::vector<std::string> lines;
    const float score = ComputeZelScoreOf(tests, c.competition, r, &lines);
    EXPECT_NEAR(c.graphics, r.graphicsScore, 1e-2);
    EXPECT_NEAR(c.graphicsFps, r.graphicsAvgFps, 1e-3);
    EXPECT_NEAR(c.physx, r.physxScore, 1e-2);
    EXPECT_NEAR(c.physxFps, r.physxAvgFps, 1e-3);
    EXPECT_NEAR(c.physxSps, r.physxAvgSps, 1e-3);
    EXPECT_NEAR(c.combined, r.combinedScore, 1e-2);
    EXPECT_NEAR(c.combinedFps, r.combinedAvgFps, 1e-3);
    EXPECT_NEAR(c.combinedSps, r.combinedAvgSps, 1e-3);
    // Totals run from 0 to over 20000, so the tolerance is relative, with a small absolute part
    // that keeps the zero case from demanding an exact match.
    EXPECT_NEAR(c.zelScore, score, c.zelScore * 1e-5 + 1e-3);
    ASSERT_EQ(9u, lines.size());
    EXPECT_EQ(0u, lines[8].find("ZelScore: "));
  }
}

TEST(ZelScore, LogLinesOfAZeroRun) {
  ZelbenchSubTest tests[kZelbenchSubTestCount];
  ResetZelbenchSubTests(tests);
  ZelbenchResults r;
  std::vector<std::string> lines;
  // With no part scoring, the result is exactly 0 and not the reciprocal of an empty sum.
  EXPECT_EQ(0.0f, ComputeZelScoreOf(tests, false, r, &lines));
  const char *expected[] = {"GraphX score: 0.0 points", "GraphX avg FPS: 0.0",
                            "PhysX score: 0.0 points",  "PhysX avg FPS: 0.0",
                            "PhysX avg SPS: 0.0",       "Combined score: 0.0 points",
                            "Combined avg FPS: 0.0",    "Combined avg SPS: 0.0",
                            "ZelScore: 0.0 points"};
  // The count is checked first, as the loop runs over lines and would otherwise read past the
  // expected array. Comparing with std::string compares the text, not the pointers.
  ASSERT_EQ(9u, lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(expected[i], lines[i]);
}

TEST(ZelScore, ZeroDurationsKeepRatesAtZero) {
  ZelbenchSubTest tests[kZelbenchSubTestCount];
  ResetZelbenchSubTests(tests);
  // Records are written directly because Fill would divide by these zero durations.
  for (ZelbenchSubTest &t : tests) {
    t.durationSeconds = 0.0f;
    t.frames = 50;
    t.clothSimulations = 10;
  }
  ZelbenchResults r;
  // The log lines are optional; a null pointer skips them and the results are still filled in.
  ComputeZelScoreOf(tests, false, r, nullptr);
  // The three graphics records add up to 3 * 50 = 150, reported undivided, whereas the PhysX and
  // combined rates below become 0.
  EXPECT_NEAR(150.0f, r.graphicsAvgFps, 1e-3) << "no duration: the frames themselves";
  EXPECT_EQ(0.0f, r.physxAvgFps);
  EXPECT_EQ(0.0f, r.physxAvgSps);
  EXPECT_EQ(0.0f, r.combinedAvgSps);
  // Scores rest on counts, not rates, so they survive a zero duration: 0.8 * 10 + 0.2 * 50 = 18.
  EXPECT_NEAR(0.8f * 10 + 0.2f * 50, r.physxScore, 1e-3);
}

TEST(ZelbenchSubTestLog, OneLinePerRecordThenTotals) {
  ZelbenchSubTest tests[kZelbenchSubTestCount];
  ResetZelbenchSubTests(tests);
  tests[0].frames = 1200;
  tests[0].avgFps = 60;
  tests[2].frames = 400;
  tests[2].avgFps = 20;
  tests[2].clothSimulations = 4000;
  tests[2].fluidSimulations = 3900;
  // A disabled record still takes its line, reading "not active", so the order and the number of
  // lines stay fixed.
  tests[3].enabled = 0;
  // The totals are passed in and printed as given; 9000 is deliberately not the sum of the
  // records' cloth counts, which is 4000.
  std::vector<std::string> lines = ZelbenchSubTestLogLines(tests, 9000, 8800);
  const char *expected[] = {
      "GRAPHICS TEST 1 (fur rendering) - 1200 frames, 60 avg FPS",
      "GRAPHICS TEST 2 (tessellation) - 0 frames, 0 avg FPS",
      "PHYSX TEST (particles + clothes) - 400 frames, 20 avg FPS, 4000 sim cloth, 3900 sim fluid",
      "GRAPHICS TEST 3 (geometry instancing) - not active",
      "COMBINED TEST - 0 frames, 0 avg FPS, 0 sim cloth, 0 sim fluid",
      "PhysX total simulations: 9000 sim cloth, 8800 sim fluid",
  };
  ASSERT_EQ(6u, lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(expected[i], lines[i]);
}

}  // namespace
