// NvPort: the calls our code makes into NVIDIA's driver library.
//
// One method per driver function we use, with the driver's shape: a status
// (NvStatus::Ok or a negative error), handles, out parameters and
// structures whose first word is the structure version the caller wrote
// (the kNv...Version constants). A structure with a wrong version is
// refused with IncompatibleStructVersion and left untouched; a failed call
// leaves every out parameter untouched.
//
// Counts in answers are the driver's: a driver may report more entries
// than the arrays it fills hold, so clamp every count to its array before
// using it as an index.
//
// Blocks (NvUsagesBlock, ...) are raw answers read with the decoders of
// nv_layouts.h. The functions that the driver hands out only by interface
// id (QueryInterface, the kNvId... values) may be absent: they then answer
// NoImplementation.
//
// Every method may be called from any thread at any time; readings are
// taken afresh at each call. ProcessNvPort() is the process's driver; what
// stands behind it is chosen at run time (see gpu_sim.h).
#pragma once

#include <cstdint>

#include "nv_layouts.h"

namespace gpu_sensors {

enum class NvStatus : int {
  Ok = 0,
  Error = -1,                      // generic failure (also the injected one)
  LibraryNotFound = -2,            // no driver library
  NoImplementation = -3,           // the driver does not offer this function
  ApiNotInitialized = -4,          // Initialize has not succeeded
  InvalidArgument = -5,            // null pointer, bad index or value
  DeviceNotFound = -6,             // no NVIDIA GPU
  EndEnumeration = -7,             // enumeration index past the last item
  InvalidHandle = -8,              // not a handle this driver gave out
  IncompatibleStructVersion = -9,  // wrong version word
  NotSupported = -10,              // this GPU has no such sensor or feature
};

const char *NvStatusName(NvStatus status);

// Opaque driver handles, pointer-sized. Null is never a valid handle.
struct NvPhysicalGpuTag;
struct NvLogicalGpuTag;
struct NvDisplayTag;
using NvPhysicalGpuHandle = NvPhysicalGpuTag *;
using NvLogicalGpuHandle = NvLogicalGpuTag *;
using NvDisplayHandle = NvDisplayTag *;

constexpr int kNvMaxPhysicalGpus = 64;
constexpr int kNvMaxLogicalGpus = 64;
constexpr int kNvShortStringSize = 64;  // texts are NUL-terminated within it

// The 64-bit form of a handle, as the illumination block carries it.
inline std::uint64_t NvHandleBits(NvPhysicalGpuHandle handle) {
  return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
}

// Interface ids of the functions obtained from the driver by id.
constexpr std::uint32_t kNvIdGetShaderPipeCount = 0x63E2F56F;
constexpr std::uint32_t kNvIdGetPartitionCount = 0x86F05D7A;
constexpr std::uint32_t kNvIdGetFbWidthAndLocation = 0x11104158;
constexpr std::uint32_t kNvIdGetRamType = 0x57F7CAAC;
constexpr std::uint32_t kNvIdGetCoolerSettings = 0xDA141340;
constexpr std::uint32_t kNvIdGetPstatesInfo = 0xBA94C56E;
constexpr std::uint32_t kNvIdGetVoltageDomainsStatus = 0xC16C7E2C;
constexpr std::uint32_t kNvIdPowerTopologyGetStatus = 0xEDCF624E;
constexpr std::uint32_t kNvIdPowerPoliciesGetStatus = 0x70916171;
constexpr std::uint32_t kNvIdGetUsages = 0x189A1FDF;
constexpr std::uint32_t kNvIdGetDisplayDriverMemoryInfo = 0x774AA982;

// --- Driver version -------------------------------------------------------
constexpr std::uint32_t kNvDisplayDriverVersionVersion = 0x1008C;
struct NvDisplayDriverVersion {
  std::uint32_t version;
  std::uint32_t driverVersion;  // version x 100 (33523 = 335.23)
  char buildBranch[kNvShortStringSize];
  char adapter[kNvShortStringSize];
};

// --- PCI identifiers --------------------------------------------------------
// deviceId: vendor in the low 16 bits, device in the high 16 bits;
// subSystemId: subsystem vendor low, subsystem device high.
struct NvPciIdentifiers {
  std::uint32_t deviceId;
  std::uint32_t subSystemId;
  std::uint32_t revisionId;
  std::uint32_t extDeviceId;
};

// --- Thermal sensors ----------------------------------------------------------
constexpr std::uint32_t kNvThermalSettingsVersion = 0x10044;
constexpr std::uint32_t kNvThermalAllSensors = 15;  // sensor index: every sensor
constexpr int kNvMaxThermalSensors = 3;
constexpr std::uint32_t kNvThermalTargetNone = 0;
constexpr std::uint32_t kNvThermalTargetGpu = 1;
constexpr std::uint32_t kNvThermalTargetMemory = 2;
constexpr std::uint32_t kNvThermalTargetPowerSupply = 4;
constexpr std::uint32_t kNvThermalTargetBoard = 8;

struct NvThermalSensor {
  std::uint32_t controller;
  std::int32_t defaultMinTemp;
  std::int32_t defaultMaxTemp;
  std::int32_t currentTemp;  // degrees Celsius
  std::uint32_t target;      // kNvThermalTarget...
};
struct NvThermalSettings {
  std::uint32_t version;
  std::uint32_t count;  // may exceed kNvMaxThermalSensors: clamp
  NvThermalSensor sensor[kNvMaxThermalSensors];
};

// --- Clock domains and P-states -------------------------------------------
constexpr std::uint32_t kNvClockDomainGraphics = 0;
constexpr std::uint32_t kNvClockDomainMemory = 4;
constexpr std::uint32_t kNvClockDomainProcessor = 7;  // shader clock
constexpr std::uint32_t kNvVoltageDomainCoreId = 0;

// P-states 2.0. Clock entries are a single frequency or a range.
constexpr std::uint32_t kNvPstates20Version = 0x21CF8;
constexpr int kNvMaxPstates20 = 16;
constexpr int kNvMaxPstate20Clocks = 8;
constexpr int kNvMaxPstate20BaseVoltages = 4;
constexpr std::uint32_t kNvClockEntrySingle = 0;
constexpr std::uint32_t kNvClockEntryRange = 1;

struct NvPstate20Clock {
  std::uint32_t domainId;
  std::uint32_t typeId;           // kNvClockEntrySingle or kNvClockEntryRange
  std::uint32_t frequencyKHz;     // single
  std::uint32_t minFrequencyKHz;  // range
  std::uint32_t maxFrequencyKHz;  // range
};
struct NvPstate20Voltage {
  std::uint32_t domainId;
  std::uint32_t microvolts;
};
struct NvPstate20 {
  std::uint32_t pstateId;
  NvPstate20Clock clocks[kNvMaxPstate20Clocks];
  NvPstate20Voltage baseVoltages[kNvMaxPstate20BaseVoltages];
};
struct NvPstates20 {
  std::uint32_t version;
  std::uint32_t numPstates;       // each may exceed its array: clamp
  std::uint32_t numClocks;        // entries per P-state
  std::uint32_t numBaseVoltages;  // entries per P-state
  NvPstate20 pstates[kNvMaxPstates20];
};

// The older P-state table (by id), clocks in kHz and voltages in mV.
constexpr std::uint32_t kNvPstatesInfoVersion = 0x22494;
constexpr int kNvMaxPstatesInfo = 16;
constexpr int kNvMaxPstateInfoClocks = 32;
constexpr int kNvMaxPstateInfoVoltages = 16;

struct NvPstateInfoClock {
  std::uint32_t domainId;
  std::uint32_t frequencyKHz;
};
struct NvPstateInfoVoltage {
  std::uint32_t domainId;
  std::uint32_t millivolts;
};
struct NvPstateInfo {
  std::uint32_t pstateId;
  NvPstateInfoClock clocks[kNvMaxPstateInfoClocks];
  NvPstateInfoVoltage voltages[kNvMaxPstateInfoVoltages];
};
struct NvPstatesInfo {
  std::uint32_t version;
  std::uint32_t numPstates;   // each may exceed its array: clamp
  std::uint32_t numClocks;    // entries per P-state
  std::uint32_t numVoltages;  // entries per P-state
  NvPstateInfo pstates[kNvMaxPstatesInfo];
};

// All clock frequencies of one clock type.
constexpr std::uint32_t kNvClockFrequenciesVersion = 0x20108;
constexpr int kNvMaxClockDomains = 32;
constexpr std::uint32_t kNvClockTypeCurrent = 0;
constexpr std::uint32_t kNvClockTypeBase = 1;
constexpr std::uint32_t kNvClockTypeBoost = 2;

struct NvClockDomainFrequency {
  std::uint32_t present;  // non-zero when the domain is answered
  std::uint32_t frequencyKHz;
};
struct NvClockFrequencies {
  std::uint32_t version;
  std::uint32_t clockType;  // low two bits: kNvClockType...; 3 is refused
  NvClockDomainFrequency domain[kNvMaxClockDomains];  // indexed by domain id
};

// Memory location codes of GetFbWidthAndLocation and type codes of GetRamType.
constexpr std::uint32_t kNvMemoryLocationGpuDedicated = 1;
constexpr std::uint32_t kNvMemoryLocationSysShared = 2;
constexpr std::uint32_t kNvMemoryLocationSysDedicated = 3;
// GetRamType: 1 SDRAM, 2 DDR1, 3 DDR2, 4 GDDR2, 5 GDDR3, 6 GDDR4, 7 DDR3, 8 GDDR5.

class NvPort {
 public:
  virtual ~NvPort() = default;

  // --- Library ---------------------------------------------------------------
  // True when the driver library is there (false: no NVIDIA driver, and
  // every other call answers LibraryNotFound).
  virtual bool Load() = 0;
  virtual NvStatus Initialize() = 0;
  // Ends the session Initialize began; calls then answer ApiNotInitialized.
  virtual NvStatus Unload() = 0;
  // True when the driver hands out the function with this interface id.
  virtual bool QueryInterface(std::uint32_t id) = 0;

  // --- Versions --------------------------------------------------------------
  virtual NvStatus GetInterfaceVersionString(char (&text)[kNvShortStringSize]) = 0;
  // display: a handle from EnumNvidiaDisplayHandle, or null for the default.
  virtual NvStatus GetDisplayDriverVersion(NvDisplayHandle display,
                                           NvDisplayDriverVersion *info) = 0;
  virtual NvStatus GetDriverAndBranchVersion(std::uint32_t *driverVersion,
                                             char (&buildBranch)[kNvShortStringSize]) = 0;

  // --- Enumeration -------------------------------------------------------------
  // EndEnumeration when index is past the last display.
  virtual NvStatus EnumNvidiaDisplayHandle(std::uint32_t index, NvDisplayHandle *display) = 0;
  virtual NvStatus EnumLogicalGpus(NvLogicalGpuHandle (&handles)[kNvMaxLogicalGpus],
                                   std::uint32_t *count) = 0;
  virtual NvStatus EnumPhysicalGpus(NvPhysicalGpuHandle (&handles)[kNvMaxPhysicalGpus],
                                    std::uint32_t *count) = 0;
  virtual NvStatus GetPhysicalGpusFromDisplay(NvDisplayHandle display,
                                              NvPhysicalGpuHandle (&handles)[kNvMaxPhysicalGpus],
                                              std::uint32_t *count) = 0;

  // --- Static facts of one GPU -------------------------------------------------
  virtual NvStatus GetBusId(NvPhysicalGpuHandle gpu, std::uint32_t *bus) = 0;
  virtual NvStatus GetBusSlotId(NvPhysicalGpuHandle gpu, std::uint32_t *slot) = 0;
  virtual NvStatus GetPciIdentifiers(NvPhysicalGpuHandle gpu, NvPciIdentifiers *ids) = 0;
  virtual NvStatus GetFullName(NvPhysicalGpuHandle gpu, char (&name)[kNvShortStringSize]) = 0;
  virtual NvStatus GetGpuCoreCount(NvPhysicalGpuHandle gpu, std::uint32_t *count) = 0;
  virtual NvStatus GetCurrentPcieDownstreamWidth(NvPhysicalGpuHandle gpu,
                                                 std::uint32_t *lanes) = 0;
  virtual NvStatus GetPhysicalFrameBufferSize(NvPhysicalGpuHandle gpu, std::uint32_t *kb) = 0;
  virtual NvStatus GetVirtualFrameBufferSize(NvPhysicalGpuHandle gpu, std::uint32_t *kb) = 0;
  virtual NvStatus GetVbiosVersionString(NvPhysicalGpuHandle gpu,
                                         char (&text)[kNvShortStringSize]) = 0;
  virtual NvStatus GetIrq(NvPhysicalGpuHandle gpu, std::uint32_t *irq) = 0;
  // By id:
  virtual NvStatus GetShaderPipeCount(NvPhysicalGpuHandle gpu, std::uint32_t *count) = 0;
  virtual NvStatus GetPartitionCount(NvPhysicalGpuHandle gpu, std::uint32_t *count) = 0;
  virtual NvStatus GetFbWidthAndLocation(NvPhysicalGpuHandle gpu, std::uint32_t *busWidthBits,
                                         std::uint32_t *location) = 0;
  virtual NvStatus GetRamType(NvPhysicalGpuHandle gpu, std::uint32_t *type) = 0;

  // --- Sensors -----------------------------------------------------------------
  // sensorIndex: kNvThermalAllSensors, or one sensor's index.
  virtual NvStatus GetThermalSettings(NvPhysicalGpuHandle gpu, std::uint32_t sensorIndex,
                                      NvThermalSettings *settings) = 0;
  virtual NvStatus GetTachReading(NvPhysicalGpuHandle gpu, std::uint32_t *rpm) = 0;
  // By id; coolerIndex selects the coolers asked about (1: all of them).
  virtual NvStatus GetCoolerSettings(NvPhysicalGpuHandle gpu, std::uint32_t coolerIndex,
                                     NvCoolerSettingsBlock *block) = 0;
  virtual NvStatus GetUsages(NvPhysicalGpuHandle gpu, NvUsagesBlock *block) = 0;  // by id
  virtual NvStatus GetDynamicPstatesInfoEx(NvPhysicalGpuHandle gpu,
                                           NvDynamicPstatesBlock *block) = 0;
  virtual NvStatus GetDisplayDriverMemoryInfo(NvDisplayHandle display,
                                              NvMemoryInfoBlock *block) = 0;  // by id

  // --- Performance levels, clocks, voltage, power -------------------------------
  virtual NvStatus GetCurrentPstate(NvPhysicalGpuHandle gpu, std::uint32_t *pstateId) = 0;
  virtual NvStatus GetPstates20(NvPhysicalGpuHandle gpu, NvPstates20 *pstates) = 0;
  virtual NvStatus GetPstatesInfo(NvPhysicalGpuHandle gpu, NvPstatesInfo *pstates) = 0;  // by id
  virtual NvStatus GetAllClockFrequencies(NvPhysicalGpuHandle gpu,
                                          NvClockFrequencies *clocks) = 0;
  virtual NvStatus GetVoltageDomainsStatus(NvPhysicalGpuHandle gpu,
                                           NvVoltageDomainsBlock *block) = 0;  // by id
  virtual NvStatus PowerTopologyGetStatus(NvPhysicalGpuHandle gpu,
                                          NvPowerStatusBlock *block) = 0;  // by id
  virtual NvStatus PowerPoliciesGetStatus(NvPhysicalGpuHandle gpu,
                                          NvPowerStatusBlock *block) = 0;  // by id

  // --- Illumination (logo LED) ---------------------------------------------------
  // The block names the GPU and the attribute (WriteNvIllumination).
  // Query answers "supported" at the value; Set takes 0..100 (anything else
  // is InvalidArgument); Get answers the value last set.
  virtual NvStatus QueryIlluminationSupport(NvIlluminationBlock *block) = 0;
  virtual NvStatus GetIllumination(NvIlluminationBlock *block) = 0;
  virtual NvStatus SetIllumination(NvIlluminationBlock *block) = 0;
};

// The NVIDIA driver of this process. Lives until the process ends.
NvPort &ProcessNvPort();

}  // namespace gpu_sensors
