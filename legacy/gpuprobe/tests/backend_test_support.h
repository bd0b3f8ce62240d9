// Shared by the back-end tests: a machine without display devices or driver
// keys (so detection reads nothing from this machine's registry), and a
// simulated driver set on a clock the test moves.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "amd_backend.h"
#include "gpu_profile.h"
#include "gpu_record.h"
#include "gpu_sim.h"
#include "hardware_caps.h"
#include "nv_backend.h"
#include "probe_gpu_state.h"
#include "system_reader.h"

namespace backend_test {

class QuietSystemReader : public SystemReader {
public:
  std::vector<DisplayDeviceFacts> devices;
  uint32_t osMajor = 6;

  bool displayDevice(uint32_t index, DisplayDeviceFacts *out) override {
    if (index >= devices.size())
      return false;
    *out = devices[index];
    return true;
  }
  bool keyExists(const char *) override { return false; }
  bool readValue(const char *, const char *, RegistryValue *) override { return false; }
  bool osVersion(OsVersionFacts *out) override {
    *out = OsVersionFacts{};
    out->platformId = VER_PLATFORM_WIN32_NT;
    out->major = osMajor;
    out->minor = 1;
    out->build = 7601;
    return true;
  }
  uint64_t totalPhysicalMemoryBytes() override { return 1ull << 32; }
  int32_t logicalProcessorCount() override { return 4; }
  // No control-panel library: nothing is loaded from this machine's folders.
  bool controlPanelLibraryPath(char *, size_t) override { return false; }

  void addPrimary(const char *deviceId) {
    DisplayDeviceFacts d = {};
    std::strcpy(d.deviceName, "\\\\.\\DISPLAY1");
    std::strcpy(d.deviceString, "Test Adapter");
    std::snprintf(d.deviceId, sizeof d.deviceId, "%s", deviceId);
    d.stateFlags = DISPLAY_DEVICE_PRIMARY_DEVICE | DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;
    devices.push_back(d);
  }
};

// The control-panel library stand-in beside the tests (bin/testdlls/nvcpl),
// loaded for as long as this object lives so that its answers stay set.
class NvCplStandIn {
public:
  std::string path;

  NvCplStandIn() {
    char exe[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    const std::string folder(exe, n);
    path = folder.substr(0, folder.find_last_of("\\/")) + "\\testdlls\\nvcpl\\nvcpl.dll";
    module_ = LoadLibraryA(path.c_str());
    if (module_)
      configure_ = reinterpret_cast<ConfigureFn>(
          reinterpret_cast<void *>(GetProcAddress(module_, "NvCplStandIn_Configure")));
  }
  ~NvCplStandIn() {
    if (module_)
      FreeLibrary(module_);
  }
  NvCplStandIn(const NvCplStandIn &) = delete;
  NvCplStandIn &operator=(const NvCplStandIn &) = delete;

  bool loaded() const { return configure_ != nullptr; }
  // The next answers: the bytes of the driver-version field, the memory in
  // MB, and whether the library answers at all.
  void configure(const std::string &driverField, long memoryMb, bool answers) {
    configure_(driverField.data(), driverField.size(), memoryMb, answers ? TRUE : FALSE);
  }

private:
  using ConfigureFn = void(__cdecl *)(const void *, size_t, long, BOOL);
  HMODULE module_ = nullptr;
  ConfigureFn configure_ = nullptr;
};

// A simulation whose time the test sets, plugged into both back ends; the
// records and the AMD library are released at the end.
class SimulatedDrivers : public testing::Test {
public:
  double now = 0;
  gpu_sensors::GpuSim sim{[this] { return now; }};
  QuietSystemReader reader;
  HardwareCaps caps;

  void SetUp() override {
    SetNvBackendPort(&sim.Nv());
    SetAdlBackendPort(&sim.Adl());
    caps.setSystemReader(&reader);
  }

  void TearDown() override {
    AMD_Display_Library_Shutdown(&caps);
    caps.freeGpuRecords();
    SetNvBackendPort(nullptr);
    SetAdlBackendPort(nullptr);
  }

  // Loads a profile text; false (with the parser's reason) when it is bad.
  ::testing::AssertionResult load(const std::string &text) {
    gpu_sensors::GpuProfile profile;
    std::string error;
    if (!gpu_sensors::ParseGpuProfile(text, &profile, &error))
      return ::testing::AssertionFailure() << error;
    now = 0;
    sim.Load(profile);
    return ::testing::AssertionSuccess();
  }

  static int32_t recordCount() { return g_probeGPUState.gpus.getCount(); }
  static GpuRecord *record(int32_t n) {
    return static_cast<GpuRecord *>(g_probeGPUState.gpus.itemAt(n));
  }
  // The record whose bus number is `bus`, or null.
  static GpuRecord *recordOnBus(int32_t bus) {
    for (int32_t n = 0; n < recordCount(); ++n) {
      if (record(n)->busNumber == bus)
        return record(n);
    }
    return nullptr;
  }
};

}  // namespace backend_test
