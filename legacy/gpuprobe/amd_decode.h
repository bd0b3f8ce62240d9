// What the AMD back end makes of the display library's answers: pure
// functions on plain values (no library calls, no globals), so that every
// rule can be tested on hand-built answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "adl_port.h"
#include "gpu_record.h"
#include "hardware_caps.h"

// Most adapters (outputs) and performance levels the back end takes from
// one answer; the library's counts are bounded by these before anything is
// allocated.
constexpr int kAdlMaxAdapters = 256;
constexpr int kAdlMaxPerfLevels = 32;

// The bus numbers of the adapters tested so far. An adapter is accepted
// when its bus number is new and it exists and is present; the bus number
// is remembered whatever the answer, so that only the first adapter (output)
// of a board can be accepted.
class AdlBusList {
public:
  bool accept(const gpu_sensors::AdlAdapterInfo &info);
  bool seen(int32_t bus) const;
  void clear() { buses_.clear(); }

private:
  std::vector<int32_t> buses_;
};

// PCI ids of a UDID text (PCI_VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&...): four
// hex digits at 8 (vendor), 17 (device), 29 (subsystem device) and 33
// (subsystem vendor); an id that the text is too short for stays -1. The
// text is read at most up to its buffer's end, terminated or not.
PciIdQuad ParseAdlUdid(const char *udid, size_t bufferSize);

// Degrees Celsius of a temperature in millidegrees (67000 -> 67.0).
float AdlMillidegreesToCelsius(int milliDegrees);

// Clock in MHz of a value in units of 10 kHz, volts of a value in mV.
float AdlClockMhz(int clock);
float AdlVolts(int millivolts);

// The number of performance levels to allocate for a reported count:
// 0 for a count below 1, at most kAdlMaxPerfLevels.
int AdlPerfLevelCount(int reported);

// The number of adapter elements to allocate for a reported count: 0 for a
// count below 1, at most kAdlMaxAdapters.
int AdlAdapterCount(int reported);

// Fills levels[0..count) from a performance-levels answer (engine and
// memory clock in MHz, volts; id and shader clock stay 0). Entries beyond
// what the answer's size field covers are left untouched. Returns the
// number of entries filled.
int AdlDecodePerfLevels(const gpu_sensors::AdlOdPerformanceLevels *answer, PerfLevel *levels,
                        int count);

// The record name of an accepted AMD adapter: the board-name override,
// else the database row's full name when the row is 0 or more, else the
// library's adapter name (first 127 characters).
void AdlRecordName(const PciIdQuad &ids, int32_t dbRow, const char *adapterName, char *out,
                   size_t size);

// The GPU count of a multi-GPU escape answer: the answer itself when above
// 0, else 1 (also when the escape failed).
int AtiMultiGpuCountFrom(bool escapeOk, int answered);
