// The per-GPU state records and the block of system texts that the shell
// fills at start-up from the GPU detection library, and that the overlays,
// the launcher, the result dialog, the score file and the submission read.
//
// Units: temperatures in degrees C, clocks in MHz, loads and power in
// percent, voltages in V. Each field is one 32-bit value (or a text written
// once at start-up): the monitor thread rewrites the sensor fields while
// other threads read them without a lock, and a reader may see a record
// that is partly updated.
#pragma once

#include <cstdint>

struct GpuInfo {
  int nameLength = 0;
  char name[128] = "";
  char codename[128] = "";
  int vendorId = 0, deviceId = 0, subVendorId = 0, subSystemId = 0;
  float temperature = 0, temperatureMax = 0, temperatureStart = 0;
  float boardTemperature = 0, memoryTemperature = 0, psuTemperature = 0;
  float load = 0, loadMax = 0;
  float memoryControllerLoad = 0;
  float memoryUsedPercent = 0;
  uint32_t memoryDedicatedKb = 0, memoryAvailableKb = 0;
  int unifiedShaders = 0, vertexShaders = 0, pixelShaders = 0, shaderPipes = 0;
  int partitions = 0, pcieWidth = 0, textureUnits = 0, rops = 0;
  float pixelFillRate = 0, texelFillRate = 0;
  float fanPercent = 0, fanRpm = 0;
  int perfLevel = 0;
  float coreClock = 0, coreClockMax = 0;
  float memoryClock = 0, memoryClockMax = 0;
  float voltage = 0, voltageMax = 0;
  float trueCoreClock = 0, trueMemoryClock = 0;
  float vddc = 0;
  float throttleMhz = 0;
  unsigned char hasBoostInfo = 0;
  float baseClock = 0, boostClock = 0;
  float powerPercent = 0, powerPercentMax = 0;
  uint32_t powerMilliwatts = 0;
  float powerTarget = 0;
  int tdpWatts = 0;
  int busId = 0, irq = 0;
  int memorySizeMb = 0, memoryBusWidth = 0;
  char memoryType[128] = "";
  char biosVersion[128] = "";
  char driverText[128] = "";
};

struct SystemInfo {
  int msaaSamples = 0;  // GL_SAMPLES of the current OpenGL context (demo inits)
  char renderer[256] = "";
  char driver[256] = "";
  char cpuName[256] = "";
  char systemMemoryText[256] = "";
  char osName[256] = "";
};

extern SystemInfo g_systemInfo;
