// Run control of a burn-in or Zelbench run: the 3D window (windowed or
// fullscreen), its window procedure and hot keys, and the start and stop of
// the render thread (demo_render_thread.h).
//
// Everything here runs on the UI thread. A run ends only through
// CloseBurnIn (ESC, the window's close box, the menu's Exit, or the WM_CLOSE
// the render thread posts when a benchmark ends or its init fails), or
// through StopBurnIn called directly when the launcher closes.
#pragma once

#include <windows.h>

#include <atomic>

#include "run_end.h"

class cNyx5Demo;

// The run's 3D window; set by the create operations, destroyed and cleared
// by StopBurnIn. The render thread reads it.
extern std::atomic<HWND> g_burnInWindow;
// The render thread; set by StartBurnIn, closed and cleared by StopBurnIn.
// The launcher starts nothing while it is set.
extern HANDLE g_renderThread;
extern DWORD g_renderThreadId;
// 1 asks the render thread to stop (polled once per loop pass); set by
// StopBurnIn, cleared by the Settings page before a run.
extern std::atomic<int> g_quitRenderThread;
// 1 while the display runs in a mode switched for the run (here or by the
// Zelbench init); StopBurnIn restores the registry's mode when set.
extern std::atomic<int> g_displayModeChanged;

// 1 when the run ended before its first frame (no demo for the test id, or
// the demo's init failed); set by the render thread before it asks the
// window to close. Without the GUI the program then ends with exit code 2.
extern std::atomic<int> g_burnInRunFailed;

// Starts a run with the current options and run parameters. Precondition:
// no run is active and g_quitRenderThread is 0. False when no window could
// be made or the render thread could not be started (the window is then
// gone again and the display mode restored); true once the thread runs.
bool StartBurnIn();
// Stops the render thread and waits until it has ended (handling messages
// sent to this thread meanwhile, so that the thread's window-title update
// cannot deadlock the wait), then destroys the 3D window and restores the
// display mode. True.
bool StopBurnIn();
// The user-visible end of a run: StopBurnIn, then the run-end handler.
// True.
bool CloseBurnIn();

// What follows a run once its thread and window are gone (the program's
// result dialog and launcher); `runFailed` is g_burnInRunFailed. Without a
// handler the run ends the thread's message loop: WM_QUIT with code 2 when
// the run failed, else 0. Set it on the UI thread while no run is active.
void SetRunEndHandler(RunEndHandler handler);

// Opens the About box modally over the 3D window (its menu's command 104).
// The About box is the shell's; without a handler the command does nothing.
using AboutBoxHandler = INT_PTR (*)(HWND owner);
void SetAboutBoxHandler(AboutBoxHandler handler);

// 1 on success, 0 on failure. Called only by StartBurnIn.
int CreateBurnInWindow();
int CreateBurnInFullscreenWindow();

LRESULT CALLBACK BurnInWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Menu of the windowed 3D window (resource 109) and its commands.
#define IDM_BURN_IN_MENU 109
#define IDM_BURN_IN_ABOUT 104
#define IDM_BURN_IN_EXIT 105
