// The 3D tests' run control: the list of test objects, the current test,
// its start and stop, the window procedure and the render thread.
//
// Everything but TestRenderThread runs on the UI thread. A run ends only
// through CloseCurrentTest (ESC, the close box, or the WM_CLOSE the render
// thread posts when a benchmark ends or its init fails).
#pragma once

#include <windows.h>

#include <atomic>
#include <vector>

#include "run_end.h"

class cVexa_3DTestApp;

// The seven tests in launcher order; filled by CreateTestApps, emptied by
// DestroyTestApps. UI thread.
extern std::vector<cVexa_3DTestApp *> g_testApps;
// The selected or running test, null when none. Written by the UI thread;
// the render thread reads it once at its start.
extern std::atomic<cVexa_3DTestApp *> g_currentTest;
// 1 when the last run ended before its first frame (the window, the thread
// or init failed); without the GUI the program then exits with code 2.
extern std::atomic<int> g_testRunFailed;

// Creates the seven tests ("GF OC Test (GL4)", "Furry and Tessy Test
// (GL4)", "Wavy Plane (GL2)", "Fractal Flame (GL3)", "Tessy Spheres on Plane
// v2 (GL4)", "Tessy Spheres on Plane (GL4)", "Triangle of Death (GL2)");
// returns their count.
int CreateTestApps();
// Stops a running test first (StopRunningTest), then unregisters each
// test's window classes and deletes the tests.
void DestroyTestApps();
// Makes the test with that id current; false while a test is current or
// when no test has the id.
bool SelectTestById(int id);

// Starts the current test with the run parameters (benchmark: 60 s, run
// mode 1). False when no test is current or when the window or the render
// thread could not be made: the error is reported, the display mode
// restored and the current test cleared. True also when the test's
// confirmStart declined (no run then, no test current).
bool StartSelectedTest(bool benchmark);
// Starts the current test as a fullscreen 60-second benchmark at the size
// with its preset antialiasing; failures as StartSelectedTest.
bool StartTestPreset(int width, int height);
// Stops the current test, destroys its window, runs the run-end handler
// and clears the current test. False when no test is current.
bool CloseCurrentTest();
// Ends a run that is still going without the run-end handler (no result
// dialog, no launcher): the render thread is stopped and awaited, the
// window destroyed and the current test cleared. For the program's end
// (the launcher closing), so that no test object is freed under its
// thread. False when no test runs (a test that is only selected stays
// current).
bool StopRunningTest();

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
DWORD WINAPI TestRenderThread(LPVOID);

// What CloseCurrentTest does after the stop, before the current test is
// cleared (the shell's result dialog, then the launcher or the end of the
// program; `runFailed` when the run ended before its first frame). Without
// a handler: the launcher when AppState::mainDialog exists, else the quit
// message (code 2 after a failed run).
void SetTestRunEndHandler(RunEndHandler handler);
