// The NVIDIA back end: detects every NVIDIA GPU through the driver's NVAPI
// (NvPort), creates one GpuRecord per physical GPU with its static facts,
// and answers the facade's live readings for NVIDIA GPUs.
//
// Detection (NVAPI_Init, gpu_backends.h) runs on the UI thread inside
// HardwareCaps::init. The readers run on whatever thread asks; they address
// the GPU by the driver handle kept in its record, so a record reaches its
// own GPU wherever the list has moved it. A reader of a record stores its
// results in the record; the caller (the facade) keeps two threads from
// reading one record at the same time.
//
// Every reader returns false for a null record, a record that is not
// NVIDIA's, or a failed driver call, and then leaves the record and the out
// parameters as they were.
#pragma once

#include <cstdint>

#include "gpu_backends.h"

namespace gpu_sensors {
class NvPort;
}
class HardwareCaps;
struct GpuRecord;

// The driver the back end talks to: the process's (ProcessNvPort) unless a
// test sets another (not owned; null restores the process's). Set it before
// detection and keep it until the records are freed.
void SetNvBackendPort(gpu_sensors::NvPort *port);
gpu_sensors::NvPort &NvBackendPort();

// ---- Record readers: results stored in the record.
bool nvReadThermal(GpuRecord *record);      // temperatures by sensor target
// Fan speed (tachometer) and fan level (last fan cooler); true when at
// least one of the two calls succeeded.
bool nvReadFan(GpuRecord *record);
bool nvReadUsages(GpuRecord *record);       // GPU, memory-controller, video-engine load
// Dedicated and available video memory through the record's display; the
// used percent only when dedicated is not 0. False for a GPU that drives no
// display (the driver would answer for another GPU's display).
bool nvReadMemoryUsage(GpuRecord *record);
bool nvReadPciIds(GpuRecord *record);
bool nvReadRamType(GpuRecord *record);
bool nvReadIrq(GpuRecord *record);
// At detection: the performance-level table from P-states 2.0, else from
// the older P-state table; false when both fail.
bool nvReadPstates(GpuRecord *record);

// ---- Readers into out parameters (those that are not null).
// Core count of the i-th physical GPU of the enumeration; 0 on failure.
int32_t nvGetCoreCount(const HardwareCaps &caps, int32_t i);
// Level k of the GPU's P-states 2.0 (the shader clock is not written), else
// of the older table; false when neither has entry k.
bool nvGetPerfLevel(const GpuRecord *record, int32_t k, uint32_t *id, float *gpuMhz,
                    float *memoryMhz, float *shaderMhz, float *volts);
// The level in force; id -1 and false when it cannot be found.
bool nvGetCurrentPerfLevel(const GpuRecord *record, int32_t *id, float *gpuMhz, float *memoryMhz,
                           float *shaderMhz, float *volts);
bool nvReadVoltage(const GpuRecord *record, float *volts);
// clockType: 0 current, 1 base, 2 boost; any other value asks for current.
bool nvReadClocks(const GpuRecord *record, int32_t clockType, int32_t *graphicsMhz,
                  int32_t *memoryMhz);
bool nvReadPowerTopology(const GpuRecord *record, float *percent, uint32_t *milliwatts);
bool nvReadPowerPolicies(const GpuRecord *record, float *percent, uint32_t *milliwatts);

// Physical frame-buffer size in KB of the i-th physical GPU; 0 out of range.
uint32_t nvPhysicalFrameBufferKb(const HardwareCaps &caps, int32_t i);
