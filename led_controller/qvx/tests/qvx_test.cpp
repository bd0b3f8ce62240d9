// QVX on simulated drivers: detection, names, readings and the logo LED.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "gpu_sim.h"
#include "sim_test_util.h"
#include "qvx.h"

using namespace gpu_sensors;

namespace {

// Simulated drivers on a clock the test holds, plugged into QVX; QVX is
// stopped at the end.
class QvxTest : public testing::Test {
public:
  // Declared before sim so that it is initialised before the simulator can call the lambda that
  // reads it.
  double now = 0;
  GpuSim sim{[this] { return now; }};

  void SetUp() override { QvxSetPorts(&sim.Nv(), &sim.Adl()); }
  // QvxStop still calls the driver (NvAPI_Unload), so it has to run while the simulated ports are
  // plugged in.
  void TearDown() override {
    QvxStop();
    QvxSetPorts(nullptr, nullptr);
  }

  void Load(const std::string &text) { LoadProfileText(sim, text); }

  // Returns copies in the order the calls were made, so back() is the latest one and size() tells
  // how often the driver was reached.
  std::vector<SimCallRecord> Calls(const char *name) {
    std::vector<SimCallRecord> out;
    for (const SimCallRecord &c : sim.CallRecord())
      if (std::strcmp(c.call, name) == 0)
        out.push_back(c);
    return out;
  }
};

// What one record should hold after detection. The sign of adlAdapter also decides which vendor's
// handle check the test makes.
struct ExpectedGpu {
  const char *name;
  uint64_t vendor, device;
  int32_t adlAdapter;  // -1: an NVIDIA record
  // 5 or 6 as reported by the board; 0 for NVIDIA records, for boards without Overdrive and when
  // the caps call fails.
  int32_t overdrive;
  const char *codename;
};

// One simulated machine and the records expected from it, in index order. An empty list still
// requires QvxStart to succeed.
struct DetectionCase {
  const char *what;
  const char *profile;  // null: no profile at all
  std::vector<ExpectedGpu> gpus;
};

// The tests are named after the row's index (case0, case1 and so on), so a row inserted in the
// middle renames those after it. Add new rows at the end to keep the names stable.
const DetectionCase kDetectionCases[] = {
    {"no driver libraries: QVX still starts, with no GPU", nullptr, {}},
    {"libraries declared absent although boards exist",
     "nvapi = absent\nadl = absent\n[nvidia]\ndevice = 0x1180\n[amd]\ndevice = 0x6719\n", {}},
    {"NVIDIA first in enumeration order, then AMD in ADL order",
     "[amd]\nbus = 1\ndevice = 0x6798\nname = Tahiti\n[nvidia]\nbus = 3\ndevice = 0x1180\nname = GeForce GTX 680\n"
     "[nvidia]\nbus = 2\ndevice = 0x11C0\nsubsystem_vendor = 0x1462\nsubsystem_device = 0x2881\n"
     "name = GeForce GTX 660\n",
     {{"GeForce GTX 680", 0x10DE, 0x1180, -1, 0, "GK104"},  // NVIDIA names stay NVAPI's
      {"GeForce GTX 660", 0x10DE, 0x11C0, -1, 0, "GK106"},  // another maker's 660 too
      {"AMD Radeon HD 7970", 0x1002, 0x6798, 0, 5, "Tahiti XT"}}},
    {"our own GTX 660 board is named by the override",
     "[nvidia]\ndevice = 0x11C0\nsubsystem_vendor = 0x1E5A\nsubsystem_device = 0x2660\nname = GeForce GTX 660\n",
     {{kQvxOwnBoardName, 0x10DE, 0x11C0, -1, 0, "GK106"}}},
    {"AMD 0x68F9 / 0x2126 is an HD 6350",
     "[amd]\ndevice = 0x68F9\nsubsystem_vendor = 0x1028\nsubsystem_device = 0x2126\nname = AMD Radeon HD 5450\n",
     {{"AMD Radeon HD 6350", 0x1002, 0x68F9, 0, 5, "Cedar"}}},
    {"an inactive adapter is skipped",
     "[amd]\ndevice = 0x6719\noutputs = 2\nfault = inactive 0\n", {{"AMD Radeon HD 6950", 0x1002, 0x6719, 1, 5, "Cayman PRO"}}},
    {"two active adapters on one bus give two records",
     "[amd]\ndevice = 0x6719\noutputs = 2\n",
     {{"AMD Radeon HD 6950", 0x1002, 0x6719, 0, 5, "Cayman PRO"},
      {"AMD Radeon HD 6950", 0x1002, 0x6719, 1, 5, "Cayman PRO"}}},
    {"Overdrive caps reporting 6", "[amd]\ndevice = 0x6719\noverdrive = 6\n",
     {{"AMD Radeon HD 6950", 0x1002, 0x6719, 0, 6, "Cayman PRO"}}},
    {"a failing Overdrive caps call keeps version 0",
     "[amd]\ndevice = 0x6719\nfault = fail ADL_Overdrive_Caps\n",
     {{"AMD Radeon HD 6950", 0x1002, 0x6719, 0, 0, "Cayman PRO"}}},
    {"a board without Overdrive", "[amd]\ndevice = 0x6719\noverdrive = none\n",
     {{"AMD Radeon HD 6950", 0x1002, 0x6719, 0, 0, "Cayman PRO"}}},
    {"a required ADL entry point missing: no AMD record",
     "fault = missing ADL_Overdrive_Caps\n[amd]\ndevice = 0x6719\n[nvidia]\ndevice = 0x1180\nname = GeForce GTX 680\n",
     {{"GeForce GTX 680", 0x10DE, 0x1180, -1, 0, "GK104"}}},
    {"NVAPI that fails to initialise: only AMD",
     "fault = fail NvAPI_Initialize\n[nvidia]\ndevice = 0x1180\n[amd]\ndevice = 0x6719\n",
     {{"AMD Radeon HD 6950", 0x1002, 0x6719, 0, 5, "Cayman PRO"}}},
    {"a UDID too short for its ids: the ids stay 0 and the adapter's name is kept",
     "[amd]\nudid = PCI_VEN_1002&DEV_67\nname = Short UDID board\n",
     {{"Short UDID board", 0x1002, 0, 0, 5, ""}}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DetectionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DetectionCase &c, std::ostream *os) { *os << c.what; }

class QvxDetection : public QvxTest, public testing::WithParamInterface<DetectionCase> {};

TEST_P(QvxDetection, ListsTheExpectedGpus) {
  const DetectionCase &c = GetParam();
  // A null profile empties the simulator, which is different from a profile that declares boards
  // but marks the libraries absent.
  if (c.profile)
    Load(c.profile);
  else
    sim.Clear();
  ASSERT_TRUE(QvxStart());
  // Has to be an ASSERT: the loop below indexes c.gpus with QVX's own count and would run past its
  // end if the two differed.
  ASSERT_EQ(QvxGpuCount(), static_cast<int>(c.gpus.size()));
  for (int i = 0; i < QvxGpuCount(); ++i) {
    SCOPED_TRACE("GPU " + std::to_string(i));
    const QvxGpuRecord &r = *QvxGpu(i);
    const ExpectedGpu &e = c.gpus[i];
    EXPECT_STREQ(r.name, e.name);
    EXPECT_EQ(r.pciVendorId, e.vendor);
    EXPECT_EQ(r.pciDeviceId, e.device);
    EXPECT_STREQ(r.codename, e.codename);
    EXPECT_EQ(r.overdriveVersion, e.overdrive);
    // An AMD record must have a null nvHandle and an NVIDIA record a non-null one; the NVIDIA
    // readers test that handle before they call the driver.
    if (e.adlAdapter >= 0) {
      EXPECT_EQ(r.adlAdapterIndex, e.adlAdapter);
      EXPECT_EQ(r.nvHandle, nullptr);
    } else {
      EXPECT_NE(r.nvHandle, nullptr);
    }
  }
  // One past the last index gives null. The LED functions rely on this instead of checking the
  // range themselves.
  EXPECT_EQ(QvxGpu(QvxGpuCount()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, QvxDetection, testing::ValuesIn(kDetectionCases),
                         [](const testing::TestParamInfo<DetectionCase> &info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the descriptive text in `what` can't be used.
                           return "case" + std::to_string(info.index);
                         });

TEST_F(QvxTest, DatabaseFactsOfAKnownBoard) {
  // Bus and slot come from the profile; the shader, texture, ROP and power figures checked below
  // aren't in it and must come from the board database, found by vendor and device id.
  Load("[nvidia]\ndevice = 0x11C0\nbus = 4\nslot = 2\nname = GeForce GTX 660\n");
  ASSERT_TRUE(QvxStart());
  ASSERT_EQ(QvxGpuCount(), 1);
  const QvxGpuRecord &r = *QvxGpu(0);
  EXPECT_EQ(r.unifiedShaders, 960);
  EXPECT_EQ(r.textureUnits, 80);
  EXPECT_EQ(r.rops, 24);
  EXPECT_EQ(r.boardPowerWatts, 140);
  EXPECT_EQ(r.busNumber, 4);
  EXPECT_EQ(r.busSlot, 2);
  // The rows the library names exist in its own tables.
  EXPECT_GE(GpuDb_FindRow(0x10DE, 0x11C0), 0);
  EXPECT_GE(GpuDb_FindRow(0x1002, 0x68F9), 0);
  // An unknown device gives row -1, and GpuDb_GetName accepts that row and answers with an empty
  // name, so a lookup can be passed on without a check in between.
  EXPECT_EQ(GpuDb_FindRow(0x10DE, 0), -1);
  EXPECT_STREQ(GpuDb_GetName(0x10DE, -1), "");
}

TEST_F(QvxTest, StopFreesTheRecordsAndAStartFindsThemAgain) {
  Load("[nvidia]\ndevice = 0x1180\n[amd]\ndevice = 0x6719\n");
  ASSERT_TRUE(QvxStart());
  EXPECT_EQ(QvxGpuCount(), 2);
  // Stopping must leave no records and no library state, since the readers take a null state to
  // mean that the library is not loaded.
  ASSERT_TRUE(QvxStop());
  EXPECT_EQ(QvxGpuCount(), 0);
  EXPECT_EQ(QvxInstance().nvapi, nullptr);
  EXPECT_EQ(QvxInstance().adl, nullptr);
  ASSERT_TRUE(QvxStart());
  EXPECT_EQ(QvxGpuCount(), 2);
  // Only the explicit stop has unloaded NVAPI so far. The second start is undone later, in
  // TearDown.
  EXPECT_EQ(Calls("NvAPI_Unload").size(), 1u);
}

TEST(QvxUdid, LengthIsCheckedBeforeEachId) {
  // The four ids expected from one string. A 0 stands for an id that is cut off or malformed.
  struct Case {
    const char *udid;
    size_t bufferSize;
    uint64_t vendor, device, subVendor, subDevice;
  };
  // The ids are judged one by one, so a bad one doesn't spoil the others. In SUBSYS_21261028 the
  // first four digits are the subsystem device and the last four its vendor; with one digit
  // missing, 2126 is still read and the vendor stays 0. A buffer size of 21 ends right after
  // DEV_68F9 (8 + 4 + 5 + 4 characters), so both subsystem ids stay 0.
  const Case cases[] = {
      {"PCI_VEN_1002&DEV_68F9&SUBSYS_21261028&REV_00", 256, 0x1002, 0x68F9, 0x1028, 0x2126},
      {"PCI_VEN_1002&DEV_68F9&SUBSYS_2126102", 256, 0x1002, 0x68F9, 0, 0x2126},  // one digit short
      {"PCI_VEN_1002&DEV_6", 256, 0x1002, 0, 0, 0},
      {"PCI_VEN_10", 256, 0, 0, 0, 0},
      {"", 256, 0, 0, 0, 0},
      // An unterminated buffer is read only up to its end.
      {"PCI_VEN_1002&DEV_68F9&SUBSYS_21261028&REV_00", 21, 0x1002, 0x68F9, 0, 0},
      {"PCI_VEN_zz02&DEV_68F9", 256, 0, 0x68F9, 0, 0},  // malformed digits
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.udid);
    const QvxPciIds ids = QvxParseUdid(c.udid, c.bufferSize);
    EXPECT_EQ(ids.vendorId, c.vendor);
    EXPECT_EQ(ids.deviceId, c.device);
    EXPECT_EQ(ids.subsystemVendorId, c.subVendor);
    EXPECT_EQ(ids.subsystemDeviceId, c.subDevice);
  }
  EXPECT_EQ(QvxParseUdid(nullptr, 256).vendorId, 0u);
}

TEST(QvxIllumination, ParameterBlockBytes) {
  NvIlluminationBlock block{};
  // The handle is never dereferenced, only its bits are written. All its nonzero bytes differ, so
  // a swapped byte order or a handle cut to 32 bits would show.
  const auto handle = reinterpret_cast<NvPhysicalGpuHandle>(static_cast<uintptr_t>(0x0000123456789ABCull));
  QvxBuildIlluminationBlock(handle, 57, &block);
  // The fields add up to 4 + 4 + 8 + 4 + 4 = 24 bytes. That size, 0x18, is also the low half of
  // the version word, as is usual in NVAPI, with structure version 1 above it.
  const uint8_t expected[24] = {
      0x18, 0x00, 0x01, 0x00,                          // version 0x10018
      0x00, 0x00, 0x00, 0x00,                          // padding before the handle
      0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00,  // handle, 64-bit
      0x00, 0x00, 0x00, 0x00,                          // attribute 0: logo brightness
      0x39, 0x00, 0x00, 0x00,                          // value 57
  };
  // Equal sizes are required first so that the loop can't read past either array.
  ASSERT_EQ(sizeof block.bytes, sizeof expected);
  for (size_t i = 0; i < sizeof expected; ++i)
    EXPECT_EQ(block.bytes[i], expected[i]) << "byte " << i;
}

TEST(QvxIllumination, BrightnessIsClampedThenTruncated) {
  // 99.99 gives 99 and 0.5 gives 0 because the fraction is dropped, not rounded. NaN fails every
  // comparison and must still end up as 0.
  const struct {
    float in;
    uint32_t out;
  } cases[] = {
      {57.8f, 57}, {104.0f, 100}, {-3.0f, 0}, {250.0f, 100}, {42.9f, 42}, {150.0f, 100},
      {0.0f, 0},   {100.0f, 100}, {99.99f, 99}, {0.5f, 0},   {std::nanf(""), 0},
  };
  for (const auto &c : cases)
    EXPECT_EQ(QvxLogoBrightnessValue(c.in), c.out) << c.in;
}

TEST_F(QvxTest, LedSupportAndBrightnessReachTheDriver) {
  // NVIDIA boards come first, so index 0 has the LED, 1 is a board without one, 2 is the AMD board
  // and 3 doesn't exist.
  Load("[nvidia]\ndevice = 0x1180\nled = yes\nled_brightness = 20\n"
       "[nvidia]\ndevice = 0x1184\n"
       "[amd]\ndevice = 0x6719\n");
  ASSERT_TRUE(QvxStart());
  ASSERT_EQ(QvxGpuCount(), 3);
  EXPECT_TRUE(IsGpuLedSupported(0));
  EXPECT_FALSE(IsGpuLedSupported(1));  // the driver answers "not supported"
  EXPECT_FALSE(IsGpuLedSupported(2));  // AMD
  EXPECT_FALSE(IsGpuLedSupported(3));  // no such GPU
  EXPECT_FALSE(IsGpuLedSupported(-1));

  const struct {
    float brightness;
    int shown;
  } cases[] = {{250.0f, 100}, {-3.0f, 0}, {42.9f, 42}};
  // Each value is checked twice: in the simulated board's state and in the argument of the
  // recorded call. 42.9, for example, must arrive as 42 in both.
  for (const auto &c : cases) {
    EXPECT_TRUE(SetGpuLedBrightness(0, c.brightness));
    EXPECT_EQ(sim.LedBrightness(0), c.shown) << c.brightness;
    EXPECT_EQ(Calls("NvAPI_GPU_SetIllumination").back().value, static_cast<uint32_t>(c.shown));
  }
  // Counted beforehand so that the check below shows the refused requests never reached the
  // driver, not merely that they returned false.
  const size_t sets = Calls("NvAPI_GPU_SetIllumination").size();
  EXPECT_FALSE(SetGpuLedBrightness(2, 50.0f));  // AMD: no driver call
  EXPECT_FALSE(SetGpuLedBrightness(3, 50.0f));
  EXPECT_EQ(Calls("NvAPI_GPU_SetIllumination").size(), sets);
}

TEST_F(QvxTest, NvidiaReadings) {
  // The sensor entries are offsets from the GPU temperature: board:-5 gives 61 - 5 = 56 and
  // memory:3 gives 61 + 3 = 64. Both faults start at time 10 on the test's clock, so readings work
  // at 0 and fail at 11.
  Load("load = 57\n[nvidia]\ndevice = 0x1180\nstart_temp = 61\nidle_temp = 40\ntemp_limit = 90\n"
       "sensors = gpu board:-5 memory:3\nmemory_load = 50\nbus_load = 10\n"
       "fault = fail NvAPI_GPU_GetThermalSettings from 10\n"
       "fault = fail NvAPI_GPU_GetDynamicPstatesInfoEx from 10\n");
  ASSERT_TRUE(QvxStart());
  QvxGpuRecord &r = *QvxGpu(0);
  // -5 is a value no reading here produces, so an output that was never written can be told from
  // one that was.
  float load = -5.0f, temperature = -5.0f;
  ASSERT_TRUE(QvxNvReadUsages(&r, &load));
  EXPECT_FLOAT_EQ(load, 57.0f);
  EXPECT_FLOAT_EQ(r.gpuLoad, 57.0f);
  EXPECT_GE(r.frameBufferLoad, 0.0f);
  EXPECT_GE(r.busLoad, 0.0f);
  ASSERT_TRUE(QvxNvReadTemperatures(&r, &temperature));
  EXPECT_FLOAT_EQ(temperature, 61.0f);
  EXPECT_FLOAT_EQ(r.gpuTemperature, 61.0f);
  EXPECT_FLOAT_EQ(r.boardTemperature, 56.0f);
  EXPECT_FLOAT_EQ(r.memoryTemperature, 64.0f);
  // The profile has no power supply sensor, so no reading writes this field and it still holds -1.
  EXPECT_FLOAT_EQ(r.powerSupplyTemperature, -1.0f);

  // A failed reading returns false and leaves the record's values.
  now = 11;
  // Set back to the marker value so that the checks below show a failed reading leaves the outputs
  // alone too.
  load = temperature = -5.0f;
  EXPECT_FALSE(QvxNvReadUsages(&r, &load));
  EXPECT_FALSE(QvxNvReadTemperatures(&r, &temperature));
  EXPECT_FLOAT_EQ(load, -5.0f);
  EXPECT_FLOAT_EQ(temperature, -5.0f);
  EXPECT_FLOAT_EQ(r.gpuLoad, 57.0f);
  EXPECT_FLOAT_EQ(r.gpuTemperature, 61.0f);
}

TEST_F(QvxTest, AmdReadingsThroughEachOverdriveFamily) {
  // The three boards become records 0 to 2 in this order: Overdrive 5, Overdrive 6, and Overdrive
  // 6 without a thermal controller.
  Load("load = 33\n"
       "[amd od5]\ndevice = 0x6719\nstart_temp = 52\n"
       "[amd od6]\ndevice = 0x6798\noverdrive = 6\nstart_temp = 71\n"
       "[amd od6-no-sensor]\ndevice = 0x6798\noverdrive = 6\nthermal_controller = no\n");
  ASSERT_TRUE(QvxStart());
  ASSERT_EQ(QvxGpuCount(), 3);
  QvxGpuRecord &od5 = *QvxGpu(0), &od6 = *QvxGpu(1), &noSensor = *QvxGpu(2);
  float load = 0, temperature = 0;
  EXPECT_TRUE(QvxAdlReadOd5Activity(&od5, &load));
  EXPECT_FLOAT_EQ(load, 33.0f);
  EXPECT_TRUE(QvxAdlReadOd5Temperature(&od5, &temperature));
  EXPECT_FLOAT_EQ(temperature, 52.0f);
  EXPECT_FALSE(QvxAdlReadOd6Activity(&od5, &load));  // the board answers Overdrive 5 only

  // Cleared so that the 33 left by the Overdrive 5 board can't pass for a reading of the next one.
  load = temperature = 0;
  EXPECT_TRUE(QvxAdlReadOd6Activity(&od6, &load));
  EXPECT_FLOAT_EQ(load, 33.0f);
  EXPECT_FLOAT_EQ(od6.gpuLoad, 33.0f);
  EXPECT_TRUE(QvxAdlReadOd6Temperature(&od6, &temperature));
  EXPECT_FLOAT_EQ(temperature, 71.0f);
  // The reverse of the check on od5: an Overdrive 6 board doesn't answer the Overdrive 5 call, so
  // the caller has to choose the family by the board.
  EXPECT_FALSE(QvxAdlReadOd5Temperature(&od6, &temperature));

  // Overdrive 6 without a thermal controller (caps bit 0 clear): no reading.
  temperature = -5.0f;
  EXPECT_FALSE(QvxAdlReadOd6Temperature(&noSensor, &temperature));
  EXPECT_FLOAT_EQ(temperature, -5.0f);
  // NVIDIA readings refuse an AMD record.
  EXPECT_FALSE(QvxNvReadUsages(&od5, &load));
}

}  // namespace
