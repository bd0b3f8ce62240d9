// DemoRenderThread: the one thread that renders a burn-in or Zelbench run.
// It creates the demo of the test id and API code, initialises it on the 3D
// window, runs the frame loop (warm-up, clamped frame times, per-second FPS
// statistics, the benchmark's end), stores the results and asks the window
// to close. It is the only writer of the running figures below. It reads and
// changes the run's options (g_runOptions), never g_options.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "demo_table.h"
#include "run_clock.h"

class cNyx5Demo;
class cTimer;

// The running demo, null outside a run. Written by the render thread; the
// window procedure calls its toggles while holding g_currentDemoMutex, which
// the thread also holds while it clears the pointer, so no toggle can reach
// a demo being deleted.
extern std::atomic<cNyx5Demo *> g_currentDemo;
extern std::mutex g_currentDemoMutex;

// Milliseconds of the run (restarted at the end of a benchmark's warm-up)
// and frames rendered (in a benchmark only those after the warm-up); read by
// the on-screen displays.
extern std::atomic<uint32_t> g_benchmarkElapsedMs;
extern std::atomic<uint32_t> g_benchmarkFrames;
// The render thread's millisecond clock.
extern cTimer g_renderTimer;

// The thread routine; its argument is the run's DemoChoice (made by
// StartBurnIn, alive until the thread has ended). It returns 0.
DWORD WINAPI DemoRenderThread(LPVOID run);

// The limits of the run the parameters (g_runParams) describe: benchmark or
// not, time- or frame-based, and the bounds (negative ones count as 0).
RunLimits CurrentRunLimits();

// A new demo object of the class, or null when this build has no such demo
// (the run then ends as after a failed init).
cNyx5Demo *CreateDemo(DemoClass demoClass);

// Test seam: a factory that replaces CreateDemo (null: the table's
// classes). Set it only while no run is active.
using DemoFactory = cNyx5Demo *(*)(DemoClass demoClass);
void SetDemoFactoryForTesting(DemoFactory factory);
