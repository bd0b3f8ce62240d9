#include "run_clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

RunLimits Benchmark(uint32_t maxTimeMs) { return RunLimits{true, true, maxTimeMs, 0}; }
RunLimits FrameBenchmark(uint32_t maxFrames) { return RunLimits{true, false, 0, maxFrames}; }
RunLimits Stability() { return RunLimits{false, true, 60000, 0}; }

// Drives a clock the way the render thread does: each pass reads the clock,
// decides, "draws" (the frame takes frameMs) and counts. frameMs is the
// length of each drawn frame, cycled; the quit request arrives before pass
// quitAtPass (or never).
struct Outcome {
  RunPass last;
  uint32_t framesDrawn;
  RunClock clock;
  std::vector<uint32_t> dts;
  std::vector<int> samples;
};

Outcome Drive(const RunLimits &limits, std::vector<uint32_t> frameMs, uint32_t maxPasses,
              uint32_t quitAtPass = UINT32_MAX) {
  Outcome out{};
  uint32_t now = 100000;  // any start: only differences count
  RunClockStart(out.clock, limits, now);
  for (uint32_t pass = 0; pass < maxPasses; ++pass) {
    uint32_t dt = 0;
    out.last = RunClockBeginPass(out.clock, now, pass >= quitAtPass, false, false, &dt);
    if (out.last != RunPass::Draw) return out;
    out.dts.push_back(dt);
    out.framesDrawn++;
    now += frameMs[pass % frameMs.size()];
    if (RunClockFrameDone(out.clock)) out.samples.push_back(out.clock.fps.lastFps);
  }
  return out;
}

TEST(RunClock, WarmupEndsOnlyAboveFourSeconds) {
  struct Row {
    std::vector<uint32_t> frames;
    bool warmupDone;
    const char *note;
  };
  const Row rows[] = {
      {{1000, 1000, 1000, 1000}, false, "exactly 4000 ms is still warm-up"},
      {{1000, 1000, 1000, 1001}, true, "4001 ms ends it"},
      {{2000, 2000, 1}, true, "4001 ms in three frames"},
      {{1999, 2002}, false, "3999 ms: the 2002 ms frame counts as 2000"},
      {{5000, 5000}, false, "two stalls count as 4000 ms"},
      {{5000, 5000, 1}, true, "one more millisecond"},
  };
  for (const Row &row : rows) {
    // The first pass has dt 0; the elapsed time of the listed frames is
    // looked at by the pass after the last of them.
    Outcome out = Drive(Benchmark(60000), row.frames, row.frames.size() + 2);
    EXPECT_EQ(row.warmupDone, out.clock.warmupDone) << row.note;
  }
}

TEST(RunClock, WarmupRestartsCountersAndStatistics) {
  // 10 ms frames: pass k (from 0) finds 10 (k - 1) ms elapsed, so pass 402
  // ends the warm-up and draws the first measured frame.
  Outcome out = Drive(Benchmark(60000), {10}, 403);
  EXPECT_TRUE(out.clock.warmupDone);
  EXPECT_EQ(1u, out.clock.frames) << "only the frame drawn after the warm-up counts";
  EXPECT_EQ(0u, out.clock.elapsedMs) << "the first measured frame starts at 0 ms";
  EXPECT_EQ(0u, out.dts.back()) << "the fresh reading is the previous reading";
  EXPECT_FALSE(out.clock.fps.firstSampleTaken);
  EXPECT_EQ(10000, out.clock.fps.minFps);
  // A stability run never warms up: every frame counts.
  Outcome stable = Drive(Stability(), {10}, 500);
  EXPECT_FALSE(stable.clock.warmupDone);
  EXPECT_EQ(500u, stable.clock.frames);
}

TEST(RunClock, FrameTimeIsClampedToTwoSeconds) {
  Outcome out = Drive(Stability(), {5000, 16, 2000, 2001}, 5);
  ASSERT_EQ(5u, out.dts.size());
  EXPECT_EQ((std::vector<uint32_t>{0, 2000, 16, 2000, 2000}), out.dts);
  EXPECT_EQ(6016u, out.clock.elapsedMs);
}

TEST(RunClock, PerSecondStatisticsDropTheRemainder) {
  // Frames of 700 ms: each second boundary is crossed after two frames
  // (1400 ms); the 400 ms above 1000 are dropped, so each sample says 2 (the
  // first second also holds the first pass, whose dt is 0).
  Outcome slow = Drive(Stability(), {700}, 7);
  EXPECT_EQ((std::vector<int>{3, 2, 2}), slow.samples);
  EXPECT_EQ(2, slow.clock.fps.avgFps);
  // Varying rates: 100 frames of 10 ms, then 25 of 40 ms, then 50 of 20 ms.
  std::vector<uint32_t> frames;
  frames.insert(frames.end(), 100, 10);
  frames.insert(frames.end(), 25, 40);
  frames.insert(frames.end(), 50, 20);
  Outcome mixed = Drive(Stability(), frames, 176);
  // The first pass has dt 0, so the first second closes one frame late.
  ASSERT_EQ(3u, mixed.samples.size());
  EXPECT_EQ(101, mixed.samples[0]);
  EXPECT_EQ(25, mixed.samples[1]);
  EXPECT_EQ(50, mixed.samples[2]);
  EXPECT_EQ(25, mixed.clock.fps.minFps);
  EXPECT_EQ(101, mixed.clock.fps.maxFps);
  EXPECT_EQ((101 + 25 + 50) / 3, mixed.clock.fps.avgFps);
}

TEST(RunClock, BenchmarkEndsByTimeOrFrames) {
  struct Row {
    RunLimits limits;
    uint32_t frameMs;
    uint32_t expectedFrames;  // frames counted after the warm-up = the score
    const char *note;
  };
  const Row rows[] = {
      {Benchmark(60000), 10, 6000, "60 s of 10 ms frames"},
      {Benchmark(1000), 300, 4, "the frame that finds 1000 ms elapsed is not drawn"},
      {FrameBenchmark(500), 10, 500, "frame-limited: stops before frame 501"},
      {FrameBenchmark(1), 3000, 1, "one frame"},
  };
  for (const Row &row : rows) {
    Outcome out = Drive(row.limits, {row.frameMs}, 100000);
    EXPECT_EQ(RunPass::BenchmarkEnd, out.last) << row.note;
    EXPECT_EQ(row.expectedFrames, out.clock.frames) << row.note;
    EXPECT_TRUE(out.clock.warmupDone) << row.note;
  }
  // A stability run goes on until it is stopped.
  EXPECT_EQ(RunPass::Draw, Drive(Stability(), {10}, 20000).last);
}

TEST(RunClock, QuitWinsAtAnyPassAndLeavesTheWarmupUndone) {
  Outcome out = Drive(Benchmark(60000), {10}, 100000, 200);  // 2 s into the warm-up
  EXPECT_EQ(RunPass::Quit, out.last);
  EXPECT_EQ(200u, out.framesDrawn);
  EXPECT_FALSE(out.clock.warmupDone);
  // Even when the end would hold at the same pass.
  RunClock clock;
  RunClockStart(clock, FrameBenchmark(1), 0);
  clock.warmupDone = true;
  clock.frames = 1;
  EXPECT_EQ(RunPass::Quit, RunClockBeginPass(clock, 10, true, false, false, nullptr));
  EXPECT_EQ(RunPass::BenchmarkEnd, RunClockBeginPass(clock, 10, false, false, false, nullptr));
}

TEST(RunClock, ZelbenchEndsByItsFinishedFlagAfterTheWarmup) {
  RunClock clock;
  RunClockStart(clock, Benchmark(1000), 0);
  EXPECT_EQ(RunPass::Draw, RunClockBeginPass(clock, 2000, false, true, true, nullptr))
      << "finished during the warm-up does not count";
  EXPECT_EQ(RunPass::Draw, RunClockBeginPass(clock, 4000, false, true, false, nullptr));
  EXPECT_EQ(RunPass::Draw, RunClockBeginPass(clock, 4001, false, true, false, nullptr));
  EXPECT_EQ(RunPass::Draw, RunClockBeginPass(clock, 9000, false, true, false, nullptr))
      << "warm-up over and the time limit passed, but the sequencer is not finished";
  EXPECT_TRUE(clock.warmupDone);
  EXPECT_EQ(RunPass::BenchmarkEnd, RunClockBeginPass(clock, 9010, false, true, true, nullptr));
}

TEST(FpsStats, SumIsSixtyFourBit) {
  FpsStats stats;
  FpsStatsReset(stats);
  // A day of samples at 30000 FPS would overflow a 32-bit sum after 20 hours.
  for (int i = 0; i < 100000; ++i) FpsStatsAddSample(stats, 30000);
  EXPECT_EQ(30000, stats.avgFps);
  EXPECT_EQ(3000000000LL, stats.sum);
}

TEST(RunClock, PercentAndProgressAreComputedInFloatingPointOrWide) {
  struct Row {
    RunLimits limits;
    uint32_t elapsedMs, frames;
    int percent;
  };
  const Row rows[] = {
      {Benchmark(60000), 30000, 0, 50},
      {Benchmark(60000), 59999, 0, 99},
      {Benchmark(0), 10, 0, 0},
      {FrameBenchmark(300), 0, 100, 33},
      {Benchmark(4000000000u), 4000000000u, 0, 100},
  };
  for (const Row &row : rows)
    EXPECT_EQ(row.percent, BenchmarkPercent(row.limits, row.elapsedMs, row.frames));

  // A 320-pixel bar over 600 s: an integer 320 / 600 would be 0.
  float grown = 0;
  for (int i = 0; i < 6000; ++i) grown += BenchmarkProgressStep(Benchmark(600000), 320, 0.1f);
  EXPECT_NEAR(320.0f, grown, 0.5f);
  EXPECT_FLOAT_EQ(320.0f / 1000.0f, BenchmarkProgressStep(FrameBenchmark(1000), 320, 0.5f));
  EXPECT_EQ(0.0f, BenchmarkProgressStep(FrameBenchmark(0), 320, 0.5f));
}

}  // namespace
