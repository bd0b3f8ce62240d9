/*
 * Checks the decisions behind a 3D test run by feeding tables of plain values to the rule
 * functions and comparing what comes back. The frame statistics are the part with state carried
 * between calls: Play starts a RunClock, passes it made-up times frame by frame and reads the
 * figures at the end. The other tests make independent calls for sampling, window placement,
 * refresh rate, keys, display parts, start options and texts. Each table row holds its inputs
 * beside the expected result, and most carry a note that names the row when it fails.
 */
#include "test3d_rules.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "hud_text.h"
#include "run_options.h"

namespace {

// ---------------------------------------------------------------- frame statistics

struct ScriptedRun {
  // The table rows fill the fields from here to resetAfterFrame by position; the remaining ones
  // start at zero and are filled in by Play.
  const char *note;
  bool benchmark;
  int maxTimeMs;
  std::vector<uint32_t> frameMs;  // time of each frame
  // Counted from 1: with 15, the restart comes after the fifteenth frame is done.
  uint32_t resetAfterFrame;       // R pressed after this frame (0: never)
  // expected after the script
  bool ended;
  // Play overwrites these with what the clock reports. The values to compare them with stand
  // beside `in` in the case table.
  uint32_t frames, elapsedMs;
  int fps, minFps, maxFps, avgFps;
};

// Runs the loop of the test render thread on a scripted clock.
ScriptedRun Play(ScriptedRun run) {
  // Works on its own copy of the script and returns it with the results filled in. The clock
  // starts at 1000 rather than 0, so elapsed time has to be measured from the start and not read
  // off `now`.
  RunClock clock;
  uint32_t now = 1000;
  RunClockStart(clock, TestRunLimits(run.benchmark, run.maxTimeMs), now);
  run.ended = false;
  uint32_t frameIndex = 0;
  for (uint32_t dt : run.frameMs) {
    now += dt;
    uint32_t dtMs = 0;
    // The pass that reports the benchmark's end leaves the loop before RunClockFrameDone, so its
    // time shows in elapsedMs but its frame is not counted.
    if (RunClockBeginPass(clock, now, false, false, false, &dtMs) == RunPass::BenchmarkEnd) {
      run.ended = true;
      break;
    }
    RunClockFrameDone(clock);
    // The restart uses the same `now` as the frame just done, so the next frame's full time counts
    // towards the new run. With 25 frames of 100 ms and a restart after 15, 10 frames and 1000 ms
    // remain.
    if (++frameIndex == run.resetAfterFrame) RunClockRestart(clock, now);
  }
  const TestFpsFigures f = TestFigures(clock);
  run.frames = clock.frames;
  run.elapsedMs = clock.elapsedMs;
  run.fps = f.fps;
  run.minFps = f.minFps;
  run.maxFps = f.maxFps;
  run.avgFps = f.avgFps;
  return run;
}

// Round brackets pick the count-and-value constructor, so Repeat(100, 5) is five frames of 100 ms;
// braces would mean a list of the two numbers.
std::vector<uint32_t> Repeat(uint32_t ms, int n) { return std::vector<uint32_t>(n, ms); }

// `a` is taken by value so that it can be extended and returned without touching the caller's
// vector.
std::vector<uint32_t> Concat(std::vector<uint32_t> a, const std::vector<uint32_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each closed second gives one FPS sample, and minimum, maximum and average are taken over the
// samples. The average is cut to an integer: samples of 10 and 1 give 5. Before the first sample
// the minimum still holds its start value, 100000.
TEST(TestFrameStatistics, ScriptedFrameTimes) {
  // The last row traced: nine 500 ms frames bring the warm-up to 4500 ms, and the tenth pass
  // restarts the clock and counts a frame at 0 ms. Frames at 500, 1000 and 1500 ms make four; the
  // pass at 2000 ms ends the run. The first second holds the frames at 0, 500 and 1000 ms, hence 3
  // FPS, and the next second is never closed.
  const struct {
    ScriptedRun in;
    bool ended;
    uint32_t frames, elapsedMs;
    int fps, minFps, maxFps, avgFps;
  } cases[] = {
      {{"no whole second yet: minimum shows 100000", false, 0, Repeat(100, 5), 0},
       false, 5, 500, 0, 100000, 0, 0},
      {{"two seconds at 10 fps", false, 0, Repeat(100, 20), 0}, false, 20, 2000, 10, 10, 10, 10},
      {{"one second at 10 then one at 20", false, 0, Concat(Repeat(100, 10), Repeat(50, 20)), 0},
       false, 30, 2000, 20, 10, 20, 15},
      {{"a 5 s frame counts unclamped as one sample of 1 frame", false, 0,
        Concat(Repeat(100, 10), {5000}), 0},
       false, 11, 6000, 1, 1, 10, 5},
      {{"the remainder above 1000 ms is dropped", false, 0, Repeat(600, 4), 0},
       false, 4, 2400, 2, 2, 2, 2},
      {{"R restarts frames, time and statistics", false, 0, Repeat(100, 25), 15},
       false, 10, 1000, 10, 10, 10, 10},
      {{"benchmark: warm-up frames count on the display, then restart", true, 2000,
        Repeat(500, 9), 0},
       false, 9, 4500, 2, 2, 2, 2},
      {{"benchmark: the warm-up ends only above 4000 ms", true, 2000, Repeat(1000, 4), 0},
       false, 4, 4000, 1, 1, 1, 1},
      // The pass that ends the warm-up restarts the clock and draws a frame of
      // 0 ms, so the first second after it holds one frame more.
      {{"benchmark ends at maxTimeMs after the warm-up", true, 2000, Repeat(500, 40), 0},
       true, 4, 2000, 3, 3, 3, 3},
  };
  for (const auto &c : cases) {
    const ScriptedRun r = Play(c.in);
    SCOPED_TRACE(c.in.note);
    EXPECT_EQ(r.ended, c.ended);
    EXPECT_EQ(r.frames, c.frames);
    EXPECT_EQ(r.elapsedMs, c.elapsedMs);
    EXPECT_EQ(r.fps, c.fps);
    EXPECT_EQ(r.minFps, c.minFps);
    EXPECT_EQ(r.maxFps, c.maxFps);
    EXPECT_EQ(r.avgFps, c.avgFps);
  }
}

// ---------------------------------------------------------------- sampling rule

TEST(TestTemperatureSampling, DueRule) {
  // A sample is due when elapsed - last is strictly greater than the period, in unsigned 32-bit
  // arithmetic. After a counter reset, 50 - 3000 wraps to 4294964346, which exceeds any period in
  // use here, so sampling resumes at once instead of waiting for the old time to come round.
  const struct {
    bool firstUse;
    uint32_t elapsed, last;
    int period;
    bool due;
    const char *note;
  } cases[] = {
      {true, 0, 0, 1000, true, "first use samples at once"},
      {false, 1000, 0, 1000, false, "exactly one period is not enough"},
      {false, 1001, 0, 1000, true, "more than one period"},
      {false, 50, 3000, 1000, true, "after a counter reset the difference wraps: at once"},
      {false, 10, 0, 0, true, "a zero period samples every frame with time passing"},
      {false, 0, 0, 0, false, "no time passed"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(TestSampleDue(c.firstUse, c.elapsed, c.last, c.period), c.due) << c.note;
}

// ---------------------------------------------------------------- window placement and refresh

TEST(TestWindowPlacement, CentredAndCapped) {
  // l, t, r and b are the edges of the work area. The size is capped first, then half of the space
  // left over is added to the left and top edges: 1920 + (1920 - 300) / 2 = 2730. The leftover is
  // halved as a whole: (768 - 269) / 2 is 249, while 768 / 2 - 269 / 2 would give 250.
  const struct {
    int w, h, l, t, r, b;
    WindowPlacement expected;
    const char *note;
  } cases[] = {
      {326, 269, 0, 0, 1024, 768, {349, 249, 326, 269}, "small window centred"},
      {2000, 1200, 0, 0, 1024, 738, {0, 0, 1024, 738}, "larger than the work area: capped"},
      {327, 270, 0, 0, 1024, 768, {348, 249, 327, 270}, "odd sizes: integer halves"},
      {300, 200, 1920, 30, 3840, 1080, {2730, 455, 300, 200}, "second monitor with a taskbar on top"},
  };
  for (const auto &c : cases) {
    const WindowPlacement p = PlaceTestWindow(c.w, c.h, c.l, c.t, c.r, c.b);
    EXPECT_EQ(p.x, c.expected.x) << c.note;
    EXPECT_EQ(p.y, c.expected.y) << c.note;
    EXPECT_EQ(p.width, c.expected.width) << c.note;
    EXPECT_EQ(p.height, c.expected.height) << c.note;
  }
}

TEST(TestFullscreenFrequency, Choice) {
  // The order of choice is the option if at least 1, then the highest rate if one is known, then
  // the current rate. Zero stands for an unknown rate, and it is also the result when nothing is
  // known.
  const struct {
    int option, highest, current, expected;
    const char *note;
  } cases[] = {
      {75, 144, 60, 75, "the option wins when at least 1"},
      {1, 144, 60, 1, "1 is a valid choice"},
      {0, 144, 60, 144, "0: the highest rate of the size"},
      {-1, 0, 60, 60, "no mode of the size: the current rate"},
      {-1, 0, 0, 0, "nothing known"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ChooseFullscreenFrequency(c.option, c.highest, c.current), c.expected) << c.note;
}

// ---------------------------------------------------------------- keys

TEST(TestKeys, OnlyEscInABenchmark) {
  // ESC closes in both run modes, even with `current` false; the other keys act only in a
  // stability run with `current` true. Letters are virtual key codes, which equal the upper-case
  // characters. The delay keys are those of the numeric keypad, so VK_OEM_PLUS does nothing.
  const struct {
    unsigned key;
    int runMode;
    bool current;
    TestKeyAction expected;
  } cases[] = {
      {VK_ESCAPE, kRunModeBenchmark, true, TestKeyAction::Close},
      {VK_ESCAPE, kRunModeStability, false, TestKeyAction::Close},
      {'R', kRunModeBenchmark, true, TestKeyAction::None},
      {'K', kRunModeBenchmark, true, TestKeyAction::None},
      {VK_F1, kRunModeBenchmark, true, TestKeyAction::None},
      {'R', kRunModeStability, true, TestKeyAction::ResetCounters},
      {VK_SPACE, kRunModeStability, true, TestKeyAction::TogglePayload},
      {'P', kRunModeStability, true, TestKeyAction::TogglePostFx},
      {'I', kRunModeStability, true, TestKeyAction::ToggleInfoBlock},
      {'O', kRunModeStability, true, TestKeyAction::ToggleOsi},
      {VK_F5, kRunModeStability, true, TestKeyAction::ToggleLoadMeter},
      {VK_F6, kRunModeStability, true, TestKeyAction::ToggleThermometer},
      {'T', kRunModeStability, true, TestKeyAction::ToggleTempGraphs},
      {'G', kRunModeStability, true, TestKeyAction::ToggleGpuList},
      {VK_F1, kRunModeStability, true, TestKeyAction::ToggleHelp},
      {'K', kRunModeStability, true, TestKeyAction::ToggleWireframe},
      {VK_ADD, kRunModeStability, true, TestKeyAction::DelayUp},
      {VK_SUBTRACT, kRunModeStability, true, TestKeyAction::DelayDown},
      {VK_OEM_PLUS, kRunModeStability, true, TestKeyAction::None},
      {'R', kRunModeStability, false, TestKeyAction::None},
      {'X', kRunModeStability, true, TestKeyAction::None},
  };
  for (const auto &c : cases)
    EXPECT_EQ(DecideTestKey(c.key, c.runMode, c.current), c.expected)
        << "key " << c.key << " run mode " << c.runMode;
}

// ---------------------------------------------------------------- on-screen display

TEST(TestOsd, PartsPerTestAndMode) {
  //                  id    bench  warm   table  osi   load  therm graphs list  info
  const struct {
    // Filled by position, so the field order of both structs is part of these rows. The third
    // input is true once the warm-up is over: the warm-up row passes false and expects no progress
    // bar.
    OsdInputs in;
    OsdParts expected;
    const char *note;
  } cases[] = {
      {{2001, true, true, true, true, true, true, true, true, true},
       {true, false, false, false, false, false, false}, "2001 benchmark: only the progress bar"},
      {{2001, false, false, true, true, true, true, true, true, true},
       {false, false, false, false, false, false, false}, "2001 stability: nothing"},
      {{2002, false, false, true, true, true, true, true, true, true},
       {false, true, true, true, true, true, true}, "2002 stability: everything"},
      {{2002, false, false, true, false, true, true, true, true, true},
       {false, false, false, false, false, false, false}, "OSI off outside a benchmark"},
      {{2002, true, false, true, false, true, true, true, true, true},
       {false, true, true, true, false, false, true}, "benchmark warm-up: no list or graphs, OSI ignored"},
      {{2002, true, true, true, true, false, true, false, false, false},
       {true, true, false, true, false, false, false}, "benchmark follows the gauge options"},
      {{2002, false, false, false, true, true, true, true, true, true},
       {false, true, false, false, false, false, true}, "no GPU table: only the info block"},
  };
  // The rows fix which input outranks which. Test 2001 hides all but the benchmark's progress bar,
  // a benchmark ignores the OSI switch, and without a GPU table the gauges, graphs and list go
  // while the information block stays.
  for (const auto &c : cases) {
    const OsdParts p = DecideOsdParts(c.in);
    SCOPED_TRACE(c.note);
    EXPECT_EQ(p.progressBar, c.expected.progressBar);
    EXPECT_EQ(p.indicators, c.expected.indicators);
    EXPECT_EQ(p.loadMeter, c.expected.loadMeter);
    EXPECT_EQ(p.thermometer, c.expected.thermometer);
    EXPECT_EQ(p.tempGraphs, c.expected.tempGraphs);
    EXPECT_EQ(p.gpuList, c.expected.gpuList);
    EXPECT_EQ(p.infoBlock, c.expected.infoBlock);
  }
}

// ---------------------------------------------------------------- run mode and options

TEST(TestRunOptions, BenchmarkAndPresetStarts) {
  const struct {
    bool preset;
    int width, height;
    // -1 means that no preset start was made, while 0 is what a preset start returns for a size it
    // does not know.
    int expectedPreset, expectedWidth, expectedHeight, expectedFullscreen;
    const char *note;
  } cases[] = {
      {false, 0, 0, -1, 320, 240, 0, "benchmark keeps size and window mode"},
      {true, 1920, 1080, 1, 1920, 1080, 1, "preset 1080"},
      {true, 1280, 720, 2, 1280, 720, 1, "preset 720"},
      {true, 1024, 768, 0, 1024, 768, 1, "another size: no preset"},
  };
  for (const auto &c : cases) {
    RunParameters params;
    StartupOptions options;
    params.width = 320;
    params.height = 240;
    params.fullscreen = 0;
    // Run mode, maximum time and the time-based flag start with values that differ from the
    // expected ones, so a start function that forgets to set one of them fails.
    params.runMode = kRunModeStability;
    params.maxTimeMs = 5000;
    options.run_mode = kRunModeStability;
    options.max_time = 5000;
    options.time_based_benchmark = 0;
    // Only the preset start receives this pointer; in the benchmark row it keeps its 0.
    int fullscreenUsed = 0;
    int preset = -1;
    if (c.preset)
      preset = ApplyTestPresetStart(params, options, &fullscreenUsed, c.width, c.height);
    else
      ApplyTestBenchmarkStart(params, options);
    SCOPED_TRACE(c.note);
    EXPECT_EQ(preset, c.expectedPreset);
    // Time and run mode are held both in the parameters and in the options, and a start must
    // change the two together.
    EXPECT_EQ(params.maxTimeMs, 60000);
    EXPECT_EQ(options.max_time, 60000);
    EXPECT_EQ(options.time_based_benchmark, 1);
    EXPECT_EQ(params.runMode, kRunModeBenchmark);
    EXPECT_EQ(options.run_mode, kRunModeBenchmark);
    EXPECT_EQ(params.width, c.expectedWidth);
    EXPECT_EQ(params.height, c.expectedHeight);
    EXPECT_EQ(params.fullscreen, c.expectedFullscreen);
    EXPECT_EQ(fullscreenUsed, c.expectedFullscreen);
    EXPECT_EQ(options.fullscreen, c.expectedFullscreen);
  }
}

// ---------------------------------------------------------------- texts

TEST(TestTexts, ClockAndFramesLine) {
  // Milliseconds are cut to whole seconds: 3599999 still shows 00:59:59. 3723000 ms is 3600 + 120
  // + 3 seconds, hence 01:02:03. Hours are not wrapped at a day and may take three digits, and the
  // largest frame count must print as unsigned, not as -1.
  const struct {
    uint32_t frames, elapsed;
    int fps, avg;
    const char *expected;
  } cases[] = {
      {0, 0, 0, 0, "Frames=0, time=00:00:00, FPS=0 (avg=0)"},
      {1234, 3723000, 57, 61, "Frames=1234, time=01:02:03, FPS=57 (avg=61)"},
      {1, 3599999, 1, 1, "Frames=1, time=00:59:59, FPS=1 (avg=1)"},
      {7, 360000000, 2, 3, "Frames=7, time=100:00:00, FPS=2 (avg=3)"},
      {4294967295u, 0, 0, 0, "Frames=4294967295, time=00:00:00, FPS=0 (avg=0)"},
  };
  for (const auto &c : cases) {
    char text[128];
    FormatTestFramesLine(text, sizeof text, c.frames, c.elapsed, c.fps, c.avg);
    EXPECT_STREQ(text, c.expected);
  }
  // The clock formatter on its own must give the same text as inside the frames line.
  char clock[32];
  FormatElapsedClock(clock, sizeof clock, 3723000);
  EXPECT_STREQ(clock, "01:02:03");
}

// The percentage is cut, not rounded, so 59999 of 60000 ms is 99 and 100 appears only at the full
// time. A maximum of 0 gives 0 instead of a division by zero.
TEST(TestTexts, BenchmarkPercent) {
  EXPECT_EQ(TestBenchmarkPercent(0, 60000), 0);
  EXPECT_EQ(TestBenchmarkPercent(30000, 60000), 50);
  EXPECT_EQ(TestBenchmarkPercent(59999, 60000), 99);
  EXPECT_EQ(TestBenchmarkPercent(60000, 60000), 100);
  EXPECT_EQ(TestBenchmarkPercent(1000, 0), 0);
}

}  // namespace
