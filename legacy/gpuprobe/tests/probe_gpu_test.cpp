// The ProbeGPU facade: its rules on plain values, and the whole library
// started under Wine on the stand-in's example profiles, named through the
// environment variable as a user names them.
#include "probe_gpu.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "amd_backend.h"
#include "backend_test_support.h"
#include "gpu_record.h"
#include "gpu_sim.h"
#include "probe_gpu_facts.h"
#include "probe_gpu_state.h"
#include "test_support/progress_wait.h"

using namespace gpu_sensors;

namespace {

// ---- Rules on plain values ---------------------------------------------------------

TEST(ProbeGpuFacts, GraphicsMemoryChain) {
  // The three sources come in different units and end in MB: 2097152 KB / 1024 is 2048, and
  // 3221225472 bytes / 1048576 is 3072. A source of 0 or less counts as having no answer and
  // passes the choice on. The first two are asked only for vendor code 1, and 0 is the result when
  // no source knows.
  struct Case {
    int32_t vendorCode;
    uint32_t nvFrameBufferKb;
    int32_t cplMb;
    uint64_t registryBytes;
    int32_t mb;
  } cases[] = {
      {1, 2097152, 512, 1073741824, 2048},  // NVAPI's frame buffer first
      {1, 0, 1024, 1073741824, 1024},       // then the control panel
      {1, 0, 0, 3221225472u, 3072},         // then the registry
      {1, 0, -1, 8589934592ull, 8192},      // sizes past 4 GB kept whole
      {2, 2097152, 1024, 3221225472u, 3072},  // other vendors: the registry only
      {4, 0, 0, 0, 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.mb, GraphicsMemoryMb(c.vendorCode, c.nvFrameBufferKb, c.cplMb, c.registryBytes))
        << "vendor " << c.vendorCode << ", " << c.nvFrameBufferKb << " KB, " << c.cplMb << " MB";
}

TEST(ProbeGpuFacts, DriverDescription) {
  // The text is put together from the parts that are there. For vendor 1 the control panel's
  // version goes first, with the plain driver version as the fallback. Catalyst is added for
  // vendor 2, and that vendor's GL library is not shown. Empty and null parts are skipped alike,
  // and when nothing remains the text is "unknown".
  struct Case {
    DriverDescriptionFacts facts;  // vendor, control panel, date, GL, version, catalyst
    const char *text;
  } cases[] = {
      {{1, "335.23", "3-4-2014", "nvoglv32", "9.18.13.3523", ""}, "Forceware 335.23 (3-4-2014) - GL:nvoglv32"},
      {{1, "335.23", "3-4-2014", "", "9.18.13.3523", ""}, "Forceware 335.23 (3-4-2014)"},
      {{1, "", "3-4-2014", "nvoglv32", "9.18.13.3523", ""}, "9.18.13.3523 (3-4-2014) - GL:nvoglv32"},
      {{2, "", "1-2-2014", "atioglxx", "13.251", "14.1"}, "13.251 - Catalyst 14.1 (1-2-2014)"},
      {{2, "", "1-2-2014", "", "13.251", ""}, "13.251 (1-2-2014)"},
      {{4, "", "", "", "10.18", ""}, "10.18"},
      {{4, "", "", "", "", ""}, "unknown"},
      {{0, nullptr, nullptr, nullptr, nullptr, nullptr}, "unknown"},
  };
  for (const Case &c : cases) {
    char out[256];
    FormatDriverDescription(c.facts, out, sizeof out);
    EXPECT_STREQ(c.text, out);
  }
  // Eight bytes hold seven characters and the terminator, so the text is cut after "Forcewa" and
  // still ends properly.
  char small[8];
  FormatDriverDescription(cases[0].facts, small, sizeof small);
  EXPECT_STREQ("Forcewa", small) << "bounded by the buffer";
}

TEST(ProbeGpuFacts, MemoryLocationTexts) {
  struct { int32_t code; const char *text; } cases[] = {
      {0, "Unknown"}, {1, "GPU dedicated"}, {2, "Sys shared"}, {3, "Sys dedicated"},
      {4, "Unknown"}, {-1, "Unknown"}};
  for (auto &c : cases) EXPECT_STREQ(c.text, GpuMemoryLocationText(c.code)) << c.code;
}

TEST(ProbeGpuFacts, SortByBusKeepsEqualBusesInOrder) {
  // The sort must be stable. For buses 2, 1, 2, 1 the two boards on bus 1 come first in their old
  // order, positions 1 and 3, then those on bus 2, positions 0 and 2. A board with the unknown bus
  // -1 goes to the front.
  struct Case {
    std::vector<int32_t> buses;
    std::vector<int> order;  // original positions after the sort
  } cases[] = {
      {{3, 1, 2}, {1, 2, 0}},
      {{2, 1, 2, 1}, {1, 3, 0, 2}},
      {{5}, {0}},
      {{4, 4, 4}, {0, 1, 2}},
      {{-1, 7, 0}, {0, 2, 1}},
  };
  for (Case &c : cases) {
    // Sized once, before any address is taken: the list stores pointers into this vector, and a
    // later growth would move the records.
    std::vector<GpuRecord> records(c.buses.size());
    for (size_t i = 0; i < c.buses.size(); ++i) {
      records[i].busNumber = c.buses[i];
      g_probeGPUState.gpus.append(&records[i]);
    }
    // True means that the list held something to sort. One record, or a list already in order,
    // still counts as success.
    EXPECT_TRUE(ProbeGPU::sortGpusByBus());
    ASSERT_EQ(static_cast<int32_t>(c.order.size()), ProbeGPU::getGpuCount());
    for (size_t i = 0; i < c.order.size(); ++i)
      EXPECT_EQ(&records[c.order[i]], g_probeGPUState.gpus.itemAt(static_cast<int32_t>(i)))
          << "position " << i;
    // The list is global and the records end with this round of the loop, so the pointers have to
    // be taken out first.
    g_probeGPUState.gpus.clear();
  }
  EXPECT_FALSE(ProbeGPU::sortGpusByBus()) << "empty list";
}

// ---- The library under Wine -----------------------------------------------------------

// Every per-GPU accessor with the answer it owes for an index outside the list.
struct BadIndexAnswer {
  const char *name;
  // True when the accessor refused as it should. The answers differ in kind, so the comparison
  // sits in the function and not in a table of values.
  std::function<bool(int32_t)> isBadAnswer;
};

// Callers need these exact refusals to tell a bad index from a reading: null for texts, false for
// readers, 0 for most numbers, and -1 for bus id, texture units and ROPs, where a 0 could be taken
// for a fact. Add a line here for a new per-GPU accessor, as two tests run the whole list.
std::vector<BadIndexAnswer> BadIndexAnswers() {
  return {
      {"getGpuBusId", [](int32_t n) { return ProbeGPU::getGpuBusId(n) == -1; }},
      {"getGpuName", [](int32_t n) { return ProbeGPU::getGpuName(n) == nullptr; }},
      {"getGpuCodename", [](int32_t n) { return ProbeGPU::getGpuCodename(n) == nullptr; }},
      {"getGpuPciIds",
       [](int32_t n) {
         // One variable serves as all four outputs, so a write through any of them would disturb
         // the 7.
         int32_t v = 7;
         return !ProbeGPU::getGpuPciIds(n, &v, &v, &v, &v) && v == 7;
       }},
      {"getGpuTextureUnits", [](int32_t n) { return ProbeGPU::getGpuTextureUnits(n) == -1; }},
      {"getGpuRops", [](int32_t n) { return ProbeGPU::getGpuRops(n) == -1; }},
      {"getGpuTdp", [](int32_t n) { return ProbeGPU::getGpuTdp(n) == 0; }},
      {"getGpuUnifiedShaders", [](int32_t n) { return ProbeGPU::getGpuUnifiedShaders(n) == 0; }},
      {"getGpuVertexShaders", [](int32_t n) { return ProbeGPU::getGpuVertexShaders(n) == 0; }},
      {"getGpuPixelShaders", [](int32_t n) { return ProbeGPU::getGpuPixelShaders(n) == 0; }},
      {"getGpuShaderPipeCount", [](int32_t n) { return ProbeGPU::getGpuShaderPipeCount(n) == 0; }},
      {"getGpuPartitionCount", [](int32_t n) { return ProbeGPU::getGpuPartitionCount(n) == 0; }},
      {"getGpuPcieWidth", [](int32_t n) { return ProbeGPU::getGpuPcieWidth(n) == 0; }},
      {"getGpuMemorySize", [](int32_t n) { return ProbeGPU::getGpuMemorySize(n) == 0; }},
      {"getGpuMemoryBus",
       [](int32_t n) {
         int32_t width = 7;
         // The caller's buffer has to stay as it was too, hence the check that the "x" is still
         // there.
         char text[32] = "x";
         return !ProbeGPU::getGpuMemoryBus(n, &width, text, sizeof text) && width == 7 &&
                text[0] == 'x';
       }},
      {"getGpuMemoryType", [](int32_t n) { return ProbeGPU::getGpuMemoryType(n) == nullptr; }},
      {"getGpuDriverVersion", [](int32_t n) { return ProbeGPU::getGpuDriverVersion(n) == nullptr; }},
      {"getGpuBiosString", [](int32_t n) { return ProbeGPU::getGpuBiosString(n) == nullptr; }},
      {"getGpuPerfLevelCount", [](int32_t n) { return ProbeGPU::getGpuPerfLevelCount(n) == 0; }},
      {"readGpuTemperatures",
       [](int32_t n) {
         float t = 7;
         return !ProbeGPU::readGpuTemperatures(n, &t, &t, &t, &t) && t == 7;
       }},
      {"readGpuTemperature", [](int32_t n) { return ProbeGPU::readGpuTemperature(n) == 0.0f; }},
      {"readGpuFan", [](int32_t n) { return !ProbeGPU::readGpuFan(n, nullptr, nullptr); }},
      {"readGpuUsage", [](int32_t n) { return !ProbeGPU::readGpuUsage(n, nullptr, nullptr); }},
      {"readGpuMemoryUsage",
       [](int32_t n) { return !ProbeGPU::readGpuMemoryUsage(n, nullptr, nullptr, nullptr); }},
      {"getGpuPerfLevel",
       [](int32_t n) {
         return !ProbeGPU::getGpuPerfLevel(n, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
       }},
      {"readGpuCurrentPerfLevel",
       [](int32_t n) {
         return !ProbeGPU::readGpuCurrentPerfLevel(n, nullptr, nullptr, nullptr, nullptr, nullptr);
       }},
      {"readGpuPower", [](int32_t n) { return !ProbeGPU::readGpuPower(n, nullptr, nullptr); }},
      {"readGpuPowerLimit",
       [](int32_t n) { return !ProbeGPU::readGpuPowerLimit(n, nullptr, nullptr); }},
      {"readGpuVoltage", [](int32_t n) { return !ProbeGPU::readGpuVoltage(n, nullptr); }},
      {"readGpuClocks", [](int32_t n) { return !ProbeGPU::readGpuClocks(n, 0, nullptr, nullptr); }},
      {"getGpuIrq", [](int32_t n) { return !ProbeGPU::getGpuIrq(n, nullptr); }},
  };
}

// Called by EnumWindows once per top-level window. Both conditions are needed: the class name
// alone would count probe windows of other test processes, and the process id alone would count
// other windows of this one.
BOOL CALLBACK CountOwnProbeWindow(HWND window, LPARAM param) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  if (process == GetCurrentProcessId() && std::string(name) == "ProbeGPU_DummyW")
    ++*reinterpret_cast<int *>(param);
  // Returning FALSE would end the enumeration early and miss a second probe window, which is what
  // the tests look for.
  return TRUE;
}

// Hidden probe windows of this process (other test processes may have theirs).
int OwnProbeWindows() {
  int windows = 0;
  // EnumWindows returns only when it is done with its callbacks, so passing the address of a local
  // counter works.
  EnumWindows(CountOwnProbeWindow, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

class ProbeGpuLibrary : public testing::Test {
protected:
  // Names the profile (or none) as a user does, and starts the library as
  // the program does: a 32 x 32 hidden window and an OpenGL 4.3 probe.
  void start(const char *profile) {
    // The profile has to be in place first, since start-up detects the boards from the simulator.
    // A test that needs its own machine must likewise install it before calling start().
    useProfile(profile);
    ASSERT_NE(nullptr, ProbeGPU::instance());
    ASSERT_TRUE(ProbeGPU::startup(0, 0, 32, 32, 4, 3, 0));
    ASSERT_TRUE(ProbeGPU::isHardwareFound()) << "Wine shows a primary display device";
  }

  static void useProfile(const char *profile) {
    if (profile) {
      const std::string path = std::string(GPU_SENSORS_PROFILE_DIR) + "/" + profile;
      SetEnvironmentVariableA(kGpuProfileVariable, path.c_str());
    } else {
      // A null value removes the variable, which is different from setting it to an empty text.
      SetEnvironmentVariableA(kGpuProfileVariable, nullptr);
    }
    std::string error;
    // The simulator takes up the variable when it is reloaded, so this must follow the change
    // above. Setting the variable alone would leave the former profile running.
    ASSERT_TRUE(ReloadProcessGpuSim(&error)) << error;
  }

  void TearDown() override {
    // The result is ignored, because a test may already have shut the library down, and shutdown
    // then answers false.
    ProbeGPU::shutdown();
    // Tests install objects that are local to them. Null takes out such a pointer so that the next
    // test does not inherit it.
    SetProbeSystemReader(nullptr);
    SetAtiEscapeTransport(nullptr);
    SetEnvironmentVariableA(kGpuProfileVariable, nullptr);
    ReloadProcessGpuSim();
  }

  // The position of the GPU on this bus, or -1.
  static int32_t onBus(int32_t bus) {
    // Positions change when the list is sorted, so tests look a board up by its bus after sorting.
    // A result of -1 is itself a bad index, which the accessors refuse.
    for (int32_t n = 0; n < ProbeGPU::getGpuCount(); ++n) {
      if (ProbeGPU::getGpuBusId(n) == bus)
        return n;
    }
    return -1;
  }
};

TEST_F(ProbeGpuLibrary, WithoutAProfileStartsWithNoGpu) {
  // Start-up succeeds although no GPU is listed: whether hardware was found depends on the primary
  // display device, not on the number of records.
  start(nullptr);
  EXPECT_EQ(0, ProbeGPU::getGpuCount());
  EXPECT_FALSE(ProbeGPU::sortGpusByBus());
  // The logical count does not follow the empty list. It is 1 here while the list's count is 0.
  EXPECT_EQ(1, ProbeGPU::getLogicalGpuCount());
  EXPECT_GE(ProbeGPU::getGLMajorVersion(), 3) << "the OpenGL probe ran";
  EXPECT_NE(nullptr, ProbeGPU::getDriverDescription());

  // A second start-up is a no-op: no second hidden window.
  const HWND hidden = g_probeGPUState.hiddenWindow;
  // The handle is compared after the second start-up. The window count alone would miss a window
  // that was destroyed and made anew.
  ASSERT_NE(nullptr, hidden);
  EXPECT_TRUE(ProbeGPU::startup(0, 0, 32, 32, 4, 3, 0));
  EXPECT_EQ(hidden, g_probeGPUState.hiddenWindow);
  EXPECT_EQ(1, OwnProbeWindows());

  // With an empty list even index 0 is out of range, so every accessor in the table has to refuse
  // it.
  for (const BadIndexAnswer &a : BadIndexAnswers())
    EXPECT_TRUE(a.isBadAnswer(0)) << a.name;

  // With no OpenCL platform, platform 0 is already out of range. Counts and types come back as 0
  // and texts as null, and the negative index in the last call is refused the same way.
  EXPECT_EQ(0, ProbeGPU::getOpenCLPlatformCount());
  EXPECT_EQ(nullptr, ProbeGPU::getOpenCLPlatformVendor(0));
  EXPECT_EQ(0, ProbeGPU::getOpenCLDeviceCount(0));
  EXPECT_EQ(nullptr, ProbeGPU::getOpenCLDeviceName(0, 0));
  EXPECT_EQ(0u, ProbeGPU::getOpenCLDeviceType(0, 0));
  EXPECT_EQ(0, ProbeGPU::getOpenCLComputeUnits(0, 0));
  EXPECT_EQ(0, ProbeGPU::getOpenCLClockFrequency(-1, 0));

  EXPECT_TRUE(ProbeGPU::shutdown());
  // A false result tells the caller that nothing was running, so calling shutdown twice does no
  // harm.
  EXPECT_FALSE(ProbeGPU::shutdown()) << "not started any more";
  EXPECT_EQ(0, OwnProbeWindows());
}

// A machine whose display devices include no primary one, with the mixed
// boards' driver libraries installed: the probe runs (and its back ends find
// the boards) but the library does not start, and however often the shell
// starts it, one probe's window, context and records exist until shutdown
// releases them.
TEST_F(ProbeGpuLibrary, WithoutAPrimaryDisplayDeviceNothingStartsAndNothingStays) {
  backend_test::QuietSystemReader machine;
  machine.addPrimary("PCI\\VEN_10DE&DEV_11C0&SUBSYS_099510DE&REV_A1");
  // Replaces the flags that addPrimary set. The device stays attached to the desktop but is no
  // longer marked primary, and that is the one difference from a normal machine.
  machine.devices.back().stateFlags = DISPLAY_DEVICE_ATTACHED_TO_DESKTOP;  // a secondary only
  SetProbeSystemReader(&machine);
  useProfile("mixed.profile");
  ASSERT_NE(nullptr, ProbeGPU::instance());

  // True says only that the probe ran. Whether the library is in use has to be asked from
  // isHardwareFound, which is false here.
  ASSERT_TRUE(ProbeGPU::startup(0, 0, 32, 32, 4, 3, 0));
  EXPECT_FALSE(ProbeGPU::isHardwareFound());
  EXPECT_EQ(-1, ProbeGPU::getPrimaryVendorId());
  EXPECT_EQ(-1, ProbeGPU::getPrimaryDeviceId());
  // Records exist at this point, yet the readers refuse because the library has not started. The 7
  // shows that the output was not touched.
  float t = 7;
  EXPECT_FALSE(ProbeGPU::readGpuTemperatures(0, &t, nullptr, nullptr, nullptr)) << "not started";
  EXPECT_EQ(7, t);
  const int32_t records = ProbeGPU::getGpuCount();
  EXPECT_EQ(3, records) << "two NVIDIA boards and one AMD board";
  EXPECT_EQ(1, OwnProbeWindows());
  // The current context belongs to the calling thread, so this works because start-up ran on this
  // same thread. The handle is kept for the comparison in the loop below.
  const HGLRC context = wglGetCurrentContext();
  EXPECT_NE(nullptr, context) << "the OpenGL probe ran";

  for (int again = 0; again < 2; ++again) {
    // The trace shows the number of the start-up, 2 and then 3, as the first one happened above.
    SCOPED_TRACE(again + 2);
    EXPECT_TRUE(ProbeGPU::startup(0, 0, 32, 32, 4, 3, 0));
    EXPECT_FALSE(ProbeGPU::isHardwareFound());
    // A start-up that detected the boards a second time would list six records here.
    EXPECT_EQ(records, ProbeGPU::getGpuCount());
    EXPECT_EQ(1, OwnProbeWindows());
    EXPECT_EQ(context, wglGetCurrentContext());
  }

  // False does not mean that nothing was done: the records, window and context of the failed start
  // are released all the same, as the next checks show.
  EXPECT_FALSE(ProbeGPU::shutdown()) << "it never started";
  EXPECT_EQ(0, ProbeGPU::getGpuCount());
  EXPECT_EQ(0, OwnProbeWindows());
  EXPECT_EQ(nullptr, wglGetCurrentContext());
  WNDCLASSA windowClass;
  // The window class must be unregistered as well, or registering it on a later start-up would
  // fail because the name is taken.
  EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), "ProbeGPU_DummyW", &windowClass));
  EXPECT_FALSE(ProbeGPU::shutdown()) << "nothing left to release";

  // The facade can be built and started again, now on a machine with one.
  SetProbeSystemReader(nullptr);
  start("mixed.profile");
  EXPECT_EQ(3, ProbeGPU::getGpuCount());
  EXPECT_EQ(1, OwnProbeWindows());
}

TEST_F(ProbeGpuLibrary, MixedBoardsSortedByBusAndReadFromTheRightBoard) {
  start("mixed.profile");
  ASSERT_EQ(3, ProbeGPU::getGpuCount());
  // Detected: NVIDIA in driver order (buses 3, 2), then AMD (bus 1).
  EXPECT_EQ(3, ProbeGPU::getGpuBusId(0));
  EXPECT_EQ(2, ProbeGPU::getGpuBusId(1));
  EXPECT_EQ(1, ProbeGPU::getGpuBusId(2));
  // Sorting changes what a position means, so a position taken before this line may now belong to
  // another board.
  ASSERT_TRUE(ProbeGPU::sortGpusByBus());
  for (int32_t n = 0; n < 3; ++n)
    EXPECT_EQ(n + 1, ProbeGPU::getGpuBusId(n));

  // `bus` gives the position in the sorted list and `profileIndex` the board in the simulator. For
  // these three boards the two orders are exact opposites, so an accessor that confused them would
  // be off for buses 1 and 3 at least.
  struct Board {
    int32_t bus;
    int profileIndex;  // order in the profile
    const char *name;
    int32_t tdp;
    uint32_t memoryKb;  // 0: AMD, no memory use reading
  } boards[] = {
      {1, 2, "AMD Radeon HD 6950", 200, 0},
      {2, 1, "NVIDIA GeForce GTX 680", 195, 4096 * 1024},
      {3, 0, "NVIDIA GeForce GTX 660", 140, 2048 * 1024},
  };
  for (const Board &b : boards) {
    const int32_t n = onBus(b.bus);
    EXPECT_STREQ(b.name, ProbeGPU::getGpuName(n));
    EXPECT_EQ(b.tdp, ProbeGPU::getGpuTdp(n));
    EXPECT_EQ(b.tdp, ProbeGPU::getGpuTdp(n)) << "cached";
  }
  char location[32];
  int32_t width = 0;
  ASSERT_TRUE(ProbeGPU::getGpuMemoryBus(onBus(2), &width, location, sizeof location));
  EXPECT_EQ(256, width);
  EXPECT_STREQ("GPU dedicated", location);
  EXPECT_EQ(1408, ProbeGPU::getGpuUnifiedShaders(onBus(1))) << "from the database";

  // The AMD board: three levels; NVIDIA-only readings refused.
  const int32_t amd = onBus(1);
  EXPECT_EQ(3, ProbeGPU::getGpuPerfLevelCount(amd));
  float mhz = 0;
  // Index 2 is the last of the AMD board's three levels. Only its GPU clock is asked for, and the
  // null outputs are skipped.
  EXPECT_TRUE(ProbeGPU::getGpuPerfLevel(amd, 2, nullptr, &mhz, nullptr, nullptr, nullptr));
  EXPECT_FLOAT_EQ(800.0f, mhz);
  EXPECT_FALSE(ProbeGPU::getGpuPerfLevel(amd, 3, nullptr, &mhz, nullptr, nullptr, nullptr));
  // The refusal comes from the board's vendor and not from the null outputs, which the NVIDIA
  // boards accept further down.
  EXPECT_FALSE(ProbeGPU::readGpuMemoryUsage(amd, nullptr, nullptr, nullptr));
  EXPECT_FALSE(ProbeGPU::readGpuPower(amd, nullptr, nullptr));
  EXPECT_FALSE(ProbeGPU::readGpuClocks(amd, 0, nullptr, nullptr));
  // With three boards, 3 is the first index past the end. Unlike in the empty list above, a
  // missing bounds check could now return a neighbour's data.
  for (const BadIndexAnswer &a : BadIndexAnswers()) {
    EXPECT_TRUE(a.isBadAnswer(3)) << a.name << " at the count";
    EXPECT_TRUE(a.isBadAnswer(-1)) << a.name << " at -1";
  }

  // Another thread polls every GPU once a second, as the monitor thread does,
  // while this one reads and compares with the board behind each position.
  std::atomic<bool> stop{false};
  std::atomic<int> polls{0};
  // The values are thrown away: this thread is here to make calls that overlap with the checked
  // ones. It also calls readers that the AMD board refuses, so refusals run side by side with
  // readings. The list is not sorted again while it runs, so positions stay the same.
  std::thread monitor([&] {
    while (!stop) {
      for (int32_t n = 0; n < 3; ++n) {
        float value;
        int32_t clock;
        uint32_t kb;
        ProbeGPU::readGpuTemperatures(n, &value, &value, &value, &value);
        ProbeGPU::readGpuUsage(n, &value, &value);
        ProbeGPU::readGpuFan(n, &value, &value);
        ProbeGPU::readGpuMemoryUsage(n, &kb, &kb, &value);
        ProbeGPU::readGpuClocks(n, 0, &clock, &clock);
        ProbeGPU::readGpuPower(n, &value, &kb);
        ProbeGPU::getGpuPerfLevel(n, 0, nullptr, &value, &value, &value, &value);
      }
      ++polls;
      // The second between polls is split into 20 waits of 50 ms, so a stop is noticed after about
      // 50 ms and join does not hold the test up.
      for (int i = 0; i < 20 && !stop; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });

  GpuSim &sim = ProcessGpuSim();
  // Until both threads have done their share, however slowly they run.
  test_support::Patience patience("three polls and eleven rounds of reads");
  int rounds = 0;
  // Both conditions must be met: three polls and, as 10 still continues, eleven rounds. The number
  // handed to goOn is the sum of both counters, so it grows when either thread gets on.
  while ((polls.load() < 3 || rounds <= 10) && patience.goOn(static_cast<uint64_t>(polls.load()) + rounds)) {
    for (const Board &b : boards) {
      SCOPED_TRACE(b.name);
      const int32_t n = onBus(b.bus);
      BoardReading before, after;
      float temperature = 0;
      int32_t graphicsMhz = -1, memoryMhz = -1;
      uint32_t milliwatts = 0, dedicatedKb = 0;
      float percent = 0;
      // The simulator's clock keeps running during the test, so there is no single right value.
      // The board is read before and after the library, and the library's value has to lie between
      // the two.
      ASSERT_TRUE(sim.Reading(b.profileIndex, &before));
      ASSERT_TRUE(ProbeGPU::readGpuTemperatures(n, &temperature, nullptr, nullptr, nullptr));
      // The 0 in the table marks the AMD board, whose clocks, power and memory use cannot be read.
      const bool nvidia = b.memoryKb != 0;
      if (nvidia) {
        ASSERT_TRUE(ProbeGPU::readGpuClocks(n, 0, &graphicsMhz, &memoryMhz));
        ASSERT_TRUE(ProbeGPU::readGpuPower(n, &percent, &milliwatts));
        ASSERT_TRUE(ProbeGPU::readGpuMemoryUsage(n, &dedicatedKb, nullptr, nullptr));
      }
      ASSERT_TRUE(sim.Reading(b.profileIndex, &after));
      // Works for rising and falling values, as the lower of the two readings is found first. With
      // 50.0 before, 50.2 after and a tolerance of 0.5, values from 49.5 to 50.7 pass.
      auto between = [](double v, double a, double b, double tolerance) {
        return v >= std::min(a, b) - tolerance && v <= std::max(a, b) + tolerance;
      };
      EXPECT_TRUE(between(temperature, before.temperature, after.temperature, 0.5))
          << temperature << " not near " << before.temperature;
      if (nvidia) {
        EXPECT_TRUE(between(graphicsMhz, before.gpuMhz, after.gpuMhz, 1.0))
            << graphicsMhz << " MHz, board at " << before.gpuMhz;
        EXPECT_TRUE(between(memoryMhz, before.memoryMhz, after.memoryMhz, 1.0)) << memoryMhz;
        EXPECT_TRUE(between(milliwatts, before.powerMilliwatts, after.powerMilliwatts, 1000.0))
            << milliwatts << " mW, board at " << before.powerMilliwatts;
        // The memory size does not change with time, so it is compared exactly. It also tells the
        // two NVIDIA boards apart most clearly.
        EXPECT_EQ(b.memoryKb, dedicatedKb);
      }
    }
    ++rounds;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The flag has to be set before join, or the monitor would go on for ever, and the thread must
  // have ended before shutdown releases the records it reads.
  stop = true;
  monitor.join();
  // patience.why() tells in the failure text why the waiting ended, should the loop have stopped
  // before three polls.
  EXPECT_GE(polls.load(), 3) << patience.why();
  EXPECT_GT(rounds, 10);

  ASSERT_TRUE(ProbeGPU::shutdown());
  float t = 7;
  EXPECT_FALSE(ProbeGPU::readGpuTemperatures(0, &t, nullptr, nullptr, nullptr)) << "after shutdown";
  EXPECT_EQ(7, t);
  EXPECT_EQ(0, ProbeGPU::getGpuCount());
}

// A machine with one primary adapter (PCI id text) whose driver key gives
// the adapter's memory in MB; the multi-GPU escape answers `multiGpu`.
class PrimaryMachine : public backend_test::QuietSystemReader, public AtiEscapeTransport {
public:
  PrimaryMachine(const char *pciId, uint32_t memoryMb, int multiGpu) : memoryMb_(memoryMb), multiGpu_(multiGpu) {
    addPrimary(pciId);
    // Fills in the driver key of the device that addPrimary has just added. The key carries the
    // prefix "\Registry\Machine\", while the registry methods below compare with the path without
    // it, so the code under test has to strip the prefix to get an answer.
    std::snprintf(devices.back().deviceKey, sizeof devices.back().deviceKey, "\\Registry\\Machine\\%s", kKey);
  }
  bool keyExists(const char *path) override { return std::string(path) == kKey; }
  bool readValue(const char *path, const char *name, RegistryValue *out) override {
    // Any other key or value name counts as absent, so the probe sees a driver key with the memory
    // size and nothing else.
    if (std::string(path) != kKey || std::string(name) != "HardwareInformation.MemorySize") return false;
    *out = RegistryValue{};
    out->type = REG_DWORD;
    out->size = 4;
    // From MB to bytes: 512 << 20 is 536870912. The result has 32 bits, so memoryMb has to stay
    // below 4096.
    const uint32_t bytes = memoryMb_ << 20;
    std::memcpy(out->data, &bytes, 4);
    return true;
  }
  // This route refuses, so the multi-GPU answer can come only from kmtEscape below.
  bool extEscape(int, const uint8_t *, size_t, uint8_t *, size_t, int *) override { return false; }
  bool kmtEscape(const char *, uint8_t *data, size_t size, long *status) override {
    // The answer is a 4-byte number at offset 220, so the buffer needs 224 bytes. A shorter one is
    // refused before anything is written.
    if (size < 224) return false;
    std::memcpy(data + 220, &multiGpu_, 4);
    *status = 0;
    return true;
  }

private:
  static constexpr const char *kKey = "System\\CurrentControlSet\\Control\\Video\\{5EE1}\\0000";
  uint32_t memoryMb_;
  int multiGpu_;
};

// The facade's facts of the primary adapter: its name from the database
// (with the board-name override), its memory, its logical GPU count and its
// shader count, each from the source the primary's vendor calls for.
TEST_F(ProbeGpuLibrary, PrimaryFactsFollowThePrimarysVendor) {
  // The machine reports 512 MB and two GPUs in every row, so the memory column shows the source:
  // 2048 can come only from the NVIDIA driver and 512 only from the registry. The last two rows
  // differ in the subsystem id alone, 2126 against 2127, which decides between the board's own
  // name and the general name of the chip.
  const struct {
    const char *note;
    const char *pciId;
    const char *name;
    int32_t vendorCode, memoryMb, logicalGpus, shaders;
  } rows[] = {
      // The NVIDIA driver's first board (the GTX 660 of the profile, 2 GB,
      // 960 cores) wins over the registry's 512 MB; two boards, no SLI.
      {"NVIDIA primary", "PCI\\VEN_10DE&DEV_11C0&SUBSYS_099510DE&REV_A1", "NVIDIA GeForce GTX 660", 1, 2048,
       2, 960},
      // AMD: the registry's memory, the escape's GPU count (2), the
      // database's shaders.
      {"AMD primary", "PCI\\VEN_1002&DEV_6719&SUBSYS_31221682&REV_00", "AMD Radeon HD 6950", 2, 512, 2, 1408},
      {"AMD primary with a board-name override", "PCI\\VEN_1002&DEV_68F9&SUBSYS_21261682&REV_00",
       "ATI Radeon HD 6350", 2, 512, 2, -1},
      {"the same chip on another board", "PCI\\VEN_1002&DEV_68F9&SUBSYS_21271682&REV_00",
       "AMD Radeon HD 5000/6000/7350/8350 Series", 2, 512, 2, -1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.note);
    // Made anew for each row and installed before start(), because the primary adapter is looked
    // up during start-up.
    PrimaryMachine machine(row.pciId, 512, 2);
    SetProbeSystemReader(&machine);
    SetAtiEscapeTransport(&machine);
    start("mixed.profile");
    EXPECT_EQ(row.vendorCode, ProbeGPU::getPrimaryVendorCode());
    EXPECT_STREQ(row.name, ProbeGPU::getPrimaryGpuName());
    EXPECT_EQ(row.memoryMb, ProbeGPU::getGraphicsMemorySize());
    EXPECT_EQ(row.logicalGpus, ProbeGPU::getLogicalGpuCount());
    EXPECT_EQ(row.shaders, ProbeGPU::getPrimaryShaderCount());
    // Shut down while the machine is still installed. Both hooks are then cleared before it ends
    // with this round of the loop.
    ASSERT_TRUE(ProbeGPU::shutdown());
    SetProbeSystemReader(nullptr);
    SetAtiEscapeTransport(nullptr);
  }
}

// An NVIDIA primary adapter whose driver still has its legacy control panel,
// on a machine without NVAPI: the driver description is made of the control
// panel's version text, and the graphics memory is the control panel's.
TEST_F(ProbeGpuLibrary, NvidiaPrimaryWithItsControlPanel) {
  class Machine : public PrimaryMachine {
  public:
    using PrimaryMachine::PrimaryMachine;
    std::string controlPanel;
    bool controlPanelLibraryPath(char *path, size_t size) override {
      // snprintf returns the length the whole path needs, so a path that was cut short gives false
      // and is not used.
      return std::snprintf(path, size, "%s", controlPanel.c_str()) < static_cast<int>(size);
    }
    bool readValue(const char *path, const char *name, RegistryValue *out) override {
      // Adds one value to the driver key, the date. Everything else, the memory size included, is
      // left to the base class.
      if (std::string(name) != "DriverDate" || !keyExists(path))
        return PrimaryMachine::readValue(path, name, out);
      *out = RegistryValue{};
      out->type = REG_SZ;
      // sizeof counts the terminator, so the size is 9 for eight characters, as a REG_SZ value
      // stores it.
      out->size = sizeof "6-2-2010";
      std::memcpy(out->data, "6-2-2010", out->size);
      return true;
    }
  } machine("PCI\\VEN_10DE&DEV_11C0&SUBSYS_099510DE&REV_A1", 512, 1);
  backend_test::NvCplStandIn standIn;
  ASSERT_TRUE(standIn.loaded()) << standIn.path;
  // Set before start-up, as the library is looked for at this path during detection.
  machine.controlPanel = standIn.path;
  // The length of 7 is given so that the terminating zero after "258.96" is part of the field. The
  // 1024 MB differ from the registry's 512, so the check below shows which source was used.
  standIn.configure(std::string("258.96\0", 7), 1024, true);
  SetProbeSystemReader(&machine);
  SetAtiEscapeTransport(&machine);
  // No profile means no NVAPI and so no frame buffer size, which lets the control panel come next
  // in the chain.
  start(nullptr);
  EXPECT_EQ(1, ProbeGPU::getPrimaryVendorCode());
  EXPECT_STREQ("Forceware 258.96 (6-2-2010)", ProbeGPU::getDriverDescription());
  EXPECT_EQ(1024, ProbeGPU::getGraphicsMemorySize());
}

// The per-vendor readings at full load (the profile's clock held at 30 s):
// each comes from the board behind the position, through its vendor's
// library; the readings one vendor lacks are refused.
TEST_F(ProbeGpuLibrary, ReadingsOfEachVendorComeFromItsBoard) {
  start("mixed.profile");
  ASSERT_TRUE(ProbeGPU::sortGpusByBus());
  GpuSim &sim = ProcessGpuSim();
  double now = 0;  // the clock restarts at 0 when it is replaced
  // The source has to be installed while `now` is 0 and moved to 30 afterwards. Installed at 30,
  // it would put the start of the profile there and the elapsed time would be 0.
  sim.SetTimeSource([&now] { return now; });
  now = 30;
  const struct {
    const char *name;
    int32_t bus;
    int profileIndex;
    bool nvidia;
    // The GTX 680 has a TDP of 195 W at a target of 100 percent, so 195 x 100 x 10 is 195000 mW.
    // The AMD row's 0 is not compared, as its reading is refused.
    uint32_t powerLimitMw;  // tdp x target percent x 10
  } boards[] = {
      {"AMD Radeon HD 6950", 1, 2, false, 0},
      {"NVIDIA GeForce GTX 680", 2, 1, true, 195000},
      {"NVIDIA GeForce GTX 660", 3, 0, true, 140000},
  };
  for (const auto &b : boards) {
    SCOPED_TRACE(b.name);
    const int32_t n = onBus(b.bus);
    // Stops here if the bus is missing, so that a -1 does not turn into a string of refused
    // readings below.
    ASSERT_GE(n, 0);
    BoardReading r;
    ASSERT_TRUE(sim.Reading(b.profileIndex, &r));
    EXPECT_GT(r.load, 50.0) << "the profile's load step";

    float fanPercent = -1, fanRpm = -1;
    ASSERT_TRUE(ProbeGPU::readGpuFan(n, &fanPercent, &fanRpm));
    EXPECT_NEAR(r.fanPercent, fanPercent, 1.0);
    float load = -1, controller = -1;
    ASSERT_TRUE(ProbeGPU::readGpuUsage(n, &load, &controller));
    EXPECT_NEAR(r.load, load, 1.0);
    int32_t level = -1;
    // The shader clock starts at -1 because the AMD check expects an exact 0: the value has to be
    // written and not merely left alone.
    float gpuMhz = 0, memoryMhz = 0, shaderMhz = -1, levelVolts = 0;
    ASSERT_TRUE(ProbeGPU::readGpuCurrentPerfLevel(n, &level, &gpuMhz, &memoryMhz, &shaderMhz, &levelVolts));
    EXPECT_NEAR(r.gpuMhz, gpuMhz, 1.0);
    EXPECT_NEAR(r.memoryMhz, memoryMhz, 1.0);
    float volts = 0, limitPercent = 0;
    uint32_t limitMw = 0;
    // Fan speed in rpm and memory controller load are compared only for NVIDIA. Voltage and power
    // limit are checked for both vendors, as readings here and as refusals in the other branch.
    if (b.nvidia) {
      EXPECT_NEAR(r.fanRpm, fanRpm, 1.0);
      EXPECT_NEAR(r.memoryControllerLoad, controller, 1.0);
      ASSERT_TRUE(ProbeGPU::readGpuVoltage(n, &volts));
      EXPECT_NEAR(r.volts, volts, 0.01);
      ASSERT_TRUE(ProbeGPU::readGpuPowerLimit(n, &limitPercent, &limitMw));
      EXPECT_NEAR(100.0f, limitPercent, 0.01f);
      EXPECT_EQ(b.powerLimitMw, limitMw);
    } else {
      EXPECT_NEAR(r.volts, levelVolts, 0.01) << "AMD's voltage is its current level's";
      EXPECT_FLOAT_EQ(0.0f, shaderMhz) << "no shader clock on AMD";
      EXPECT_FALSE(ProbeGPU::readGpuVoltage(n, &volts));
      EXPECT_FALSE(ProbeGPU::readGpuPowerLimit(n, &limitPercent, &limitMw));
    }
  }
  // The installed source refers to the local `now`, so it has to be replaced before the test
  // returns and the simulator asks for the time again.
  sim.SetTimeSource(SteadyTimeSource());  // `now` ends here
}

TEST_F(ProbeGpuLibrary, FullLoadHeatsAtTheProfilesRateUntilItsLimit) {
  start("full-load.profile");
  ASSERT_EQ(2, ProbeGPU::getGpuCount());
  ASSERT_TRUE(ProbeGPU::sortGpusByBus());
  // Both boards: 40 degrees at the start, 5 degrees per second, limit 70.
  const double start = 40, rate = 5, limit = 70;
  GpuSim &sim = ProcessGpuSim();
  // Replacing the source restarts the profile's clock, so the time spent on start-up does not
  // count as heating.
  sim.SetTimeSource(SteadyTimeSource());  // the course starts now

  auto expectedAt = [&](double t) { return std::min(limit, start + rate * t); };
  float first[2], second[2];
  double firstAt[2], secondAt[2];
  for (int32_t n = 0; n < 2; ++n) {
    first[n] = ProbeGPU::readGpuTemperature(n);
    // The time is noted right after its own reading, so a delay between the boards does not spoil
    // the comparison. The expected rise is worked out from these times and not from the nominal 3
    // s.
    firstAt[n] = sim.Elapsed();
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));
  for (int32_t n = 0; n < 2; ++n) {
    second[n] = ProbeGPU::readGpuTemperature(n);
    secondAt[n] = sim.Elapsed();
  }
  for (int32_t n = 0; n < 2; ++n) {
    SCOPED_TRACE(ProbeGPU::getGpuName(n));
    const double rise = second[n] - first[n];
    const double expectedRise = expectedAt(secondAt[n]) - expectedAt(firstAt[n]);
    EXPECT_NEAR(expectedRise, rise, 1.0) << "from " << first[n] << " to " << second[n];
    // Guards against both sides being wrong together: if the clock stood still, the expected and
    // the measured rise would both be 0 and agree.
    EXPECT_GT(rise, 10.0) << "about 15 degrees in 3 s";
  }

  // The limit is reached at 6 s, and the wait goes on to 7 s to leave a margin. It looks at the
  // simulator's clock, so the time already used by the readings counts.
  while (sim.Elapsed() < 7.0)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int32_t n = 0; n < 2; ++n)
    EXPECT_FLOAT_EQ(70.0f, ProbeGPU::readGpuTemperature(n)) << "stops at the limit";
  // One more second would add 5 degrees if the limit only slowed the heating and did not end it.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (int32_t n = 0; n < 2; ++n)
    EXPECT_FLOAT_EQ(70.0f, ProbeGPU::readGpuTemperature(n)) << "and stays there";
}

}  // namespace
