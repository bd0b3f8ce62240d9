// The driver functions the stand-in answers, by their vendors' names: the
// vocabulary of a profile's faults and of AdlPort::HasEntry.
#pragma once

#include <cstdint>

namespace gpu_sensors {

enum class SimCall : int {
  // NVIDIA, library-wide
  NvInitialize,
  NvGetInterfaceVersionString,
  NvGetDisplayDriverVersion,
  NvGetDriverAndBranchVersion,
  NvEnumNvidiaDisplayHandle,
  NvEnumLogicalGpus,
  NvEnumPhysicalGpus,
  NvGetPhysicalGpusFromDisplay,
  // NVIDIA, per GPU
  NvGetBusId,
  NvGetBusSlotId,
  NvGetPciIdentifiers,
  NvGetFullName,
  NvGetGpuCoreCount,
  NvGetCurrentPcieDownstreamWidth,
  NvGetPhysicalFrameBufferSize,
  NvGetVirtualFrameBufferSize,
  NvGetVbiosVersionString,
  NvGetIrq,
  NvGetTachReading,
  NvGetCurrentPstate,
  NvGetThermalSettings,
  NvGetPstates20,
  NvGetAllClockFrequencies,
  NvGetShaderPipeCount,
  NvGetPartitionCount,
  NvGetFbWidthAndLocation,
  NvGetRamType,
  NvGetCoolerSettings,
  NvGetPstatesInfo,
  NvGetVoltageDomainsStatus,
  NvPowerTopologyGetStatus,
  NvPowerPoliciesGetStatus,
  NvGetUsages,
  NvGetDisplayDriverMemoryInfo,
  NvGetDynamicPstatesInfoEx,
  NvQueryIlluminationSupport,
  NvGetIllumination,
  NvSetIllumination,
  // AMD, library-wide
  AdlMainControlCreate,
  AdlMainControlDestroy,
  AdlMainControlRefresh,
  AdlAdapterNumberOfAdaptersGet,
  AdlAdapterAdapterInfoGet,
  // AMD, per adapter
  AdlAdapterActiveGet,
  AdlOverdriveCaps,
  AdlAdapterMemoryInfoGet,
  AdlOd5TemperatureGet,
  AdlOd5FanSpeedGet,
  AdlOd5ParametersGet,
  AdlOd5PerformanceLevelsGet,
  AdlOd5PerformanceLevelsSet,
  AdlOd5CurrentActivityGet,
  AdlOd6ThermalControllerCaps,
  AdlOd6TemperatureGet,
  AdlOd6CurrentStatusGet,
  AdlOd6CapabilitiesGet,
  AdlOd6StateInfoGet,
  AdlOd6PowerControlCaps,
  AdlOd6PowerControlInfoGet,
  AdlOd6PowerControlGet,
  Count
};

struct SimCallInfo {
  const char *name;         // the vendor's name, e.g. "NvAPI_GPU_GetThermalSettings"
  bool nvidia;              // else AMD
  bool perBoard;            // addresses one GPU or adapter (else the library)
  bool canBeMissing;        // an entry the driver may lack
  std::uint32_t oversize;   // count reported under an "oversize" fault; 0: no count
  std::uint32_t interfaceId;  // NVIDIA functions obtained by id; else 0
};

constexpr int kSimCallCount = static_cast<int>(SimCall::Count);

const SimCallInfo &SimCallInfoOf(SimCall call);
// The call with this vendor name (exact spelling); false when unknown.
bool SimCallByName(const char *name, SimCall *call);

}  // namespace gpu_sensors
