/*
 * Drives the simulated NVIDIA driver through its port: a session is opened with Initialize, the
 * boards are enumerated into handles, and the handles go into the queries. Time comes from a
 * FakeClock that the tests set by hand, so load, clocks, temperature and power have known values.
 * Raw blocks take one path: the version is stamped, the port fills the bytes and the matching
 * decoder reads them. The last tests put fault lines into the profile and check the statuses, the
 * outputs left untouched and the counts larger than the arrays.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "nv_port.h"
#include "sim_test_util.h"

namespace gpu_sensors {
namespace {

// The mixed profile's NVIDIA boards in enumeration order: bus 3, then bus 2.
class NvMixed : public ::testing::Test {
 protected:
  // Opens a session and keeps the handles for the test. A failed ASSERT in SetUp makes the test
  // framework skip the test body, so the bodies can rely on two valid handles.
  void SetUp() override {
    sim_ = SimFromFile("mixed.profile", clock_);
    ASSERT_TRUE(nv().Load());
    ASSERT_EQ(nv().Initialize(), NvStatus::Ok);
    std::uint32_t count = 0;
    ASSERT_EQ(nv().EnumPhysicalGpus(gpus_, &count), NvStatus::Ok);
    ASSERT_EQ(count, 2u);
  }
  NvPort &nv() { return sim_->Nv(); }
  // Asks for all the board's sensors at once. The version has to be set before the call, or the
  // struct is refused; on a failure the caller gets it back with count 0.
  NvThermalSettings Thermal(int gpu) {
    NvThermalSettings t{};
    t.version = kNvThermalSettingsVersion;
    EXPECT_EQ(nv().GetThermalSettings(gpus_[gpu], kNvThermalAllSensors, &t), NvStatus::Ok);
    return t;
  }
  // The clock type goes in through the same struct that brings the answer back. `expected` lets a
  // test of a refused type use the same helper.
  NvClockFrequencies Clocks(int gpu, std::uint32_t type, NvStatus expected = NvStatus::Ok) {
    NvClockFrequencies c{};
    c.version = kNvClockFrequenciesVersion;
    c.clockType = type;
    EXPECT_EQ(nv().GetAllClockFrequencies(gpus_[gpu], &c), expected);
    return c;
  }

  // Declared before sim_ so that it outlives the simulation, whose time source points to it.
  FakeClock clock_;
  std::unique_ptr<GpuSim> sim_;
  NvPhysicalGpuHandle gpus_[kNvMaxPhysicalGpus] = {};
};

TEST(NvPortNoProfile, IsAMachineWithoutTheDriver) {
  FakeClock clock;
  GpuSim sim(clock.Source());
  NvPort &nv = sim.Nv();
  EXPECT_FALSE(nv.Load());
  EXPECT_EQ(nv.Initialize(), NvStatus::LibraryNotFound);
  NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus];
  // A value no call here would give: it has to survive the refused enumeration below.
  std::uint32_t count = 99;
  EXPECT_EQ(nv.EnumPhysicalGpus(gpus, &count), NvStatus::LibraryNotFound);
  EXPECT_EQ(count, 99u);
  EXPECT_FALSE(nv.QueryInterface(kNvIdGetUsages));
}

TEST(NvPortNoProfile, DriverWithoutBoards) {
  FakeClock clock;
  // The driver is installed but there is no board, so loading works and it is Initialize that
  // reports the lack of a device.
  auto sim = SimFromText("nvapi = present\n", clock);
  EXPECT_TRUE(sim->Nv().Load());
  EXPECT_EQ(sim->Nv().Initialize(), NvStatus::DeviceNotFound);
}

TEST_F(NvMixed, SessionRules) {
  NvUsagesBlock usages{};
  NvInitBlock(usages, kNvUsagesVersion);
  // Ends the session but does not unload the library. A second Unload is therefore refused as not
  // initialized, and after a new Initialize the old handles work again without another
  // enumeration.
  EXPECT_EQ(nv().Unload(), NvStatus::Ok);
  EXPECT_EQ(nv().GetUsages(gpus_[0], &usages), NvStatus::ApiNotInitialized);
  EXPECT_EQ(nv().Unload(), NvStatus::ApiNotInitialized);
  EXPECT_TRUE(nv().QueryInterface(kNvIdGetUsages));  // the library stays loaded
  EXPECT_EQ(nv().Initialize(), NvStatus::Ok);
  EXPECT_EQ(nv().GetUsages(gpus_[0], &usages), NvStatus::Ok);
}

TEST_F(NvMixed, EnumeratesTheBoardsAndTheirFacts) {
  struct Expected {
    std::uint32_t bus, deviceWord, subsystemWord, fbKb, cores;
    const char *name, *bios;
  };
  // The PCI words hold the device number in the upper 16 bits and the vendor in the lower:
  // 0x11C010DE is device 0x11C0 of vendor 0x10DE. Frame buffer sizes are in KB.
  const Expected boards[2] = {
      {3, 0x11C010DE, 0x099510DE, 2048 * 1024, 960, "GeForce GTX 660", "80.06.28.00.01"},
      {2, 0x118010DE, 0x096910DE, 4096 * 1024, 1536, "GeForce GTX 680", "80.04.09.00.01"},
  };
  for (int i = 0; i < 2; ++i) {
    const Expected &e = boards[i];
    std::uint32_t v = 0;
    ASSERT_EQ(nv().GetBusId(gpus_[i], &v), NvStatus::Ok);
    EXPECT_EQ(v, e.bus);
    NvPciIdentifiers ids{};
    ASSERT_EQ(nv().GetPciIdentifiers(gpus_[i], &ids), NvStatus::Ok);
    EXPECT_EQ(ids.deviceId, e.deviceWord);
    EXPECT_EQ(ids.subSystemId, e.subsystemWord);
    EXPECT_EQ(ids.revisionId, 0xA1u);
    // The extended device id is the device number alone, 0x11C0 for the first board.
    EXPECT_EQ(ids.extDeviceId, e.deviceWord >> 16);
    char text[kNvShortStringSize];
    ASSERT_EQ(nv().GetFullName(gpus_[i], text), NvStatus::Ok);
    EXPECT_STREQ(text, e.name);
    ASSERT_EQ(nv().GetVbiosVersionString(gpus_[i], text), NvStatus::Ok);
    EXPECT_STREQ(text, e.bios);
    ASSERT_EQ(nv().GetPhysicalFrameBufferSize(gpus_[i], &v), NvStatus::Ok);
    EXPECT_EQ(v, e.fbKb);
    ASSERT_EQ(nv().GetGpuCoreCount(gpus_[i], &v), NvStatus::Ok);
    EXPECT_EQ(v, e.cores);
    std::uint32_t width = 0, location = 0;
    ASSERT_EQ(nv().GetFbWidthAndLocation(gpus_[i], &width, &location), NvStatus::Ok);
    EXPECT_EQ(location, kNvMemoryLocationGpuDedicated);
    ASSERT_EQ(nv().GetRamType(gpus_[i], &v), NvStatus::Ok);
    EXPECT_EQ(v, 8u);
  }
  std::uint32_t irq = 0;
  ASSERT_EQ(nv().GetIrq(gpus_[0], &irq), NvStatus::Ok);
  EXPECT_EQ(irq, 17u);

  NvLogicalGpuHandle logical[kNvMaxLogicalGpus];
  std::uint32_t count = 0;
  ASSERT_EQ(nv().EnumLogicalGpus(logical, &count), NvStatus::Ok);
  EXPECT_EQ(count, 2u);

  // One display each, in board order; each leads back to its GPU.
  NvDisplayHandle displays[3] = {};
  ASSERT_EQ(nv().EnumNvidiaDisplayHandle(0, &displays[0]), NvStatus::Ok);
  ASSERT_EQ(nv().EnumNvidiaDisplayHandle(1, &displays[1]), NvStatus::Ok);
  // Displays are asked for by index until the end status comes back; 2 is the first index past the
  // two displays.
  EXPECT_EQ(nv().EnumNvidiaDisplayHandle(2, &displays[2]), NvStatus::EndEnumeration);
  for (int d = 0; d < 2; ++d) {
    NvPhysicalGpuHandle from[kNvMaxPhysicalGpus];
    ASSERT_EQ(nv().GetPhysicalGpusFromDisplay(displays[d], from, &count), NvStatus::Ok);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(from[0], gpus_[d]);
  }

  NvDisplayDriverVersion version{};
  version.version = kNvDisplayDriverVersionVersion;
  // Without a display the version call names the first board's adapter; with a display it names
  // the board behind it.
  ASSERT_EQ(nv().GetDisplayDriverVersion(nullptr, &version), NvStatus::Ok);
  EXPECT_EQ(version.driverVersion, 33523u);
  EXPECT_STREQ(version.buildBranch, "r334_89-sim");
  EXPECT_STREQ(version.adapter, "GeForce GTX 660");
  ASSERT_EQ(nv().GetDisplayDriverVersion(displays[1], &version), NvStatus::Ok);
  EXPECT_STREQ(version.adapter, "GeForce GTX 680");
  char branch[kNvShortStringSize];
  std::uint32_t driver = 0;
  ASSERT_EQ(nv().GetDriverAndBranchVersion(&driver, branch), NvStatus::Ok);
  EXPECT_EQ(driver, 33523u);

  // QueryInterface answers by function id whether the driver has that function. It needs no handle
  // and calls nothing; an unknown id gives false.
  for (std::uint32_t id : {kNvIdGetShaderPipeCount, kNvIdGetPartitionCount, kNvIdGetFbWidthAndLocation,
                           kNvIdGetRamType, kNvIdGetCoolerSettings, kNvIdGetPstatesInfo,
                           kNvIdGetVoltageDomainsStatus, kNvIdPowerTopologyGetStatus,
                           kNvIdPowerPoliciesGetStatus, kNvIdGetUsages, kNvIdGetDisplayDriverMemoryInfo})
    EXPECT_TRUE(nv().QueryInterface(id)) << std::hex << id;
  EXPECT_FALSE(nv().QueryInterface(0x12345678));
}

TEST_F(NvMixed, RefusesBadHandlesAndVersions) {
  NvThermalSettings t{};
  t.version = kNvThermalSettingsVersion;
  NvLogicalGpuHandle logical[kNvMaxLogicalGpus];
  std::uint32_t count;
  ASSERT_EQ(nv().EnumLogicalGpus(logical, &count), NvStatus::Ok);
  // Null, a handle of the wrong kind, a value 0x10 past the last board's handle and one that is
  // off by a single byte. The port has to compare with the handles it gave out, not merely test
  // for null.
  const NvPhysicalGpuHandle bad[] = {
      nullptr, reinterpret_cast<NvPhysicalGpuHandle>(logical[0]),
      reinterpret_cast<NvPhysicalGpuHandle>(reinterpret_cast<std::uintptr_t>(gpus_[1]) + 0x10),
      reinterpret_cast<NvPhysicalGpuHandle>(reinterpret_cast<std::uintptr_t>(gpus_[0]) + 1)};
  for (NvPhysicalGpuHandle h : bad)
    EXPECT_EQ(nv().GetThermalSettings(h, kNvThermalAllSensors, &t), NvStatus::InvalidHandle) << h;

  // Any version word other than the expected one is refused before the struct is written.
  t.version = 0x10040;
  EXPECT_EQ(nv().GetThermalSettings(gpus_[0], kNvThermalAllSensors, &t), NvStatus::IncompatibleStructVersion);
  EXPECT_EQ(t.count, 0u);  // untouched
  NvUsagesBlock usages{};
  // The block has the right type but carries the version of another struct, which only the check
  // at run time can notice.
  NvInitBlock(usages, kNvMemoryInfoVersion);
  EXPECT_EQ(nv().GetUsages(gpus_[0], &usages), NvStatus::IncompatibleStructVersion);
  EXPECT_EQ(nv().GetUsages(gpus_[0], nullptr), NvStatus::InvalidArgument);
  // Type 3 is none of the current, base and boost types. The helper already checks the status, so
  // the result is not needed.
  NvClockFrequencies c = Clocks(0, 3, NvStatus::InvalidArgument);
  (void)c;
}

TEST_F(NvMixed, ThermalSensorsByTarget) {
  clock_.now = 0;
  // The other sensors follow the GPU's temperature by a fixed offset: 33 - 6 = 27 for the board
  // sensor.
  NvThermalSettings t = Thermal(0);  // gpu, board:-6
  ASSERT_EQ(t.count, 2u);
  EXPECT_EQ(t.sensor[0].target, kNvThermalTargetGpu);
  EXPECT_EQ(t.sensor[0].currentTemp, 33);
  EXPECT_EQ(t.sensor[1].target, kNvThermalTargetBoard);
  EXPECT_EQ(t.sensor[1].currentTemp, 27);
  t = Thermal(1);  // gpu, memory:4, board:-5
  ASSERT_EQ(t.count, 3u);
  EXPECT_EQ(t.sensor[1].target, kNvThermalTargetMemory);
  // Four degrees above this board's GPU sensor, which is at 36.
  EXPECT_EQ(t.sensor[1].currentTemp, 40);
  // One sensor by index.
  t.version = kNvThermalSettingsVersion;
  // A single sensor asked for by index comes back in slot 0 with count 1, so its target, not its
  // slot, tells what it is. Index 3 is past this board's three sensors.
  ASSERT_EQ(nv().GetThermalSettings(gpus_[1], 2, &t), NvStatus::Ok);
  EXPECT_EQ(t.count, 1u);
  EXPECT_EQ(t.sensor[0].target, kNvThermalTargetBoard);
  EXPECT_EQ(nv().GetThermalSettings(gpus_[1], 3, &t), NvStatus::InvalidArgument);
}

TEST(NvPortThermal, FullLoadRisesAtTheRateAndStopsAtTheLimit) {
  FakeClock clock;
  auto sim = SimFromFile("full-load.profile", clock);
  NvPort &nv = sim->Nv();
  // Initialize works here without a Load before it.
  ASSERT_EQ(nv.Initialize(), NvStatus::Ok);
  NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus];
  std::uint32_t count;
  ASSERT_EQ(nv.EnumPhysicalGpus(gpus, &count), NvStatus::Ok);
  struct Case {
    double t;
    int temperature;
  };
  // 40 degrees, +5 per second, limit 70 (reached at 6 s).
  for (const Case &c : {Case{0, 40}, Case{0.5, 43}, Case{3, 55}, Case{3.5, 58}, Case{6, 70}, Case{60, 70}}) {
    clock.now = c.t;
    NvThermalSettings t{};
    t.version = kNvThermalSettingsVersion;
    ASSERT_EQ(nv.GetThermalSettings(gpus[0], kNvThermalAllSensors, &t), NvStatus::Ok);
    // The answer is in whole degrees while the model is not: at 0.5 s it stands at 42.5, so one
    // degree either way is accepted.
    EXPECT_NEAR(t.sensor[0].currentTemp, c.temperature, 1) << "t=" << c.t;
  }
}

TEST_F(NvMixed, ReadingsFollowTheLoadSchedule) {
  // Rest until 5 s, full load until 65 s.
  struct Case {
    double t;
    // The expected readings of the second board, in the units the driver uses; the load is in
    // percent.
    std::uint32_t pstate, gpuKHz, memKHz, load, milliwatts, microvolts;
  };
  const Case cases[] = {
      {1, 8, 324000, 324000, 0, 15000, 862000},
      {10, 0, 1058000, 3004000, 100, 195000, 1175000},
  };
  for (const Case &c : cases) {
    clock_.now = c.t;
    std::uint32_t pstate = 99;
    ASSERT_EQ(nv().GetCurrentPstate(gpus_[1], &pstate), NvStatus::Ok);
    EXPECT_EQ(pstate, c.pstate) << "t=" << c.t;
    const NvClockFrequencies clocks = Clocks(1, kNvClockTypeCurrent);
    EXPECT_TRUE(clocks.domain[kNvClockDomainGraphics].present);
    EXPECT_EQ(clocks.domain[kNvClockDomainGraphics].frequencyKHz, c.gpuKHz) << "t=" << c.t;
    EXPECT_EQ(clocks.domain[kNvClockDomainMemory].frequencyKHz, c.memKHz) << "t=" << c.t;
    EXPECT_FALSE(clocks.domain[kNvClockDomainProcessor].present);

    // The pattern for the raw blocks: stamp the version, let the port fill the bytes, then decode
    // them. Without the stamp the call is refused.
    NvUsagesBlock u{};
    NvInitBlock(u, kNvUsagesVersion);
    ASSERT_EQ(nv().GetUsages(gpus_[1], &u), NvStatus::Ok);
    NvUsages usages;
    ASSERT_TRUE(DecodeNvUsages(u.bytes, sizeof u.bytes, &usages));
    EXPECT_EQ(usages.gpuLoad, c.load) << "t=" << c.t;
    // The memory controller runs at 40 % of the GPU load in this profile, so 100 gives 40 and 0
    // gives 0.
    EXPECT_EQ(usages.memoryControllerLoad, c.load * 40 / 100) << "t=" << c.t;

    NvDynamicPstatesBlock d{};
    NvInitBlock(d, kNvDynamicPstatesVersion);
    ASSERT_EQ(nv().GetDynamicPstatesInfoEx(gpus_[1], &d), NvStatus::Ok);
    NvDynamicPstates dyn;
    ASSERT_TRUE(DecodeNvDynamicPstates(d.bytes, sizeof d.bytes, &dyn));
    EXPECT_TRUE(dyn.entries[kNvUtilGpu].present);
    EXPECT_EQ(dyn.entries[kNvUtilGpu].percent, c.load);

    NvPowerStatusBlock p{};
    NvInitBlock(p, kNvPowerStatusVersion);
    ASSERT_EQ(nv().PowerTopologyGetStatus(gpus_[1], &p), NvStatus::Ok);
    NvPowerStatus power;
    ASSERT_TRUE(DecodeNvPowerStatus(p.bytes, sizeof p.bytes, &power));
    ASSERT_EQ(power.count, 1);
    EXPECT_EQ(power.entries[0].milliwatts, c.milliwatts) << "t=" << c.t;
    // The share is in thousandths of a percent of the board's 195 W: 195000 * 100 / 195 = 100000,
    // which is 100 %, and 15000 * 100 / 195 is cut to 7692, about 7.7 %.
    EXPECT_EQ(power.entries[0].milliPercent, c.milliwatts * 100 / 195) << "t=" << c.t;

    NvVoltageDomainsBlock v{};
    NvInitBlock(v, kNvVoltageDomainsVersion);
    ASSERT_EQ(nv().GetVoltageDomainsStatus(gpus_[1], &v), NvStatus::Ok);
    NvVoltageDomains domains;
    ASSERT_TRUE(DecodeNvVoltageDomains(v.bytes, sizeof v.bytes, &domains));
    EXPECT_EQ(domains.entries[0].domainId, kNvVoltageDomainCore);
    EXPECT_EQ(domains.entries[0].microvolts, c.microvolts) << "t=" << c.t;
  }

  // The policy call fills the same kind of block as the topology call. On the first board 100 %
  // stands for 140 W.
  NvPowerStatusBlock p{};
  NvInitBlock(p, kNvPowerStatusVersion);
  ASSERT_EQ(nv().PowerPoliciesGetStatus(gpus_[0], &p), NvStatus::Ok);
  NvPowerStatus policy;
  ASSERT_TRUE(DecodeNvPowerStatus(p.bytes, sizeof p.bytes, &policy));
  EXPECT_EQ(policy.entries[0].milliPercent, 100000u);
  EXPECT_EQ(policy.entries[0].milliwatts, 140000u);

  // The clock still stands at 10 s, where the board runs at 1058 MHz; the base clock is reported
  // as 1006 MHz regardless.
  const NvClockFrequencies base = Clocks(1, kNvClockTypeBase);
  EXPECT_EQ(base.domain[kNvClockDomainGraphics].frequencyKHz, 1006000u);
  const NvClockFrequencies boost = Clocks(1, kNvClockTypeBoost | 0x100);  // upper bits ignored
  EXPECT_EQ(boost.domain[kNvClockDomainGraphics].frequencyKHz, 1058000u);
}

TEST_F(NvMixed, FanAndMemoryFollowTemperatureAndLoad) {
  // Rest: the load starts at 5 s.
  clock_.now = 1;
  std::uint32_t rpmCold = 0;
  ASSERT_EQ(nv().GetTachReading(gpus_[0], &rpmCold), NvStatus::Ok);
  NvCoolerSettingsBlock c{};
  NvInitBlock(c, kNvCoolerSettingsVersion);
  ASSERT_EQ(nv().GetCoolerSettings(gpus_[0], 1, &c), NvStatus::Ok);
  NvCoolerSettings coolers;
  ASSERT_TRUE(DecodeNvCoolerSettings(c.bytes, sizeof c.bytes, &coolers));
  ASSERT_EQ(coolers.count, 1);
  EXPECT_EQ(coolers.coolers[0].type, kNvCoolerTypeFan);
  EXPECT_EQ(coolers.coolers[0].currentLevel, 30u);
  EXPECT_EQ(rpmCold, 990u);  // 30 % of 3300

  NvMemoryInfoBlock m{};
  NvInitBlock(m, kNvMemoryInfoVersion);
  NvDisplayHandle display;
  // Memory is asked for by display, not by GPU handle; display 0 leads to the first board.
  ASSERT_EQ(nv().EnumNvidiaDisplayHandle(0, &display), NvStatus::Ok);
  ASSERT_EQ(nv().GetDisplayDriverMemoryInfo(display, &m), NvStatus::Ok);
  NvMemoryInfo idle;
  ASSERT_TRUE(DecodeNvMemoryInfo(m.bytes, sizeof m.bytes, &idle));
  EXPECT_EQ(idle.dedicatedKb, 2048u * 1024);
  // At rest a tenth of the 2048 MB is in use, 204.8 MB. The rest is not a whole number of KB,
  // hence the tolerance of 1.
  EXPECT_NEAR(idle.availableDedicatedKb, (2048 - 204.8) * 1024, 1);

  clock_.now = 60;  // 55 s of full load: hot
  std::uint32_t rpmHot = 0;
  ASSERT_EQ(nv().GetTachReading(gpus_[0], &rpmHot), NvStatus::Ok);
  EXPECT_GT(rpmHot, rpmCold);
  // The block is used again without a new NvInitBlock, so the first answer must have left the
  // version word in place.
  ASSERT_EQ(nv().GetDisplayDriverMemoryInfo(display, &m), NvStatus::Ok);
  NvMemoryInfo busy;
  ASSERT_TRUE(DecodeNvMemoryInfo(m.bytes, sizeof m.bytes, &busy));
  // Under full load half of the 2048 MB is in use, which leaves 1024 MB.
  EXPECT_NEAR(busy.availableDedicatedKb, 1024 * 1024, 1);
}

TEST_F(NvMixed, PerformanceTables) {
  NvPstates20 p20{};
  p20.version = kNvPstates20Version;
  ASSERT_EQ(nv().GetPstates20(gpus_[1], &p20), NvStatus::Ok);
  // The board has three states, with ids 0, 2 and 8. A state's index in the table is not its id:
  // index 2 holds state 8.
  ASSERT_EQ(p20.numPstates, 3u);
  EXPECT_EQ(p20.numClocks, 2u);
  EXPECT_EQ(p20.pstates[0].pstateId, 0u);
  EXPECT_EQ(p20.pstates[0].clocks[0].domainId, kNvClockDomainGraphics);
  // State 0 spans a range from the base clock to the boost clock, while state 8 has one fixed
  // clock. The type tells which of the frequency fields to read.
  EXPECT_EQ(p20.pstates[0].clocks[0].typeId, kNvClockEntryRange);
  EXPECT_EQ(p20.pstates[0].clocks[0].minFrequencyKHz, 1006000u);
  EXPECT_EQ(p20.pstates[0].clocks[0].maxFrequencyKHz, 1058000u);
  EXPECT_EQ(p20.pstates[0].clocks[1].domainId, kNvClockDomainMemory);
  EXPECT_EQ(p20.pstates[0].clocks[1].frequencyKHz, 3004000u);
  EXPECT_EQ(p20.pstates[0].baseVoltages[0].microvolts, 1175000u);
  EXPECT_EQ(p20.pstates[2].pstateId, 8u);
  EXPECT_EQ(p20.pstates[2].clocks[0].typeId, kNvClockEntrySingle);
  EXPECT_EQ(p20.pstates[2].clocks[0].frequencyKHz, 324000u);

  // The other table lists the same states in a layout of its own: the processor clock has an
  // entry, and voltages are in millivolts where the table above has microvolts.
  NvPstatesInfo info{};
  info.version = kNvPstatesInfoVersion;
  ASSERT_EQ(nv().GetPstatesInfo(gpus_[1], &info), NvStatus::Ok);
  ASSERT_EQ(info.numPstates, 3u);
  EXPECT_EQ(info.pstates[1].pstateId, 2u);
  EXPECT_EQ(info.pstates[1].clocks[0].domainId, kNvClockDomainGraphics);
  EXPECT_EQ(info.pstates[1].clocks[0].frequencyKHz, 540000u);
  EXPECT_EQ(info.pstates[1].clocks[2].domainId, kNvClockDomainProcessor);
  EXPECT_EQ(info.pstates[1].voltages[0].millivolts, 987u);
}

TEST_F(NvMixed, Illumination) {
  // Builds a request for one board. The writer fills in the version along with the fields, so no
  // NvInitBlock is needed.
  auto block = [&](int gpu, std::uint32_t attribute, std::uint32_t value) {
    NvIlluminationBlock b{};
    NvIllumination p;
    p.gpuHandle = NvHandleBits(gpus_[gpu]);
    p.attribute = attribute;
    p.value = value;
    WriteNvIllumination(b.bytes, sizeof b.bytes, p);
    return b;
  };
  auto value = [](const NvIlluminationBlock &b) {
    NvIllumination p;
    DecodeNvIllumination(b.bytes, sizeof b.bytes, &p);
    return p.value;
  };
  // Requests and answers share the block: the 0 sent in is replaced by 1 when the attribute is
  // supported.
  NvIlluminationBlock q = block(1, kNvIlluminationLogoBrightness, 0);
  ASSERT_EQ(nv().QueryIlluminationSupport(&q), NvStatus::Ok);
  EXPECT_EQ(value(q), 1u);
  // An attribute the board lacks is not an error: the call succeeds and the value is the answer,
  // so a caller must look at both.
  q = block(1, 1, 0);
  ASSERT_EQ(nv().QueryIlluminationSupport(&q), NvStatus::Ok);
  EXPECT_EQ(value(q), 0u);  // another attribute: not supported

  NvIlluminationBlock s = block(1, kNvIlluminationLogoBrightness, 42);
  ASSERT_EQ(nv().SetIllumination(&s), NvStatus::Ok);
  // Asks the simulation directly instead of the port, and by profile index; for this board the
  // profile index and the index in gpus_ are both 1.
  EXPECT_EQ(sim_->LedBrightness(1), 42);
  NvIlluminationBlock g = block(1, kNvIlluminationLogoBrightness, 0);
  ASSERT_EQ(nv().GetIllumination(&g), NvStatus::Ok);
  EXPECT_EQ(value(g), 42u);
  s = block(1, kNvIlluminationLogoBrightness, 101);
  // 101 is out of range. It has to be refused, not clamped, and the earlier 42 has to stay.
  EXPECT_EQ(nv().SetIllumination(&s), NvStatus::InvalidArgument);
  EXPECT_EQ(sim_->LedBrightness(1), 42);
  EXPECT_EQ(sim_->LedBrightness(2), -1);  // the AMD board

  NvIlluminationBlock foreign{};
  NvIllumination p;
  // No board has this handle. Since the handle travels inside the block, the port has to look it
  // up there before it can answer.
  p.gpuHandle = 0x1234;
  WriteNvIllumination(foreign.bytes, sizeof foreign.bytes, p);
  EXPECT_EQ(nv().QueryIlluminationSupport(&foreign), NvStatus::InvalidHandle);
}

// Every illumination call and the session's end are recorded, in order,
// with the value sent or answered, the status and the calling thread.
TEST_F(NvMixed, CallRecord) {
  std::vector<std::string> observed;
  // Set after SetUp has already called Initialize, so the observer misses that first entry.
  sim_->SetCallObserver([&](const SimCallRecord &c) { observed.push_back(c.call); });
  NvIlluminationBlock b{};
  NvIllumination p;
  p.gpuHandle = NvHandleBits(gpus_[1]);
  p.value = 42;
  WriteNvIllumination(b.bytes, sizeof b.bytes, p);
  // Moved off 0 so that the time in the record can be told from a default.
  clock_.now = 2.5;
  ASSERT_EQ(nv().SetIllumination(&b), NvStatus::Ok);
  p.value = 150;
  WriteNvIllumination(b.bytes, sizeof b.bytes, p);
  EXPECT_EQ(nv().SetIllumination(&b), NvStatus::InvalidArgument);
  // The block still holds the 150 of the refused call; the answer 1 replaces it, and the record
  // has the answer.
  ASSERT_EQ(nv().QueryIlluminationSupport(&b), NvStatus::Ok);
  ASSERT_EQ(nv().Unload(), NvStatus::Ok);

  const std::vector<SimCallRecord> record = sim_->CallRecord();
  // Loading and enumeration leave no entry, and calls that concern no single board have board -1.
  // The refused brightness is recorded too, with the value that was sent.
  const struct {
    const char *call;
    int board;
    std::uint32_t value;
    NvStatus status;
  } expected[] = {
      {"NvAPI_Initialize", -1, 0, NvStatus::Ok},
      {"NvAPI_GPU_SetIllumination", 1, 42, NvStatus::Ok},  // the board's profile index
      {"NvAPI_GPU_SetIllumination", 1, 150, NvStatus::InvalidArgument},
      {"NvAPI_GPU_QueryIlluminationSupport", 1, 1, NvStatus::Ok},
      {"NvAPI_Unload", -1, 0, NvStatus::Ok},
  };
  // ASSERT and not EXPECT: the loop below runs over the record's size and would read past
  // `expected` if the record were longer.
  ASSERT_EQ(record.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < record.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_STREQ(record[i].call, expected[i].call);
    EXPECT_EQ(record[i].board, expected[i].board);
    EXPECT_EQ(record[i].value, expected[i].value);
    EXPECT_EQ(record[i].status, static_cast<int>(expected[i].status));
    EXPECT_EQ(record[i].thread, GetCurrentThreadId());
  }
  // Entry 1 is the first SetIllumination, made with the clock at 2.5 s.
  EXPECT_DOUBLE_EQ(record[1].time, 2.5);
  EXPECT_EQ(observed.size(), record.size() - 1);  // the observer came after Initialize
  // Clear empties the call record along with the rest of the simulation.
  sim_->Clear();
  EXPECT_TRUE(sim_->CallRecord().empty());
}

TEST(NvPortLed, BoardWithoutLed) {
  FakeClock clock;
  auto sim = SimFromText("[nvidia]\n", clock);
  NvPort &nv = sim->Nv();
  ASSERT_EQ(nv.Initialize(), NvStatus::Ok);
  NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus];
  std::uint32_t count;
  ASSERT_EQ(nv.EnumPhysicalGpus(gpus, &count), NvStatus::Ok);
  NvIlluminationBlock b{};
  NvIllumination p;
  p.gpuHandle = NvHandleBits(gpus[0]);
  p.value = 50;
  WriteNvIllumination(b.bytes, sizeof b.bytes, p);
  // The query succeeds on a board without a light and answers 0. Only setting a value gives
  // NotSupported.
  ASSERT_EQ(nv.QueryIlluminationSupport(&b), NvStatus::Ok);
  NvIllumination answer;
  DecodeNvIllumination(b.bytes, sizeof b.bytes, &answer);
  EXPECT_EQ(answer.value, 0u);
  // The query has overwritten the value with its answer, so the request is written again before
  // the next call.
  WriteNvIllumination(b.bytes, sizeof b.bytes, p);
  EXPECT_EQ(nv.SetIllumination(&b), NvStatus::NotSupported);
  EXPECT_EQ(sim->LedBrightness(0), -1);
}

// --- Faults -------------------------------------------------------------------------

struct NvFaultRig {
  // A session on a profile given as text, with the boards already enumerated. The clock comes
  // first among the members so that it outlives the simulation that reads it.
  FakeClock clock;
  std::unique_ptr<GpuSim> sim;
  NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus] = {};
  std::uint32_t count = 0;
  // Uses EXPECT because ASSERT leaves its function with a return statement that a constructor does
  // not allow. After a failure the rig therefore exists with null handles.
  explicit NvFaultRig(const std::string &text) {
    sim = SimFromText(text, clock);
    EXPECT_EQ(sim->Nv().Initialize(), NvStatus::Ok);
    EXPECT_EQ(sim->Nv().EnumPhysicalGpus(gpus, &count), NvStatus::Ok);
  }
  NvPort &nv() { return sim->Nv(); }
};

TEST(NvPortFaults, FailingCallsAndTheirTimeWindows) {
  // Both faults stand under the first board and leave the second alone. The one without times is
  // in force throughout; the other has a start and an end.
  NvFaultRig rig(
      "[nvidia]\n"
      "fault = fail NvAPI_GPU_GetPstates20\n"
      "fault = fail NvAPI_GPU_GetTachReading from 10 until 20\n"
      "[nvidia]\n");
  NvPstates20 p20{};
  p20.version = kNvPstates20Version;
  EXPECT_EQ(rig.nv().GetPstates20(rig.gpus[0], &p20), NvStatus::Error);
  EXPECT_EQ(p20.numPstates, 0u);  // untouched
  EXPECT_EQ(rig.nv().GetPstates20(rig.gpus[1], &p20), NvStatus::Ok);  // only that board
  NvPstatesInfo info{};
  info.version = kNvPstatesInfoVersion;
  EXPECT_EQ(rig.nv().GetPstatesInfo(rig.gpus[0], &info), NvStatus::Ok);  // the fallback works

  struct Case {
    double t;
    NvStatus status;
  };
  // The start is part of the window and the end is not: 10 and 19.9 fail, while 9.9 and 20 work.
  for (const Case &c : {Case{9.9, NvStatus::Ok}, Case{10, NvStatus::Error}, Case{19.9, NvStatus::Error},
                        Case{20, NvStatus::Ok}}) {
    rig.clock.now = c.t;
    std::uint32_t rpm = 0;
    EXPECT_EQ(rig.nv().GetTachReading(rig.gpus[0], &rpm), c.status) << "t=" << c.t;
  }
}

TEST(NvPortFaults, FailingInitialize) {
  FakeClock clock;
  auto sim = SimFromText("fault = fail NvAPI_Initialize\n[nvidia]\n", clock);
  // The library itself is there, so the enumeration below fails for want of a session and not as
  // LibraryNotFound.
  EXPECT_TRUE(sim->Nv().Load());
  EXPECT_EQ(sim->Nv().Initialize(), NvStatus::Error);
  NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus];
  std::uint32_t count;
  EXPECT_EQ(sim->Nv().EnumPhysicalGpus(gpus, &count), NvStatus::ApiNotInitialized);
}

TEST(NvPortFaults, MissingInterfaces) {
  // The board does have a light, so the NoImplementation answer below comes from the missing
  // function and not from the board.
  NvFaultRig rig(
      "fault = missing NvAPI_GPU_GetUsages\n"
      "fault = missing NvAPI_GPU_SetIllumination\n"
      "[nvidia]\nled = yes\n");
  // A caller that asks first sees the function is missing; one that calls anyway gets
  // NoImplementation.
  EXPECT_FALSE(rig.nv().QueryInterface(kNvIdGetUsages));
  EXPECT_TRUE(rig.nv().QueryInterface(kNvIdGetCoolerSettings));
  NvUsagesBlock u{};
  NvInitBlock(u, kNvUsagesVersion);
  EXPECT_EQ(rig.nv().GetUsages(rig.gpus[0], &u), NvStatus::NoImplementation);
  NvIlluminationBlock b{};
  NvIllumination p;
  p.gpuHandle = NvHandleBits(rig.gpus[0]);
  p.value = 10;
  WriteNvIllumination(b.bytes, sizeof b.bytes, p);
  EXPECT_EQ(rig.nv().SetIllumination(&b), NvStatus::NoImplementation);
  WriteNvIllumination(b.bytes, sizeof b.bytes, p);
  // The query still works without the set function, so its success does not mean that
  // SetIllumination can be called.
  EXPECT_EQ(rig.nv().QueryIlluminationSupport(&b), NvStatus::Ok);
}

TEST(NvPortFaults, OversizedCountsNeverOverrunTheAnswer) {
  // The faults enlarge only the counts that are reported. A line without a number uses a count
  // that differs by call, such as 200 boards or 10 sensors; the second line sets 65 itself.
  NvFaultRig rig(
      "fault = oversize NvAPI_EnumPhysicalGPUs\n"
      "fault = oversize NvAPI_EnumLogicalGPUs 65\n"
      "[nvidia]\n"
      "sensors = gpu board:-5\n"
      "level = 0 1000 3000 0 1.1\n"
      "level = 8 300 300 0 0.9\n"
      "fault = oversize NvAPI_GPU_GetThermalSettings\n"
      "fault = oversize NvAPI_GPU_GetPstates20\n"
      "fault = oversize NvAPI_GPU_GetPstatesInfo\n"
      "fault = oversize NvAPI_GPU_GetCoolerSettings\n"
      "fault = oversize NvAPI_GPU_ClientPowerTopologyGetStatus\n");
  // One board exists and the rig's array was zeroed, so a caller that trusted the count would walk
  // past the real handle and the array's end.
  EXPECT_EQ(rig.count, 200u);
  EXPECT_NE(rig.gpus[0], nullptr);
  EXPECT_EQ(rig.gpus[1], nullptr);  // only real handles are written
  NvLogicalGpuHandle logical[kNvMaxLogicalGpus];
  std::uint32_t count;
  ASSERT_EQ(rig.nv().EnumLogicalGpus(logical, &count), NvStatus::Ok);
  EXPECT_EQ(count, 65u);

  // The guard lies directly behind the thermal struct, so a sensor written past the struct's end
  // would change it.
  struct Guarded {
    NvThermalSettings t;
    std::uint32_t guard;
  } g{};
  g.t.version = kNvThermalSettingsVersion;
  g.guard = 0xC0FFEE;
  ASSERT_EQ(rig.nv().GetThermalSettings(rig.gpus[0], kNvThermalAllSensors, &g.t), NvStatus::Ok);
  // The count claims ten sensors although the board has two; the second is still filled in
  // properly.
  EXPECT_EQ(g.t.count, 10u);
  EXPECT_EQ(g.t.sensor[1].target, kNvThermalTargetBoard);
  EXPECT_EQ(g.guard, 0xC0FFEEu);

  NvPstates20 p20{};
  p20.version = kNvPstates20Version;
  ASSERT_EQ(rig.nv().GetPstates20(rig.gpus[0], &p20), NvStatus::Ok);
  // The three counts are inflated together, but the board's two levels stay where they belong:
  // index 1 is still state 8.
  EXPECT_EQ(p20.numPstates, 40u);
  EXPECT_EQ(p20.numClocks, 40u);
  EXPECT_EQ(p20.numBaseVoltages, 40u);
  EXPECT_EQ(p20.pstates[1].pstateId, 8u);
  NvPstatesInfo info{};
  info.version = kNvPstatesInfoVersion;
  ASSERT_EQ(rig.nv().GetPstatesInfo(rig.gpus[0], &info), NvStatus::Ok);
  EXPECT_EQ(info.numPstates, 40u);

  NvCoolerSettingsBlock c{};
  NvInitBlock(c, kNvCoolerSettingsVersion);
  ASSERT_EQ(rig.nv().GetCoolerSettings(rig.gpus[0], 1, &c), NvStatus::Ok);
  NvCoolerSettings coolers;
  ASSERT_TRUE(DecodeNvCoolerSettings(c.bytes, sizeof c.bytes, &coolers));
  // The decoder keeps the inflated number in reportedCount and limits count to what the block can
  // hold.
  EXPECT_EQ(coolers.reportedCount, 40u);
  EXPECT_EQ(coolers.count, kNvMaxCoolers);

  NvPowerStatusBlock p{};
  NvInitBlock(p, kNvPowerStatusVersion);
  ASSERT_EQ(rig.nv().PowerTopologyGetStatus(rig.gpus[0], &p), NvStatus::Ok);
  NvPowerStatus power;
  ASSERT_TRUE(DecodeNvPowerStatus(p.bytes, sizeof p.bytes, &power));
  // The count of this block is a single byte, and 200 still fits into it. The decoder cuts it down
  // to the entries the block has room for.
  EXPECT_EQ(power.reportedCount, 200u);
  EXPECT_EQ(power.count, kNvMaxPowerEntries);
}

}  // namespace
}  // namespace gpu_sensors
