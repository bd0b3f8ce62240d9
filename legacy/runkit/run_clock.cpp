/*
 * Measures a run from timer readings that the caller passes in and decides when a benchmark is
 * over. RunClockStart must come first; each pass then calls RunClockBeginPass and, if told to
 * draw, RunClockFrameDone after the frame. Frame times feed both the run's elapsed time and a
 * one-second window whose frame count becomes a statistics sample. All state sits in the caller's
 * RunClock, and nothing here locks it.
 */
#include "run_clock.h"

void FpsStatsReset(FpsStats &stats) {
  stats.minFps = 10000;
  stats.maxFps = 0;
  stats.avgFps = 0;
  stats.lastFps = 0;
  stats.firstSampleTaken = false;
  stats.sum = 0;
  stats.count = 0;
}

void FpsStatsAddSample(FpsStats &stats, int fps) {
  stats.lastFps = fps;
  // The first sample replaces the reset values instead of being compared with them; otherwise a
  // first sample of 12000 would leave the minimum at 10000.
  if (!stats.firstSampleTaken) {
    stats.firstSampleTaken = true;
    stats.minFps = fps;
    stats.maxFps = fps;
    stats.avgFps = fps;
    stats.sum = fps;
    stats.count = 1;
    return;
  }
  if (fps < stats.minFps) stats.minFps = fps;
  if (fps > stats.maxFps) stats.maxFps = fps;
  stats.sum += fps;
  stats.count += 1;
  stats.avgFps = static_cast<int>(stats.sum / stats.count);
}

void RunClockRestart(RunClock &clock, uint32_t nowMs) {
  clock.previousMs = nowMs;
  clock.elapsedMs = 0;
  clock.frames = 0;
  clock.secondFrames = 0;
  clock.secondMs = 0;
  FpsStatsReset(clock.fps);
}

void RunClockStart(RunClock &clock, const RunLimits &limits, uint32_t nowMs) {
  clock.limits = limits;
  clock.warmupDone = false;
  RunClockRestart(clock, nowMs);
}

bool RunClockEndWarmup(RunClock &clock, uint32_t nowMs) {
  if (!clock.limits.benchmark || clock.warmupDone || clock.elapsedMs <= kWarmupMs) return false;
  clock.warmupDone = true;
  // This also makes nowMs the previous reading, so the RunClockAdvance that follows in the same
  // pass returns 0 and the measured run starts from zero.
  RunClockRestart(clock, nowMs);
  return true;
}

uint32_t RunClockAdvance(RunClock &clock, uint32_t nowMs) {
  // Unsigned arithmetic: a reading 10 ms below the previous one gives 4294967286, which is cut to
  // 2000 only when clampFrameTime is set.
  uint32_t dt = nowMs - clock.previousMs;
  clock.previousMs = nowMs;
  if (clock.limits.clampFrameTime && dt > kMaxFrameTimeMs) dt = kMaxFrameTimeMs;
  clock.secondMs += dt;
  clock.elapsedMs += dt;
  return dt;
}

bool RunClockEndReached(const RunClock &clock) {
  if (!clock.limits.benchmark || !clock.warmupDone) return false;
  if (clock.limits.timeBased) return clock.elapsedMs >= clock.limits.maxTimeMs;
  // ">=" rather than "==": a maximum of 0 (which the start-up turns into a
  // time-based run) must still end instead of counting forever.
  return clock.frames >= clock.limits.maxFrames;
}

RunPass RunClockBeginPass(RunClock &clock, uint32_t nowMs, bool quitRequested,
                          bool useFinishedFlag, bool finished, uint32_t *dtMs) {
  if (dtMs) *dtMs = 0;
  // Returns before the clock is touched, so the elapsed time and the counters stay as the last
  // pass left them.
  if (quitRequested) return RunPass::Quit;
  RunClockEndWarmup(clock, nowMs);
  uint32_t dt = RunClockAdvance(clock, nowMs);
  if (dtMs) *dtMs = dt;
  bool end = useFinishedFlag ? (clock.limits.benchmark && clock.warmupDone && finished)
                             : RunClockEndReached(clock);
  return end ? RunPass::BenchmarkEnd : RunPass::Draw;
}

bool RunClockFrameDone(RunClock &clock) {
  clock.secondFrames += 1;
  if (!clock.limits.benchmark || clock.warmupDone || clock.limits.countWarmupFrames)
    clock.frames += 1;
  if (clock.secondMs < kFpsSampleMs) return false;
  // The count is taken as it is, not divided by the real length of the window: 60 frames in 1016
  // ms are recorded as 60.
  FpsStatsAddSample(clock.fps, static_cast<int>(clock.secondFrames));
  clock.secondFrames = 0;
  clock.secondMs = 0;
  return true;
}

int BenchmarkPercent(const RunLimits &limits, uint32_t elapsedMs, uint32_t frames) {
  // 64 bits are needed for the product below: in 32 bits, elapsedMs * 100 would overflow after
  // about 12 hours.
  uint64_t done = limits.timeBased ? elapsedMs : frames;
  uint64_t total = limits.timeBased ? limits.maxTimeMs : limits.maxFrames;
  if (total == 0) return 0;
  uint64_t percent = done * 100 / total;
  return percent > 100 ? 100 : static_cast<int>(percent);
}

float BenchmarkProgressStep(const RunLimits &limits, int width, float dtSeconds) {
  if (limits.timeBased) {
    if (limits.maxTimeMs == 0) return 0.0f;
    // For 1280 pixels and 60000 ms the bar grows about 21.3 pixels a second, or 0.34 in a frame of
    // 0.016 s. The frame-based step below ignores dtSeconds.
    return static_cast<float>(width) / (static_cast<float>(limits.maxTimeMs) * 0.001f) * dtSeconds;
  }
  if (limits.maxFrames == 0) return 0.0f;
  return static_cast<float>(width) / static_cast<float>(limits.maxFrames);
}
