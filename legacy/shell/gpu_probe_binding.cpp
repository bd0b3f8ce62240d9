// The program's binding of the GPU detection library.

#include "gpu_probe_api.h"

#include "app_log.h"

namespace {

// Stands where the ProbeGPU facade is not part of the build: start-up fails
// with a log line that says why, and every query answers "nothing".
class NoGpuLibrary final : public GpuProbeApi {
public:
  bool startup(int, int, int, int, int, int, bool) override {
    WriteLog(&g_appLog, "ProbeGPU: the GPU detection library is not part of this build.");
    return false;
  }
  bool shutdown() override { return false; }
  bool isHardwareFound() override { return false; }
  int getPrimaryVendorCode() override { return 0; }
  int getPrimaryVendorId() override { return -1; }
  int getPrimaryDeviceId() override { return -1; }
  const char *getPrimaryGpuName() override { return ""; }
  const char *getDriverDescription() override { return "unknown"; }
  const char *getDriverVersion() override { return ""; }
  const char *getDriverDate() override { return ""; }
  const char *getCatalystVersion() override { return ""; }
  const char *getReleaseVersion() override { return ""; }
  const char *getNvDriverBranch() override { return ""; }
  int getNvDriverVersion() override { return 0; }
  const char *getGLVersionString() override { return ""; }
  int getGLMajorVersion() override { return 1; }
  int getGLMinorVersion() override { return 1; }
  int getMaxTextureSize() override { return 1024; }
  int getMaxViewportSize() override { return 1024; }
  float getMaxTessLevel() override { return 0; }
  int getCpuSpeed() override { return 0; }
  const char *getCpuName() override { return ""; }
  const char *getOsName() override { return ""; }
  uint64_t getSystemMemory() override { return 0; }
  int getGpuCount() override { return 0; }
  bool sortGpusByBus() override { return false; }
  const char *getGpuName(int) override { return nullptr; }
  const char *getGpuCodename(int) override { return nullptr; }
  bool getGpuPciIds(int, int *, int *, int *, int *) override { return false; }
  int getGpuBusId(int) override { return -1; }
  int getGpuTextureUnits(int) override { return -1; }
  int getGpuRops(int) override { return -1; }
  int getGpuTdp(int) override { return 0; }
  int getGpuUnifiedShaders(int) override { return 0; }
  int getGpuVertexShaders(int) override { return 0; }
  int getGpuPixelShaders(int) override { return 0; }
  int getGpuShaderPipeCount(int) override { return 0; }
  int getGpuPartitionCount(int) override { return 0; }
  int getGpuPcieWidth(int) override { return 0; }
  int getGpuMemorySize(int) override { return 0; }
  bool getGpuMemoryBus(int, int *) override { return false; }
  const char *getGpuMemoryType(int) override { return nullptr; }
  const char *getGpuDriverVersion(int) override { return nullptr; }
  const char *getGpuBiosString(int) override { return nullptr; }
  int getGpuPerfLevelCount(int) override { return 0; }
  bool readGpuTemperatures(int, float *, float *, float *, float *) override { return false; }
  bool readGpuFan(int, float *, float *) override { return false; }
  bool readGpuUsage(int, float *, float *) override { return false; }
  bool readGpuMemoryUsage(int, uint32_t *, uint32_t *, float *) override { return false; }
  bool getGpuPerfLevel(int, int, uint32_t *, float *, float *, float *, float *) override { return false; }
  bool readGpuCurrentPerfLevel(int, uint32_t *, float *, float *, float *, float *) override { return false; }
  bool readGpuPower(int, float *, uint32_t *) override { return false; }
  bool readGpuPowerLimit(int, float *, uint32_t *) override { return false; }
  bool readGpuVoltage(int, float *) override { return false; }
  bool readGpuClocks(int, int, float *, float *) override { return false; }
  bool getGpuIrq(int, int *) override { return false; }
};

}  // namespace

GpuProbeApi &ProcessGpuProbe() {
  static NoGpuLibrary library;
  return library;
}

bool GpuProbeFacadeAvailable() { return false; }
