// The launcher's view of the GPU records (gpu_records.h) and the GPU monitor
// thread that refreshes them once per monitor period.
#pragma once

#include <windows.h>

#include "gpu_records.h"

// Posted by the monitor thread to the launcher (AppState::mainDialog) after
// each poll; the launcher's dialog procedure answers it with
// UpdateSensorBars on its own thread. The monitor thread never touches the
// launcher's controls itself.
constexpr UINT kGpuRecordsUpdatedMessage = WM_APP + 0x51;

// The launcher's GPU names and sensor bars (controls 1145 to 1159); a GPU
// that does not exist shows "N/A". False when the dialog is null or the
// table empty. UI thread.
bool ShowGpuNames(HWND dialog, const AppState &app);
bool UpdateSensorBars(HWND dialog, const AppState &app);

// The monitor thread: until AppState::monitorStop is set, polls the table
// and posts kGpuRecordsUpdatedMessage to the launcher, then sleeps the
// monitor period (a stop request wakes it at once). Its argument is the
// thread's context, made by StartGpuMonitorThread.
DWORD WINAPI GpuMonitorThread(LPVOID context);
// Starts the thread; the handle goes into AppState::monitorThread. False
// when the thread cannot be created. The no-argument form uses g_app and
// the program's GPU library (false before it is set).
bool StartGpuMonitorThread(GpuProbeApi &probe, AppState &app);
bool StartGpuMonitorThread();
// Asks it to stop and waits at most twice the monitor period, handling
// messages sent to this thread meanwhile. True when the thread has ended (or
// none ran); the handle is then closed and cleared. False when it still
// runs: its table must not be freed then.
bool StopGpuMonitorThread(AppState &app);
bool StopGpuMonitorThread();
