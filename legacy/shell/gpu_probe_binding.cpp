// The program's binding of the GPU detection library.

#include "gpu_probe_binding.h"

#include "probe_gpu.h"

namespace {

// The ProbeGPU facade, call for call.
class ProbeGpuFacade final : public GpuProbeApi {
public:
  bool startup(int x, int y, int width, int height, int glMajor, int glMinor, bool debug) override {
    // The instance is requested ahead of startup and the result is dropped. The other methods of
    // this class use ProbeGPU's static functions and never request it themselves, so this is the
    // one place where it happens.
    ProbeGPU::instance();
    return ProbeGPU::startup(x, y, width, height, glMajor, glMinor, debug ? 1 : 0);
  }
  bool shutdown() override { return ProbeGPU::shutdown(); }
  bool isHardwareFound() override { return ProbeGPU::isHardwareFound(); }
  int getPrimaryVendorCode() override { return ProbeGPU::getPrimaryVendorCode(); }
  int getPrimaryVendorId() override { return ProbeGPU::getPrimaryVendorId(); }
  int getPrimaryDeviceId() override { return ProbeGPU::getPrimaryDeviceId(); }
  // Text pointers are handed on exactly as they come, here and in the other text getters. Nothing
  // on this side copies, frees or tests them, so a null reaches the caller as null and the text
  // lives only as long as the library keeps it.
  const char *getPrimaryGpuName() override { return ProbeGPU::getPrimaryGpuName(); }
  const char *getDriverDescription() override { return ProbeGPU::getDriverDescription(); }
  const char *getDriverVersion() override { return ProbeGPU::getDriverVersion(); }
  const char *getDriverDate() override { return ProbeGPU::getDriverDate(); }
  const char *getCatalystVersion() override { return ProbeGPU::getCatalystVersion(); }
  const char *getReleaseVersion() override { return ProbeGPU::getReleaseVersion(); }
  const char *getNvDriverBranch() override { return ProbeGPU::getNvDriverBranch(); }
  int getNvDriverVersion() override { return ProbeGPU::getNvDriverVersion(); }
  const char *getGLVersionString() override { return ProbeGPU::getGLVersionString(); }
  const char *getGLRenderer() override { return ProbeGPU::getGLRenderer(); }
  int getGLMajorVersion() override { return ProbeGPU::getGLMajorVersion(); }
  int getGLMinorVersion() override { return ProbeGPU::getGLMinorVersion(); }
  int getMaxTextureSize() override { return ProbeGPU::getMaxTextureSize(); }
  int getMaxViewportSize() override { return ProbeGPU::getMaxViewportSize(); }
  float getMaxTessLevel() override { return ProbeGPU::getMaxTessLevel(); }
  // The cast fits the library's value to the interface's int; any fraction is dropped.
  int getCpuSpeed() override { return static_cast<int>(ProbeGPU::getCpuSpeed()); }
  const char *getCpuName() override { return ProbeGPU::getCpuName(); }
  const char *getOsName() override { return ProbeGPU::getOsName(); }
  uint64_t getSystemMemory() override {
    // The library gives a signed 32-bit count. Zero and negative values both become 0, because
    // casting -1 straight to uint64_t would report 18446744073709551615. Positive values pass
    // unchanged, with no change of unit.
    const int32_t kb = ProbeGPU::getSystemMemory();
    return kb > 0 ? static_cast<uint64_t>(kb) : 0;
  }
  int getGpuCount() override { return ProbeGPU::getGpuCount(); }
  bool sortGpusByBus() override { return ProbeGPU::sortGpusByBus(); }
  // This and the other per-GPU calls pass the index on without a range check, so what happens for
  // a bad index is decided by the library.
  const char *getGpuName(int n) override { return ProbeGPU::getGpuName(n); }
  const char *getGpuCodename(int n) override { return ProbeGPU::getGpuCodename(n); }
  bool getGpuPciIds(int n, int *vendor, int *device, int *subVendor, int *subDevice) override {
    return ProbeGPU::getGpuPciIds(n, vendor, device, subVendor, subDevice);
  }
  int getGpuBusId(int n) override { return ProbeGPU::getGpuBusId(n); }
  int getGpuTextureUnits(int n) override { return ProbeGPU::getGpuTextureUnits(n); }
  int getGpuRops(int n) override { return ProbeGPU::getGpuRops(n); }
  int getGpuTdp(int n) override { return ProbeGPU::getGpuTdp(n); }
  int getGpuUnifiedShaders(int n) override { return ProbeGPU::getGpuUnifiedShaders(n); }
  int getGpuVertexShaders(int n) override { return ProbeGPU::getGpuVertexShaders(n); }
  int getGpuPixelShaders(int n) override { return ProbeGPU::getGpuPixelShaders(n); }
  int getGpuShaderPipeCount(int n) override { return ProbeGPU::getGpuShaderPipeCount(n); }
  int getGpuPartitionCount(int n) override { return ProbeGPU::getGpuPartitionCount(n); }
  int getGpuPcieWidth(int n) override { return ProbeGPU::getGpuPcieWidth(n); }
  int getGpuMemorySize(int n) override { return ProbeGPU::getGpuMemorySize(n); }
  bool getGpuMemoryBus(int n, int *width) override {
    // The library also writes a location text, for which the interface has no parameter. It goes
    // into this local buffer, whose size is passed along, and is dropped on return.
    char location[64];
    return ProbeGPU::getGpuMemoryBus(n, width, location, sizeof location);
  }
  const char *getGpuMemoryType(int n) override { return ProbeGPU::getGpuMemoryType(n); }
  const char *getGpuDriverVersion(int n) override { return ProbeGPU::getGpuDriverVersion(n); }
  const char *getGpuBiosString(int n) override { return ProbeGPU::getGpuBiosString(n); }
  int getGpuPerfLevelCount(int n) override { return ProbeGPU::getGpuPerfLevelCount(n); }
  // The output pointers go straight through, so whether a null is accepted depends on the library.
  // readGpuClocks differs: it tests its own outputs.
  bool readGpuTemperatures(int n, float *gpu, float *board, float *memory, float *psu) override {
    return ProbeGPU::readGpuTemperatures(n, gpu, board, memory, psu);
  }
  bool readGpuFan(int n, float *percent, float *rpm) override { return ProbeGPU::readGpuFan(n, percent, rpm); }
  bool readGpuUsage(int n, float *load, float *memoryControllerLoad) override {
    return ProbeGPU::readGpuUsage(n, load, memoryControllerLoad);
  }
  bool readGpuMemoryUsage(int n, uint32_t *dedicatedKb, uint32_t *availableKb, float *usedPercent) override {
    return ProbeGPU::readGpuMemoryUsage(n, dedicatedKb, availableKb, usedPercent);
  }
  bool getGpuPerfLevel(int n, int level, uint32_t *id, float *gpuMhz, float *memoryMhz, float *shaderMhz,
                       float *volts) override {
    return ProbeGPU::getGpuPerfLevel(n, level, id, gpuMhz, memoryMhz, shaderMhz, volts);
  }
  bool readGpuCurrentPerfLevel(int n, uint32_t *id, float *gpuMhz, float *memoryMhz, float *shaderMhz,
                               float *volts) override {
    // The library writes the level as a signed integer while the interface wants an unsigned one.
    // The pointer types differ, so the level takes a detour through this local; the other outputs
    // are written by the library directly.
    int32_t level = 0;
    // On failure the caller's id stays untouched. Nothing is promised here about the other
    // outputs, which the library has already been given.
    if (!ProbeGPU::readGpuCurrentPerfLevel(n, &level, gpuMhz, memoryMhz, shaderMhz, volts))
      return false;
    // The id is optional: a caller that needs only clocks or voltage may pass null.
    if (id)
      *id = static_cast<uint32_t>(level);
    return true;
  }
  bool readGpuPower(int n, float *percent, uint32_t *milliwatts) override {
    return ProbeGPU::readGpuPower(n, percent, milliwatts);
  }
  bool readGpuPowerLimit(int n, float *percent, uint32_t *milliwatts) override {
    return ProbeGPU::readGpuPowerLimit(n, percent, milliwatts);
  }
  bool readGpuVoltage(int n, float *volts) override { return ProbeGPU::readGpuVoltage(n, volts); }
  bool readGpuClocks(int n, int clockType, float *gpuMhz, float *memoryMhz) override {
    // The library reports whole numbers and the interface floats, so both clocks are read into
    // locals and converted, 1850 becoming 1850.0f. Neither output is written when the read fails,
    // and either may be null.
    int32_t gpu = 0, memory = 0;
    if (!ProbeGPU::readGpuClocks(n, clockType, &gpu, &memory))
      return false;
    if (gpuMhz)
      *gpuMhz = static_cast<float>(gpu);
    if (memoryMhz)
      *memoryMhz = static_cast<float>(memory);
    return true;
  }
  bool getGpuIrq(int n, int *irq) override { return ProbeGPU::getGpuIrq(n, irq); }
};

}  // namespace

// The object is created on the first call, which C++ makes safe across threads, and every caller
// gets the same one. It belongs to this function, so callers must not delete it. Getting it does
// not start the library: startup is a separate call.
GpuProbeApi &ProcessGpuProbe() {
  static ProbeGpuFacade library;
  return library;
}
