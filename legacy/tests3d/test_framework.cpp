#include "test_framework.h"

#include <cstdio>

#include "app_log.h"
#include "app_state.h"
#include "burn_in_keys.h"
#include "gpu_records.h"
#include "hud_text.h"
#include "message_boxes.h"
#include "option_flags.h"
#include "run_clock.h"
#include "run_options.h"
#include "test3d_rules.h"
#include "test_app.h"
#include "test_app_gl.h"

std::vector<cVexa_3DTestApp *> g_testApps;
std::atomic<cVexa_3DTestApp *> g_currentTest{nullptr};
std::atomic<int> g_testRunFailed{0};

namespace {

RunEndHandler g_runEndHandler = nullptr;

HINSTANCE Instance() { return g_app.instance ? g_app.instance : GetModuleHandleA(nullptr); }

// The common tail of a failed start: no window, no display mode, no current
// test; the error goes to the user (and the log).
bool FailStart(cVexa_3DTestApp *test, const char *what) {
  test->destroyWindow();
  g_currentTest.store(nullptr);
  g_testRunFailed.store(1);
  ShowErrorBox("%s - %s", test->getName(), what);
  return false;
}

// Clears the run flags of the last run (a stop made during this run's init
// must find them clear and end the run once init returns), then creates the
// window and the thread.
bool LaunchCurrentTest(cVexa_3DTestApp *test, int width, int height, bool fullscreen) {
  // The run works on its own copy of the options (no run is active here).
  g_runOptions = g_options;
  test->quitRequested.store(0);
  test->threadDone.store(0);
  g_testRunFailed.store(0);
  if (!test->createWindow(width, height, fullscreen))
    return FailStart(test, fullscreen ? "could not switch to fullscreen mode. Try with other settings."
                                      : "could not create the test window.");
  // The score file's row reports the run's client size from here.
  g_runParams.clientWidth = test->clientWidth;
  g_runParams.clientHeight = test->clientHeight;
  HANDLE thread = CreateThread(nullptr, 0, TestRenderThread, nullptr, 0, nullptr);
  if (!thread) return FailStart(test, "could not start the render thread.");
  test->renderThread = thread;
  return true;
}

void SetTitle(HWND window, const char *text) { SetWindowTextA(window, text); }

}  // namespace

void SetTestRunEndHandler(RunEndHandler handler) { g_runEndHandler = handler; }

int CreateTestApps() {
  g_testApps.push_back(new cVexa_3DTestApp_GL4_TessySphere());
  g_testApps.push_back(new cVexa_3DTestApp_GL4_FurryTessyTest());
  g_testApps.push_back(new cVexa_3DTestApp_GL2_WavyPlane());
  g_testApps.push_back(new cVexa_3DTestApp_GL3_FractalFlame());
  g_testApps.push_back(new cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2());
  g_testApps.push_back(new cVexa_3DTestApp_GL4_TessySpheresOnPlane());
  g_testApps.push_back(new cVexa_3DTestApp_GL2_Triangle());
  return static_cast<int>(g_testApps.size());
}

void DestroyTestApps() {
  StopRunningTest();
  for (cVexa_3DTestApp *test : g_testApps) {
    HINSTANCE instance = test->instance ? test->instance : Instance();
    if (test->classRegistered[0]) UnregisterClassW(test->windowClassW, instance);
    if (test->classRegistered[1]) UnregisterClassW(test->fullscreenClassW, instance);
    test->classRegistered[0] = test->classRegistered[1] = false;
    delete test;
  }
  g_testApps.clear();
  g_currentTest.store(nullptr);
}

bool SelectTestById(int id) {
  if (g_currentTest.load()) return false;
  for (cVexa_3DTestApp *test : g_testApps) {
    if (test->testId == id) {
      g_currentTest.store(test);
      return true;
    }
  }
  return false;
}

bool StartSelectedTest(bool benchmark) {
  cVexa_3DTestApp *test = g_currentTest.load();
  if (!test) return false;
  if (benchmark) ApplyTestBenchmarkStart(g_runParams, g_options);
  g_runResults.benchmarkDone = 0;
  test->setPreset(0);
  test->setInstance(Instance());
  if (!test->confirmStart()) {
    g_currentTest.store(nullptr);
    return true;
  }
  return LaunchCurrentTest(test, g_runParams.width, g_runParams.height, g_runParams.fullscreen == 1);
}

bool StartTestPreset(int width, int height) {
  cVexa_3DTestApp *test = g_currentTest.load();
  if (!test) return false;
  const int preset = ApplyTestPresetStart(g_runParams, g_options, &g_runResults.fullscreenUsed,
                                          width, height);
  g_runResults.benchmarkDone = 0;
  test->setPreset(preset);
  std::snprintf(g_options.aa_mode, sizeof g_options.aa_mode, "%s", test->getPresetMsaa());
  test->setInstance(Instance());
  return LaunchCurrentTest(test, width, height, true);
}

bool CloseCurrentTest() {
  // ESC and the thread's WM_CLOSE can both arrive; a second call made while
  // the first one waits (sent messages are handled during the wait) finds
  // the run already being closed.
  static bool closing = false;
  cVexa_3DTestApp *test = g_currentTest.load();
  if (!test || closing) return false;
  closing = true;
  test->stopRenderThread();
  test->destroyWindow();
  // The handler (the shell's result dialog, then the launcher or the end of
  // the program) reads the current test, so it is cleared afterwards.
  const bool failed = g_testRunFailed.load() != 0;
  if (g_runEndHandler) {
    g_runEndHandler(failed);
  } else if (g_app.mainDialog) {
    ShowWindow(g_app.mainDialog, SW_SHOW);
  } else {
    PostQuitMessage(failed ? 2 : 0);
  }
  g_currentTest.store(nullptr);
  closing = false;
  return true;
}

bool StopRunningTest() {
  cVexa_3DTestApp *test = g_currentTest.load();
  if (!test || (!test->renderThread && !test->window)) return false;
  test->stopRenderThread();
  test->destroyWindow();
  g_currentTest.store(nullptr);
  WriteLog(&g_appLog, "%s - run stopped, the program ends.", test->getName());
  return true;
}

namespace {

void ApplyKey(cVexa_3DTestApp *test, TestKeyAction action) {
  switch (action) {
    case TestKeyAction::ResetCounters: test->requestCounterReset(); break;
    case TestKeyAction::TogglePayload: test->togglePayload(); break;
    case TestKeyAction::TogglePostFx: test->togglePostFx(); break;
    case TestKeyAction::ToggleInfoBlock: test->toggleInfoBlock(); break;
    case TestKeyAction::ToggleOsi: test->toggleOsi(); break;
    case TestKeyAction::ToggleLoadMeter: test->toggleLoadMeter(); break;
    case TestKeyAction::ToggleThermometer: test->toggleThermometer(); break;
    case TestKeyAction::ToggleTempGraphs: test->toggleTempGraphs(); break;
    case TestKeyAction::ToggleGpuList: test->toggleGpuList(); break;
    case TestKeyAction::ToggleHelp: test->toggleHelp(); break;
    case TestKeyAction::ToggleWireframe: test->toggleWireframe(); break;
    case TestKeyAction::DelayUp:
    case TestKeyAction::DelayDown: {
      const int delay = ApplyDelayKey(action == TestKeyAction::DelayUp ? BurnInKeyAction::DelayUp
                                                                      : BurnInKeyAction::DelayDown,
                                      LoadOptionInt(g_runOptions.tone_down_delay_ms));
      StoreOptionInt(g_runOptions.tone_down_delay_ms, delay);
      g_options.tone_down_delay_ms = delay;
      break;
    }
    default: break;
  }
}

}  // namespace

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      ShowWindow(window, SW_SHOW);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE:
      return CloseCurrentTest() ? 1 : 0;
    case WM_CHAR:
      if (wParam == VK_ESCAPE) {
        CloseCurrentTest();
        return 0;
      }
      break;
    case WM_KEYDOWN: {
      const TestKeyAction action = DecideTestKey(static_cast<unsigned>(wParam), g_runParams.runMode,
                                                 g_currentTest.load() != nullptr);
      if (action == TestKeyAction::Close) {
        CloseCurrentTest();
      } else if (cVexa_3DTestApp *test = g_currentTest.load()) {
        ApplyKey(test, action);
      }
      return 0;
    }
  }
  // The classes are registered with the wide functions: the ANSI default
  // procedure would store a title set through SetWindowTextA as one letter.
  return DefWindowProcW(window, message, wParam, lParam);
}

namespace {

// The window title with the first GPU's temperature when the table exists.
void RunningTitle(char *title, size_t size, const char *name, bool withFps, int fps) {
  GpuInfo first;
  const bool table = ReadGpuRecord(g_app, 0, first);
  const float t = table ? first.temperature : 0.0f;
  if (withFps) {
    FormatRunningTitle(title, size, name, fps, table, t);
  } else if (table) {
    std::snprintf(title, size, "%s - %s - GPU1 temp: %d\xB0" "C", kProductName, name,
                  static_cast<int>(t));
  } else {
    std::snprintf(title, size, "%s - %s", kProductName, name);
  }
}

void CopyFigures(cVexa_3DTestApp *test, const RunClock &clock) {
  const TestFpsFigures f = TestFigures(clock);
  test->elapsedMs = clock.elapsedMs;
  test->frames.store(static_cast<int32_t>(clock.frames));
  test->fps = f.fps;
  test->minFps = f.minFps;
  test->maxFps = f.maxFps;
  test->avgFps = f.avgFps;
}

// The end of the thread after init: terminate on this thread, then the
// shared temperature log is closed with its end element.
void EndRun(cVexa_3DTestApp *test, bool attached, DWORD self) {
  test->terminate();
  test->closeTemperatureLog();
  if (attached) AttachThreadInput(self, g_mainThreadId, FALSE);
}

}  // namespace

DWORD WINAPI TestRenderThread(LPVOID) {
  cVexa_3DTestApp *test = g_currentTest.load();
  if (!test) return 0;
  g_app.testName = test->getName();
  WriteLog(&g_appLog, "%s - start render thread.", test->getName());
  const DWORD self = GetCurrentThreadId();
  const bool attached = g_mainThreadId != 0 && g_mainThreadId != self &&
                        AttachThreadInput(self, g_mainThreadId, TRUE);
  const HWND window = test->window;
  char title[256];
  if (!test->fullscreen) {
    std::snprintf(title, 128, "%s - %s - Initialization...", kProductName, test->getName());
    SetTitle(window, title);
  }

  if (!test->init()) {
    EndRun(test, attached, self);
    g_testRunFailed.store(1);
    PostMessageA(window, WM_CLOSE, 0, 0);
    test->threadDone.store(1);
    return 0;
  }

  // The frames run on the first processor. The thread keeps to it only
  // once init has made the context: threads a driver starts for the
  // context inherit the affinity of the thread that makes it, and a
  // software rasteriser's would all share that one processor.
  SetThreadAffinityMask(GetCurrentThread(), 1);
  ResetGpuSensorPeaks();
  const bool benchmark = g_runParams.runMode == kRunModeBenchmark;
  RunClock clock;
  test->timer.reset();
  RunClockStart(clock, TestRunLimits(benchmark, g_runParams.maxTimeMs),
                static_cast<uint32_t>(test->timer.getMilliseconds()));
  test->resetRequested.store(0);
  test->progressWidth = 0.0f;
  test->lastSampleMs = 0;
  if (benchmark) g_runResults.warmupDone = 0;
  CopyFigures(test, clock);

  RunningTitle(title, sizeof title, test->getName(), false, 0);
  SetTitle(window, title);
  WriteLog(&g_appLog, "%s - entering in render thread infinite loop... ;)", test->getName());

  for (;;) {
    const uint32_t now = static_cast<uint32_t>(test->timer.getMilliseconds());
    if (test->resetRequested.exchange(0)) RunClockRestart(clock, now);
    uint32_t dtMs = 0;
    const RunPass pass = RunClockBeginPass(clock, now, test->quitRequested.load() != 0, false,
                                           false, &dtMs);
    if (clock.warmupDone && !g_runResults.warmupDone) {
      g_runResults.warmupDone = 1;
      test->progressWidth = 0.0f;
    }
    CopyFigures(test, clock);
    if (pass == RunPass::Quit) break;
    if (pass == RunPass::BenchmarkEnd) {
      const TestFpsFigures f = TestFigures(clock);
      g_runResults.avgFps = g_runResults.avgFpsShown = f.avgFps;
      g_runResults.minFps = g_runResults.minFpsShown = f.minFps;
      g_runResults.maxFps = g_runResults.maxFpsShown = f.maxFps;
      g_runResults.score = static_cast<int>(clock.frames);
      EndRun(test, attached, self);
      g_runResults.benchmarkCompleted = 1;
      g_runResults.benchmarkDone = 1;
      PostMessageA(window, WM_CLOSE, 0, 0);
      WriteLog(&g_appLog, "%s - benchmark completed, exit render thread ok.", test->getName());
      test->threadDone.store(1);
      return 0;
    }

    test->renderFrame(static_cast<float>(dtMs) * 0.001f);
    if (test->quitRequested.load()) continue;  // a frame given up for the stop is not counted
    if (RunClockFrameDone(clock)) {
      CopyFigures(test, clock);
      if (!test->fullscreen && !test->quitRequested.load()) {
        RunningTitle(title, sizeof title, test->getName(), true, test->fps);
        SetTitle(window, title);
      }
    }
    Sleep(0);
  }

  EndRun(test, attached, self);
  WriteLog(&g_appLog, "%s - exit render thread ok.", test->getName());
  test->threadDone.store(1);
  return 0;
}
