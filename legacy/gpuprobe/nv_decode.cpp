/*
 * Turns raw driver answers into the units and fields that the records use, with no state kept
 * between calls. A reported count is limited to the array's capacity first, then the loops walk
 * that many entries and pick values out by target, type or domain. The two performance-level
 * builders check their index against the same count helpers that the id searches use, so an index
 * found by a search is accepted by the matching builder for the same answer.
 */
#include "nv_decode.h"

#include <algorithm>

using namespace gpu_sensors;

namespace {

// The comparison is unsigned and comes before the cast, so a reported 0xFFFFFFFF with capacity 3
// gives 3, not -1.
int Clamp(uint32_t reported, int capacity) {
  return static_cast<int>(std::min<uint32_t>(reported, static_cast<uint32_t>(capacity)));
}

float KhzToMhz(uint32_t khz) { return static_cast<float>(khz) / 1000.0f; }

}  // namespace

// For example, the word 0x1B8010DE splits into vendor 0x10DE and device 0x1B80.
PciIdQuad SplitNvPciIds(uint32_t deviceIdWord, uint32_t subsystemIdWord) {
  PciIdQuad ids;
  ids.vendorId = static_cast<int32_t>(deviceIdWord & 0xFFFF);
  ids.deviceId = static_cast<int32_t>(deviceIdWord >> 16);
  ids.subsystemVendorId = static_cast<int32_t>(subsystemIdWord & 0xFFFF);
  ids.subsystemDeviceId = static_cast<int32_t>(subsystemIdWord >> 16);
  return ids;
}

int32_t NvFrameBufferMb(uint32_t frameBufferKb) {
  return static_cast<int32_t>(frameBufferKb / 1024);
}

// The range test is done on the signed value, so -1 selects the current clocks instead of being
// cast to a huge type.
uint32_t NvClockTypeFor(int32_t requested) {
  return requested >= 0 && requested <= 2 ? static_cast<uint32_t>(requested) : kNvClockTypeCurrent;
}

const char *NvRamTypeText(uint32_t code) {
  static const char *const kNames[] = {"SDRAM", "DDR1", "DDR2", "GDDR2",
                                       "GDDR3", "GDDR4", "DDR3", "GDDR5"};
  // Codes start at 1, so code 8 reads index 7; code 0 has no name and takes the fallback.
  return code >= 1 && code <= 8 ? kNames[code - 1] : "unknown";
}

void ApplyNvThermal(const NvThermalSettings &settings, GpuRecord *record) {
  if (!record)
    return;
  const int count = Clamp(settings.count, kNvMaxThermalSensors);
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(settings.sensor[i].currentTemp);
    // When two sensors share a target, the later one wins. A target that no sensor reports keeps
    // the temperature the record already had.
    switch (settings.sensor[i].target) {
    case kNvThermalTargetGpu: record->gpuTemperature = t; break;
    case kNvThermalTargetMemory: record->memoryTemperature = t; break;
    case kNvThermalTargetPowerSupply: record->powerSupplyTemperature = t; break;
    case kNvThermalTargetBoard: record->boardTemperature = t; break;
    default: break;
    }
  }
}

bool NvMemoryUsedPercent(uint32_t dedicatedKb, uint32_t availableKb, float *percent) {
  if (dedicatedKb == 0)
    return false;
  // A 32-bit product would overflow once more than 42949672 KB are available. The division
  // truncates the free share, so the used share rounds up: 1000 KB available of 3000 is 33 free
  // and 67 used.
  const uint64_t freePercent = static_cast<uint64_t>(availableKb) * 100 / dedicatedKb;
  // Tested before the subtraction, which is unsigned and would wrap for a free share above 100.
  if (percent)
    *percent = freePercent >= 100 ? 0.0f : static_cast<float>(100 - freePercent);
  return true;
}

bool NvFanLevel(const NvCoolerSettings &coolers, float *percent) {
  bool found = false;
  const int count = std::min(coolers.count, kNvMaxCoolers);
  for (int i = 0; i < count; ++i) {
    if (coolers.coolers[i].type == kNvCoolerTypeFan) {
      if (percent)
        *percent = static_cast<float>(coolers.coolers[i].currentLevel);
      found = true;
    }
  }
  return found;
}

int NvPstates20Count(const NvPstates20 &pstates) {
  return Clamp(pstates.numPstates, kNvMaxPstates20);
}

int NvPstatesInfoCount(const NvPstatesInfo &pstates) {
  return Clamp(pstates.numPstates, kNvMaxPstatesInfo);
}

// The result is a position in the table, which is what the level builder takes as k; the first
// match wins.
int NvFindPstate20(const NvPstates20 &pstates, uint32_t pstateId) {
  const int count = NvPstates20Count(pstates);
  for (int i = 0; i < count; ++i) {
    if (pstates.pstates[i].pstateId == pstateId)
      return i;
  }
  return -1;
}

int NvFindPstateInfo(const NvPstatesInfo &pstates, uint32_t pstateId) {
  const int count = NvPstatesInfoCount(pstates);
  for (int i = 0; i < count; ++i) {
    if (pstates.pstates[i].pstateId == pstateId)
      return i;
  }
  return -1;
}

// A field whose domain does not occur in the entry is left alone, so the caller must preset the
// level.
bool NvPerfLevelFromPstates20(const NvPstates20 &pstates, int k, bool withShader,
                              PerfLevel *level) {
  if (!level || k < 0 || k >= NvPstates20Count(pstates))
    return false;
  const NvPstate20 &p = pstates.pstates[k];
  level->levelId = p.pstateId;
  const int clocks = Clamp(pstates.numClocks, kNvMaxPstate20Clocks);
  for (int c = 0; c < clocks; ++c) {
    const NvPstate20Clock &clock = p.clocks[c];
    const float mhz = KhzToMhz(clock.typeId == kNvClockEntryRange ? clock.maxFrequencyKHz
                                                                   : clock.frequencyKHz);
    if (clock.domainId == kNvClockDomainGraphics)
      level->gpuMhz = mhz;
    else if (clock.domainId == kNvClockDomainMemory)
      level->memoryMhz = mhz;
    else if (withShader && clock.domainId == kNvClockDomainProcessor)
      level->shaderMhz = mhz;
  }
  const int voltages = Clamp(pstates.numBaseVoltages, kNvMaxPstate20BaseVoltages);
  for (int v = 0; v < voltages; ++v) {
    if (p.baseVoltages[v].domainId == kNvVoltageDomainCoreId) {
      // 1062500 microvolts become 1.0625 V. The first core entry ends the search, whereas a
      // repeated clock domain above would overwrite.
      level->coreVolts = static_cast<float>(p.baseVoltages[v].microvolts / 1000000.0);
      break;
    }
  }
  return true;
}

bool NvPerfLevelFromPstatesInfo(const NvPstatesInfo &pstates, int k, PerfLevel *level) {
  if (!level || k < 0 || k >= NvPstatesInfoCount(pstates))
    return false;
  const NvPstateInfo &p = pstates.pstates[k];
  level->levelId = p.pstateId;
  const int clocks = Clamp(pstates.numClocks, kNvMaxPstateInfoClocks);
  for (int c = 0; c < clocks; ++c) {
    const float mhz = KhzToMhz(p.clocks[c].frequencyKHz);
    switch (p.clocks[c].domainId) {
    case kNvClockDomainGraphics: level->gpuMhz = mhz; break;
    case kNvClockDomainMemory: level->memoryMhz = mhz; break;
    case kNvClockDomainProcessor: level->shaderMhz = mhz; break;
    default: break;
    }
  }
  const int voltages = Clamp(pstates.numVoltages, kNvMaxPstateInfoVoltages);
  for (int v = 0; v < voltages; ++v) {
    if (p.voltages[v].domainId == kNvVoltageDomainCoreId) {
      // 1050 mV become 1.05 V.
      level->coreVolts = static_cast<float>(p.voltages[v].millivolts) / 1000.0f;
      break;
    }
  }
  return true;
}

void NvClocksMhz(const NvClockFrequencies &clocks, int32_t *graphicsMhz, int32_t *memoryMhz) {
  // The domain number is itself the array index here, so no search is needed. Integer division
  // drops the remainder: 1607500 kHz gives 1607 MHz.
  const NvClockDomainFrequency &graphics = clocks.domain[kNvClockDomainGraphics];
  const NvClockDomainFrequency &memory = clocks.domain[kNvClockDomainMemory];
  if (graphics.present && graphicsMhz)
    *graphicsMhz = static_cast<int32_t>(graphics.frequencyKHz / 1000);
  if (memory.present && memoryMhz)
    *memoryMhz = static_cast<int32_t>(memory.frequencyKHz / 1000);
}

bool NvPowerEntry0(const NvPowerStatus &status, float *percent, uint32_t *milliwatts) {
  if (status.count < 1)
    return false;
  // 85500 thousandths become 85.5 percent.
  if (percent)
    *percent = static_cast<float>(status.entries[0].milliPercent) / 1000.0f;
  if (milliwatts)
    *milliwatts = status.entries[0].milliwatts;
  return true;
}
