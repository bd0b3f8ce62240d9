// One detected GPU, created by the back end that found it (NVIDIA through
// NVAPI, AMD through ADL), kept in the GPU list and freed by
// HardwareCaps::freeGpuRecords. Texts are bounded copies, always terminated.
#pragma once

#include <cstdint>

// One performance level (P-state or Overdrive level).
struct PerfLevel {
  uint32_t levelId;  // 0 for ADL levels
  float gpuMhz;
  float memoryMhz;
  float shaderMhz;
  float coreVolts;
};

enum GpuRecordType : int32_t {
  kGpuRecordNone = 0,
  kGpuRecordNvapi = 1,
  kGpuRecordAdl = 2,
};

// Memory location codes (NVAPI's frame-buffer location).
enum GpuMemoryLocation : int32_t {
  kGpuMemoryUnknown = 0,
  kGpuMemoryGpuDedicated = 1,
  kGpuMemorySystemShared = 2,
  kGpuMemorySystemDedicated = 3,
};

struct GpuRecord {
  GpuRecord();
  ~GpuRecord();
  GpuRecord(const GpuRecord &) = delete;
  GpuRecord &operator=(const GpuRecord &) = delete;

  int32_t type;               // GpuRecordType
  int32_t busNumber;          // -1 unknown
  int32_t adlAdapterIndex;    // -1; type 2 only
  void *nvPhysicalGpu;        // type 1 only
  void *nvDisplay;            // first display this GPU drives; null when none
  char name[128];             // "unknown"
  char codename[128];         // "unknown"
  float gpuTemperature;       // degrees Celsius
  float powerSupplyTemperature;
  float boardTemperature;
  float memoryTemperature;
  int32_t dbTextureUnits;
  int32_t dbRops;
  int32_t boardPowerWatts;    // 0: not yet looked up
  char memoryType[128];       // "unknown"
  int32_t memoryBusWidth;     // bits
  int32_t memoryLocation;     // GpuMemoryLocation
  uint32_t physicalFrameBufferKb;  // NVIDIA only
  uint32_t virtualFrameBufferKb;   // NVIDIA only
  PerfLevel *perfLevels;      // owned
  int32_t perfLevelCount;
  float fanPercent;           // -1: unknown
  float fanRpm;
  float gpuLoad;              // percent, -1: unknown
  float memoryUsed;
  float memoryControllerLoad;
  float videoEngineLoad;
  uint32_t dedicatedVideoMemoryKb;
  uint32_t availableVideoMemoryKb;
  int32_t pciVendorId;
  int32_t pciDeviceId;
  int32_t pciSubsystemVendorId;
  int32_t pciSubsystemDeviceId;
  int32_t interruptLine;
  uint32_t nvDeviceIdWord;    // raw NVAPI PCI identifiers, NVIDIA only
  uint32_t nvSubsystemIdWord;
  uint32_t nvRevisionId;
  uint32_t nvExtDeviceId;
  int32_t unifiedShaders;     // NVAPI core count, else the database's (cached)
  int32_t vertexShaders;      // cached; 0: not yet looked up
  int32_t pixelShaders;
  int32_t shaderPipeCount;    // NVIDIA only
  int32_t memoryPartitionCount;
  int32_t pcieLanes;
  int32_t memorySizeMb;
  // From the display driver's registry key (ReadGpuDriverRegistry).
  char driverVersion[256];
  char driverDate[256];
  char releaseVersion[256];
  char catalystVersion[256];
  char adapterString[256];
  char biosString[256];
};
