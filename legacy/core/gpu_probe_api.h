// The calls the shell makes into the GPU detection library, one method per
// operation of the ProbeGPU facade and with its names and meaning: the get
// operations return facts gathered at start-up, the read operations query
// the driver afresh on the caller's thread. GPUs are addressed by their
// index in the library's list. Readings write only the out parameters that
// are not null and return false for a bad index, an unsupported GPU or a
// failed driver call, leaving the out parameters as they were.
//
// The shell and the demos talk to this interface rather than to the facade
// directly so that the GPU records, the monitor thread, the texts and the
// HUD can be tested with a scripted library; the program runs with the
// facade's binding.
#pragma once

#include <cstdint>

class GpuProbeApi {
public:
  virtual ~GpuProbeApi() = default;

  // Lifecycle (UI thread).
  virtual bool startup(int x, int y, int width, int height, int glMajor, int glMinor, bool debug) = 0;
  virtual bool shutdown() = 0;
  virtual bool isHardwareFound() = 0;

  // The primary adapter and the system.
  virtual int getPrimaryVendorCode() = 0;  // 0 none, 1 NVIDIA, 2 AMD, 3 S3, 4 Intel, 5 other
  virtual int getPrimaryVendorId() = 0;
  virtual int getPrimaryDeviceId() = 0;
  virtual const char *getPrimaryGpuName() = 0;
  virtual const char *getDriverDescription() = 0;
  virtual const char *getDriverVersion() = 0;
  virtual const char *getDriverDate() = 0;
  virtual const char *getCatalystVersion() = 0;
  virtual const char *getReleaseVersion() = 0;
  virtual const char *getNvDriverBranch() = 0;
  virtual int getNvDriverVersion() = 0;  // version x 100
  virtual const char *getGLVersionString() = 0;
  virtual const char *getGLRenderer() = 0;
  virtual int getGLMajorVersion() = 0;
  virtual int getGLMinorVersion() = 0;
  virtual int getMaxTextureSize() = 0;
  virtual int getMaxViewportSize() = 0;
  virtual float getMaxTessLevel() = 0;
  virtual int getCpuSpeed() = 0;  // MHz
  virtual const char *getCpuName() = 0;
  virtual const char *getOsName() = 0;
  virtual uint64_t getSystemMemory() = 0;  // KB

  // Per-GPU facts.
  virtual int getGpuCount() = 0;
  virtual bool sortGpusByBus() = 0;
  virtual const char *getGpuName(int n) = 0;      // null for a bad index
  virtual const char *getGpuCodename(int n) = 0;  // null for a bad index
  virtual bool getGpuPciIds(int n, int *vendor, int *device, int *subVendor, int *subDevice) = 0;
  virtual int getGpuBusId(int n) = 0;
  virtual int getGpuTextureUnits(int n) = 0;
  virtual int getGpuRops(int n) = 0;
  virtual int getGpuTdp(int n) = 0;  // W
  virtual int getGpuUnifiedShaders(int n) = 0;
  virtual int getGpuVertexShaders(int n) = 0;
  virtual int getGpuPixelShaders(int n) = 0;
  virtual int getGpuShaderPipeCount(int n) = 0;
  virtual int getGpuPartitionCount(int n) = 0;
  virtual int getGpuPcieWidth(int n) = 0;
  virtual int getGpuMemorySize(int n) = 0;  // MB
  virtual bool getGpuMemoryBus(int n, int *width) = 0;
  virtual const char *getGpuMemoryType(int n) = 0;
  virtual const char *getGpuDriverVersion(int n) = 0;
  virtual const char *getGpuBiosString(int n) = 0;
  virtual int getGpuPerfLevelCount(int n) = 0;

  // Live readings.
  virtual bool readGpuTemperatures(int n, float *gpu, float *board, float *memory, float *psu) = 0;
  virtual bool readGpuFan(int n, float *percent, float *rpm) = 0;
  virtual bool readGpuUsage(int n, float *load, float *memoryControllerLoad) = 0;
  virtual bool readGpuMemoryUsage(int n, uint32_t *dedicatedKb, uint32_t *availableKb,
                                  float *usedPercent) = 0;
  virtual bool getGpuPerfLevel(int n, int level, uint32_t *id, float *gpuMhz, float *memoryMhz,
                               float *shaderMhz, float *volts) = 0;
  virtual bool readGpuCurrentPerfLevel(int n, uint32_t *id, float *gpuMhz, float *memoryMhz,
                                       float *shaderMhz, float *volts) = 0;
  virtual bool readGpuPower(int n, float *percent, uint32_t *milliwatts) = 0;
  virtual bool readGpuPowerLimit(int n, float *percent, uint32_t *milliwatts) = 0;
  virtual bool readGpuVoltage(int n, float *volts) = 0;
  // Clock type 0 current, 1 base, 2 boost.
  virtual bool readGpuClocks(int n, int clockType, float *gpuMhz, float *memoryMhz) = 0;
  virtual bool getGpuIrq(int n, int *irq) = 0;
};

// The GPU library the program runs with, set once by the program's entry
// before anything reads it (null before: the demos then show no GPU name).
void SetProgramGpuProbe(GpuProbeApi *probe);
GpuProbeApi *ProgramGpuProbe();
