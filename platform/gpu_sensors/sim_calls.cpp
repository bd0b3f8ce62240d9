/*
 * Ties each simulated driver function to its vendor name and traits through one constant table. A
 * row's position is the numeric value of its SimCall, so SimCallInfoOf is a plain array access,
 * while SimCallByName scans the names and casts the matching position back. SimAdlPort uses both
 * directions: HasEntry goes from a name to a call to its traits, and Gate reads perBoard to decide
 * where faults are tested. Nothing here changes at run time, so the lookups need no lock and no
 * set order.
 */
#include "sim_calls.h"

#include <cstring>

#include "nv_port.h"

namespace gpu_sensors {
namespace {

// Oversized counts: each is larger than the array the answer fills.
constexpr std::uint32_t kNvHandlesOver = 200;      // arrays of 64
// Far enough above 3 that a reader looping to the reported count would run past the sensor array.
constexpr std::uint32_t kThermalOver = 10;         // 3 sensors
// One value has to exceed each of the arrays named, so it is set above the largest, 32.
constexpr std::uint32_t kPstatesOver = 40;         // 16 P-states, 8 or 32 clocks
constexpr std::uint32_t kCoolersOver = 40;         // 20 coolers
// Must stay at 255 or less to fit the one-byte count; 300, for example, would wrap to 44 when
// stored.
constexpr std::uint32_t kPowerOver = 200;          // 4 entries (one byte)
// Used for the adapter count and the Overdrive 5 level count. It fits an int, which SimAdlPort's
// Reported converts such counts to.
constexpr std::uint32_t kAdlCountOver = 100000;    // adapters, levels

// In SimCall order.
const SimCallInfo kCalls[] = {
    {"NvAPI_Initialize", true, false, false, 0, 0},
    {"NvAPI_GetInterfaceVersionString", true, false, false, 0, 0},
    {"NvAPI_GetDisplayDriverVersion", true, false, false, 0, 0},
    {"NvAPI_SYS_GetDriverAndBranchVersion", true, false, false, 0, 0},
    {"NvAPI_EnumNvidiaDisplayHandle", true, false, false, 0, 0},
    {"NvAPI_EnumLogicalGPUs", true, false, false, kNvHandlesOver, 0},
    {"NvAPI_EnumPhysicalGPUs", true, false, false, kNvHandlesOver, 0},
    {"NvAPI_GetPhysicalGPUsFromDisplay", true, false, false, kNvHandlesOver, 0},
    {"NvAPI_GPU_GetBusId", true, true, false, 0, 0},
    {"NvAPI_GPU_GetBusSlotId", true, true, false, 0, 0},
    {"NvAPI_GPU_GetPCIIdentifiers", true, true, false, 0, 0},
    {"NvAPI_GPU_GetFullName", true, true, false, 0, 0},
    {"NvAPI_GPU_GetGpuCoreCount", true, true, false, 0, 0},
    {"NvAPI_GPU_GetCurrentPCIEDownstreamWidth", true, true, false, 0, 0},
    {"NvAPI_GPU_GetPhysicalFrameBufferSize", true, true, false, 0, 0},
    {"NvAPI_GPU_GetVirtualFrameBufferSize", true, true, false, 0, 0},
    {"NvAPI_GPU_GetVbiosVersionString", true, true, false, 0, 0},
    {"NvAPI_GPU_GetIRQ", true, true, false, 0, 0},
    {"NvAPI_GPU_GetTachReading", true, true, false, 0, 0},
    {"NvAPI_GPU_GetCurrentPstate", true, true, false, 0, 0},
    {"NvAPI_GPU_GetThermalSettings", true, true, false, kThermalOver, 0},
    {"NvAPI_GPU_GetPstates20", true, true, false, kPstatesOver, 0},
    {"NvAPI_GPU_GetAllClockFrequencies", true, true, false, 0, 0},
    {"NvAPI_GPU_GetShaderPipeCount", true, true, true, 0, kNvIdGetShaderPipeCount},
    {"NvAPI_GPU_GetPartitionCount", true, true, true, 0, kNvIdGetPartitionCount},
    {"NvAPI_GPU_GetFBWidthAndLocation", true, true, true, 0, kNvIdGetFbWidthAndLocation},
    {"NvAPI_GPU_GetRamType", true, true, true, 0, kNvIdGetRamType},
    {"NvAPI_GPU_GetCoolerSettings", true, true, true, kCoolersOver, kNvIdGetCoolerSettings},
    {"NvAPI_GPU_GetPstatesInfo", true, true, true, kPstatesOver, kNvIdGetPstatesInfo},
    {"NvAPI_GPU_GetVoltageDomainsStatus", true, true, true, 0, kNvIdGetVoltageDomainsStatus},
    {"NvAPI_GPU_ClientPowerTopologyGetStatus", true, true, true, kPowerOver,
     kNvIdPowerTopologyGetStatus},
    {"NvAPI_GPU_ClientPowerPoliciesGetStatus", true, true, true, kPowerOver,
     kNvIdPowerPoliciesGetStatus},
    {"NvAPI_GPU_GetUsages", true, true, true, 0, kNvIdGetUsages},
    {"NvAPI_GetDisplayDriverMemoryInfo", true, true, true, 0, kNvIdGetDisplayDriverMemoryInfo},
    {"NvAPI_GPU_GetDynamicPstatesInfoEx", true, true, true, 0, 0},
    {"NvAPI_GPU_QueryIlluminationSupport", true, true, true, 0, 0},
    {"NvAPI_GPU_GetIllumination", true, true, true, 0, 0},
    {"NvAPI_GPU_SetIllumination", true, true, true, 0, 0},
    {"ADL_Main_Control_Create", false, false, true, 0, 0},
    {"ADL_Main_Control_Destroy", false, false, true, 0, 0},
    {"ADL_Main_Control_Refresh", false, false, true, 0, 0},
    {"ADL_Adapter_NumberOfAdapters_Get", false, false, true, kAdlCountOver, 0},
    {"ADL_Adapter_AdapterInfo_Get", false, false, true, 0, 0},
    {"ADL_Adapter_Active_Get", false, true, true, 0, 0},
    {"ADL_Overdrive_Caps", false, true, true, 0, 0},
    {"ADL_Adapter_MemoryInfo_Get", false, true, true, 0, 0},
    {"ADL_Overdrive5_Temperature_Get", false, true, true, 0, 0},
    {"ADL_Overdrive5_FanSpeed_Get", false, true, true, 0, 0},
    {"ADL_Overdrive5_ODParameters_Get", false, true, true, kAdlCountOver, 0},
    {"ADL_Overdrive5_ODPerformanceLevels_Get", false, true, true, 0, 0},
    {"ADL_Overdrive5_ODPerformanceLevels_Set", false, true, true, 0, 0},
    {"ADL_Overdrive5_CurrentActivity_Get", false, true, true, 0, 0},
    {"ADL_Overdrive6_ThermalController_Caps", false, true, true, 0, 0},
    {"ADL_Overdrive6_Temperature_Get", false, true, true, 0, 0},
    {"ADL_Overdrive6_CurrentStatus_Get", false, true, true, 0, 0},
    {"ADL_Overdrive6_Capabilities_Get", false, true, true, 0, 0},
    {"ADL_Overdrive6_StateInfo_Get", false, true, true, 0, 0},
    {"ADL_Overdrive6_PowerControl_Caps", false, true, true, 0, 0},
    {"ADL_Overdrive6_PowerControlInfo_Get", false, true, true, 0, 0},
    {"ADL_Overdrive6_PowerControl_Get", false, true, true, 0, 0},
};
// The array takes its length from its rows, so a forgotten or surplus row stops the build. Two
// rows in the wrong order still compile, and each call would then get the other's name and traits;
// a new SimCall needs its row at the same position as in the enum.
static_assert(sizeof kCalls / sizeof kCalls[0] == kSimCallCount, "one entry per SimCall");

}  // namespace

// The index is not checked, so SimCall::Count, one past the last row, must not be passed. The
// reference points into the constant table and stays valid for the whole run.
const SimCallInfo &SimCallInfoOf(SimCall call) {
  return kCalls[static_cast<int>(call)];
}

// On a null or unknown name *call is left untouched, so read it only after true. call itself may
// be null when the caller just wants to know whether the name exists.
bool SimCallByName(const char *name, SimCall *call) {
  if (!name) return false;
  for (int i = 0; i < kSimCallCount; ++i) {
    if (std::strcmp(kCalls[i].name, name) == 0) {
      // The cast is right only because rows follow the enum's order.
      if (call) *call = static_cast<SimCall>(i);
      return true;
    }
  }
  return false;
}

}  // namespace gpu_sensors
