// Glimwatch's readings, straight from the NVIDIA and AMD driver libraries
// (on this platform the sensor stand-in answers for them).

#include "glimwatch_readings.h"

#include "adl_port.h"
#include "nv_port.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace gpu_sensors;

namespace {

// Appends one record per enumerated GPU. Every reading is a separate call, and one that fails
// leaves its field at the default from GlimwatchGpu, so a board that supports only some readings
// is still listed.
void ReadNvidia(std::vector<GlimwatchGpu> &gpus) {
  NvPort &nv = ProcessNvPort();
  // Loading and initialising run once per process, on the first call. A failure is remembered as
  // well, so later calls return at once without a retry.
  static bool started = nv.Load() && nv.Initialize() == NvStatus::Ok;
  if (!started)
    return;
  NvPhysicalGpuHandle handles[kNvMaxPhysicalGpus] = {};
  std::uint32_t count = 0;
  if (nv.EnumPhysicalGpus(handles, &count) != NvStatus::Ok)
    return;
  count = std::min<std::uint32_t>(count, kNvMaxPhysicalGpus);  // the driver's count may be larger
  for (std::uint32_t i = 0; i < count; ++i) {
    NvPhysicalGpuHandle gpu = handles[i];
    GlimwatchGpu g;
    char name[kNvShortStringSize] = "";
    if (nv.GetFullName(gpu, name) == NvStatus::Ok) {
      // The last byte is forced to zero so that building the string stops inside the array even if
      // the driver filled all of it.
      name[kNvShortStringSize - 1] = '\0';
      g.name = name;
    }
    std::uint32_t bus = 0;
    if (nv.GetBusId(gpu, &bus) == NvStatus::Ok)
      g.bus = static_cast<int>(bus);
    NvThermalSettings thermal = {};
    // The driver library learns the structure's layout from its version field, so it is set before
    // the call.
    thermal.version = kNvThermalSettingsVersion;
    if (nv.GetThermalSettings(gpu, kNvThermalAllSensors, &thermal) == NvStatus::Ok) {
      const std::uint32_t sensors = std::min<std::uint32_t>(thermal.count, kNvMaxThermalSensors);
      for (std::uint32_t s = 0; s < sensors; ++s) {
        // If several sensors report this target, the last one in the list wins.
        if (thermal.sensor[s].target == kNvThermalTargetGpu)
          g.temperature = static_cast<float>(thermal.sensor[s].currentTemp);
      }
    }
    NvUsagesBlock usagesBlock{};
    // Usages, voltages and power arrive as raw blocks: the block is stamped with its version,
    // filled by the driver, then decoded. The decoded structure is read only after both the call
    // and the decoding succeed.
    NvInitBlock(usagesBlock, kNvUsagesVersion);
    NvUsages usages;
    if (nv.GetUsages(gpu, &usagesBlock) == NvStatus::Ok &&
        DecodeNvUsages(usagesBlock.bytes, NvUsagesBlock::kSize, &usages))
      g.load = static_cast<float>(usages.gpuLoad);
    NvClockFrequencies clocks = {};
    clocks.version = kNvClockFrequenciesVersion;
    clocks.clockType = kNvClockTypeCurrent;
    if (nv.GetAllClockFrequencies(gpu, &clocks) == NvStatus::Ok) {
      // Frequencies are in kHz: 1500000 becomes 1500 MHz. A domain not marked present keeps 0.
      if (clocks.domain[kNvClockDomainGraphics].present)
        g.coreMhz = clocks.domain[kNvClockDomainGraphics].frequencyKHz / 1000.0f;
      if (clocks.domain[kNvClockDomainMemory].present)
        g.memoryMhz = clocks.domain[kNvClockDomainMemory].frequencyKHz / 1000.0f;
    }
    std::uint32_t kb = 0;
    if (nv.GetPhysicalFrameBufferSize(gpu, &kb) == NvStatus::Ok)
      g.memoryMb = static_cast<int>(kb / 1024);
    std::uint32_t rpm = 0;
    if (nv.GetTachReading(gpu, &rpm) == NvStatus::Ok)
      g.fanRpm = static_cast<float>(rpm);
    NvVoltageDomainsBlock voltageBlock{};
    NvInitBlock(voltageBlock, kNvVoltageDomainsVersion);
    NvVoltageDomains voltages;
    if (nv.GetVoltageDomainsStatus(gpu, &voltageBlock) == NvStatus::Ok &&
        DecodeNvVoltageDomains(voltageBlock.bytes, NvVoltageDomainsBlock::kSize, &voltages))
      NvCoreVoltage(voltages, &g.volts);
    NvPowerStatusBlock powerBlock{};
    NvInitBlock(powerBlock, kNvPowerStatusVersion);
    NvPowerStatus power;
    // Only the first entry is used, hence the test for an empty list. 85500 thousandths become
    // 85.5 percent.
    if (nv.PowerTopologyGetStatus(gpu, &powerBlock) == NvStatus::Ok &&
        DecodeNvPowerStatus(powerBlock.bytes, NvPowerStatusBlock::kSize, &power) && power.count > 0)
      g.powerPercent = power.entries[0].milliPercent / 1000.0f;
    gpus.push_back(g);
  }
}

// The library calls it as a standard-call function.
void *__stdcall AdlAllocate(int size) { return size > 0 ? std::malloc(static_cast<std::size_t>(size)) : nullptr; }

// Appends one record per bus with an AMD adapter, read through the first adapter listed there. Fan
// RPM and power are not read here and stay at -1.
void ReadAmd(std::vector<GlimwatchGpu> &gpus) {
  AdlPort &adl = ProcessAdlPort();
  static bool started = adl.Load() && adl.MainControlCreate(AdlAllocate, 1) == AdlStatus::Ok;
  if (!started)
    return;
  int count = 0;
  // A negative count must not reach the cast below, where it would become a huge vector size.
  if (adl.AdapterNumberOfAdaptersGet(&count) != AdlStatus::Ok || count <= 0)
    return;
  count = std::min(count, 64);  // the library's count may be anything
  std::vector<AdlAdapterInfo> infos(static_cast<std::size_t>(count));
  for (AdlAdapterInfo &info : infos)
    info.size = sizeof info;
  // The size is passed in bytes, not entries, and matches the vector after the count was limited.
  if (adl.AdapterAdapterInfoGet(infos.data(), static_cast<int>(infos.size() * sizeof(AdlAdapterInfo))) !=
      AdlStatus::Ok)
    return;
  std::vector<int> busesSeen;
  for (const AdlAdapterInfo &info : infos) {
    // One board may show as several adapters (one per output) on one bus.
    if (info.vendorId != kAdlVendorAmd ||
        std::find(busesSeen.begin(), busesSeen.end(), info.busNumber) != busesSeen.end())
      continue;
    // The bus is noted before any reading, so a board is listed once even if its readings fail.
    busesSeen.push_back(info.busNumber);
    GlimwatchGpu g;
    // The length is bounded because a name that fills the array may have no terminator.
    std::string name(info.adapterName, strnlen(info.adapterName, kAdlMaxPath));
    g.name = name;
    g.bus = info.busNumber;
    AdlTemperature temperature = {};
    temperature.size = sizeof temperature;
    // Thousandths of a degree: 65000 becomes 65.
    if (adl.Od5TemperatureGet(info.adapterIndex, 0, &temperature) == AdlStatus::Ok)
      g.temperature = temperature.temperature / 1000.0f;
    AdlPmActivity activity = {};
    activity.size = sizeof activity;
    if (adl.Od5CurrentActivityGet(info.adapterIndex, &activity) == AdlStatus::Ok) {
      g.load = static_cast<float>(activity.activityPercent);
      // Clocks come in units of 10 kHz, so 85000 becomes 850 MHz; the voltage comes in millivolts,
      // so 1100 becomes 1.1 V.
      g.coreMhz = activity.engineClock / 100.0f;
      g.memoryMhz = activity.memoryClock / 100.0f;
      g.volts = activity.vddc / 1000.0f;
    }
    AdlFanSpeedValue fan = {};
    fan.size = sizeof fan;
    fan.speedType = kAdlFanSpeedTypePercent;
    if (adl.Od5FanSpeedGet(info.adapterIndex, 0, &fan) == AdlStatus::Ok)
      g.fanPercent = static_cast<float>(fan.fanSpeed);
    AdlMemoryInfo memory = {};
    if (adl.AdapterMemoryInfoGet(info.adapterIndex, &memory) == AdlStatus::Ok)
      g.memoryMb = static_cast<int>(memory.memorySize / (1024 * 1024));
    gpus.push_back(g);
  }
}

}  // namespace

// Both readers only append, so the list is emptied first. In the stable sort, records with equal
// bus numbers keep NVIDIA before AMD, and a record whose bus is unknown (-1) comes first.
void ReadGlimwatchGpus(std::vector<GlimwatchGpu> &gpus) {
  gpus.clear();
  ReadNvidia(gpus);
  ReadAmd(gpus);
  std::stable_sort(gpus.begin(), gpus.end(),
                   [](const GlimwatchGpu &a, const GlimwatchGpu &b) { return a.bus < b.bus; });
}
