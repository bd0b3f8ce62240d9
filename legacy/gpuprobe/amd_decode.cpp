/*
 * Turns the display library's raw answers into counts, units, names and PCI ids for the AMD back
 * end. Reported counts are clamped here before the back end sizes its arrays with them, and
 * decoded levels go through the same clock and voltage conversions as single readings. Only
 * AdlBusList keeps state between calls.
 */
#include "amd_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace gpu_sensors;

bool AdlBusList::accept(const AdlAdapterInfo &info) {
  if (seen(info.busNumber))
    return false;
  buses_.push_back(info.busNumber);
  return info.exist != 0 && info.present != 0;
}

bool AdlBusList::seen(int32_t bus) const {
  return std::find(buses_.begin(), buses_.end(), bus) != buses_.end();
}

PciIdQuad ParseAdlUdid(const char *udid, size_t bufferSize) {
  char text[kAdlMaxPath];
  text[0] = '\0';
  if (udid && bufferSize > 0) {
    // Stops at the end of the caller's buffer or one byte short of text, whichever comes first,
    // leaving room for the terminator.
    const size_t length = strnlen(udid, std::min(bufferSize, sizeof text - 1));
    std::memcpy(text, udid, length);
    text[length] = '\0';
  }
  return ParsePciIdText(text);
}

float AdlMillidegreesToCelsius(int milliDegrees) {
  return static_cast<float>(milliDegrees) / 1000.0f;
}

float AdlClockMhz(int clock) { return static_cast<float>(clock) / 100.0f; }

float AdlVolts(int millivolts) { return static_cast<float>(millivolts) / 1000.0f; }

int AdlPerfLevelCount(int reported) { return std::clamp(reported, 0, kAdlMaxPerfLevels); }

int AdlAdapterCount(int reported) { return std::clamp(reported, 0, kAdlMaxAdapters); }

int AdlDecodePerfLevels(const AdlOdPerformanceLevels *answer, PerfLevel *levels, int count) {
  if (!answer || !levels || count <= 0)
    return 0;
  // A table of 4 levels and an answer sized for 3 fill 3; the fourth keeps its old values.
  const int filled = std::min(count, AdlOdPerformanceLevelsCapacity(answer->size));
  const AdlOdPerformanceLevel *entries = AdlOdLevels(answer);
  for (int k = 0; k < filled; ++k) {
    levels[k].gpuMhz = AdlClockMhz(entries[k].engineClock);
    levels[k].memoryMhz = AdlClockMhz(entries[k].memoryClock);
    levels[k].coreVolts = AdlVolts(entries[k].vddc);
  }
  return filled;
}

void AdlRecordName(const PciIdQuad &ids, int32_t dbRow, const char *adapterName, char *out,
                   size_t size) {
  if (!out || size == 0)
    return;
  const char *name = adapterName ? adapterName : "";
  if (dbRow >= 0) {
    // The override is looked up only when there is a database row; otherwise the library's name
    // stands.
    const char *board =
        GpuDbBoardNameOverride(ids.vendorId, ids.deviceId, ids.subsystemDeviceId);
    name = board ? board : HardwareCaps::getDbFullName(ids.vendorId, dbRow);
  }
  std::snprintf(out, size, "%.*s", 127, name);
}

int AtiMultiGpuCountFrom(bool escapeOk, int answered) {
  return escapeOk && answered > 0 ? answered : 1;
}
