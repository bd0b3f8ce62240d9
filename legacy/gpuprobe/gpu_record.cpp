/*
 * Starts a GpuRecord zeroed, then marks values where zero would look like a real reading; the
 * destructor frees the performance levels it owns.
 */
#include "gpu_record.h"

#include <cstring>

GpuRecord::GpuRecord() {
  std::memset(static_cast<void *>(this), 0, sizeof *this);
  type = kGpuRecordNone;
  busNumber = -1;
  adlAdapterIndex = -1;
  std::strcpy(name, "unknown");
  std::strcpy(codename, "unknown");
  std::strcpy(memoryType, "unknown");
  fanPercent = fanRpm = -1.0f;
  gpuLoad = memoryUsed = memoryControllerLoad = videoEngineLoad = -1.0f;
}

GpuRecord::~GpuRecord() { delete[] perfLevels; }
