// The per-GPU records (AppState::gpuInfo, gpuCount) that start-up builds
// from the GPU library and the monitor thread refreshes, and the facts of
// the primary adapter.
//
// Threads: the records have two writers, the monitor thread (PollGpuSensors)
// and a 3D test's start (ResetGpuSensorPeaks), serialised by
// AppState::gpuWriterLock. Each writer works on a copy and publishes the
// whole record under AppState::gpuRecordsLock; every other thread reads
// records only through ReadGpuRecord / ReadGpuRecords, which copy under the
// same lock, so a reader never sees half of a poll.
//
// Lifetime: DetectSystemAndGpus builds the table once at start-up, before
// the monitor thread starts; only when that thread has ended may
// FreeGpuTable free it.
#pragma once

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
  char glRenderer[256] = "";  // the probe context's GL_RENDERER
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

// Refreshes the sensor fields and raises their peaks, publishing each
// record whole. False for an empty table. The no-argument forms work on
// g_app with the program's GPU library (false before it is set).
bool PollGpuSensors(GpuProbeApi &probe, AppState &app);
bool PollGpuSensors();

// Starts the peaks afresh from the current readings (a 3D test's start).
// False for an empty table.
bool ResetGpuSensorPeaks(GpuProbeApi &probe, AppState &app);
bool ResetGpuSensorPeaks();

// Destroys the records and frees the table; gpuCount 0. True.
bool FreeGpuTable(AppState &app);
bool FreeGpuTable();

// Number of records in the table (0 when it is empty). Any thread.
int GpuRecordCount(const AppState &app);
// Copies GPU `index`'s record as last published; false (record untouched)
// when there is no such GPU. Any thread.
bool ReadGpuRecord(const AppState &app, int index, GpuInfo &record);
// Copies the first `capacity` records at once; returns how many it copied.
int ReadGpuRecords(const AppState &app, GpuInfo *records, int capacity);

// Score-file columns of one run, from GPU 0: the temperature at the start
// and at the end and the highest core and memory clocks in between. The
// render threads call them at the run's start, once per second, and at its
// end. Nothing happens without a GPU table.
void RecordRunSensorsAtStart(RunResults &results, const AppState &app);
void RecordRunSensorsEachSecond(RunResults &results, const AppState &app);
void RecordRunSensorsAtEnd(RunResults &results, const AppState &app);
