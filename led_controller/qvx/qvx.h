// QVX: the LED controller's GPU monitoring library. It lists NVIDIA GPUs
// (NVAPI) and AMD GPUs (ADL), names them from its own GPU database, reads
// their usage and temperature on request and answers and sets the logo
// illumination of NVIDIA boards.
//
// GPUs are addressed by their index in the GPU list (NVIDIA records first,
// in NVAPI order, then AMD records in ADL order). Queries return a boolean
// and write into out-parameters; a missing driver library or entry point
// makes them return false.
//
// Threads: QvxStart and QvxStop run on the UI thread, QvxStart before and
// QvxStop after every other user (the LED controller ends its worker before
// it stops QVX). In between, the records and readings may be used from the
// UI thread and one worker without locks: records are only created and
// freed by QvxStart/QvxStop, and the readings write plain values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "adl_port.h"
#include "gpu_db.h"
#include "log_channel.h"
#include "nv_port.h"

constexpr int32_t kQvxVendorNvidia = 0x10DE;
constexpr int32_t kQvxVendorAmd = 0x1002;
constexpr int kQvxTextSize = 128;
// Most ADL adapters taken from one answer: the library's count is bounded
// by this before the adapter-information buffer is allocated.
constexpr int kQvxMaxAdlAdapters = 256;

struct QvxGpuRecord {
  char name[kQvxTextSize] = {};
  char codename[kQvxTextSize] = {};
  uint64_t pciVendorId = 0;
  uint64_t pciDeviceId = 0;
  uint64_t pciSubsystemVendorId = 0;
  uint64_t pciSubsystemDeviceId = 0;
  int32_t adlAdapterIndex = 0;
  int32_t overdriveVersion = 0;  // 5, 6, or 0 when unknown
  gpu_sensors::NvPhysicalGpuHandle nvHandle = nullptr;
  // Degrees Celsius; -1: not read yet.
  float gpuTemperature = -1.0f;
  float boardTemperature = -1.0f;
  float memoryTemperature = -1.0f;
  float powerSupplyTemperature = -1.0f;
  // Percent; -1: not read yet.
  float gpuLoad = -1.0f;
  float frameBufferLoad = -1.0f;
  float videoEngineLoad = -1.0f;
  float busLoad = -1.0f;
  // From the GPU database.
  int32_t unifiedShaders = 0;
  int32_t textureUnits = 0;
  int32_t rops = 0;
  int32_t boardPowerWatts = 0;
  int32_t busNumber = -1;
  int32_t busSlot = 0;
};

// The GPU list: owns its records.
using QvxGpuList = std::vector<QvxGpuRecord *>;

struct QvxNvapiState {
  char buildBranch[kQvxTextSize] = {};
  char adapter[kQvxTextSize] = {};
  int32_t driverVersion = 0;
  gpu_sensors::NvPhysicalGpuHandle physicalGpus[gpu_sensors::kNvMaxPhysicalGpus] = {};
  uint32_t physicalGpuCount = 0;
  gpu_sensors::NvLogicalGpuHandle logicalGpus[gpu_sensors::kNvMaxLogicalGpus] = {};
  uint32_t logicalGpuCount = 0;
};

// Which optional ADL entry points the loaded library exports.
struct QvxAdlEntries {
  bool od5Temperature = false;
  bool od5FanSpeed = false;
  bool od5CurrentActivity = false;
  bool od6ThermalControllerCaps = false;
  bool od6Temperature = false;
  bool od6CurrentStatus = false;
  bool od6Capabilities = false;
  bool od6StateInfo = false;
  bool od6PowerControlCaps = false;
  bool od6PowerControlInfo = false;
  bool od6PowerControl = false;
};

struct QvxAdlState {
  bool moduleLoaded = false;  // the library is loaded (stands for its module handle)
  int32_t adapterCount = 0;
  gpu_sensors::AdlAdapterInfo *adapterInfo = nullptr;  // adapterCount elements
  QvxAdlEntries entries;
};

// The library's singleton: created on first use, never freed.
struct QvxMonitor {
  QvxGpuList *gpus = nullptr;
  QvxNvapiState *nvapi = nullptr;
  QvxAdlState *adl = nullptr;
};
QvxMonitor &QvxInstance();

// The library's log: built closed and disabled, never enabled, so QVX
// writes no file. Closed at exit.
using QvxLogger = LogChannel;
extern QvxLogger g_qvxLogger;
void QvxLogger_Close();

// Tests: the driver ports QVX calls (null: the process's drivers).
void QvxSetPorts(gpu_sensors::NvPort *nv, gpu_sensors::AdlPort *adl);

// --- Start and stop -----------------------------------------------------------
// Detects the GPUs of both back ends; a missing back end adds no record.
// Always true.
bool QvxStart();
// Unloads both back ends and frees the records and back-end states; the
// singleton and its (empty) list stay. Always true.
bool QvxStop();
bool QvxInitNvapi();
bool QvxInitAdl();
void QvxShutdownAdl();

// --- Records ------------------------------------------------------------------
QvxGpuRecord *QvxNewGpuRecord();
void QvxFreeGpuRecords();
int QvxGpuCount();
// The record at `index`, or null when the index is out of range.
QvxGpuRecord *QvxGpu(int index);

// Board-specific names: AMD 0x68F9 with subsystem device 0x2126, and one
// board of our own on NVIDIA 0x11C0.
void ApplyBoardNameOverrides(QvxGpuRecord *record);
constexpr uint64_t kQvxOwnBoardSubsystemVendor = 0x1E5A;
constexpr uint64_t kQvxOwnBoardSubsystemDevice = 0x2660;
constexpr char kQvxOwnBoardName[] = "Vexa GTX 660 Ember OC";

// --- GPU database (this library's own tables) ------------------------------------
extern const GpuDb kQvxGpuDb;
int32_t GpuDb_FindRow(int32_t vendorId, int32_t deviceId);
// Texts of a row ("" for a row that is not there); numbers 0 when unknown.
const char *GpuDb_GetName(int32_t vendorId, int32_t row);
const char *GpuDb_GetCodename(int32_t vendorId, int32_t row);
int32_t GpuDb_GetTdpWatts(int32_t vendorId, int32_t row);
int32_t GpuDb_GetCores(int32_t vendorId, int32_t row);
int32_t GpuDb_GetTextureUnits(int32_t vendorId, int32_t row);
int32_t GpuDb_GetRops(int32_t vendorId, int32_t row);
inline int32_t ParseHex4(const char *text) { return GpuDbParseHex4(text); }

// PCI ids of an ADL UDID text (PCI_VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&...):
// four hex digits at 8 (vendor), 17 (device), 33 (subsystem vendor) and 29
// (subsystem device). The text's length (at most bufferSize, terminated or
// not) is checked first: an id the text is too short for, or whose digits
// are malformed, is 0.
struct QvxPciIds {
  uint64_t vendorId = 0;
  uint64_t deviceId = 0;
  uint64_t subsystemVendorId = 0;
  uint64_t subsystemDeviceId = 0;
};
QvxPciIds QvxParseUdid(const char *udid, size_t bufferSize);

// --- Readings -------------------------------------------------------------------
// False on a failed call, leaving the record's values as they were.
// NVIDIA dynamic P-state loads into the record; *gpuLoad (optional) gets
// the GPU utilisation when the answer holds it.
bool QvxNvReadUsages(QvxGpuRecord *record, float *gpuLoad = nullptr);
// Every thermal sensor into the record; *gpuTemperature the GPU sensor's.
bool QvxNvReadTemperatures(QvxGpuRecord *record, float *gpuTemperature);
// Overdrive 6: the thermal controller must be there (caps bit 0).
bool QvxAdlReadOd6Temperature(QvxGpuRecord *record, float *gpuTemperature);
bool QvxAdlReadOd5Temperature(QvxGpuRecord *record, float *gpuTemperature);
// The activity percent of Overdrive 6 or 5 into the record's GPU load.
bool QvxAdlReadOd6Activity(QvxGpuRecord *record, float *gpuLoad);
bool QvxAdlReadOd5Activity(QvxGpuRecord *record, float *gpuLoad);

// --- Logo illumination (NVIDIA) ------------------------------------------------
// The 24-byte parameter block of both illumination calls (version 0x10018):
// version at 0, GPU handle (64-bit) at 8, attribute at 16, value at 20.
void QvxBuildIlluminationBlock(gpu_sensors::NvPhysicalGpuHandle gpu, uint32_t value,
                               gpu_sensors::NvIlluminationBlock *block);
// A brightness as sent to the driver: clamped to 0..100 and truncated
// (57.8 -> 57, 104 -> 100, -3 -> 0, NaN -> 0).
uint32_t QvxLogoBrightnessValue(float brightness);
// True when GPU `index` is NVIDIA's, has a handle, and the driver answers
// "supported" for the logo brightness.
bool IsGpuLedSupported(int index);
bool SetGpuLedBrightness(int index, float brightness);
bool QvxSetLogoBrightness(QvxGpuRecord *record, float brightness);
