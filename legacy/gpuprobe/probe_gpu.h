// ProbeGPU: the one entry point of the GPU detection library. A static
// facade over the process-wide ProbeGPUState and the HardwareCaps of the
// current ProbeGPUnm::RenderWindow.
//
// Lifecycle (UI thread): instance, startup once at program start,
// shutdown at exit, while no other thread reads.
//
// get... operations return facts gathered at start-up (or cached on first
// use). read... operations ask the driver afresh on the caller's thread and
// store the answer in the GPU's record before copying it out; they may be
// called from any thread (the monitor thread, a render thread and the UI
// thread at once): reads of the GPU records are serialised. After shutdown,
// and before a successful startup, every read returns false.
//
// GPUs are addressed by their position n in the GPU list (0 = first): the
// NVIDIA GPUs in driver order, then the AMD ones, until sortGpusByBus
// reorders them. Each record keeps its own driver handle or adapter index,
// so every reading reaches the GPU at position n whatever the order. An n
// outside the list gives each accessor's bad-index answer (see below); the
// read operations write only the out parameters that are not null, and
// return false for a bad index, a GPU of a type the reading does not
// support, or a failed driver call, leaving the out parameters untouched.
#pragma once

#include <cstddef>
#include <cstdint>

// One OpenCL device and platform of the facade's table (which nothing in
// the program fills: the platform count stays 0).
struct OpenCLDeviceEntry {
  char name[256];
  uint64_t typeBits;
  int32_t computeUnits;
  int32_t clockMhz;
};
struct OpenCLPlatformEntry {
  uint8_t valid;
  char vendor[256];
  int32_t deviceCount;
  OpenCLDeviceEntry *devices;
};

class ProbeGPU {
public:
  // ---- Lifecycle --------------------------------------------------------------
  // The facade object; the first call also creates the first RenderWindow.
  static ProbeGPU *instance();
  // Creates the hidden probe window at (x, y, width, height), runs the
  // detection and the OpenGL probe (glMajor above 0). True on success or when
  // already started; false without a current RenderWindow or when it could
  // not be initialised. True without setting the started state when no
  // primary display device was found (see isHardwareFound); a later call
  // then returns true at once and keeps that probe's facts.
  static bool startup(int32_t x, int32_t y, int32_t width, int32_t height, int32_t glMajor,
                      int32_t glMinor, uint8_t debug);
  // Releases what startup acquired (also after a probe without a primary
  // display device). True when the library was started; false otherwise.
  static bool shutdown();
  static void destroyInstance();
  // Copies the facts the facade returns from the current HardwareCaps.
  static void scanGraphicsHardware();

  // ---- System and primary adapter ------------------------------------------------
  static bool isHardwareFound();
  static int32_t getPrimaryVendorCode();  // 0 none, 1 NVIDIA, 2 AMD, 3 S3, 4 Intel, 5 other
  static int32_t getPrimaryVendorId();    // -1 when not found
  static int32_t getPrimaryDeviceId();
  static const char *getPrimaryGpuName();
  static int32_t getPrimaryShaderCount();
  static int32_t getGraphicsMemorySize();  // MB
  static int32_t getLogicalGpuCount();
  static const char *getDriverDescription();
  static const char *getDriverVersion();
  static const char *getDriverDate();
  static const char *getCatalystVersion();
  static const char *getReleaseVersion();
  static const char *getNvDriverBranch();
  static int32_t getNvDriverVersion();  // version x 100
  static const char *getGLRenderer();
  static const char *getGLVersionString();
  static int32_t getGLMajorVersion();
  static int32_t getGLMinorVersion();
  static int32_t getMaxTextureSize();
  static int32_t getMaxViewportSize();
  static float getMaxTessLevel();
  static int32_t getExtensionListSize();
  static int32_t getGLExtensionCount();
  static int32_t getWGLExtensionCount();
  // CPU clock in MHz, measured on the first call (busy-waits one second).
  static uint32_t getCpuSpeed();
  static const char *getCpuName();
  static const char *getOsName();
  static int32_t getSystemMemory();  // KB
  static int32_t getProcessorCount();

  // ---- Per-GPU facts (bad index answer in brackets) -------------------------------
  static int32_t getGpuCount();
  // Stable sort by PCI bus number; false when the list is empty.
  static bool sortGpusByBus();
  static int32_t getGpuBusId(int32_t n);                 // [-1]
  static const char *getGpuName(int32_t n);              // [null]
  static const char *getGpuCodename(int32_t n);          // [null]
  static bool getGpuPciIds(int32_t n, int32_t *vendorId, int32_t *deviceId,
                           int32_t *subsystemVendorId, int32_t *subsystemDeviceId);  // [false]
  static int32_t getGpuTextureUnits(int32_t n);          // [-1]
  static int32_t getGpuRops(int32_t n);                  // [-1]
  static int32_t getGpuTdp(int32_t n);                   // W [0]
  static int32_t getGpuUnifiedShaders(int32_t n);        // [0]
  static int32_t getGpuVertexShaders(int32_t n);         // [0]
  static int32_t getGpuPixelShaders(int32_t n);          // [0]
  static int32_t getGpuShaderPipeCount(int32_t n);       // [0]
  static int32_t getGpuPartitionCount(int32_t n);        // [0]
  static int32_t getGpuPcieWidth(int32_t n);             // [0]
  static int32_t getGpuMemorySize(int32_t n);            // MB [0]
  // Bus width in bits and the location text ("GPU dedicated", "Sys shared",
  // "Sys dedicated", "Unknown") into location (locationSize bytes). [false]
  static bool getGpuMemoryBus(int32_t n, int32_t *width, char *location, size_t locationSize);
  static const char *getGpuMemoryType(int32_t n);        // [null]
  static const char *getGpuDriverVersion(int32_t n);     // [null]
  static const char *getGpuBiosString(int32_t n);        // [null]
  static int32_t getGpuPerfLevelCount(int32_t n);        // [0]

  // ---- Live readings ------------------------------------------------------------
  // Degrees Celsius.
  static bool readGpuTemperatures(int32_t n, float *gpu, float *board, float *memory,
                                  float *powerSupply);
  // The GPU temperature, 0 when it cannot be read.
  static float readGpuTemperature(int32_t n);
  static bool readGpuFan(int32_t n, float *percent, float *rpm);
  // GPU load and (NVIDIA) memory-controller load in percent.
  static bool readGpuUsage(int32_t n, float *gpuLoad, float *memoryControllerLoad);
  // NVIDIA only.
  static bool readGpuMemoryUsage(int32_t n, uint32_t *dedicatedKb, uint32_t *availableKb,
                                 float *usedPercent);
  // Level k (false when k is not below the level count on AMD).
  static bool getGpuPerfLevel(int32_t n, int32_t k, uint32_t *id, float *gpuMhz,
                              float *memoryMhz, float *shaderMhz, float *volts);
  static bool readGpuCurrentPerfLevel(int32_t n, int32_t *id, float *gpuMhz, float *memoryMhz,
                                      float *shaderMhz, float *volts);
  // NVIDIA only: board power (channel 0) and power limit (policy 0).
  static bool readGpuPower(int32_t n, float *percent, uint32_t *milliwatts);
  static bool readGpuPowerLimit(int32_t n, float *percent, uint32_t *milliwatts);
  static bool readGpuVoltage(int32_t n, float *volts);
  // clockType 0 current, 1 base, 2 boost (anything else: current).
  static bool readGpuClocks(int32_t n, int32_t clockType, int32_t *graphicsMhz,
                            int32_t *memoryMhz);
  static bool getGpuIrq(int32_t n, int32_t *irq);

  // ---- OpenCL (0 or null for an index outside the table) --------------------------
  static int32_t getOpenCLPlatformCount();
  static const char *getOpenCLPlatformVendor(int32_t j);
  static int32_t getOpenCLDeviceCount(int32_t j);
  static const char *getOpenCLDeviceName(int32_t j, int32_t k);
  static uint64_t getOpenCLDeviceType(int32_t j, int32_t k);
  static int32_t getOpenCLComputeUnits(int32_t j, int32_t k);
  static int32_t getOpenCLClockFrequency(int32_t j, int32_t k);  // MHz

private:
  ProbeGPU() = default;
};
