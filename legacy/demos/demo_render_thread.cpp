#include "demo_render_thread.h"

#include <cstdio>
#include <functional>

#include "app_log.h"
#include "app_state.h"
#include "burn_in.h"
#include "gpu_info.h"
#include "gpu_records.h"
#include "hud_text.h"
#include "nyx5_demo.h"
#include "nyx5_demo_gl.h"
#include "nyx5_demo_d3d.h"
#include "nyx5_demo_gl4.h"
#include "option_flags.h"
#include "render_window.h"
#include "run_clock.h"
#include "run_options.h"
#include "timer.h"

std::atomic<cNyx5Demo *> g_currentDemo{nullptr};
std::mutex g_currentDemoMutex;
std::atomic<uint32_t> g_benchmarkElapsedMs{0};
std::atomic<uint32_t> g_benchmarkFrames{0};
cTimer g_renderTimer;

namespace {
DemoFactory g_demoFactory = nullptr;
}  // namespace

void SetDemoFactoryForTesting(DemoFactory factory) { g_demoFactory = factory; }

cNyx5Demo *CreateDemo(DemoClass demoClass) {
  switch (demoClass) {
    case DemoClass::OpenGL2: return new cNyx5Demo_OpenGL_2();
    case DemoClass::OpenGL3: return new cNyx5Demo_OpenGL_3();
    case DemoClass::OpenGL4: return new cNyx5Demo_OpenGL_4();
    case DemoClass::D3D9: return new cNyx5Demo_D3D9();
    case DemoClass::D3D10: return new cNyx5Demo_D3D10();
    case DemoClass::D3D11: return new cNyx5Demo_D3D11();
    default: return nullptr;
  }
}

namespace {

void PublishStatistics(const RunClock &clock) {
  g_runResults.warmupDone = clock.warmupDone ? 1 : 0;
  g_runResults.minFps = clock.fps.minFps;
  g_runResults.maxFps = clock.fps.maxFps;
  g_runResults.avgFps = clock.fps.avgFps;
  g_runResults.lastFps = clock.fps.lastFps;
  g_benchmarkElapsedMs.store(clock.elapsedMs);
  g_benchmarkFrames.store(clock.frames);
}

// Clears g_currentDemo (so that no toggle can reach it any more), then
// terminates and deletes the demo on this thread, which owns its context.
void EndDemo(cNyx5Demo *demo) {
  {
    std::lock_guard<std::mutex> lock(g_currentDemoMutex);
    g_currentDemo.store(nullptr);
  }
  demo->terminate();
  delete demo;
}

void SetTitle(HWND window, const char *text) {
  if (window && !g_runParams.fullscreen) SetWindowTextA(window, text);
}

// Marks the run as failed (no score) and asks the window to close.
void FailRun(HWND window) {
  g_burnInRunFailed.store(1);
  PostMessageA(window, WM_CLOSE, 0, 0);
}

// The demo of the run's choice, initialised on the window and published in
// g_currentDemo; null (the run failed, the window asked to close) when this
// build has no such demo or its init failed.
cNyx5Demo *StartDemo(HWND window, const DemoChoice &choice, const std::function<void()> &detach) {
  cNyx5Demo *demo = g_demoFactory ? g_demoFactory(choice.demoClass) : CreateDemo(choice.demoClass);
  if (!demo) {
    WriteLog(&g_appLog, "Main render thread - no demo for test id %d and API %d in this build.",
             g_runOptions.test3d, g_runOptions.api3d);
    detach();
    FailRun(window);
    return nullptr;
  }
  g_currentDemo.store(demo);
  g_app.testName = choice.testName;
  if (!demo->init(window, g_runParams.clientWidth, g_runParams.clientHeight)) {
    EndDemo(demo);
    detach();
    WriteLog(&g_appLog, "Main render thread - demo init failed - exit.");
    FailRun(window);
    return nullptr;
  }
  return demo;
}

// The results a run starts from.
void ResetRunResults() {
  g_runResults.benchmarkDone = 0;
  g_runResults.maxGpuTemperature = 0.0f;
  g_runResults.gpuClockMhz = 0.0f;
  g_runResults.memoryClockMhz = 0.0f;
  RecordRunSensorsAtStart(g_runResults, g_app);
}

// Once a second in a window: "<product> - <api> - FPS=<n>" with GPU 1's
// temperature, unless the run is quitting.
void ShowRunningTitle(HWND window, const cNyx5Demo &demo, const RunClock &clock, char *title, size_t size) {
  if (g_runParams.fullscreen || g_quitRenderThread.load() != 0) return;
  GpuInfo gpu0;
  const bool table = ReadGpuRecord(g_app, 0, gpu0);
  FormatRunningTitle(title, size, demo.apiLabel, clock.fps.lastFps, table, table ? gpu0.temperature : 0.0f);
  SetWindowTextA(window, title);
}

// The pause after a frame: 10 ms while the furry object is hidden, else the
// tone-down delay of a stability run.
void PauseAfterFrame(const cNyx5Demo &demo, const RunLimits &limits) {
  if (!demo.isFurryObjectVisible()) {
    Sleep(10);
  } else if (!limits.benchmark) {
    const int delay = LoadOptionInt(g_runOptions.tone_down_delay_ms);
    Sleep(delay > 0 ? static_cast<DWORD>(delay) : 0);
  }
}

enum class LoopEnd { Quit, BenchmarkEnd, PresentFailed };

// The frame loop: frames until the run is quit, the benchmark ends or a
// Present fails.
LoopEnd RunFrames(HWND window, cNyx5Demo &demo, const RunLimits &limits, RunClock &clock, char *title,
                  size_t titleSize) {
  for (;;) {
    const bool warmingUp = limits.benchmark && !clock.warmupDone;
    uint32_t dtMs = 0;
    const RunPass pass = RunClockBeginPass(
        clock, static_cast<uint32_t>(g_renderTimer.getMilliseconds()),
        g_quitRenderThread.load() != 0, demo.apiCode == kApiOpenGL4, demo.finished.load() != 0,
        &dtMs);
    if (warmingUp && clock.warmupDone) PublishStatistics(clock);
    if (pass == RunPass::Quit) return LoopEnd::Quit;
    if (pass == RunPass::BenchmarkEnd) return LoopEnd::BenchmarkEnd;

    demo.dt = static_cast<float>(dtMs) * 0.001f;
    g_benchmarkElapsedMs.store(clock.elapsedMs);
    demo.frame(demo.dt);
    // A device that cannot present has stopped drawing: whatever the clock
    // says, the run is not completed and gets no score.
    if (demo.presentFailed) return LoopEnd::PresentFailed;

    if (RunClockFrameDone(clock)) {
      PublishStatistics(clock);
      RecordRunSensorsEachSecond(g_runResults, g_app);
      ShowRunningTitle(window, demo, clock, title, titleSize);
    } else {
      g_benchmarkFrames.store(clock.frames);
    }
    PauseAfterFrame(demo, limits);
  }
}

// Benchmark end. Every result and the done flag are in place before the
// window is asked to close: the close handler reads them once this thread
// has ended, and must see a completed benchmark.
void FinishBenchmark(HWND window, cNyx5Demo &demo, const RunClock &clock) {
  if (demo.apiCode == kApiOpenGL4) {
    demo.logZelbenchResults();
    g_runResults.score = static_cast<int>(demo.computeZelScore());
  } else {
    g_runResults.score = static_cast<int>(clock.frames);
  }
  // A benchmark shorter than its first full second has no FPS sample: its
  // figures are 0 rather than the start values (minimum 10000), in the
  // result dialog as in the score file and the submission.
  if (!clock.fps.firstSampleTaken) {
    g_runResults.minFps = 0;
    g_runResults.avgFps = 0;
    g_runResults.maxFps = 0;
  }
  g_runResults.minFpsShown = g_runResults.minFps;
  g_runResults.avgFpsShown = g_runResults.avgFps;
  g_runResults.maxFpsShown = g_runResults.maxFps;
  RecordRunSensorsAtEnd(g_runResults, g_app);
  g_runResults.benchmarkCompleted = 1;
  g_runResults.benchmarkDone = 1;
  PostMessageA(window, WM_CLOSE, 0, 0);
}

}  // namespace

RunLimits CurrentRunLimits() {
  return RunLimits{g_runParams.runMode == kRunModeBenchmark, g_runParams.timeBased == 1,
                   static_cast<uint32_t>(g_runParams.maxTimeMs > 0 ? g_runParams.maxTimeMs : 0),
                   static_cast<uint32_t>(g_runParams.maxFrames > 0 ? g_runParams.maxFrames : 0)};
}

DWORD WINAPI DemoRenderThread(LPVOID run) {
  const DWORD self = GetCurrentThreadId();
  // Lets the demo read the keyboard state of the UI thread's window.
  const bool attached = g_mainThreadId != 0 && g_mainThreadId != self &&
                        AttachThreadInput(self, g_mainThreadId, TRUE);
  const std::function<void()> detach = [&] {
    if (attached) AttachThreadInput(self, g_mainThreadId, FALSE);
  };
  const HWND window = g_burnInWindow.load();

  char title[256];
  std::snprintf(title, sizeof title, "%s - Init in progress...", kProductName);
  SetTitle(window, title);
  cNyx5Demo *demo = StartDemo(window, *static_cast<const DemoChoice *>(run), detach);
  if (!demo) return 0;

  UpdateWindow(window);
  std::snprintf(title, sizeof title, "%s - Running...", kProductName);
  SetTitle(window, title);
  ResetRunResults();

  const RunLimits limits = CurrentRunLimits();
  RunClock clock;
  g_renderTimer.reset();
  RunClockStart(clock, limits, static_cast<uint32_t>(g_renderTimer.getMilliseconds()));
  PublishStatistics(clock);

  switch (RunFrames(window, *demo, limits, clock, title, sizeof title)) {
    case LoopEnd::Quit:
      detach();
      EndDemo(demo);
      WriteLog(&g_appLog, "Main render thread - demo finished - exit ok.");
      return 0;
    case LoopEnd::PresentFailed:
      WriteLog(&g_appLog, "Main render thread - Present failed (0x%08lX) - the run ends without a score.",
               static_cast<unsigned long>(demo->renderWindow ? demo->renderWindow->getLastPresentResult() : 0));
      FailRun(window);
      EndDemo(demo);
      detach();
      return 0;
    case LoopEnd::BenchmarkEnd:
      break;
  }
  FinishBenchmark(window, *demo, clock);
  EndDemo(demo);
  detach();
  WriteLog(&g_appLog, "Main render thread - benchmark finished - exit ok.");
  return 0;
}
