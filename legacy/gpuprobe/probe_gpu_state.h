// The GPU detection library's process-wide state: one record, built before
// the program's entry function runs and destroyed after it. The facade reads
// and writes it; detection adds GPU records to its GPU list.
#pragma once

#include <windows.h>

#include <cstdint>

#include "log_channel.h"
#include "ptr_list.h"

namespace ProbeGPUnm {
class RenderWindow;
}

struct ProbeGPUState {
  LogChannel log;             // general channel: closed and disabled
  uint8_t started;            // set by a successful start-up
  void *openClPlatforms;      // nothing fills it: the count stays 0
  int32_t openClPlatformCount;
  PtrList gpus;               // GpuRecord*, freed by HardwareCaps::freeGpuRecords
  HMODULE nvapiModule;        // set by the NVIDIA back end
  int32_t primaryDbRow;       // -1: primary device not in the database
  PtrList renderWindows;      // ProbeGPUnm::RenderWindow*, owned
  uint8_t hardwareFound;
  ProbeGPUnm::RenderWindow *currentRenderWindow;
  HWND hiddenWindow;
  char primaryGpuName[256];
  char driverDescription[256];
  int32_t primaryShaderCount;
  int32_t graphicsMemoryMb;
  int32_t primaryVendorId;    // -1
  int32_t primaryDeviceId;    // -1
  int32_t logicalGpuCount;    // 1
  char cpuName[128];
  char osName[128];
  int32_t glMajor;            // 1
  int32_t glMinor;            // 1
  int32_t maxTextureSize;     // 1024
  char glVersion[128];
  int32_t maxViewportWidth;   // 1024
  PtrList extensions;         // const char* into HardwareCaps' names (not copies)
  int32_t glExtensionCount;
  int32_t wglExtensionCount;
  int32_t maxTessLevel;       // 0 without tessellation

  ProbeGPUState();
  ProbeGPUState(const ProbeGPUState &) = delete;
  ProbeGPUState &operator=(const ProbeGPUState &) = delete;
};

extern ProbeGPUState g_probeGPUState;
