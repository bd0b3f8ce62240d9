// The AMD back end: detects AMD GPUs through the AMD display library
// (AdlPort), creates one GpuRecord per accepted adapter, reads the
// Overdrive 5 sensors for the facade's live readings, and asks the primary
// adapter's display driver how many GPUs its multi-GPU group has.
//
// Detection (ATI_Init, gpu_backends.h) runs on the UI thread inside
// HardwareCaps::init, after the NVIDIA back end. The readers run on
// whatever thread asks; each addresses its GPU by the adapter index kept in
// the record. The caller (the facade) keeps two threads from reading one
// record at the same time.
//
// Every reader returns false for a null record, a record that is not
// AMD's, an unloaded library, a missing entry point or a failed call, and
// then leaves the record and the out parameters as they were.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpu_backends.h"

namespace gpu_sensors {
class AdlPort;
struct AdlAdapterInfo;
}
class HardwareCaps;
class SystemReader;
struct GpuRecord;

// The library the back end talks to: the process's (ProcessAdlPort) unless
// a test sets another (not owned; null restores the process's). Set it
// before detection and keep it until the library is shut down.
void SetAdlBackendPort(gpu_sensors::AdlPort *port);
gpu_sensors::AdlPort &AdlBackendPort();

// True when the library was loaded and created and adapters were listed.
bool AMD_Display_Library_Init(HardwareCaps *caps);

// The allocation callback handed to the library (standard call, as the
// library calls it).
void *__stdcall AdlMemoryAlloc(int size);

// True when the adapter's bus number was not seen before (in this
// detection) and the adapter exists and is present.
bool AdlAcceptAdapter(const gpu_sensors::AdlAdapterInfo &info);

// ---- Readers: results stored in the record (and copied to out parameters
// that are not null).
bool AMD_Display_Library_ReadGpuTemperature(GpuRecord *record);
// Fan level (percent) and fan speed (RPM), each from its own call; true
// when at least one call succeeded. A failed call keeps its old value.
bool AMD_Display_Library_ReadFanSpeed(GpuRecord *record);
bool AMD_Display_Library_ReadGpuActivity(GpuRecord *record);
bool AMD_Display_Library_ReadCurrentActivity(GpuRecord *record, int32_t *id, float *gpuMhz,
                                             float *memoryMhz, float *volts);
// Fills the record's level table (created on first use from the number of
// levels the library reports) with the levels in force (current) or the
// board's defaults.
bool AMD_Display_Library_ReadPerfLevels(GpuRecord *record, bool current);

// ---- Multi-GPU count through the primary adapter's display driver.

// How the escape reaches the display driver; the real one uses Windows'
// calls (ExtEscape before Vista, D3DKMTEscape from Vista on).
class AtiEscapeTransport {
public:
  virtual ~AtiEscapeTransport() = default;
  // Before Vista: ExtEscape on a device context of "DISPLAY". False when the
  // call could not be made; else *result is ExtEscape's return value.
  virtual bool extEscape(int code, const uint8_t *input, size_t inputSize, uint8_t *output,
                         size_t outputSize, int *result) = 0;
  // From Vista on: a driver-private D3DKMTEscape to the adapter of the
  // display device named `deviceName`. False when the adapter could not be
  // opened; else *status is the escape's NTSTATUS.
  virtual bool kmtEscape(const char *deviceName, uint8_t *privateData, size_t size,
                         long *status) = 0;
};

// The transport of this machine (Windows' calls); lives for the process.
AtiEscapeTransport &Win32AtiEscapeTransport();

// The GPU count of the primary adapter's multi-GPU group, at least 1. The
// primary display device and the Windows version come from `reader`; the
// escape is sent only when the primary adapter is AMD's (vendor 0x1002):
// it is private to AMD's driver and means something else, or nothing, to
// another's.
int AtiMultiGPUAdapters(SystemReader &reader, AtiEscapeTransport &transport);
int AtiMultiGPUAdapters();

// The transport ATI_Init uses: Windows' unless a test sets another (not
// owned; null restores Windows').
void SetAtiEscapeTransport(AtiEscapeTransport *transport);
