/*
 * Pure decisions and figures for a test run: each function works from its arguments and touches no
 * window or context. PlaceTestWindow and ChooseFullscreenFrequency serve window creation, and
 * DecideTestKey and DecideOsdParts turn input and flags into actions. The start functions write
 * one choice into both the run parameters and the options, so the two agree.
 */
#include "test3d_rules.h"

#include <windows.h>

#include <cstdio>

#include "hud_text.h"
#include "run_options.h"

// With a period of 1000 and a last sample at 5000, 6000 is not due and 6001 is. After a reset to
// 10, 10 - 5000 wraps to 4294962306, which is due. A negative period counts as 0.
bool TestSampleDue(bool firstUse, uint32_t elapsedMs, uint32_t lastSampleMs, int periodMs) {
  if (firstUse) return true;
  const uint32_t period = periodMs > 0 ? static_cast<uint32_t>(periodMs) : 0;
  return elapsedMs - lastSampleMs > period;
}

// A frame of 1296x759 in a work area of 1280x1040 at (0, 0) is cut to 1280x759 and placed at x 0,
// y 140. A cut frame also means a smaller client area than the one asked for.
WindowPlacement PlaceTestWindow(int frameWidth, int frameHeight, int workLeft, int workTop,
                                int workRight, int workBottom) {
  WindowPlacement p;
  p.width = frameWidth < workRight - workLeft ? frameWidth : workRight - workLeft;
  p.height = frameHeight < workBottom - workTop ? frameHeight : workBottom - workTop;
  p.x = (workLeft + workRight - p.width) / 2;
  p.y = (workTop + workBottom - p.height) / 2;
  return p;
}

int ChooseFullscreenFrequency(int optionHz, int highestFoundHz, int currentHz) {
  if (optionHz >= 1) return optionHz;
  if (highestFoundHz > 0) return highestFoundHz;
  return currentHz;
}

TestKeyAction DecideTestKey(unsigned virtualKey, int runMode, bool testCurrent) {
  if (virtualKey == VK_ESCAPE) return TestKeyAction::Close;
  // Tested after Escape, so that a benchmark can still be closed. Letter keys arrive as their
  // uppercase codes.
  if (runMode == kRunModeBenchmark || !testCurrent) return TestKeyAction::None;
  switch (virtualKey) {
    case 'R': return TestKeyAction::ResetCounters;
    case VK_SPACE: return TestKeyAction::TogglePayload;
    case 'P': return TestKeyAction::TogglePostFx;
    case 'I': return TestKeyAction::ToggleInfoBlock;
    case 'O': return TestKeyAction::ToggleOsi;
    case VK_F5: return TestKeyAction::ToggleLoadMeter;
    case VK_F6: return TestKeyAction::ToggleThermometer;
    case 'T': return TestKeyAction::ToggleTempGraphs;
    case 'G': return TestKeyAction::ToggleGpuList;
    case VK_F1: return TestKeyAction::ToggleHelp;
    case 'K': return TestKeyAction::ToggleWireframe;
    case VK_ADD: return TestKeyAction::DelayUp;
    case VK_SUBTRACT: return TestKeyAction::DelayDown;
    default: return TestKeyAction::None;
  }
}

OsdParts DecideOsdParts(const OsdInputs &in) {
  OsdParts p = {};
  p.progressBar = in.benchmark && in.warmupDone;
  p.indicators = in.testId != 2001 && (in.benchmark || in.visualIndicators);
  // Leaves the parts below at the false they got from the zeroed struct, while progressBar keeps
  // its own answer.
  if (!p.indicators) return p;
  p.loadMeter = in.gpuTable && in.loadMeter;
  p.thermometer = in.gpuTable && in.thermometer;
  p.tempGraphs = in.gpuTable && in.tempGraphs && !in.benchmark;
  p.gpuList = in.gpuTable && in.gpuMonitor && !in.benchmark;
  p.infoBlock = in.generalIndicators;
  return p;
}

void ApplyTestBenchmarkStart(RunParameters &params, StartupOptions &options) {
  params.maxTimeMs = 60000;
  options.max_time = 60000;
  options.time_based_benchmark = 1;
  params.runMode = kRunModeBenchmark;
  options.run_mode = kRunModeBenchmark;
}

int ApplyTestPresetStart(RunParameters &params, StartupOptions &options, int *fullscreenUsed,
                         int width, int height) {
  ApplyTestBenchmarkStart(params, options);
  params.width = width;
  params.height = height;
  params.fullscreen = 1;
  if (fullscreenUsed) *fullscreenUsed = 1;
  options.fullscreen = 1;
  return height == 1080 ? 1 : height == 720 ? 2 : 0;
}

RunLimits TestRunLimits(bool benchmark, int maxTimeMs) {
  // A negative time becomes 0 before the cast; -1 would otherwise turn into a limit of 4294967295
  // ms.
  RunLimits limits{benchmark, true, static_cast<uint32_t>(maxTimeMs > 0 ? maxTimeMs : 0), 0};
  limits.clampFrameTime = false;
  limits.countWarmupFrames = true;
  return limits;
}

TestFpsFigures TestFigures(const RunClock &clock) {
  TestFpsFigures f;
  f.fps = clock.fps.lastFps;
  f.minFps = clock.fps.firstSampleTaken ? clock.fps.minFps : 100000;
  f.maxFps = clock.fps.maxFps;
  f.avgFps = clock.fps.avgFps;
  return f;
}

void FormatTestFramesLine(char *buffer, size_t size, uint32_t frames, uint32_t elapsedMs, int fps,
                          int avgFps) {
  char clock[32];
  FormatElapsedClock(clock, sizeof clock, elapsedMs);
  std::snprintf(buffer, size, "Frames=%lu, time=%s, FPS=%d (avg=%d)",
                static_cast<unsigned long>(frames), clock, fps, avgFps);
}

int TestBenchmarkPercent(uint32_t elapsedMs, int maxTimeMs) {
  if (maxTimeMs <= 0) return 0;
  // Dividing as double first avoids a 32-bit overflow of elapsedMs * 100. 59999 of 60000 gives 99,
  // and 61000 gives 101, as nothing caps the result.
  return static_cast<int>(static_cast<double>(elapsedMs) / maxTimeMs * 100.0);
}
