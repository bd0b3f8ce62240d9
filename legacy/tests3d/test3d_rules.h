// The rules of the 3D test framework that need no window or context, as
// free functions on plain values: when a temperature sample is due, where a
// windowed test window goes, which refresh rate a fullscreen mode asks for,
// what a key does, what the on-screen display shows, how a start sets the
// run options, and the per-second figures of a run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "run_clock.h"

struct RunParameters;
struct StartupOptions;

// Temperature sampling: the first call of a run's object samples at once,
// later ones when more than periodMs passed since the last sample. The
// difference is unsigned, so after a counter reset (elapsedMs smaller than
// lastSampleMs) the next call samples at once too.
bool TestSampleDue(bool firstUse, uint32_t elapsedMs, uint32_t lastSampleMs, int periodMs);

// A windowed test window: the frame size for the client area (already
// adjusted for caption and borders), each dimension capped at the work
// area's, centred in the work area with integer halves. Rectangles are
// left, top, right, bottom in screen pixels.
struct WindowPlacement {
  int x, y, width, height;
};
WindowPlacement PlaceTestWindow(int frameWidth, int frameHeight, int workLeft, int workTop,
                                int workRight, int workBottom);

// The refresh rate a fullscreen switch asks for: the option when it is at
// least 1, else the highest rate found for the size, else the current one.
int ChooseFullscreenFrequency(int optionHz, int highestFoundHz, int currentHz);

// What a WM_KEYDOWN does in a test window.
enum class TestKeyAction {
  None,
  Close,  // ESC: CloseCurrentTest
  ResetCounters,
  TogglePayload,
  TogglePostFx,
  ToggleInfoBlock,
  ToggleOsi,
  ToggleLoadMeter,
  ToggleThermometer,
  ToggleTempGraphs,
  ToggleGpuList,
  ToggleHelp,
  ToggleWireframe,
  DelayUp,
  DelayDown,
};
// ESC always closes; in a benchmark (runMode 1) no other key acts; else a
// key of the table acts only while a test is current.
TestKeyAction DecideTestKey(unsigned virtualKey, int runMode, bool testCurrent);

// Which parts of the on-screen display a frame draws.
struct OsdInputs {
  int testId;
  bool benchmark;   // run mode 1
  bool warmupDone;  // RunResults::warmupDone
  bool gpuTable;    // the GpuInfo table exists with at least one GPU
  bool visualIndicators, loadMeter, thermometer, tempGraphs, gpuMonitor, generalIndicators;
};
struct OsdParts {
  bool progressBar;
  bool indicators;  // everything below; off for 2001 and with OSI off outside a benchmark
  bool loadMeter, thermometer, tempGraphs, gpuList, infoBlock;
};
OsdParts DecideOsdParts(const OsdInputs &in);

// "Benchmark" start of the selected test: 60 s, time-based, run mode 1, in
// both the run parameters and the options.
void ApplyTestBenchmarkStart(RunParameters &params, StartupOptions &options);
// A preset start (the launcher's 1080 and 720 buttons): the benchmark values
// above plus the size and fullscreen; returns the preset (1 for a height of
// 1080, 2 for 720, else 0). The caller copies the test's preset
// antialiasing into the options.
int ApplyTestPresetStart(RunParameters &params, StartupOptions &options, int *fullscreenUsed,
                         int width, int height);

// The clock of a test run: the burn-in's RunClock with unclamped frame
// times and frames counted from the first frame (the display shows them
// during the warm-up), time-based, ending after maxTimeMs in a benchmark.
RunLimits TestRunLimits(bool benchmark, int maxTimeMs);

// The per-second figures a test shows and stores (minimum 100000 until the
// first whole second).
struct TestFpsFigures {
  int fps, minFps, maxFps, avgFps;
};
TestFpsFigures TestFigures(const RunClock &clock);

// "Frames=<n>, time=hh:mm:ss, FPS=<fps> (avg=<avg>)"
void FormatTestFramesLine(char *buffer, size_t size, uint32_t frames, uint32_t elapsedMs, int fps,
                          int avgFps);
// Percent of the benchmark time done, truncated (0 when maxTimeMs is 0).
int TestBenchmarkPercent(uint32_t elapsedMs, int maxTimeMs);
