// A scripted GPU library for the shell's tests: a list of boards whose
// readings the test sets, answering the facade's calls by list index.
#pragma once

#include "gpu_probe_api.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

// Plain data with in-class defaults describes one simulated board, and the probe class below
// answers library calls by looking a board up by its position in a list. A test changes the fields
// it cares about and puts the boards in that list. Getters and sensor reads then check the index,
// sometimes the vendor too, and copy the fields out. Sorting reorders the list itself, so an index
// means a different board before and after it.
struct FakeGpu {
  std::string name = "Sim GPU";
  std::string codename = "SIM1";
  int vendor = 0x10DE, device = 0x1180, subVendor = 0, subDevice = 0;
  int bus = 1;
  float temperature = 40, board = 35;
  float load = 10;
  bool fanReadable = true;
  float fanPercent = 30, fanRpm = 1200;
  float trueCore = 900, trueMemory = 3000;
  float base = 0, boost = 0, powerTarget = 0;  // all > 0: a boost board
  float powerPercent = 50;
  float volts = 1.1f;
  struct Level {
    unsigned id;
    float gpu, memory, volts;
  };
  std::vector<Level> levels = {{0, 324, 324, 0.9f}, {1, 900, 3000, 1.1f}};
  // Not checked when set: a value outside levels makes the current-level read return false. The
  // default 1 selects 900/3000 at 1.1 V.
  int current = 1;  // index into levels
  int unified = 1536, textureUnits = 128, rops = 32, memoryMb = 2048, busWidth = 256, tdp = 195;
};

// There is no lock around the list or the scalar settings, and only polls is atomic. Set up the
// boards before another thread starts reading, since changing the vector during a read is a data
// race.
class FakeGpuProbe : public GpuProbeApi {
public:
  std::vector<FakeGpu> gpus;
  int primaryVendorCode = 1;
  bool startupResult = true;
  bool hardwareFound = true;
  int sortCalls = 0;
  // Counted before the index check, so reads that return false are included. An override that
  // returns without calling this class's version adds nothing.
  std::atomic<int> polls{0};  // readGpuTemperatures calls

  bool startup(int, int, int, int, int, int, bool) override { return startupResult; }
  bool shutdown() override { return true; }
  bool isHardwareFound() override { return hardwareFound; }
  int getPrimaryVendorCode() override { return primaryVendorCode; }
  // The primary board is whichever is first in the list, so sorting can change it. It is
  // independent of primaryVendorCode, which a test must set separately to keep the two consistent.
  int getPrimaryVendorId() override { return gpus.empty() ? -1 : gpus[0].vendor; }
  int getPrimaryDeviceId() override { return gpus.empty() ? -1 : gpus[0].device; }
  const char *getPrimaryGpuName() override { return "Primary Sim"; }
  const char *getDriverDescription() override { return "9.18.13.3158 (2013-10-01)"; }
  const char *getDriverVersion() override { return "9.18.13.3158"; }
  const char *getDriverDate() override { return "2013-10-01"; }
  const char *getCatalystVersion() override { return catalyst.c_str(); }
  const char *getReleaseVersion() override { return "13.251"; }
  const char *getNvDriverBranch() override { return "r331_00"; }
  int getNvDriverVersion() override { return 33158; }
  const char *getGLVersionString() override { return "4.5 Sim"; }
  const char *getGLRenderer() override { return "Sim Renderer"; }
  int getGLMajorVersion() override { return 4; }
  int getGLMinorVersion() override { return 5; }
  int getMaxTextureSize() override { return 16384; }
  int getMaxViewportSize() override { return 16384; }
  float getMaxTessLevel() override { return 64; }
  int getCpuSpeed() override { return 3400; }
  const char *getCpuName() override { return "Sim CPU"; }
  const char *getOsName() override { return "Windows 7 64-bit"; }
  uint64_t getSystemMemory() override { return 8388608; }
  int getGpuCount() override { return static_cast<int>(gpus.size()); }
  // With buses 3 and 1 listed in that order, index 0 becomes the bus 1 board. The sort is stable,
  // so boards sharing a bus number, such as the default 1, keep their listed order. An empty list
  // returns false but still counts as a call.
  bool sortGpusByBus() override {
    ++sortCalls;
    std::stable_sort(gpus.begin(), gpus.end(), [](const FakeGpu &a, const FakeGpu &b) { return a.bus < b.bus; });
    return !gpus.empty();
  }
  // The pointer refers to the board's own string, so sorting or changing gpus can leave it
  // dangling or showing another board's text.
  const char *getGpuName(int n) override { return ok(n) ? gpus[n].name.c_str() : nullptr; }
  const char *getGpuCodename(int n) override { return ok(n) ? gpus[n].codename.c_str() : nullptr; }
  bool getGpuPciIds(int n, int *v, int *d, int *sv, int *sd) override {
    if (!ok(n))
      return false;
    // Each output is optional: null pointers are skipped, here and in the reads below.
    if (v) *v = gpus[n].vendor;
    if (d) *d = gpus[n].device;
    if (sv) *sv = gpus[n].subVendor;
    if (sd) *sd = gpus[n].subDevice;
    return true;
  }
  // A bad index gives -1 here and for texture units and ROPs, but 0 for the other integer getters
  // that check it.
  int getGpuBusId(int n) override { return ok(n) ? gpus[n].bus : -1; }
  int getGpuTextureUnits(int n) override { return ok(n) ? gpus[n].textureUnits : -1; }
  int getGpuRops(int n) override { return ok(n) ? gpus[n].rops : -1; }
  int getGpuTdp(int n) override { return ok(n) ? gpus[n].tdp : 0; }
  int getGpuUnifiedShaders(int n) override { return ok(n) ? gpus[n].unified : 0; }
  int getGpuVertexShaders(int) override { return 0; }
  int getGpuPixelShaders(int) override { return 0; }
  int getGpuShaderPipeCount(int) override { return 0; }
  int getGpuPartitionCount(int) override { return 0; }
  int getGpuPcieWidth(int) override { return 16; }
  int getGpuMemorySize(int n) override { return ok(n) ? gpus[n].memoryMb : 0; }
  bool getGpuMemoryBus(int n, int *width) override {
    if (!ok(n))
      return false;
    if (width) *width = gpus[n].busWidth;
    return true;
  }
  const char *getGpuMemoryType(int n) override { return ok(n) ? "GDDR5" : nullptr; }
  const char *getGpuDriverVersion(int n) override { return ok(n) ? "9.18.13.3158" : nullptr; }
  const char *getGpuBiosString(int n) override { return ok(n) ? "80.04.09.00.01" : nullptr; }
  int getGpuPerfLevelCount(int n) override { return ok(n) ? static_cast<int>(gpus[n].levels.size()) : 0; }
  // The last two outputs are never written, even on success, so the caller's values stay as they
  // were.
  bool readGpuTemperatures(int n, float *gpu, float *board, float *, float *) override {
    ++polls;
    if (!ok(n))
      return false;
    if (gpu) *gpu = gpus[n].temperature;
    if (board) *board = gpus[n].board;
    return true;
  }
  bool readGpuFan(int n, float *percent, float *rpm) override {
    if (!ok(n) || !gpus[n].fanReadable)
      return false;
    if (percent) *percent = gpus[n].fanPercent;
    if (rpm) *rpm = gpus[n].fanRpm;
    return true;
  }
  bool readGpuUsage(int n, float *load, float *mc) override {
    if (!ok(n))
      return false;
    if (load) *load = gpus[n].load;
    if (mc) *mc = gpus[n].load / 2;
    return true;
  }
  bool readGpuMemoryUsage(int n, uint32_t *dedicated, uint32_t *available, float *used) override {
    // Boards with another vendor id fail this read, as they do power, power limit, voltage and
    // clocks. Temperatures, fan, load and performance levels still work for them.
    if (!ok(n) || gpus[n].vendor != 0x10DE)
      return false;
    if (dedicated) *dedicated = 2097152;
    if (available) *available = 1048576;
    if (used) *used = 50;
    return true;
  }
  bool getGpuPerfLevel(int n, int k, uint32_t *id, float *gpu, float *memory, float *shader, float *volts) override {
    if (!ok(n) || k < 0 || k >= static_cast<int>(gpus[n].levels.size()))
      return false;
    const FakeGpu::Level &l = gpus[n].levels[k];
    if (id) *id = l.id;
    if (gpu) *gpu = l.gpu;
    if (memory) *memory = l.memory;
    if (shader) *shader = 0;
    if (volts) *volts = l.volts;
    return true;
  }
  bool readGpuCurrentPerfLevel(int n, uint32_t *id, float *gpu, float *memory, float *shader, float *volts) override {
    // The index check must come first, because gpus[n] is evaluated while building the call's
    // arguments.
    return ok(n) && getGpuPerfLevel(n, gpus[n].current, id, gpu, memory, shader, volts);
  }
  bool readGpuPower(int n, float *percent, uint32_t *mw) override {
    if (!ok(n) || gpus[n].vendor != 0x10DE)
      return false;
    if (percent) *percent = gpus[n].powerPercent;
    // The default 50 percent gives 97500. The factor is fixed, so changing tdp does not affect it.
    if (mw) *mw = static_cast<uint32_t>(gpus[n].powerPercent * 1950);
    return true;
  }
  bool readGpuPowerLimit(int n, float *percent, uint32_t *) override {
    if (!ok(n) || gpus[n].vendor != 0x10DE)
      return false;
    if (percent) *percent = gpus[n].powerTarget;
    return true;
  }
  bool readGpuVoltage(int n, float *volts) override {
    if (!ok(n) || gpus[n].vendor != 0x10DE)
      return false;
    if (volts) *volts = gpus[n].volts;
    return true;
  }
  bool readGpuClocks(int n, int type, float *gpu, float *memory) override {
    if (!ok(n) || gpus[n].vendor != 0x10DE)
      return false;
    const FakeGpu &g = gpus[n];
    // Type 0 gives the true clock, 1 the base and any other value the boost. Unset base or boost
    // clocks read as 0 with a successful return.
    if (gpu) *gpu = type == 0 ? g.trueCore : type == 1 ? g.base : g.boost;
    if (memory) *memory = type == 0 ? g.trueMemory : 0;
    return true;
  }
  bool getGpuIrq(int n, int *irq) override {
    if (!ok(n))
      return false;
    // Follows the list position, not the board: index 0 gives 16 and index 1 gives 17, whatever
    // the sort moved there.
    if (irq) *irq = 16 + n;
    return true;
  }

  std::string catalyst = "13.11";

private:
  // Guards every gpus[n] access, so it must be tested before one. Negative indexes fail, and with
  // an empty list all indexes do.
  bool ok(int n) const { return n >= 0 && n < static_cast<int>(gpus.size()); }
};
