// The clock of one burn-in run, kept by the render thread: frame times in
// milliseconds, the benchmark warm-up, the end of a benchmark, and the
// frame-rate statistics taken once per second.
//
// Plain values and free functions; the render thread owns one RunClock and
// copies its figures into the globals and RunResults the other threads read.
// Times are unsigned milliseconds of the thread's cTimer; a reading that goes
// backwards (a timer wrap) gives a large dt, which the clamp turns into 2 s.
#pragma once

#include <cstdint>

// Per-second frame-rate statistics. The average is the integer mean of every
// one-second sample since the run (or the warm-up) started; the sum is 64-bit
// so that a run of any length cannot overflow it.
struct FpsStats {
  int minFps;
  int maxFps;
  int avgFps;
  int lastFps;
  bool firstSampleTaken;
  int64_t sum;
  int count;
};

// min 10000, everything else 0.
void FpsStatsReset(FpsStats &stats);
// One second's frame count: the first sample sets min, max and average, later
// ones widen min and max and update the mean.
void FpsStatsAddSample(FpsStats &stats, int fps);

// What ends a benchmark, from RunParameters.
struct RunLimits {
  bool benchmark;      // run mode 1; a stability run never ends by itself
  bool timeBased;      // ends by maxTimeMs, else by maxFrames
  uint32_t maxTimeMs;
  uint32_t maxFrames;
  // The 3D tests take frame times as they come (a stall of several seconds
  // counts in full) and count the warm-up's frames too, which their display
  // shows; the burn-in clamps and counts only what follows the warm-up.
  bool clampFrameTime = true;
  bool countWarmupFrames = false;
};

constexpr uint32_t kWarmupMs = 4000;        // benchmark frames thrown away first
constexpr uint32_t kMaxFrameTimeMs = 2000;  // a stall counts as at most this
constexpr uint32_t kFpsSampleMs = 1000;

struct RunClock {
  RunLimits limits;
  uint32_t previousMs;    // clock reading at the start of the last frame
  uint32_t elapsedMs;     // run time; restarted when the warm-up ends
  uint32_t frames;        // frames of the run (after the warm-up in a benchmark)
  uint32_t secondFrames;  // frames since the last statistics sample
  uint32_t secondMs;      // clamped frame times since the last sample
  bool warmupDone;        // benchmark only; never set in a stability run
  FpsStats fps;
};

// Resets everything and takes nowMs as the previous reading.
void RunClockStart(RunClock &clock, const RunLimits &limits, uint32_t nowMs);

// Restarts the counters, the statistics and the elapsed time at nowMs (a
// counter reset asked for by the user); the warm-up state stays.
void RunClockRestart(RunClock &clock, uint32_t nowMs);

// First step of a loop pass: in a benchmark whose elapsed time is above the
// warm-up (strictly) and whose warm-up is not done yet, marks it done and
// restarts the counters, the statistics and the elapsed time at nowMs.
// True when it did so in this call.
bool RunClockEndWarmup(RunClock &clock, uint32_t nowMs);

// Second step: the frame time since the previous reading, clamped to 2000 ms,
// added to the elapsed time and to the current second. Returns it (ms).
uint32_t RunClockAdvance(RunClock &clock, uint32_t nowMs);

// Third step: whether the benchmark's end holds (only in a benchmark after the
// warm-up): time-based when the elapsed time reached the maximum, else when
// the frame count reached the maximum. The frame of this pass is then not
// drawn.
bool RunClockEndReached(const RunClock &clock);

// What a loop pass of the render thread does after its first three steps.
enum class RunPass {
  Draw,          // draw the frame of this pass
  BenchmarkEnd,  // the benchmark's end holds: results, then the thread ends
  Quit,          // a stop was requested: no results
};

// The head of a loop pass: the quit request first (a stop wins over
// everything, also during the warm-up), then RunClockEndWarmup,
// RunClockAdvance (its dt in *dtMs) and the end test. A Zelbench run
// (useFinishedFlag) ends by its sequencer's finished flag instead of time or
// frames, likewise only in a benchmark after the warm-up.
RunPass RunClockBeginPass(RunClock &clock, uint32_t nowMs, bool quitRequested,
                          bool useFinishedFlag, bool finished, uint32_t *dtMs);

// After the frame was drawn: counts it (toward the run's frames unless a
// benchmark is still warming up) and, once the current second holds 1000 ms
// or more, takes the second's frame count as a statistics sample and starts
// the next second (the remainder above 1000 ms is dropped). True when a
// sample was taken.
bool RunClockFrameDone(RunClock &clock);

// The benchmark's elapsed share in percent (0..100, truncated): of maxTimeMs
// when time-based, else of maxFrames. 0 when the maximum is 0.
int BenchmarkPercent(const RunLimits &limits, uint32_t elapsedMs, uint32_t frames);

// How far the progress bar of a window `width` pixels wide grows in one
// frame of dtSeconds: by time, width / (maxTimeMs / 1000) x dt; by frames,
// width / maxFrames. Floating point throughout (an integer quotient would
// stop the bar for windows narrower than the run's seconds); 0 when the
// maximum is 0.
float BenchmarkProgressStep(const RunLimits &limits, int width, float dtSeconds);
