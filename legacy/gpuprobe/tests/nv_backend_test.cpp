// The NVIDIA back end on the simulated driver: detection, readings that
// reach their own board, and the driver's failures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "backend_test_support.h"
#include "nv_decode.h"

using namespace gpu_sensors;
using backend_test::SimulatedDrivers;

namespace {

// Runs the NVIDIA back end against a simulated driver and checks what reaches the GPU records and
// the readers' output parameters. A test loads a profile into the simulator, calls NVAPI_Init to
// detect boards into the shared `caps`, then finds a record by position or by bus and passes it to
// the readers. Loading has to come before NVAPI_Init, because detection takes its boards from the
// loaded profile. The readers ask the driver again when called, so moving `now` between two calls
// changes the answer without another detection.
class NvBackend : public SimulatedDrivers {
public:
  // A fatal assertion in a helper leaves only the helper, so after a failed load the calling test
  // goes on. Its own ASSERT on the record count or on the record pointer is what stops it before a
  // missing record is used.
  void loadMixed() {
    GpuProfile profile;
    std::string error;
    ASSERT_TRUE(LoadGpuProfileFile(std::string(GPU_SENSORS_PROFILE_DIR) + "/mixed.profile",
                                   &profile, &error))
        << error;
    // Time 0 has the boards at rest, so the temperatures taken during detection are the idle ones,
    // 33 and 36 degrees.
    now = 0;
    sim.Load(profile);
    NVAPI_Init(&caps);
  }
};

TEST_F(NvBackend, DetectsEachBoardWithItsStaticFacts) {
  loadMixed();
  ASSERT_EQ(2, recordCount());
  EXPECT_EQ(2, caps.nvPhysicalGpuCount);
  EXPECT_EQ(33523, caps.nvDriverVersion);
  EXPECT_STREQ("r334_89-sim", caps.nvBranch);
  EXPECT_EQ(3, record(0)->busNumber) << "driver order: the bus-3 board first";

  // Rows are matched to records by bus number, so their order here does not matter. The order of
  // detection is checked separately, through record(0).
  struct Expected {
    int32_t bus;
    const char *name, *codename;
    int32_t device, subsystemDevice, memoryMb, busWidth, cores, levels, irq;
    float gpuTemp, boardTemp, memoryTemp;
  } boards[] = {
      {3, "NVIDIA GeForce GTX 660", "GK106", 0x11C0, 0x0995, 2048, 192, 960, 2, 17, 33, 27, 0},
      {2, "NVIDIA GeForce GTX 680", "GK104", 0x1180, 0x0969, 4096, 256, 1536, 3, 16, 36, 31, 40},
  };
  for (const Expected &e : boards) {
    const GpuRecord *r = recordOnBus(e.bus);
    ASSERT_NE(nullptr, r) << "bus " << e.bus;
    EXPECT_EQ(kGpuRecordNvapi, r->type);
    EXPECT_NE(nullptr, r->nvPhysicalGpu);
    EXPECT_NE(nullptr, r->nvDisplay);
    EXPECT_STREQ(e.name, r->name);
    EXPECT_STREQ(e.codename, r->codename);
    EXPECT_EQ(0x10DE, r->pciVendorId);
    EXPECT_EQ(e.device, r->pciDeviceId);
    EXPECT_EQ(0x10DE, r->pciSubsystemVendorId);
    EXPECT_EQ(e.subsystemDevice, r->pciSubsystemDeviceId);
    // The device id fills the high half and the vendor the low half: 0x11C0 gives 0x11C010DE.
    EXPECT_EQ(static_cast<uint32_t>(e.device) << 16 | 0x10DE, r->nvDeviceIdWord);
    EXPECT_EQ(e.memoryMb, r->memorySizeMb) << "frame buffer KB / 1024";
    // The record keeps the driver's figure in KB beside the size in MB: 2048 MB stands for 2097152
    // KB.
    EXPECT_EQ(static_cast<uint32_t>(e.memoryMb) * 1024, r->physicalFrameBufferKb);
    EXPECT_STREQ("GDDR5", r->memoryType);
    EXPECT_EQ(e.busWidth, r->memoryBusWidth);
    EXPECT_EQ(e.cores, r->unifiedShaders);
    EXPECT_EQ(e.levels, r->perfLevelCount);
    EXPECT_EQ(e.irq, r->interruptLine);
    EXPECT_EQ(16, r->pcieLanes);
    EXPECT_GT(r->dbTextureUnits, 0);
    EXPECT_FLOAT_EQ(e.gpuTemp, r->gpuTemperature);
    EXPECT_FLOAT_EQ(e.boardTemp, r->boardTemperature);
    EXPECT_FLOAT_EQ(e.memoryTemp, r->memoryTemperature);
  }
  EXPECT_STREQ("80.06.28.00.01", recordOnBus(3)->biosString);
}

TEST_F(NvBackend, ReadersReachTheirOwnBoardWhereverItsRecordIs) {
  loadMixed();
  ASSERT_EQ(2, recordCount());
  // Reorder the list as the sort by bus does.
  GpuRecord *first = record(0), *second = record(1);
  // Both pointers are taken before the list is emptied and used again afterwards, so this relies
  // on clear() dropping the entries but leaving the records alive.
  g_probeGPUState.gpus.clear();
  g_probeGPUState.gpus.append(second);
  g_probeGPUState.gpus.append(first);

  now = 30;  // under full load since 5 s
  // `bus` finds the record and `profileIndex` finds the same board in the simulator. The list now
  // runs 2, 3 while the profile runs 3, 2, so a reader that chose its board by list position would
  // return the other board's figures, for instance 4096 MB where 2048 is due.
  struct Board { int32_t bus; int profileIndex; uint32_t memoryKb; } boards[] = {
      {3, 0, 2048 * 1024}, {2, 1, 4096 * 1024}};
  for (const Board &b : boards) {
    GpuRecord *r = recordOnBus(b.bus);
    BoardReading expected;
    ASSERT_TRUE(sim.Reading(b.profileIndex, &expected));
    // No clock can be -1, so an output the reader failed to write shows up in the comparison.
    int32_t gpuMhz = -1, memoryMhz = -1;
    ASSERT_TRUE(nvReadClocks(r, 0, &gpuMhz, &memoryMhz));
    // The reader gives whole megahertz with the fraction cut off, so the simulator's value is cut
    // the same way before the exact comparison.
    EXPECT_EQ(static_cast<int32_t>(expected.gpuMhz), gpuMhz) << "bus " << b.bus;
    EXPECT_EQ(static_cast<int32_t>(expected.memoryMhz), memoryMhz) << "bus " << b.bus;
    ASSERT_TRUE(nvReadThermal(r));
    EXPECT_NEAR(expected.temperature, r->gpuTemperature, 1.0) << "bus " << b.bus;
    float percent = -1;
    uint32_t mw = 0;
    ASSERT_TRUE(nvReadPowerTopology(r, &percent, &mw));
    // The tolerance is in milliwatts, so the reading may be off by one watt.
    EXPECT_NEAR(expected.powerMilliwatts, mw, 1000) << "bus " << b.bus;
    ASSERT_TRUE(nvReadMemoryUsage(r));
    EXPECT_EQ(b.memoryKb, r->dedicatedVideoMemoryKb) << "bus " << b.bus;
    EXPECT_GT(r->memoryUsed, 0);
    ASSERT_TRUE(nvReadUsages(r));
    EXPECT_FLOAT_EQ(100.0f, r->gpuLoad);
    float volts = 0;
    ASSERT_TRUE(nvReadVoltage(r, &volts));
    EXPECT_NEAR(expected.volts, volts, 0.001) << "bus " << b.bus;
  }
}

TEST_F(NvBackend, PerformanceLevelsAndClockTypes) {
  loadMixed();
  const GpuRecord *gtx680 = recordOnBus(2);
  ASSERT_NE(nullptr, gtx680);

  // The start values are ones the driver would not give. They separate an output that was written
  // from one that was left alone, which the shader clock's -7 depends on.
  uint32_t id = 99;
  float gpu = -1, memory = -1, shader = -7, volts = -1;
  ASSERT_TRUE(nvGetPerfLevel(gtx680, 0, &id, &gpu, &memory, &shader, &volts));
  EXPECT_EQ(0u, id);
  EXPECT_FLOAT_EQ(1058.0f, gpu) << "a clock range gives its maximum";
  EXPECT_FLOAT_EQ(3004.0f, memory);
  EXPECT_FLOAT_EQ(-7.0f, shader) << "P-states 2.0 leave the shader clock unwritten";
  EXPECT_NEAR(1.175, volts, 1e-6);
  // The index counts entries in the board's table, while the id is the P-state number: index 2 is
  // the third and last level, and its id is 8. A null pointer skips a value the caller does not
  // want.
  ASSERT_TRUE(nvGetPerfLevel(gtx680, 2, &id, &gpu, nullptr, nullptr, nullptr));
  EXPECT_EQ(8u, id);
  // With three levels the valid indexes are 0 to 2, so 3 is the first one past the end.
  EXPECT_FALSE(nvGetPerfLevel(gtx680, 3, &id, &gpu, nullptr, nullptr, nullptr));
  EXPECT_FALSE(nvGetPerfLevel(gtx680, -1, &id, &gpu, nullptr, nullptr, nullptr));

  // Starts at 0 so that the expected 8 has to be written. After that the 8 left here makes the
  // expected 0 prove a write as well.
  int32_t current = 0;
  ASSERT_TRUE(nvGetCurrentPerfLevel(gtx680, &current, &gpu, nullptr, nullptr, nullptr));
  EXPECT_EQ(8, current) << "at rest: the lowest level";
  now = 30;
  ASSERT_TRUE(nvGetCurrentPerfLevel(gtx680, &current, &gpu, nullptr, nullptr, nullptr));
  EXPECT_EQ(0, current) << "under full load: the highest level";

  // These two types give fixed figures of the board. Type 2 equals the maximum of level 0's clock
  // range, 1058 MHz.
  struct { int32_t type; int32_t gpuMhz; } clocks[] = {{1, 1006}, {2, 1058}};
  for (auto &c : clocks) {
    int32_t mhz = 0;
    ASSERT_TRUE(nvReadClocks(gtx680, c.type, &mhz, nullptr)) << "type " << c.type;
    EXPECT_EQ(c.gpuMhz, mhz) << "type " << c.type;
  }
  // The start values differ on purpose: if neither call wrote its output, -1 and -2 would still
  // fail the comparison below. Time stands still between the calls, so the current clocks cannot
  // change.
  int32_t typeZero = -1, typeThree = -2;
  ASSERT_TRUE(nvReadClocks(gtx680, 0, &typeZero, nullptr));
  ASSERT_TRUE(nvReadClocks(gtx680, 3, &typeThree, nullptr));
  EXPECT_EQ(typeZero, typeThree) << "clock type 3 asks for the current clocks";
}

// One NVIDIA board with extra lines (global ones before the section).
std::string OneBoard(const std::string &boardLines, const std::string &globalLines = "") {
  // Board lines go last, so they fall inside the [nvidia] section, and global lines go before it.
  // A level line holds id, GPU MHz, memory MHz, shader MHz and volts. From 40 degrees at 1 degree
  // per second under full load, the board is at 45 after 5 s and stops at 80.
  return globalLines + "\nload = full\n[nvidia]\nbus = 4\ndevice = 0x1180\nname = GeForce GTX 680\n"
         "level = 0 1006 3004 1500 1.175\nlevel = 8 324 324 648 0.862\nidle_temp = 40\n"
         "temp_limit = 80\nheat_rate = 1\n" + boardLines + "\n";
}

TEST_F(NvBackend, WithoutAWorkingDriverNoGpu) {
  // Two ways to have no driver: the library is not there, or it is there and its initialization
  // fails. Both must end in an empty list and not in an error.
  const std::string profiles[] = {OneBoard("", "nvapi = absent"),
                                  OneBoard("", "fault = fail NvAPI_Initialize")};
  for (const std::string &profile : profiles) {
    ASSERT_TRUE(load(profile));
    NVAPI_Init(&caps);
    EXPECT_EQ(0, recordCount()) << profile;
    EXPECT_EQ(0, caps.nvPhysicalGpuCount);
    EXPECT_EQ(0, nvGetCoreCount(caps, 0));
  }
}

// Each case needs the one board's record.
TEST_F(NvBackend, DriverFaults) {
  // The table is built before any driver is loaded, so a check is a function that gets the fixture
  // later, once its profile has been detected. An ASSERT inside a check leaves that check only,
  // and the loop still reaches the cleanup after it.
  struct Case {
    const char *note;
    std::string profile;
    std::function<void(NvBackend &)> check;
  } cases[] = {
      {"oversized GPU count: one record per real GPU",
       OneBoard("", "fault = oversize NvAPI_EnumPhysicalGPUs"),
       [](NvBackend &t) { EXPECT_EQ(1, t.recordCount()); }},
      {"bus id fails: bus stays -1", OneBoard("fault = fail NvAPI_GPU_GetBusId"),
       [](NvBackend &t) { EXPECT_EQ(-1, t.record(0)->busNumber); }},
      {"unknown device: NVAPI's name", "[nvidia]\ndevice = 0x0001\nname = Mystery Board\n",
       [](NvBackend &t) {
         EXPECT_STREQ("Mystery Board", t.record(0)->name);
         EXPECT_STREQ("unknown", t.record(0)->codename);
       }},
      {"P-states 2.0 fail: the older table with shader clocks",
       OneBoard("fault = fail NvAPI_GPU_GetPstates20"),
       [](NvBackend &t) {
         EXPECT_EQ(2, t.record(0)->perfLevelCount);
         float gpu = 0, shader = 0;
         // Index 1 is the level with id 8. Unlike the P-states 2.0 path, the older table does
         // write the shader clock, here 648 MHz.
         ASSERT_TRUE(nvGetPerfLevel(t.record(0), 1, nullptr, &gpu, nullptr, &shader, nullptr));
         EXPECT_FLOAT_EQ(324.0f, gpu);
         EXPECT_FLOAT_EQ(648.0f, shader);
       }},
      {"both P-state tables fail",
       OneBoard("fault = fail NvAPI_GPU_GetPstates20\nfault = fail NvAPI_GPU_GetPstatesInfo"),
       [](NvBackend &t) {
         EXPECT_EQ(0, t.record(0)->perfLevelCount);
         EXPECT_FALSE(nvReadPstates(t.record(0)));
         // This output is written even on failure: the 5 must become -1, so a caller cannot
         // mistake an old id for the current level.
         int32_t id = 5;
         EXPECT_FALSE(nvGetCurrentPerfLevel(t.record(0), &id, nullptr, nullptr, nullptr, nullptr));
         EXPECT_EQ(-1, id);
       }},
      {"oversized P-state count", OneBoard("fault = oversize NvAPI_GPU_GetPstates20"),
       [](NvBackend &t) { EXPECT_LE(t.record(0)->perfLevelCount, kNvMaxPstates20); }},
      {"oversized sensor count", OneBoard("fault = oversize NvAPI_GPU_GetThermalSettings"),
       [](NvBackend &t) {
         EXPECT_TRUE(nvReadThermal(t.record(0)));
         // At rest the board is at its idle_temp of 40, so the real sensor was read in spite of
         // the inflated count.
         EXPECT_FLOAT_EQ(40.0f, t.record(0)->gpuTemperature);
       }},
      {"thermal read fails later: false, last value kept",
       OneBoard("fault = fail NvAPI_GPU_GetThermalSettings from 10"),
       [](NvBackend &t) {
         // The fault starts at 10 s, so this read still works and gives 40 + 5 x 1 = 45 degrees.
         t.now = 5;
         ASSERT_TRUE(nvReadThermal(t.record(0)));
         const float before = t.record(0)->gpuTemperature;
         EXPECT_NEAR(45.0, before, 0.5);
         // By now the board itself would be near 60 degrees, below its limit of 80. An unchanged
         // 45 therefore means the old value was kept, not that the temperature stood still.
         t.now = 20;
         EXPECT_FALSE(nvReadThermal(t.record(0)));
         EXPECT_EQ(before, t.record(0)->gpuTemperature);
       }},
      {"tachometer and coolers fail: fan read false",
       OneBoard("fault = fail NvAPI_GPU_GetTachReading",
                "fault = missing NvAPI_GPU_GetCoolerSettings"),
       [](NvBackend &t) {
         EXPECT_FALSE(nvReadFan(t.record(0)));
         EXPECT_EQ(-1.0f, t.record(0)->fanRpm);
         EXPECT_EQ(-1.0f, t.record(0)->fanPercent);
       }},
      {"tachometer fails, coolers answer", OneBoard("fault = fail NvAPI_GPU_GetTachReading"),
       [](NvBackend &t) {
         // One working source is enough for success. The field of the failed source keeps its -1,
         // so callers have to look at each value and not only at the result.
         EXPECT_TRUE(nvReadFan(t.record(0)));
         EXPECT_EQ(-1.0f, t.record(0)->fanRpm);
         EXPECT_GT(t.record(0)->fanPercent, 0.0f);
       }},
      {"usages missing: false, loads kept", OneBoard("", "fault = missing NvAPI_GPU_GetUsages"),
       [](NvBackend &t) {
         EXPECT_FALSE(nvReadUsages(t.record(0)));
         // Detection could not read a load either, so the field still holds its start value of -1.
         EXPECT_EQ(-1.0f, t.record(0)->gpuLoad);
       }},
      {"no display: memory use not read from another GPU's display", OneBoard("displays = 0"),
       [](NvBackend &t) {
         EXPECT_EQ(nullptr, t.record(0)->nvDisplay);
         EXPECT_FALSE(nvReadMemoryUsage(t.record(0)));
       }},
      {"oversized power channel count",
       OneBoard("fault = oversize NvAPI_GPU_ClientPowerTopologyGetStatus"),
       [](NvBackend &t) {
         float percent = -1;
         // The inflated channel count must not make the whole read fail: a real percentage still
         // comes back.
         EXPECT_TRUE(nvReadPowerTopology(t.record(0), &percent, nullptr));
         EXPECT_GT(percent, 0.0f);
       }},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.note);
    ASSERT_TRUE(load(c.profile));
    NVAPI_Init(&caps);
    ASSERT_GT(recordCount(), 0);
    c.check(*this);
    // Records must go before the next profile is loaded, because the checks take record(0) as the
    // board of their own case.
    caps.freeGpuRecords();
  }
}

TEST_F(NvBackend, ReadersRefuseOtherRecords) {
  ASSERT_TRUE(load(OneBoard("")));
  NVAPI_Init(&caps);
  // The driver is loaded and works here, so a refusal comes from the record's type and not from a
  // failing call.
  GpuRecord amd;
  amd.type = kGpuRecordAdl;
  float value = 0;
  int32_t mhz = 0;
  EXPECT_FALSE(nvReadThermal(&amd));
  EXPECT_FALSE(nvReadFan(&amd));
  EXPECT_FALSE(nvReadUsages(&amd));
  EXPECT_FALSE(nvReadMemoryUsage(&amd));
  EXPECT_FALSE(nvReadClocks(&amd, 0, &mhz, &mhz));
  EXPECT_FALSE(nvReadVoltage(&amd, &value));
  EXPECT_FALSE(nvReadPowerPolicies(&amd, &value, nullptr));
  EXPECT_FALSE(nvReadThermal(nullptr));
  EXPECT_FALSE(nvGetPerfLevel(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr));
  // One board is present, so index 1 is the first past the end. Together with -1 below this covers
  // both sides of the range, and the answer is 0 rather than a read outside the list.
  EXPECT_EQ(0, nvGetCoreCount(caps, 1));
  EXPECT_EQ(0u, nvPhysicalFrameBufferKb(caps, -1));
}

}  // namespace
