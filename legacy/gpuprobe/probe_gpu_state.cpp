/*
 * Defines the single process-wide record and the values its readers get before a probe has filled
 * it, such as GL 1.1, texture size 1024 and ids of -1.
 */
#include "probe_gpu_state.h"

ProbeGPUState::ProbeGPUState()
    : started(0), openClPlatforms(nullptr), openClPlatformCount(0), nvapiModule(nullptr),
      primaryDbRow(-1), hardwareFound(0), currentRenderWindow(nullptr), hiddenWindow(nullptr),
      primaryGpuName(), driverDescription(), primaryShaderCount(0), graphicsMemoryMb(0),
      primaryVendorId(-1), primaryDeviceId(-1), logicalGpuCount(1), cpuName(), osName(),
      glMajor(1), glMinor(1), maxTextureSize(1024), glVersion(), maxViewportWidth(1024),
      glExtensionCount(0), wglExtensionCount(0), maxTessLevel(0) {}

ProbeGPUState g_probeGPUState;
