// The AMD back end on the simulated library: detection, readings, the
// library's failures, and the multi-GPU escape.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "adl_escape.h"
#include "amd_decode.h"
#include "backend_test_support.h"

using namespace gpu_sensors;
using backend_test::QuietSystemReader;
using backend_test::SimulatedDrivers;

namespace {

// Answers no escape: the tests of detection do not reach a driver.
class NoEscape : public AtiEscapeTransport {
public:
  int calls = 0;
  bool extEscape(int, const uint8_t *, size_t, uint8_t *, size_t, int *) override {
    ++calls;
    return false;
  }
  bool kmtEscape(const char *, uint8_t *, size_t, long *) override {
    ++calls;
    return false;
  }
};

// Fixture that replaces the escape transport for the length of one test. The base is set up first
// and torn down last, and TearDown passes null so that no pointer to the dying noEscape member
// stays behind.
class AmdBackend : public SimulatedDrivers {
public:
  NoEscape noEscape;
  void SetUp() override {
    SimulatedDrivers::SetUp();
    SetAtiEscapeTransport(&noEscape);
  }
  void TearDown() override {
    SetAtiEscapeTransport(nullptr);
    SimulatedDrivers::TearDown();
  }
  // A failed ASSERT_TRUE here ends only this helper; the calling test goes on with the failure
  // recorded. The clock goes back to 0 for the loaded profile, which is why the first test can
  // expect the starting temperature.
  void loadMixed() {
    GpuProfile profile;
    std::string error;
    ASSERT_TRUE(LoadGpuProfileFile(std::string(GPU_SENSORS_PROFILE_DIR) + "/mixed.profile",
                                   &profile, &error))
        << error;
    now = 0;
    sim.Load(profile);
  }
};

// Checks everything ATI_Init fills in by itself, with no reader called afterwards: the counts, the
// ids, the names, the first temperature and the table of levels.
TEST_F(AmdBackend, OneRecordPerBoardWithItsFacts) {
  loadMixed();
  ASSERT_TRUE(ATI_Init(&caps));
  EXPECT_EQ(2, caps.adlAdapterCount) << "two outputs";
  EXPECT_EQ(1, caps.amdGpuCount);
  EXPECT_EQ(1, caps.amdMultiGpuCount);
  ASSERT_EQ(1, recordCount()) << "the second output of the same board is skipped";
  const GpuRecord *r = record(0);
  EXPECT_EQ(kGpuRecordAdl, r->type);
  EXPECT_EQ(1, r->busNumber);
  EXPECT_GE(r->adlAdapterIndex, 0);
  EXPECT_EQ(0x1002, r->pciVendorId);
  EXPECT_EQ(0x6719, r->pciDeviceId);
  EXPECT_EQ(0x1682, r->pciSubsystemVendorId);
  EXPECT_EQ(0x3122, r->pciSubsystemDeviceId);
  EXPECT_STREQ("AMD Radeon HD 6950", r->name) << "the database's name";
  EXPECT_STREQ("Cayman PRO", r->codename);
  EXPECT_GT(r->dbRops, 0);
  EXPECT_FLOAT_EQ(42.0f, r->gpuTemperature);
  EXPECT_STRCASEEQ("GDDR5", r->memoryType);
  ASSERT_EQ(3, r->perfLevelCount);
  // Rows are levels; columns are GPU MHz, memory MHz and core volts.
  const float expected[3][3] = {{250, 150, 0.9f}, {500, 1250, 1.0f}, {800, 1250, 1.1f}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(expected[k][0], r->perfLevels[k].gpuMhz) << "level " << k;
    EXPECT_FLOAT_EQ(expected[k][1], r->perfLevels[k].memoryMhz) << "level " << k;
    EXPECT_NEAR(expected[k][2], r->perfLevels[k].coreVolts, 1e-6) << "level " << k;
    EXPECT_EQ(0u, r->perfLevels[k].levelId);
  }
}

// Moves the simulated clock after detection and checks that each reader fetches a fresh value
// instead of repeating what ATI_Init stored.
TEST_F(AmdBackend, ReadingsFollowTheBoard) {
  loadMixed();
  ASSERT_TRUE(ATI_Init(&caps));
  GpuRecord *r = record(0);
  now = 40;  // under full load since 5 s
  // Temperature and fan are compared with the simulator's own reading of the board, within a
  // tolerance; load, clocks and voltage have fixed values under full load.
  BoardReading expected;
  ASSERT_TRUE(sim.Reading(2, &expected));
  ASSERT_TRUE(AMD_Display_Library_ReadGpuTemperature(r));
  EXPECT_NEAR(expected.temperature, r->gpuTemperature, 0.01);
  // 42 is the value detection stored at time 0, so a reader that left the record alone would fail
  // here.
  EXPECT_GT(r->gpuTemperature, 42.0f);
  ASSERT_TRUE(AMD_Display_Library_ReadGpuActivity(r));
  EXPECT_FLOAT_EQ(100.0f, r->gpuLoad);
  // Starts at a value that is no level, so an id that was never written shows up. Level 2 is the
  // last of the three, 800 and 1250 MHz at 1.1 V.
  int32_t id = -1;
  float gpu = 0, memory = 0, volts = 0;
  ASSERT_TRUE(AMD_Display_Library_ReadCurrentActivity(r, &id, &gpu, &memory, &volts));
  EXPECT_EQ(2, id);
  EXPECT_FLOAT_EQ(800.0f, gpu);
  EXPECT_FLOAT_EQ(1250.0f, memory);
  EXPECT_NEAR(1.1, volts, 1e-6);
  ASSERT_TRUE(AMD_Display_Library_ReadFanSpeed(r));
  EXPECT_NEAR(expected.fanPercent, r->fanPercent, 1.0);
  EXPECT_NEAR(expected.fanRpm, r->fanRpm, 1.0);
  ASSERT_TRUE(AMD_Display_Library_ReadPerfLevels(r, false));
  EXPECT_EQ(3, r->perfLevelCount);
}

// One AMD board on bus 5 with extra lines (global ones before the section).
std::string OneBoard(const std::string &boardLines, const std::string &globalLines = "") {
  // globalLines must precede [amd] and boardLines follow the defaults inside that section. The
  // board idles at 40 degrees and heats by 1 a second under full load, so 5 seconds give 45, which
  // the temperature case below relies on.
  return globalLines + "\nload = full\n[amd]\nbus = 5\ndevice = 0x6719\n"
         "subsystem_vendor = 0x1682\nsubsystem_device = 0x3122\nname = AMD Radeon HD 6900 Series\n"
         "level = 0 250 150 0 0.9\nlevel = 1 800 1250 0 1.1\nidle_temp = 40\ntemp_limit = 80\n"
         "heat_rate = 1\n" + boardLines + "\n";
}

// Each row loads a profile with one fault or oddity, runs ATI_Init, compares its answer and the
// number of records, then looks closer through check. Finding no usable board still counts as
// started; only a library that cannot be used gives false.
TEST_F(AmdBackend, LibraryFaults) {
  struct Case {
    const char *note;
    std::string profile;
    bool started;  // ATI_Init's answer
    // Expected both in the record list and in caps.amdGpuCount.
    int records;
    // Null when the counts say enough. Otherwise it gets the fixture with ATI_Init done and may
    // read record(0).
    std::function<void(AmdBackend &)> check;
  } cases[] = {
      {"no AMD library", OneBoard("", "adl = absent"), false, 0, nullptr},
      {"a required entry point missing", OneBoard("", "fault = missing ADL_Overdrive_Caps"), false,
       0, nullptr},
      {"creation fails", OneBoard("", "fault = fail ADL_Main_Control_Create"), false, 0, nullptr},
      {"first output not present: the board's other output is skipped too",
       OneBoard("outputs = 2\nfault = inactive 0"), true, 0, nullptr},
      {"second output not present", OneBoard("outputs = 2\nfault = inactive 1"), true, 1, nullptr},
      {"not AMD's vendor id", OneBoard("vendor_id = 0x1234"), true, 0, nullptr},
      {"oversized adapter count", OneBoard("", "fault = oversize ADL_Adapter_NumberOfAdapters_Get"),
       true, 1, [](AmdBackend &t) { EXPECT_LE(t.caps.adlAdapterCount, kAdlMaxAdapters); }},
      {"oversized level count", OneBoard("fault = oversize ADL_Overdrive5_ODParameters_Get"), true,
       1,
       [](AmdBackend &t) {
         // The count reported must be cut to the table's bound, and the genuine level 1 must still
         // be read correctly.
         EXPECT_LE(t.record(0)->perfLevelCount, kAdlMaxPerfLevels);
         EXPECT_FLOAT_EQ(800.0f, t.record(0)->perfLevels[1].gpuMhz);
       }},
      {"short UDID: missing ids stay -1, the library's name",
       OneBoard("udid = PCI_VEN_1002&DEV_67"), true, 1,
       [](AmdBackend &t) {
         // The text breaks off after two of the device id's four digits, so the id must be -1 and
         // not 0x67. The name is then the one from the profile, where full ids gave the database's
         // in the first test.
         EXPECT_EQ(0x1002, t.record(0)->pciVendorId);
         EXPECT_EQ(-1, t.record(0)->pciDeviceId);
         EXPECT_EQ(-1, t.record(0)->pciSubsystemVendorId);
         EXPECT_EQ(-1, t.record(0)->pciSubsystemDeviceId);
         EXPECT_STREQ("AMD Radeon HD 6900 Series", t.record(0)->name);
       }},
      {"temperature fails later: false, last value kept",
       OneBoard("fault = fail ADL_Overdrive5_Temperature_Get from 10"), true, 1,
       [](AmdBackend &t) {
         // Before the fault begins at 10, a read succeeds: 40 + 5 = 45. At 20 it fails, and the
         // record must still hold the 45.
         t.now = 5;
         ASSERT_TRUE(AMD_Display_Library_ReadGpuTemperature(t.record(0)));
         const float before = t.record(0)->gpuTemperature;
         EXPECT_NEAR(45.0, before, 0.1);
         t.now = 20;
         EXPECT_FALSE(AMD_Display_Library_ReadGpuTemperature(t.record(0)));
         EXPECT_EQ(before, t.record(0)->gpuTemperature) << "no 0 degrees after a failed read";
       }},
      {"temperature entry missing",
       OneBoard("", "fault = missing ADL_Overdrive5_Temperature_Get"), true, 1,
       [](AmdBackend &t) {
         EXPECT_FALSE(AMD_Display_Library_ReadGpuTemperature(t.record(0)));
         // Detection succeeds without this entry point, and the temperature stays at 0, whereas an
         // unread fan or load stays at -1.
         EXPECT_EQ(0.0f, t.record(0)->gpuTemperature);
       }},
      {"fan entry missing", OneBoard("", "fault = missing ADL_Overdrive5_FanSpeed_Get"), true, 1,
       [](AmdBackend &t) {
         EXPECT_FALSE(AMD_Display_Library_ReadFanSpeed(t.record(0)));
         EXPECT_EQ(-1.0f, t.record(0)->fanPercent);
       }},
      {"activity fails", OneBoard("fault = fail ADL_Overdrive5_CurrentActivity_Get"), true, 1,
       [](AmdBackend &t) {
         // An arbitrary mark: a failed read must leave the caller's variable as it was. Null is
         // passed for the outputs not wanted.
         int32_t id = 7;
         EXPECT_FALSE(AMD_Display_Library_ReadGpuActivity(t.record(0)));
         EXPECT_FALSE(AMD_Display_Library_ReadCurrentActivity(t.record(0), &id, nullptr, nullptr,
                                                              nullptr));
         EXPECT_EQ(7, id);
         EXPECT_EQ(-1.0f, t.record(0)->gpuLoad);
       }},
      {"level parameters fail: no table", OneBoard("fault = fail ADL_Overdrive5_ODParameters_Get"),
       true, 1,
       [](AmdBackend &t) {
         // Count and pointer must agree, so that nobody walks a table that does not exist.
         EXPECT_EQ(0, t.record(0)->perfLevelCount);
         EXPECT_EQ(nullptr, t.record(0)->perfLevels);
       }},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.note);
    ASSERT_TRUE(load(c.profile));
    EXPECT_EQ(c.started, ATI_Init(&caps));
    EXPECT_EQ(c.records, recordCount());
    EXPECT_EQ(c.records, caps.amdGpuCount);
    // Skipped when the count is wrong, since check may use record(0); the mismatch itself is
    // already reported above.
    if (c.check && recordCount() == c.records)
      c.check(*this);
    // All rows share the fixture's caps, so the library and the records must go before the next
    // row, also after a failed start.
    AMD_Display_Library_Shutdown(&caps);
    caps.freeGpuRecords();
  }
}

// Runs detection twice on the same caps. Buses already seen must be forgotten at shutdown, or bus
// 5 would pass for a second output of a known board and give no record.
TEST_F(AmdBackend, DetectsTheSameBoardAgainAfterShutdown) {
  ASSERT_TRUE(load(OneBoard("")));
  ASSERT_TRUE(ATI_Init(&caps));
  EXPECT_FALSE(AMD_Display_Library_Init(&caps)) << "already loaded";
  AMD_Display_Library_Shutdown(&caps);
  EXPECT_EQ(nullptr, caps.adlAdapterInfo);
  // Shutdown leaves the records in place, so one can still be handed to a reader; it must answer
  // false without the library. The records are freed only after this check.
  EXPECT_FALSE(AMD_Display_Library_ReadGpuTemperature(record(0))) << "library unloaded";
  caps.freeGpuRecords();
  ASSERT_TRUE(ATI_Init(&caps));
  EXPECT_EQ(1, recordCount()) << "the bus seen before counts again";
}

TEST_F(AmdBackend, ReadersRefuseOtherRecords) {
  ASSERT_TRUE(load(OneBoard("")));
  ASSERT_TRUE(ATI_Init(&caps));
  GpuRecord nv;
  nv.type = kGpuRecordNvapi;
  // Given a valid adapter index, so that the record's type alone is the reason for refusal.
  nv.adlAdapterIndex = record(0)->adlAdapterIndex;
  EXPECT_FALSE(AMD_Display_Library_ReadGpuTemperature(&nv));
  EXPECT_FALSE(AMD_Display_Library_ReadFanSpeed(&nv));
  EXPECT_FALSE(AMD_Display_Library_ReadGpuActivity(&nv));
  EXPECT_FALSE(AMD_Display_Library_ReadPerfLevels(&nv, true));
  EXPECT_FALSE(AMD_Display_Library_ReadGpuTemperature(nullptr));
}

// ---- Multi-GPU escape -----------------------------------------------------------

class ScriptedEscape : public AtiEscapeTransport {
public:
  // Scripted answers, set by the test before the call; sent, deviceName and extCode keep what the
  // caller passed.
  bool reachable = true;  // the call could be made
  long status = 0;        // D3DKMTEscape's answer
  int result = 0;         // ExtEscape's answer
  int count = 2;          // the GPU count the driver writes
  std::vector<uint8_t> sent;
  std::string deviceName;
  int extCode = 0;

  bool extEscape(int code, const uint8_t *input, size_t inputSize, uint8_t *output,
                 size_t outputSize, int *answer) override {
    extCode = code;
    // Recorded before the reachable check, so an attempt that fails still counts as sent.
    sent.assign(input, input + inputSize);
    if (!reachable)
      return false;
    // The count is a 4-byte integer at offset 4 of the output, written only if the buffer has room
    // for it.
    if (outputSize >= 8)
      std::memcpy(output + 4, &count, 4);
    *answer = result;
    return true;
  }
  bool kmtEscape(const char *name, uint8_t *data, size_t size, long *answer) override {
    deviceName = name;
    // Copied before the count is written, because request and answer share this buffer. Copied
    // later, sent would hold the answer and differ from the block the test compares it with.
    sent.assign(data, data + size);
    if (!reachable)
      return false;
    // The count occupies bytes 220 to 223, hence the minimum of 224.
    if (size >= 224)
      std::memcpy(data + 220, &count, 4);
    *answer = status;
    return true;
  }
};

// Any failure, and an answer of 0, must come out as one GPU. The two paths judge failure
// differently: a negative status on the newer one, a non-zero result on the older one, where an
// answered 3 with result 1 gives 1.
TEST(AtiMultiGpuEscape, CountFromTheDriverOfAnAmdPrimaryAdapter) {
  const char *amd = "PCI\\VEN_1002&DEV_6719&SUBSYS_31221682&REV_00";
  const char *nvidia = "PCI\\VEN_10DE&DEV_1180&SUBSYS_096910DE&REV_A1";
  struct Case {
    const char *note;
    const char *primary;  // null: no primary device
    // Chooses the path: above 5 kmtEscape is expected, at 5 extEscape.
    uint32_t osMajor;
    bool reachable;
    long status;
    int result, answered;
    int expected;
    // Whether a request reaches the transport at all; still true when the adapter cannot be
    // opened.
    bool sent;
  } cases[] = {
      {"Vista path", amd, 6, true, 0, 0, 2, 2, true},
      {"Vista path, negative status", amd, 6, true, -1073741823, 0, 2, 1, true},
      {"Vista path, answer 0", amd, 6, true, 0, 0, 0, 1, true},
      {"Vista path, adapter not opened", amd, 6, false, 0, 0, 2, 1, true},
      {"older path", amd, 5, true, 0, 0, 3, 3, true},
      {"older path, non-zero return is a failure", amd, 5, true, 0, 1, 3, 1, true},
      {"primary adapter not AMD's: nothing sent", nvidia, 6, true, 0, 0, 2, 1, false},
      {"no primary adapter: nothing sent", nullptr, 6, true, 0, 0, 2, 1, false},
  };
  for (const Case &c : cases) {
    // Reader and transport are new for each row, so sent starts empty and an earlier request
    // cannot pass for this one.
    QuietSystemReader reader;
    reader.osMajor = c.osMajor;
    if (c.primary)
      reader.addPrimary(c.primary);
    ScriptedEscape escape;
    escape.reachable = c.reachable;
    escape.status = c.status;
    escape.result = c.result;
    escape.count = c.answered;
    EXPECT_EQ(c.expected, AtiMultiGPUAdapters(reader, escape)) << c.note;
    EXPECT_EQ(c.sent, !escape.sent.empty()) << c.note;
    // The checks below examine the request, so they need one; a missing request has been reported
    // just above.
    if (!c.sent || escape.sent.empty())
      continue;
    if (c.osMajor > 5) {
      uint8_t block[kAtiEscapePrivateSize];
      // Compares with the builder's own output: this shows that the block arrives complete and
      // unchanged, not that its contents are right.
      BuildAtiMultiGpuPrivateBlock(block);
      ASSERT_EQ(sizeof block, escape.sent.size()) << c.note;
      EXPECT_EQ(0, std::memcmp(block, escape.sent.data(), sizeof block)) << c.note;
      EXPECT_EQ("\\\\.\\DISPLAY1", escape.deviceName) << c.note;
    } else {
      EXPECT_EQ(0x7306, escape.extCode) << c.note;
      ASSERT_EQ(kAtiEscapeInputSize, escape.sent.size()) << c.note;
    }
  }
}

TEST(AtiMultiGpuEscape, ThroughWindowsOwnCalls) {
  // Wine's primary adapter is not AMD's: the count is 1 and nothing is sent.
  EXPECT_EQ(1, AtiMultiGPUAdapters());

  // The calls themselves work on this system's primary display device.
  DISPLAY_DEVICEA device = {};
  device.cb = sizeof device;
  bool found = false;
  // found is tested before the next call, so the loop stops with device still describing the
  // primary adapter, whose name is used below.
  for (DWORD i = 0; !found && EnumDisplayDevicesA(nullptr, i, &device, 0); ++i)
    found = (device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0;
  ASSERT_TRUE(found);
  uint8_t block[kAtiEscapePrivateSize];
  BuildAtiMultiGpuPrivateBlock(block);
  long status = 0;
  // Not asserted: whether this call can be made may differ between systems, so its status is only
  // noted in the test report. The extEscape call below must be possible, though its result is left
  // open.
  if (Win32AtiEscapeTransport().kmtEscape(device.DeviceName, block, sizeof block, &status))
    RecordProperty("kmt_escape_status", static_cast<int>(status));
  uint8_t input[kAtiEscapeInputSize];
  BuildAtiMultiGpuInput(input);
  uint8_t output[kAtiEscapeOutputSize] = {};
  int result = 0;
  EXPECT_TRUE(Win32AtiEscapeTransport().extEscape(kAtiEscapeCode, input, sizeof input, output,
                                                  sizeof output, &result));
}

}  // namespace
