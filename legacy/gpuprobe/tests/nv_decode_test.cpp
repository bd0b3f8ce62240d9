// The NVIDIA back end's rules on hand-built driver answers.
#include "nv_decode.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gpu_sensors;

namespace {

// Hands filled-in driver structures straight to the decoding functions and checks the plain values
// that come out, with no driver or simulator running. Three rules run through the cases. A count
// given by the driver is cut to the size of the array behind it, a sensor or P-state clock is
// picked by its target or domain and not by its place, and an output without a matching entry
// keeps the caller's value. That last rule is why outputs start from odd values such as -1, -7 or
// 99.
TEST(NvDecode, PciIdWordsSplitIntoVendorAndDevice) {
  struct Case {
    uint32_t deviceWord, subsystemWord;
    PciIdQuad expected;  // vendor, device, subsystem vendor, subsystem device
  } cases[] = {
      {0x118010DE, 0x0970103C, {0x10DE, 0x1180, 0x103C, 0x0970}},
      {0x000010DE, 0x00000000, {0x10DE, 0x0000, 0x0000, 0x0000}},
      {0xFFFFFFFF, 0xFFFF0000, {0xFFFF, 0xFFFF, 0x0000, 0xFFFF}},
  };
  // The low 16 bits are the vendor and the high 16 bits the device: 0x118010DE gives 0x10DE and
  // 0x1180. The row of all ones must stay 0xFFFF in both halves, which a sign-extended shift would
  // turn into -1.
  for (const Case &c : cases) {
    PciIdQuad ids = SplitNvPciIds(c.deviceWord, c.subsystemWord);
    EXPECT_EQ(c.expected.vendorId, ids.vendorId) << std::hex << c.deviceWord;
    EXPECT_EQ(c.expected.deviceId, ids.deviceId) << std::hex << c.deviceWord;
    EXPECT_EQ(c.expected.subsystemVendorId, ids.subsystemVendorId) << std::hex << c.subsystemWord;
    EXPECT_EQ(c.expected.subsystemDeviceId, ids.subsystemDeviceId) << std::hex << c.subsystemWord;
  }
}

TEST(NvDecode, SizesTypesAndTexts) {
  // Division by 1024 drops the rest, so 1023 KB is 0 MB. It has to be done unsigned: the largest
  // 32-bit value gives 4194303, where a signed reading would give 0 from -1.
  struct { uint32_t kb; int32_t mb; } sizes[] = {
      {4194304, 4096}, {2097152, 2048}, {1023, 0}, {0, 0}, {0xFFFFFFFFu, 4194303}};
  for (auto &c : sizes) EXPECT_EQ(c.mb, NvFrameBufferMb(c.kb)) << c.kb << " KB";

  // Only 0, 1 and 2 go to the driver as they are, and any other request falls back to 0. That is
  // why clock type 3 reads the same clocks as type 0.
  struct { int32_t requested; uint32_t sent; } types[] = {
      {0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {1000, 0}};
  for (auto &c : types) EXPECT_EQ(c.sent, NvClockTypeFor(c.requested)) << "type " << c.requested;

  // A code without a name, be it 0, 9 or the largest value, gives a usable text and not a null
  // pointer.
  struct { uint32_t code; const char *text; } rams[] = {
      {0, "unknown"}, {1, "SDRAM"}, {2, "DDR1"}, {5, "GDDR3"}, {7, "DDR3"}, {8, "GDDR5"},
      {9, "unknown"}, {0xFFFFFFFFu, "unknown"}};
  for (auto &c : rams) EXPECT_STREQ(c.text, NvRamTypeText(c.code)) << "code " << c.code;
}

// The count is passed apart from the sensors so that it can disagree with them, as in the rows
// with count 0 or 4000000000. The list must fit the structure's three entries, since nothing here
// checks it.
NvThermalSettings Thermal(uint32_t count, std::initializer_list<NvThermalSensor> sensors) {
  NvThermalSettings s{};
  s.version = kNvThermalSettingsVersion;
  s.count = count;
  int i = 0;
  for (const NvThermalSensor &sensor : sensors) s.sensor[i++] = sensor;
  return s;
}

TEST(NvDecode, ThermalSensorsGoByTarget) {
  struct Case {
    const char *note;
    // In the rows below, a sensor's fourth number is its temperature and the fifth its target: 1
    // is the GPU, 2 the memory, 4 the power supply and 8 the board.
    NvThermalSettings settings;
    float gpu, memory, psu, board;  // starting from 1, 2, 3, 4
  } cases[] = {
      {"targets 1 and 8: memory and power supply unchanged",
       Thermal(2, {{0, 0, 127, 61, 1}, {0, 0, 127, 55, 8}}), 61, 2, 3, 55},
      {"all four targets", Thermal(3, {{0, 0, 0, 70, 1}, {0, 0, 0, 80, 2}, {0, 0, 0, 50, 4}}),
       70, 80, 50, 4},
      {"unknown target ignored", Thermal(1, {{0, 0, 0, 99, 16}}), 1, 2, 3, 4},
      {"count 0 reads nothing", Thermal(0, {{0, 0, 0, 99, 1}}), 1, 2, 3, 4},
      {"oversized count clamped to the three entries",
       Thermal(4000000000u, {{0, 0, 0, 66, 1}, {0, 0, 0, 44, 8}, {0, 0, 0, 33, 2}}), 66, 33, 3,
       44},
      {"signed temperature", Thermal(1, {{0, 0, 0, -12, 1}}), -12, 2, 3, 4},
  };
  for (const Case &c : cases) {
    GpuRecord r;
    // Four different start values show both that a field without a sensor is left alone and that
    // no two targets are swapped.
    r.gpuTemperature = 1;
    r.memoryTemperature = 2;
    r.powerSupplyTemperature = 3;
    r.boardTemperature = 4;
    ApplyNvThermal(c.settings, &r);
    EXPECT_EQ(c.gpu, r.gpuTemperature) << c.note;
    EXPECT_EQ(c.memory, r.memoryTemperature) << c.note;
    EXPECT_EQ(c.psu, r.powerSupplyTemperature) << c.note;
    EXPECT_EQ(c.board, r.boardTemperature) << c.note;
  }
}

TEST(NvDecode, MemoryUsedPercentWithoutOverflow) {
  struct Case {
    uint32_t dedicated, available;
    bool ok;
    float percent;  // expected; -7 is the untouched start value
  } cases[] = {
      {0, 1000, false, -7},
      {1048576, 262144, true, 75},
      {1048576, 1048576, true, 0},
      {1048576, 2000000, true, 0},     // more free than dedicated: not negative
      {1000, 1, true, 100},            // 0.1 % free rounds to 0 free
      {0xFFFFFFFFu, 0xFFFFFFFFu, true, 0},
      {4000000000u, 2000000000u, true, 50},  // available x 100 exceeds 32 bits
  };
  for (const Case &c : cases) {
    // The free share is taken in whole percent and subtracted from 100: 262144 of 1048576 KB is 25
    // % free, so 75 is used. In the last row 2000000000 x 100 needs more than 32 bits, and a
    // product that wrapped would not give 50. Zero dedicated memory is refused before any
    // division, and the -7 stays.
    float percent = -7;
    EXPECT_EQ(c.ok, NvMemoryUsedPercent(c.dedicated, c.available, &percent)) << c.dedicated;
    EXPECT_EQ(c.percent, percent) << c.dedicated << " / " << c.available;
  }
}

TEST(NvDecode, FanLevelFromTheLastFanCooler) {
  NvCoolerSettings coolers{};
  float level = -1;
  EXPECT_FALSE(NvFanLevel(coolers, &level));
  EXPECT_EQ(-1, level);

  // The first number of a cooler is its kind, and kind 1 is a fan. The last fan wins, so 55 is
  // expected and not 40, while the 90 of the other kind is passed over.
  coolers.count = 3;
  coolers.coolers[0] = {1, 40};
  coolers.coolers[1] = {2, 90};  // not a fan
  coolers.coolers[2] = {1, 55};
  EXPECT_TRUE(NvFanLevel(coolers, &level));
  EXPECT_EQ(55, level);

  coolers.count = 1000;  // not what the decoder would leave, but never trusted
  EXPECT_TRUE(NvFanLevel(coolers, &level));
}

NvPstates20 TwoPstates20() {
  NvPstates20 p{};
  p.version = kNvPstates20Version;
  p.numPstates = 2;
  p.numClocks = 3;
  p.numBaseVoltages = 2;
  p.pstates[0].pstateId = 0;
  // Clocks are in kHz. A range entry leaves its single value at 0 and carries 540000 to 1058000,
  // so reading the wrong member would give 0 or 540 MHz in place of 1058.
  p.pstates[0].clocks[0] = {kNvClockDomainGraphics, kNvClockEntryRange, 0, 540000, 1058000};
  p.pstates[0].clocks[1] = {kNvClockDomainMemory, kNvClockEntrySingle, 3004000, 0, 0};
  p.pstates[0].clocks[2] = {kNvClockDomainProcessor, kNvClockEntrySingle, 2116000, 0, 0};
  // Another voltage domain comes first on purpose: a decoder that took the first entry would
  // report 0.9 V and not 1.175 V.
  p.pstates[0].baseVoltages[0] = {5, 900000};
  p.pstates[0].baseVoltages[1] = {kNvVoltageDomainCoreId, 1175000};
  p.pstates[1].pstateId = 8;
  p.pstates[1].clocks[0] = {kNvClockDomainGraphics, kNvClockEntrySingle, 324000, 0, 0};
  p.pstates[1].clocks[1] = {kNvClockDomainMemory, kNvClockEntrySingle, 324000, 0, 0};
  p.pstates[1].clocks[2] = {kNvClockDomainProcessor, kNvClockEntrySingle, 648000, 0, 0};
  // The count promises two voltages, but the second entry here stays zero. Domain 0 is the core's,
  // so that blank entry looks like a core voltage of 0, and it must not replace the 0.875 V found
  // first.
  p.pstates[1].baseVoltages[0] = {kNvVoltageDomainCoreId, 875000};
  return p;
}

TEST(NvDecode, PerfLevelFromPstates20) {
  const NvPstates20 p = TwoPstates20();
  // The shader start value of -1 matters most: with the flag false the decoder must leave it
  // alone, although the table does hold a processor clock.
  PerfLevel level{99, -1, -1, -1, -1};
  ASSERT_TRUE(NvPerfLevelFromPstates20(p, 0, false, &level));
  EXPECT_EQ(0u, level.levelId);
  EXPECT_FLOAT_EQ(1058.0f, level.gpuMhz) << "a range gives its maximum";
  EXPECT_FLOAT_EQ(3004.0f, level.memoryMhz);
  EXPECT_EQ(-1, level.shaderMhz) << "shader clock left unwritten";
  EXPECT_FLOAT_EQ(1.175f, level.coreVolts) << "base voltage of domain 0 only";

  ASSERT_TRUE(NvPerfLevelFromPstates20(p, 0, true, &level));
  EXPECT_FLOAT_EQ(2116.0f, level.shaderMhz);

  ASSERT_TRUE(NvPerfLevelFromPstates20(p, 1, false, &level));
  EXPECT_EQ(8u, level.levelId);
  EXPECT_FLOAT_EQ(324.0f, level.gpuMhz);
  EXPECT_FLOAT_EQ(0.875f, level.coreVolts);

  EXPECT_FALSE(NvPerfLevelFromPstates20(p, 2, false, &level)) << "no entry 2";
  EXPECT_FALSE(NvPerfLevelFromPstates20(p, -1, false, &level));
  // The search goes from P-state id to index: id 8 sits at index 1, and an id that is not in the
  // table gives -1.
  EXPECT_EQ(1, NvFindPstate20(p, 8));
  EXPECT_EQ(-1, NvFindPstate20(p, 5));
}

TEST(NvDecode, OversizedPstateCountsAreClamped) {
  NvPstates20 p = TwoPstates20();
  // As a signed number this count would be -1 and pass a simple upper-bound test, so the clamp has
  // to work on the unsigned value.
  p.numPstates = 0xFFFFFFFFu;
  p.numClocks = 1000;
  p.numBaseVoltages = 1000;
  EXPECT_EQ(kNvMaxPstates20, NvPstates20Count(p));
  PerfLevel level{};
  // After the clamp the last slot of the array is still readable, even if it is all zero, and the
  // next index is refused.
  EXPECT_TRUE(NvPerfLevelFromPstates20(p, kNvMaxPstates20 - 1, true, &level));
  EXPECT_FALSE(NvPerfLevelFromPstates20(p, kNvMaxPstates20, true, &level));

  NvPstatesInfo info{};
  // This value turns into the most negative number if it is made signed before the clamp, which
  // would yield a negative count.
  info.numPstates = 0x80000000u;
  info.numClocks = 0x80000000u;
  info.numVoltages = 0x80000000u;
  EXPECT_EQ(kNvMaxPstatesInfo, NvPstatesInfoCount(info));
  EXPECT_TRUE(NvPerfLevelFromPstatesInfo(info, kNvMaxPstatesInfo - 1, &level));
  EXPECT_FALSE(NvPerfLevelFromPstatesInfo(info, kNvMaxPstatesInfo, &level));
}

TEST(NvDecode, PerfLevelFromTheOlderTable) {
  NvPstatesInfo info{};
  info.version = kNvPstatesInfoVersion;
  info.numPstates = 1;
  info.numClocks = 4;
  info.numVoltages = 1;
  info.pstates[0].pstateId = 3;
  info.pstates[0].clocks[0] = {kNvClockDomainGraphics, 405000};
  info.pstates[0].clocks[1] = {kNvClockDomainMemory, 324000};
  info.pstates[0].clocks[2] = {kNvClockDomainProcessor, 810000};
  // Domain 9 has no output of its own. Its 123 MHz must not land in any of the three clocks
  // checked below.
  info.pstates[0].clocks[3] = {9, 123000};
  // This table gives voltage in millivolts, so 950 becomes 0.95 V, while the P-states 2.0 table
  // above uses microvolts.
  info.pstates[0].voltages[0] = {kNvVoltageDomainCoreId, 950};
  PerfLevel level{};
  ASSERT_TRUE(NvPerfLevelFromPstatesInfo(info, 0, &level));
  EXPECT_EQ(3u, level.levelId);
  EXPECT_FLOAT_EQ(405.0f, level.gpuMhz);
  EXPECT_FLOAT_EQ(324.0f, level.memoryMhz);
  EXPECT_FLOAT_EQ(810.0f, level.shaderMhz);
  EXPECT_FLOAT_EQ(0.95f, level.coreVolts);
  EXPECT_EQ(0, NvFindPstateInfo(info, 3));
  // The unused entries are zero and so carry id 0, but they lie past the count of 1. The search
  // must stop at the count and not find them.
  EXPECT_EQ(-1, NvFindPstateInfo(info, 0));
}

TEST(NvDecode, ClocksInWholeMegahertzOfPresentDomains) {
  NvClockFrequencies clocks{};
  // The array is indexed by domain, and the first number marks the domain as present. 1001999 kHz
  // is 1001 MHz, because the rest is dropped and not rounded.
  clocks.domain[kNvClockDomainGraphics] = {1, 1001999};
  int32_t gpu = -1, memory = -1;
  NvClocksMhz(clocks, &gpu, &memory);
  EXPECT_EQ(1001, gpu) << "integer division";
  EXPECT_EQ(-1, memory) << "absent domain leaves the output";
  clocks.domain[kNvClockDomainMemory] = {1, 3004000};
  NvClocksMhz(clocks, nullptr, &memory);
  EXPECT_EQ(3004, memory);
}

TEST(NvDecode, PowerEntryZero) {
  NvPowerStatus status{};
  float percent = -1;
  uint32_t mw = 7;
  // With a count of 0 the entry's zeros must not be passed off as a reading, so both outputs keep
  // their start values.
  EXPECT_FALSE(NvPowerEntry0(status, &percent, &mw));
  EXPECT_EQ(-1, percent);
  EXPECT_EQ(7u, mw);
  status.count = 2;
  // The share is in thousandths of a percent, so 87500 is 87.5 %, and the power is passed on in
  // milliwatts. Entry 1 holds small values that would show if the wrong entry were read.
  status.entries[0] = {87500, 131250};
  status.entries[1] = {1, 1};
  EXPECT_TRUE(NvPowerEntry0(status, &percent, &mw));
  EXPECT_FLOAT_EQ(87.5f, percent);
  EXPECT_EQ(131250u, mw);
}

}  // namespace
