// What the NVIDIA back end makes of the driver's answers: pure functions on
// plain values (no driver calls, no globals), so that every rule can be
// tested on hand-built answers.
//
// Counts that the driver reports are never trusted as indices: each one is
// clamped to the array of the answer before it is walked.
#pragma once

#include <cstdint>

#include "gpu_record.h"
#include "hardware_caps.h"
#include "nv_port.h"

// Vendor id = low 16 bits of the device id word, device id = its high 16
// bits; subsystem vendor and device likewise from the subsystem id word.
PciIdQuad SplitNvPciIds(uint32_t deviceIdWord, uint32_t subsystemIdWord);

// Memory size in MB of a frame buffer given in KB (4194304 KB -> 4096 MB).
int32_t NvFrameBufferMb(uint32_t frameBufferKb);

// The clock type sent to the driver: 0 current, 1 base, 2 boost; anything
// else asks for the current clocks.
uint32_t NvClockTypeFor(int32_t requested);

// Memory type text of a GetRamType code ("GDDR5"), "unknown" for others.
const char *NvRamTypeText(uint32_t code);

// Sorts the thermal answer into the record's temperatures by sensor target
// (1 GPU, 2 memory, 4 power supply, 8 board); other targets, and sensors
// beyond what the answer holds, are ignored.
void ApplyNvThermal(const gpu_sensors::NvThermalSettings &settings, GpuRecord *record);

// Percent of the dedicated video memory in use: 100 - available x 100 /
// dedicated, in 64-bit arithmetic, 0 when more is available than
// dedicated. False (percent untouched) when dedicated is 0.
bool NvMemoryUsedPercent(uint32_t dedicatedKb, uint32_t availableKb, float *percent);

// The fan level of the last fan-type cooler (type 1); false when none.
bool NvFanLevel(const gpu_sensors::NvCoolerSettings &coolers, float *percent);

// Number of P-states an answer really holds (its count clamped to the array).
int NvPstates20Count(const gpu_sensors::NvPstates20 &pstates);
int NvPstatesInfoCount(const gpu_sensors::NvPstatesInfo &pstates);

// Index of the P-state with this id, or -1.
int NvFindPstate20(const gpu_sensors::NvPstates20 &pstates, uint32_t pstateId);
int NvFindPstateInfo(const gpu_sensors::NvPstatesInfo &pstates, uint32_t pstateId);

// One performance level from entry k of a P-states 2.0 answer: id, GPU MHz
// (domain 0) and memory MHz (domain 4) from a single frequency or a range's
// maximum, volts from the base voltage of domain 0 (microvolts). With
// withShader, domain 7 gives the shader MHz; otherwise it is left as it
// was. False when entry k is not in the answer.
bool NvPerfLevelFromPstates20(const gpu_sensors::NvPstates20 &pstates, int k, bool withShader,
                              PerfLevel *level);

// One performance level from entry k of the older P-state table: domains
// 0, 4 and 7 give GPU, memory and shader MHz (kHz / 1000), voltage domain
// 0 gives volts (mV / 1000). False when entry k is not in the answer.
bool NvPerfLevelFromPstatesInfo(const gpu_sensors::NvPstatesInfo &pstates, int k,
                                PerfLevel *level);

// Graphics (domain 0) and memory (domain 4) clocks in whole MHz; a domain
// the answer does not mark present leaves its output untouched.
void NvClocksMhz(const gpu_sensors::NvClockFrequencies &clocks, int32_t *graphicsMhz,
                 int32_t *memoryMhz);

// Entry 0 of a power topology or policy answer: percent of TDP (from
// thousandths) and mW. False when the answer has no entry.
bool NvPowerEntry0(const gpu_sensors::NvPowerStatus &status, float *percent,
                   uint32_t *milliwatts);
