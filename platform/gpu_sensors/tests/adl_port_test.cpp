/*
 * Drives the simulated AMD library through its port in the order a program would: load, create
 * with an allocator, then query by adapter index. The simulations come from profile text or a
 * shipped profile and take their time from a FakeClock, so a test sets the clock and expects exact
 * clocks, temperatures and activity. The helpers fill in the size fields that the calls check and
 * compare the status themselves, so a test may drop their result. The later tests add fault lines
 * to the profile and read boards through Overdrive 6.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "adl_port.h"
#include "sim_test_util.h"

namespace gpu_sensors {
namespace {

// Given to MainControlCreate as the library's allocator; __stdcall has to match the callback type
// there.
void *__stdcall Alloc(int size) { return std::malloc(size); }

// Asks for `count` elements and returns them whatever the status was. The size is set in each
// element because one unset size makes the whole call fail, and the zeroing lets an element
// without an adapter read as exist 0.
std::vector<AdlAdapterInfo> AdapterInfos(AdlPort &adl, int count, AdlStatus expected = AdlStatus::Ok) {
  std::vector<AdlAdapterInfo> infos(count);
  for (AdlAdapterInfo &i : infos) {
    std::memset(&i, 0, sizeof i);
    i.size = sizeof i;
  }
  // The bound is given in bytes, not in elements.
  EXPECT_EQ(adl.AdapterAdapterInfoGet(infos.data(), static_cast<int>(count * sizeof(AdlAdapterInfo))),
            expected);
  return infos;
}

// A started library over `sim`.
void Start(AdlPort &adl) {
  // A failed ASSERT returns from this helper only; the calling test goes on.
  ASSERT_TRUE(adl.Load());
  ASSERT_EQ(adl.MainControlCreate(Alloc, 1), AdlStatus::Ok);
}

// Reads thermal controller 0 in thousandths of a degree. The preset -1 shows whether the call
// wrote anything: a refused call has to leave it in place.
int Temperature(AdlPort &adl, int adapter, AdlStatus expected = AdlStatus::Ok) {
  AdlTemperature t{};
  t.size = sizeof t;
  t.temperature = -1;
  EXPECT_EQ(adl.Od5TemperatureGet(adapter, 0, &t), expected);
  return t.temperature;
}

TEST(AdlPortNoProfile, IsAMachineWithoutTheLibrary) {
  FakeClock clock;
  GpuSim sim(clock.Source());
  AdlPort &adl = sim.Adl();
  EXPECT_FALSE(adl.Load());
  EXPECT_FALSE(adl.HasEntry("ADL_Main_Control_Create"));
  EXPECT_EQ(adl.MainControlCreate(Alloc, 1), AdlStatus::NotInit);
  int count = -1;
  // The refused call must not write, so count keeps its -1.
  EXPECT_EQ(adl.AdapterNumberOfAdaptersGet(&count), AdlStatus::NotInit);
  EXPECT_EQ(count, -1);
}

TEST(AdlPortNoProfile, NvidiaOnlyProfileHasNoAmdLibrary) {
  FakeClock clock;
  auto sim = SimFromText("[nvidia]\n", clock);
  EXPECT_FALSE(sim->Adl().Load());
  // "adl = present" installs the library without an AMD board, so it starts normally and reports 0
  // adapters instead of failing to load.
  auto forced = SimFromText("adl = present\n[nvidia]\n", clock);
  Start(forced->Adl());
  int count = -1;
  ASSERT_EQ(forced->Adl().AdapterNumberOfAdaptersGet(&count), AdlStatus::Ok);
  EXPECT_EQ(count, 0);
}

TEST(AdlPort, LibraryLifecycle) {
  FakeClock clock;
  auto sim = SimFromText("[amd]\n", clock);
  AdlPort &adl = sim->Adl();
  ASSERT_TRUE(adl.Load());
  int count = 0;
  EXPECT_EQ(adl.AdapterNumberOfAdaptersGet(&count), AdlStatus::NotInit);  // not created
  // A null allocator is refused, and a later create with a real one still succeeds.
  EXPECT_EQ(adl.MainControlCreate(nullptr, 1), AdlStatus::NullPointer);
  ASSERT_EQ(adl.MainControlCreate(Alloc, 1), AdlStatus::Ok);
  EXPECT_EQ(adl.AdapterNumberOfAdaptersGet(&count), AdlStatus::Ok);
  // Unload ends the created state and takes the entry points away as well, so Start has to load
  // again before it creates.
  adl.Unload();
  EXPECT_EQ(adl.AdapterNumberOfAdaptersGet(&count), AdlStatus::NotInit);
  EXPECT_FALSE(adl.HasEntry("ADL_Main_Control_Create"));
  Start(adl);
  EXPECT_EQ(adl.MainControlDestroy(), AdlStatus::Ok);
  EXPECT_EQ(adl.AdapterNumberOfAdaptersGet(&count), AdlStatus::NotInit);
}

// Runs a test on mixed.profile with the library already started and the clock at 0. Adapters 0 and
// 1 are two outputs of the profile's one AMD board.
class AdlMixed : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = SimFromFile("mixed.profile", clock_);
    Start(adl());
  }
  AdlPort &adl() { return sim_->Adl(); }
  // Declared before sim_ so that it is destroyed after it: the simulation's time source holds a
  // pointer to this clock.
  FakeClock clock_;
  std::unique_ptr<GpuSim> sim_;
};

TEST_F(AdlMixed, EveryEntryPointIsThere) {
  for (const char *name :
       {"ADL_Main_Control_Create", "ADL_Main_Control_Destroy", "ADL_Main_Control_Refresh",
        "ADL_Adapter_NumberOfAdapters_Get", "ADL_Adapter_AdapterInfo_Get", "ADL_Adapter_Active_Get",
        "ADL_Overdrive_Caps", "ADL_Adapter_MemoryInfo_Get", "ADL_Overdrive5_Temperature_Get",
        "ADL_Overdrive5_FanSpeed_Get", "ADL_Overdrive5_ODParameters_Get",
        "ADL_Overdrive5_ODPerformanceLevels_Get", "ADL_Overdrive5_ODPerformanceLevels_Set",
        "ADL_Overdrive5_CurrentActivity_Get", "ADL_Overdrive6_ThermalController_Caps",
        "ADL_Overdrive6_Temperature_Get", "ADL_Overdrive6_CurrentStatus_Get",
        "ADL_Overdrive6_Capabilities_Get", "ADL_Overdrive6_StateInfo_Get",
        "ADL_Overdrive6_PowerControl_Caps", "ADL_Overdrive6_PowerControlInfo_Get",
        "ADL_Overdrive6_PowerControl_Get"})
    EXPECT_TRUE(adl().HasEntry(name)) << name;
  // An unknown name, a name from the other library and a null name are each answered with false.
  EXPECT_FALSE(adl().HasEntry("ADL_Overdrive7_Everything_Get"));
  EXPECT_FALSE(adl().HasEntry("NvAPI_GPU_GetUsages"));
  EXPECT_FALSE(adl().HasEntry(nullptr));
}

TEST_F(AdlMixed, TwoOutputsOfOneBoardOnOneBus) {
  int count = 0;
  ASSERT_EQ(adl().AdapterNumberOfAdaptersGet(&count), AdlStatus::Ok);
  ASSERT_EQ(count, 2);
  const std::vector<AdlAdapterInfo> infos = AdapterInfos(adl(), count);
  for (int i = 0; i < 2; ++i) {
    const AdlAdapterInfo &a = infos[i];
    EXPECT_EQ(a.adapterIndex, i);
    EXPECT_EQ(a.busNumber, 1);
    EXPECT_EQ(a.vendorId, kAdlVendorAmd);
    EXPECT_STREQ(a.adapterName, "AMD Radeon HD 6900 Series");
    // The first 37 characters identify the board and are equal for both outputs; the rest has to
    // differ, as checked after the loop.
    EXPECT_EQ(std::string(a.udid).substr(0, 37), "PCI_VEN_1002&DEV_6719&SUBSYS_31221682");
    EXPECT_EQ(a.present, 1);
    EXPECT_EQ(a.exist, 1);
    int active = -1;
    ASSERT_EQ(adl().AdapterActiveGet(i, &active), AdlStatus::Ok);
    EXPECT_EQ(active, 1);
  }
  EXPECT_STRNE(infos[0].udid, infos[1].udid);

  int supported = -1, enabled = -1, version = -1;
  ASSERT_EQ(adl().OverdriveCaps(0, &supported, &enabled, &version), AdlStatus::Ok);
  EXPECT_EQ(supported, 1);
  EXPECT_EQ(version, 5);
  AdlMemoryInfo memory{};
  ASSERT_EQ(adl().AdapterMemoryInfoGet(1, &memory), AdlStatus::Ok);
  // The LL matters: 2048 * 1048576 is 2^31, one more than an int can hold.
  EXPECT_EQ(memory.memorySize, 2048LL * 1048576);
  EXPECT_STREQ(memory.memoryType, "GDDR5");
  EXPECT_EQ(memory.memoryBandwidth, 160000);
  // With two adapters the valid indexes are 0 and 1, so 2 is the first one past the end.
  EXPECT_EQ(adl().AdapterMemoryInfoGet(2, &memory), AdlStatus::InvalidAdapterIndex);
  EXPECT_EQ(adl().AdapterMemoryInfoGet(-1, &memory), AdlStatus::InvalidAdapterIndex);
}

TEST_F(AdlMixed, SizeFieldsAreChecked) {
  std::vector<AdlAdapterInfo> infos(2);
  infos[0].size = sizeof(AdlAdapterInfo);
  // The element's own size is right here; the call fails because the buffer is one byte short of a
  // single element.
  EXPECT_EQ(adl().AdapterAdapterInfoGet(infos.data(), sizeof(AdlAdapterInfo) - 1),
            AdlStatus::InvalidParamSize);  // no room for one
  std::memset(infos.data(), 0, 2 * sizeof(AdlAdapterInfo));
  infos[0].size = sizeof(AdlAdapterInfo);  // the second element's size is not set
  EXPECT_EQ(adl().AdapterAdapterInfoGet(infos.data(), 2 * sizeof(AdlAdapterInfo)), AdlStatus::InvalidParamSize);
  // Room for one: one element is filled.
  infos = AdapterInfos(adl(), 1);
  EXPECT_EQ(infos[0].busNumber, 1);

  AdlTemperature t{};
  t.size = 4;
  EXPECT_EQ(adl().Od5TemperatureGet(0, 0, &t), AdlStatus::InvalidParamSize);
  t.size = sizeof t;
  // With the size right, the check gets as far as the controller index, and 1 is refused.
  EXPECT_EQ(adl().Od5TemperatureGet(0, 1, &t), AdlStatus::InvalidControllerIndex);
  AdlPmActivity a{};
  // The zeroed struct still has size 0, which is refused like any other wrong size.
  EXPECT_EQ(adl().Od5CurrentActivityGet(0, &a), AdlStatus::InvalidParamSize);
  AdlFanSpeedValue f{};
  f.size = sizeof f;
  // Neither the percent nor the RPM type, so the call cannot tell which unit is wanted.
  f.speedType = 3;
  EXPECT_EQ(adl().Od5FanSpeedGet(0, 0, &f), AdlStatus::InvalidParam);
}

TEST_F(AdlMixed, ActivityAndFanFollowTheLoad) {
  struct Case {
    double t;
    // Clocks count in units of 10 kHz and vddc in millivolts, so 80000 is 800 MHz and 1100 is 1.1
    // V.
    int engineClock, memoryClock, vddc, activity, level;
  };
  // Rest until 5 s, then full load: the top of the three levels.
  for (const Case &c : {Case{1, 25000, 15000, 900, 0, 0}, Case{10, 80000, 125000, 1100, 100, 2}}) {
    clock_.now = c.t;
    AdlPmActivity a{};
    a.size = sizeof a;
    ASSERT_EQ(adl().Od5CurrentActivityGet(0, &a), AdlStatus::Ok);
    EXPECT_EQ(a.engineClock, c.engineClock) << "t=" << c.t;
    EXPECT_EQ(a.memoryClock, c.memoryClock) << "t=" << c.t;
    EXPECT_EQ(a.vddc, c.vddc) << "t=" << c.t;
    EXPECT_EQ(a.activityPercent, c.activity) << "t=" << c.t;
    EXPECT_EQ(a.currentPerformanceLevel, c.level) << "t=" << c.t;
  }
  // The clock steps back from 10 s to 1 s, and the readings must be those of rest again.
  clock_.now = 1;
  AdlFanSpeedValue f{};
  f.size = sizeof f;
  f.speedType = kAdlFanSpeedTypePercent;
  ASSERT_EQ(adl().Od5FanSpeedGet(0, 0, &f), AdlStatus::Ok);
  EXPECT_EQ(f.fanSpeed, 30);
  // The caller picks the unit before each call; the same fan is 30 % in one and 900 RPM in the
  // other.
  f.speedType = kAdlFanSpeedTypeRpm;
  ASSERT_EQ(adl().Od5FanSpeedGet(0, 0, &f), AdlStatus::Ok);
  EXPECT_EQ(f.fanSpeed, 900);
  EXPECT_EQ(Temperature(adl(), 0), 42000);
  clock_.now = 15;  // 10 s at 1.2 degrees per second
  // 42 + 10 * 1.2 = 54 degrees. It is read through the second output, which shares the board's
  // temperature.
  EXPECT_EQ(Temperature(adl(), 1), 54000);
}

TEST(AdlPortThermal, FullLoadRisesAtTheRateAndStopsAtTheLimit) {
  FakeClock clock;
  auto sim = SimFromFile("full-load.profile", clock);
  Start(sim->Adl());
  struct Case {
    double t;
    int milliDegrees;
  };
  // The temperature is 40 + 5 * t degrees: 55 at 3 s and 69.5 at 5.9 s. It reaches the limit of 70
  // at 6 s and stays there.
  for (const Case &c : {Case{0, 40000}, Case{3, 55000}, Case{5.9, 69500}, Case{6, 70000}, Case{100, 70000}}) {
    clock.now = c.t;
    EXPECT_EQ(Temperature(sim->Adl(), 0), c.milliDegrees) << "t=" << c.t;
  }
}

TEST_F(AdlMixed, PerformanceLevels) {
  AdlOdParameters p{};
  p.size = sizeof p;
  ASSERT_EQ(adl().Od5ParametersGet(0, &p), AdlStatus::Ok);
  ASSERT_EQ(p.numberOfPerformanceLevels, 3);
  EXPECT_EQ(p.engineClock.min, 25000);
  EXPECT_EQ(p.engineClock.max, 80000);

  // The struct is a header with the levels behind it, so the memory is sized for three levels and
  // the size field has to state that full length.
  std::vector<unsigned char> buffer(AdlOdPerformanceLevelsBytes(3));
  auto *levels = reinterpret_cast<AdlOdPerformanceLevels *>(buffer.data());
  levels->size = static_cast<int>(buffer.size());
  // The second argument picks the set: 1 asks for the default levels, 0 for those in force.
  ASSERT_EQ(adl().Od5PerformanceLevelsGet(0, 1, levels), AdlStatus::Ok);
  const int engine[3] = {25000, 50000, 80000}, memory[3] = {15000, 125000, 125000}, vddc[3] = {900, 1000, 1100};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(AdlOdLevels(levels)[k].engineClock, engine[k]);
    EXPECT_EQ(AdlOdLevels(levels)[k].memoryClock, memory[k]);
    EXPECT_EQ(AdlOdLevels(levels)[k].vddc, vddc[k]);
  }
  // Room for two levels on a board with three: the call refuses instead of returning the first
  // two. The buffer itself still holds three.
  levels->size = static_cast<int>(AdlOdPerformanceLevelsBytes(2));
  EXPECT_EQ(adl().Od5PerformanceLevelsGet(0, 1, levels), AdlStatus::InvalidParamSize);

  // Set the top level lower: the current levels and the activity change,
  // the defaults stay.
  levels->size = static_cast<int>(buffer.size());
  // Set takes the whole table, so the levels in force are read first and only the one value is
  // changed before they are sent back.
  ASSERT_EQ(adl().Od5PerformanceLevelsGet(0, 0, levels), AdlStatus::Ok);
  AdlOdLevels(levels)[2].engineClock = 70000;
  ASSERT_EQ(adl().Od5PerformanceLevelsSet(0, levels), AdlStatus::Ok);
  ASSERT_EQ(adl().Od5PerformanceLevelsGet(0, 0, levels), AdlStatus::Ok);
  EXPECT_EQ(AdlOdLevels(levels)[2].engineClock, 70000);
  ASSERT_EQ(adl().Od5PerformanceLevelsGet(0, 1, levels), AdlStatus::Ok);
  EXPECT_EQ(AdlOdLevels(levels)[2].engineClock, 80000);
  // At 10 s the load is full and the top level is in use, so the activity shows the lowered clock
  // of 700 MHz.
  clock_.now = 10;
  AdlPmActivity a{};
  a.size = sizeof a;
  ASSERT_EQ(adl().Od5CurrentActivityGet(0, &a), AdlStatus::Ok);
  EXPECT_EQ(a.engineClock, 70000);
}

// --- Faults and Overdrive 6 -------------------------------------------------------------

TEST(AdlPortFaults, InactiveOutput) {
  FakeClock clock;
  auto sim = SimFromText("[amd]\nbus = 4\noutputs = 2\nfault = inactive 0\n[amd]\nbus = 5\nfault = inactive\n", clock);
  Start(sim->Adl());
  const std::vector<AdlAdapterInfo> infos = AdapterInfos(sim->Adl(), 3);
  // "inactive 0" hits only the first output of board 0, while "inactive" without a number hits the
  // single output of board 1. That leaves adapter 1 as the present one; exist stays 1 for the
  // others too.
  const int present[3] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(infos[i].present, present[i]) << i;
    EXPECT_EQ(infos[i].exist, 1) << i;
    int active = -1;
    ASSERT_EQ(sim->Adl().AdapterActiveGet(i, &active), AdlStatus::Ok);
    EXPECT_EQ(active, present[i]) << i;
  }
  EXPECT_EQ(infos[0].busNumber, infos[1].busNumber);
}

TEST(AdlPortFaults, MissingEntries) {
  FakeClock clock;
  // Fault lines above the first section belong to the library as a whole; those under a section
  // belong to that board.
  auto sim = SimFromText(
      "fault = missing ADL_Overdrive5_FanSpeed_Get\n"
      "fault = missing ADL_Adapter_Active_Get\n"
      "[amd]\n",
      clock);
  AdlPort &adl = sim->Adl();
  Start(adl);
  EXPECT_FALSE(adl.HasEntry("ADL_Overdrive5_FanSpeed_Get"));
  EXPECT_FALSE(adl.HasEntry("ADL_Adapter_Active_Get"));
  EXPECT_TRUE(adl.HasEntry("ADL_Overdrive5_Temperature_Get"));
  AdlFanSpeedValue f{};
  f.size = sizeof f;
  f.speedType = kAdlFanSpeedTypePercent;
  // A missing entry shows in two ways: HasEntry says false, and a call made regardless gives
  // NotSupported.
  EXPECT_EQ(adl.Od5FanSpeedGet(0, 0, &f), AdlStatus::NotSupported);
  int active;
  EXPECT_EQ(adl.AdapterActiveGet(0, &active), AdlStatus::NotSupported);

  // Loading does not depend on the create entry, so the failure comes only when it is called.
  auto noCreate = SimFromText("fault = missing ADL_Main_Control_Create\n[amd]\n", clock);
  ASSERT_TRUE(noCreate->Adl().Load());
  EXPECT_EQ(noCreate->Adl().MainControlCreate(Alloc, 1), AdlStatus::NotSupported);
}

TEST(AdlPortFaults, FailingCalls) {
  FakeClock clock;
  auto sim = SimFromText(
      "[amd]\n"
      "fault = fail ADL_Overdrive5_Temperature_Get from 30\n"
      "[amd]\nbus = 2\n",
      clock);
  AdlPort &adl = sim->Adl();
  Start(adl);
  // The fault starts at 30 s inclusive: 29.9 still reads, 30 fails. The second board has no fault
  // line and goes on answering.
  clock.now = 29.9;
  Temperature(adl, 0);
  clock.now = 30;
  EXPECT_EQ(Temperature(adl, 0, AdlStatus::Error), -1);  // untouched
  Temperature(adl, 1);  // the other board

  auto failing = SimFromText("fault = fail ADL_Main_Control_Create\n[amd]\n", clock);
  ASSERT_TRUE(failing->Adl().Load());
  EXPECT_EQ(failing->Adl().MainControlCreate(Alloc, 1), AdlStatus::Error);
}

TEST(AdlPortFaults, OversizedCounts) {
  FakeClock clock;
  auto sim = SimFromText(
      "fault = oversize ADL_Adapter_NumberOfAdapters_Get\n"
      "[amd]\n"
      "level = 0 300 150 0 0.9\n"
      "fault = oversize ADL_Overdrive5_ODParameters_Get 70000\n",
      clock);
  AdlPort &adl = sim->Adl();
  Start(adl);
  int count = 0;
  ASSERT_EQ(adl.AdapterNumberOfAdaptersGet(&count), AdlStatus::Ok);
  // The count an oversize fault gives this call when its line names no number; the profile has one
  // adapter.
  EXPECT_EQ(count, 100000);
  // A bounded buffer gets what there is.
  const std::vector<AdlAdapterInfo> infos = AdapterInfos(adl, 16);
  EXPECT_EQ(infos[0].exist, 1);
  EXPECT_EQ(infos[1].exist, 0);
  AdlOdParameters p{};
  p.size = sizeof p;
  ASSERT_EQ(adl.Od5ParametersGet(0, &p), AdlStatus::Ok);
  // Here the fault line names the number itself.
  EXPECT_EQ(p.numberOfPerformanceLevels, 70000);
  // Room for eight levels, far fewer than the 70000 claimed. The call still succeeds because the
  // board really has one level.
  std::vector<unsigned char> buffer(AdlOdPerformanceLevelsBytes(8));
  auto *levels = reinterpret_cast<AdlOdPerformanceLevels *>(buffer.data());
  levels->size = static_cast<int>(buffer.size());
  ASSERT_EQ(adl.Od5PerformanceLevelsGet(0, 1, levels), AdlStatus::Ok);
  EXPECT_EQ(AdlOdLevels(levels)[0].engineClock, 30000);
}

TEST(AdlPortOverdrive6, ReadsThroughOverdrive6Only) {
  FakeClock clock;
  // Three boards under full load from the start: Overdrive 6 with a thermal controller, Overdrive
  // 6 without one, and no Overdrive.
  auto sim = SimFromText(
      "load = full\n"
      "[amd]\noverdrive = 6\nidle_temp = 50\nheat_rate = 1\nlevel = 0 300 150 0 0.9\nlevel = 1 900 1200 0 1.1\n"
      "[amd]\noverdrive = 6\nthermal_controller = no\n"
      "[amd]\noverdrive = none\n",
      clock);
  AdlPort &adl = sim->Adl();
  Start(adl);
  int supported, enabled, version;
  ASSERT_EQ(adl.OverdriveCaps(0, &supported, &enabled, &version), AdlStatus::Ok);
  EXPECT_EQ(version, 6);
  ASSERT_EQ(adl.OverdriveCaps(2, &supported, &enabled, &version), AdlStatus::Ok);
  EXPECT_EQ(supported, 0);
  EXPECT_EQ(version, 0);

  clock.now = 2;
  // An Overdrive 6 board refuses the Overdrive 5 temperature call, so a caller has to choose by
  // the version read above.
  Temperature(adl, 0, AdlStatus::NotSupported);
  AdlOd6ThermalControllerCaps caps{};
  ASSERT_EQ(adl.Od6ThermalControllerCaps(0, &caps), AdlStatus::Ok);
  EXPECT_EQ(caps.capabilities & kAdlOd6CapThermalController, kAdlOd6CapThermalController);
  int milli = 0;
  ASSERT_EQ(adl.Od6TemperatureGet(0, &milli), AdlStatus::Ok);
  // 50 degrees at rest plus 2 s at 1 degree per second.
  EXPECT_EQ(milli, 52000);
  AdlOd6CurrentStatus status{};
  ASSERT_EQ(adl.Od6CurrentStatusGet(0, &status), AdlStatus::Ok);
  EXPECT_EQ(status.activityPercent, 100);
  // Reads the activity by its position, so a change in the order of the struct's fields fails here
  // although the access by name still passes.
  EXPECT_EQ(reinterpret_cast<const int *>(&status)[2], 100);  // the third field
  EXPECT_EQ(status.engineClock, 90000);
  EXPECT_EQ(status.currentPerformanceLevel, 1);

  ASSERT_EQ(adl.Od6ThermalControllerCaps(1, &caps), AdlStatus::Ok);
  // The caps call succeeds without a controller too; the clear bit is what tells the caller not to
  // ask for a temperature.
  EXPECT_EQ(caps.capabilities & kAdlOd6CapThermalController, 0);
  EXPECT_EQ(adl.Od6TemperatureGet(1, &milli), AdlStatus::NotSupported);

  EXPECT_EQ(adl.Od6TemperatureGet(2, &milli), AdlStatus::NotSupported);
  Temperature(adl, 2, AdlStatus::NotSupported);
}

}  // namespace
}  // namespace gpu_sensors
