// AdlPort: the calls our code makes into AMD's display library.
//
// One method per library entry point we use. The library is loaded at run
// time and its entry points are bound by name: HasEntry tells whether the
// loaded library exports a name ("ADL_Overdrive5_Temperature_Get", ...).
// Calling a method whose entry point is missing answers NotSupported; code
// that binds by name should not call it at all.
//
// Every method answers AdlStatus::Ok or a negative error and leaves its out
// parameters untouched on error. Structures that carry a `size` field must
// have it set to the structure's size (for the performance levels: the size
// of the whole buffer) before the call, or the call answers
// InvalidParamSize. Adapter indexes are those of the adapter information.
//
// Counts are the library's: the number of adapters or of performance
// levels can be larger than anything sensible, so bound them before
// allocating or indexing.
//
// Units: clocks in units of 10 kHz (MHz = value / 100), voltages in mV,
// temperatures in millidegrees Celsius, memory size in bytes, bandwidth in
// MB/s.
//
// Every method may be called from any thread at any time. ProcessAdlPort()
// is the process's library; what stands behind it is chosen at run time
// (see gpu_sim.h).
#pragma once

#include <cstddef>
#include <type_traits>

namespace gpu_sensors {

enum class AdlStatus : int {
  Ok = 0,
  Error = -1,             // generic failure (also the injected one)
  NotInit = -2,           // the library is not loaded or not created
  InvalidParam = -3,
  InvalidParamSize = -4,  // a size field does not match
  InvalidAdapterIndex = -5,
  InvalidControllerIndex = -6,
  NotSupported = -8,      // entry point missing, or the adapter cannot
  NullPointer = -9,
};

const char *AdlStatusName(AdlStatus status);

constexpr int kAdlMaxPath = 256;
// PCI vendor id of AMD as the library reports it: the decimal number 1002.
constexpr int kAdlVendorAmd = 1002;

// The library allocates the memory it hands back through this callback and
// calls it as a standard-call function: the callback pops its argument. A C
// (__cdecl) function in its place leaves a 32-bit library's stack pointer
// 4 bytes off after every allocation. 64-bit programs have one convention.
using AdlAllocCallback = void *(__stdcall *)(int size);
#if defined(__i386__)
static_assert(!std::is_same<AdlAllocCallback, void *(__cdecl *)(int)>::value,
              "the library calls its allocation callback as a standard-call function");
#endif

struct AdlAdapterInfo {
  int size;  // sizeof(AdlAdapterInfo)
  int adapterIndex;
  // PCI_VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&REV_rr..., hexadecimal ids.
  char udid[kAdlMaxPath];
  int busNumber;
  int deviceNumber;
  int functionNumber;
  int vendorId;  // the hexadecimal digits of the PCI vendor id read as decimal
  char adapterName[kAdlMaxPath];
  char displayName[kAdlMaxPath];
  int present;
  int exist;
};

struct AdlMemoryInfo {
  long long memorySize;  // bytes
  char memoryType[kAdlMaxPath];
  long long memoryBandwidth;  // MB/s
};

struct AdlTemperature {
  int size;
  int temperature;  // millidegrees Celsius
};

constexpr int kAdlFanSpeedTypePercent = 1;
constexpr int kAdlFanSpeedTypeRpm = 2;
struct AdlFanSpeedValue {
  int size;
  int speedType;  // kAdlFanSpeedType..., set by the caller
  int fanSpeed;
  int flags;
};

struct AdlPmActivity {
  int size;
  int engineClock;
  int memoryClock;
  int vddc;
  int activityPercent;
  int currentPerformanceLevel;  // index into the performance levels
  int currentBusSpeed;
  int currentBusLanes;
  int maximumBusLanes;
  int reserved;
};

struct AdlOdParameterRange {
  int min;
  int max;
  int step;
};
struct AdlOdParameters {
  int size;
  int numberOfPerformanceLevels;
  int activityReportingSupported;
  int discretePerformanceLevels;
  int reserved;
  AdlOdParameterRange engineClock;
  AdlOdParameterRange memoryClock;
  AdlOdParameterRange vddc;
};

// Performance levels: a header followed by one entry per level. Allocate
// AdlOdPerformanceLevelsBytes(n) bytes, set `size` to that number, and
// reach the entries through AdlOdLevels.
struct AdlOdPerformanceLevel {
  int engineClock;
  int memoryClock;
  int vddc;
};
struct AdlOdPerformanceLevels {
  int size;  // bytes of the header and all entries
  int reserved;
};
constexpr std::size_t AdlOdPerformanceLevelsBytes(int levelCount) {
  return sizeof(AdlOdPerformanceLevels) +
         static_cast<std::size_t>(levelCount > 0 ? levelCount : 0) * sizeof(AdlOdPerformanceLevel);
}
// How many entries a buffer of `size` bytes holds (0 when not even one).
constexpr int AdlOdPerformanceLevelsCapacity(int size) {
  return size < static_cast<int>(AdlOdPerformanceLevelsBytes(1))
             ? 0
             : static_cast<int>((static_cast<std::size_t>(size) - sizeof(AdlOdPerformanceLevels)) /
                                sizeof(AdlOdPerformanceLevel));
}
inline AdlOdPerformanceLevel *AdlOdLevels(AdlOdPerformanceLevels *header) {
  return reinterpret_cast<AdlOdPerformanceLevel *>(header + 1);
}
inline const AdlOdPerformanceLevel *AdlOdLevels(const AdlOdPerformanceLevels *header) {
  return reinterpret_cast<const AdlOdPerformanceLevel *>(header + 1);
}

// Overdrive 6.
constexpr int kAdlOd6CapThermalController = 1;  // bit 0 of capabilities
struct AdlOd6ThermalControllerCaps {
  int capabilities;
  int fanMinPercent;
  int fanMaxPercent;
  int fanMinRpm;
  int fanMaxRpm;
  int extValue;
  int extMask;
};
struct AdlOd6CurrentStatus {
  int engineClock;
  int memoryClock;
  int activityPercent;  // the third 32-bit field
  int currentPerformanceLevel;
  int currentBusSpeed;
  int currentBusLanes;
  int maximumBusLanes;
  int extValue;
  int extMask;
};

class AdlPort {
 public:
  virtual ~AdlPort() = default;

  // --- Library ---------------------------------------------------------------
  // Loads "atiadlxx.dll", else "atiadlxy.dll". False: no AMD driver.
  virtual bool Load() = 0;
  // Unloads the library; a later Load starts afresh (create again).
  virtual void Unload() = 0;
  // True when the loaded library exports `name`.
  virtual bool HasEntry(const char *name) = 0;

  // "ADL_Main_Control_Create": enumConnectedAdapters 1 lists connected
  // adapters only. Every call below but Destroy needs it first.
  virtual AdlStatus MainControlCreate(AdlAllocCallback alloc, int enumConnectedAdapters) = 0;
  virtual AdlStatus MainControlDestroy() = 0;

  // --- Adapters --------------------------------------------------------------
  virtual AdlStatus AdapterNumberOfAdaptersGet(int *count) = 0;
  // Fills min(count, bufferBytes / sizeof(AdlAdapterInfo)) elements, each
  // with its size field set by the caller.
  virtual AdlStatus AdapterAdapterInfoGet(AdlAdapterInfo *infos, int bufferBytes) = 0;
  virtual AdlStatus AdapterActiveGet(int adapter, int *active) = 0;
  virtual AdlStatus AdapterMemoryInfoGet(int adapter, AdlMemoryInfo *info) = 0;
  // version: 5 or 6 (0 when Overdrive is not supported).
  virtual AdlStatus OverdriveCaps(int adapter, int *supported, int *enabled, int *version) = 0;

  // --- Overdrive 5 -------------------------------------------------------------
  virtual AdlStatus Od5TemperatureGet(int adapter, int thermalController,
                                      AdlTemperature *temperature) = 0;
  virtual AdlStatus Od5FanSpeedGet(int adapter, int thermalController,
                                   AdlFanSpeedValue *value) = 0;
  virtual AdlStatus Od5ParametersGet(int adapter, AdlOdParameters *parameters) = 0;
  // isDefault 1: the board's default levels; 0: the levels in force.
  virtual AdlStatus Od5PerformanceLevelsGet(int adapter, int isDefault,
                                            AdlOdPerformanceLevels *levels) = 0;
  virtual AdlStatus Od5PerformanceLevelsSet(int adapter, AdlOdPerformanceLevels *levels) = 0;
  virtual AdlStatus Od5CurrentActivityGet(int adapter, AdlPmActivity *activity) = 0;

  // --- Overdrive 6 -------------------------------------------------------------
  virtual AdlStatus Od6ThermalControllerCaps(int adapter, AdlOd6ThermalControllerCaps *caps) = 0;
  virtual AdlStatus Od6TemperatureGet(int adapter, int *milliDegrees) = 0;
  virtual AdlStatus Od6CurrentStatusGet(int adapter, AdlOd6CurrentStatus *status) = 0;
};

// The AMD display library of this process. Lives until the process ends.
AdlPort &ProcessAdlPort();

}  // namespace gpu_sensors
