// The per-GPU state table (AppState::gpuInfo, gpuCount) and the GPU monitor
// thread that refreshes it once per monitor period.
//
// Lifetime: DetectSystemAndGpus builds the table once at start-up, before
// the monitor thread starts; StopGpuMonitorThread ends the thread, and only
// when it has ended may FreeGpuTable free the table.
#pragma once

#include <windows.h>

#include "app_state.h"
#include "gpu_info.h"
#include "gpu_probe_api.h"
#include "run_options.h"

// Facts of the primary adapter that start-up reads once from the GPU
// library for the result dialog and the submission (nothing changes them).
struct PrimaryGpuFacts {
  int vendorCode = 0;
  int vendorId = -1, deviceId = -1;
  char name[256] = "";
  char driverVersion[256] = "";
  char driverDescription[256] = "";
  char nvDriverBranch[256] = "";
  int nvDriverVersion = 0;
  char glVersion[256] = "";
  int cpuSpeedMhz = 0;
};

extern PrimaryGpuFacts g_primaryGpu;
// The largest viewport of the OpenGL probe; the burn-in clamps its window
// size to it.
extern int g_maxViewportSize;

// PCI vendor ids.
constexpr int kPciVendorNvidia = 0x10DE;
constexpr int kPciVendorAmd = 0x1002;
// Vexa's own PCI subsystem vendor id, and its board-model names by
// subsystem device id (null when the id is not one of Vexa's boards).
constexpr int kPciSubVendorVexa = 0x1F5E;
const char *VexaBoardModelName(int subSystemId);

// Zeroes `system`, logs the system and the primary adapter, sorts the GPU
// list by bus (unless every GPU is AMD), builds the table and polls once.
// False when no GPU was found (the table stays empty).
bool DetectSystemAndGpus(GpuProbeApi &probe, AppState &app, SystemInfo &system,
                         PrimaryGpuFacts &primary);

// Refreshes the sensor fields and raises their peaks. False for an empty
// table.
bool PollGpuSensors(GpuProbeApi &probe, AppState &app);
bool PollGpuSensors();

// Starts the peaks afresh from the current readings (a 3D test's start).
// False for an empty table.
bool ResetGpuSensorPeaks(GpuProbeApi &probe, AppState &app);
bool ResetGpuSensorPeaks();

// Destroys the records and frees the table; gpuCount 0. True.
bool FreeGpuTable(AppState &app);
bool FreeGpuTable();

// The launcher's GPU names and sensor bars (controls 1145 to 1159); a GPU
// that does not exist shows "N/A". False when the dialog is null or the
// table empty.
bool ShowGpuNames(HWND dialog, const AppState &app);
bool UpdateSensorBars(HWND dialog, const AppState &app);

// The monitor thread: until AppState::monitorStop is set, polls the table
// and updates the launcher's bars, then sleeps the monitor period (a stop
// request wakes it at once). Its argument is the thread's context, made by
// StartGpuMonitorThread.
DWORD WINAPI GpuMonitorThread(LPVOID context);
// Starts the thread; the handle goes into AppState::monitorThread. False
// when the thread cannot be created.
bool StartGpuMonitorThread(GpuProbeApi &probe, AppState &app);
bool StartGpuMonitorThread();
// Asks it to stop and waits at most twice the monitor period, handling
// messages sent to this thread meanwhile (the thread's bar updates). True
// when the thread has ended (or none ran); the handle is then closed and
// cleared. False when it still runs: its table must not be freed then.
bool StopGpuMonitorThread(AppState &app);
bool StopGpuMonitorThread();

// Score-file columns of one run, from GPU 0: the temperature at the start
// and at the end and the highest core and memory clocks in between. The
// render threads call them at the run's start, once per second, and at its
// end. Nothing happens without a GPU table.
void RecordRunSensorsAtStart(RunResults &results, const AppState &app);
void RecordRunSensorsEachSecond(RunResults &results, const AppState &app);
void RecordRunSensorsAtEnd(RunResults &results, const AppState &app);
