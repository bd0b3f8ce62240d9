// The AMD back end's rules on hand-built library answers.
#include "amd_decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace gpu_sensors;

namespace {

// Checks how raw answers of the AMD display library become accepted adapters, PCI ids, units,
// performance levels and record names. The tests build those answers by hand and pass them
// straight to the decoding functions, so no driver or library call is involved. Most of them walk
// a table of cases and print the case in the failure message. This helper makes an adapter with
// the AMD vendor id already set, leaving bus, existence and presence as the facts a case varies.
AdlAdapterInfo Adapter(int bus, int exist, int present) {
  AdlAdapterInfo info{};
  info.size = sizeof info;
  info.busNumber = bus;
  info.exist = exist;
  info.present = present;
  info.vendorId = kAdlVendorAmd;
  return info;
}

// The list remembers the buses of earlier calls, so the order of the adapters is part of each
// case. An adapter that exists but is not present still uses up its bus: on bus 2 the present one
// after it is refused as well.
TEST(AmdDecode, OnlyTheFirstAdapterOfABusCanBeAccepted) {
  struct Case {
    const char *note;
    std::vector<AdlAdapterInfo> adapters;
    std::vector<bool> accepted;
  } cases[] = {
      {"two outputs of one board", {Adapter(1, 1, 1), Adapter(1, 1, 1)}, {true, false}},
      {"not present, then the same bus", {Adapter(2, 1, 0), Adapter(2, 1, 1)}, {false, false}},
      {"not existing", {Adapter(2, 0, 1), Adapter(3, 1, 1)}, {false, true}},
      {"two boards", {Adapter(1, 1, 1), Adapter(4, 1, 1), Adapter(1, 1, 1)}, {true, true, false}},
  };
  for (const Case &c : cases) {
    // A new list for each case, because bus 1 appears in both the first and the last case and must
    // be accepted afresh in each.
    AdlBusList list;
    for (size_t i = 0; i < c.adapters.size(); ++i)
      EXPECT_EQ(c.accepted[i], list.accept(c.adapters[i])) << c.note << ", adapter " << i;
  }
}

// The eight SUBSYS digits hold the device first and the vendor second, so 31221682 gives device
// 0x3122 and vendor 0x1682. A field cut short, such as DEV_67, reads as -1 without spoiling the
// complete fields before it.
TEST(AmdDecode, UdidIdsAndShortTexts) {
  struct Case {
    std::string udid;
    PciIdQuad expected;  // vendor, device, subsystem vendor, subsystem device
  } cases[] = {
      {"PCI_VEN_1002&DEV_6719&SUBSYS_31221682&REV_00", {0x1002, 0x6719, 0x1682, 0x3122}},
      {"PCI_VEN_1002&DEV_68f9&SUBSYS_2126174b&REV_00_4&1", {0x1002, 0x68F9, 0x174B, 0x2126}},
      {"PCI_VEN_1002&DEV_6719&SUBSYS_3122", {0x1002, 0x6719, -1, 0x3122}},
      {"PCI_VEN_1002&DEV_67", {0x1002, -1, -1, -1}},
      {"PCI_VEN_10", {-1, -1, -1, -1}},
      {"", {-1, -1, -1, -1}},
  };
  for (const Case &c : cases) {
    char buffer[kAdlMaxPath] = {};
    // Copies no terminator; the zeroed buffer supplies it, so a case text has to stay shorter than
    // kAdlMaxPath.
    std::memcpy(buffer, c.udid.data(), c.udid.size());
    PciIdQuad ids = ParseAdlUdid(buffer, sizeof buffer);
    EXPECT_EQ(c.expected.vendorId, ids.vendorId) << c.udid;
    EXPECT_EQ(c.expected.deviceId, ids.deviceId) << c.udid;
    EXPECT_EQ(c.expected.subsystemVendorId, ids.subsystemVendorId) << c.udid;
    EXPECT_EQ(c.expected.subsystemDeviceId, ids.subsystemDeviceId) << c.udid;
  }
}

TEST(AmdDecode, UdidFillingItsWholeBufferIsReadWithinIt) {
  char buffer[kAdlMaxPath + 16];
  std::memset(buffer, 'F', sizeof buffer);
  // Exactly the 21 characters without their terminator, so the text runs on into the F filling up
  // to and beyond kAdlMaxPath.
  std::memcpy(buffer, "PCI_VEN_1002&DEV_6798", 21);
  PciIdQuad ids = ParseAdlUdid(buffer, kAdlMaxPath);  // no terminator inside
  EXPECT_EQ(0x1002, ids.vendorId);
  EXPECT_EQ(0x6798, ids.deviceId);
  // No SUBSYS_ tag is in the buffer, yet the id is read: the filling counts as four hex digits,
  // FFFF.
  EXPECT_EQ(0xFFFF, ids.subsystemDeviceId);
  EXPECT_EQ(-1, ParseAdlUdid(nullptr, 10).vendorId);
}

TEST(AmdDecode, UnitConversions) {
  struct { int milli; float celsius; } temps[] = {
      {67000, 67.0f}, {0, 0.0f}, {45500, 45.5f}, {-5000, -5.0f}};
  for (auto &c : temps) EXPECT_FLOAT_EQ(c.celsius, AdlMillidegreesToCelsius(c.milli)) << c.milli;
  // Clocks arrive in units of 10 kHz, so 85000 is 850 MHz; voltages arrive in millivolts.
  EXPECT_FLOAT_EQ(850.0f, AdlClockMhz(85000));
  EXPECT_FLOAT_EQ(1.15f, AdlVolts(1150));

  // Reported counts are clamped at both ends before use, so a negative one gives no entries and a
  // huge one cannot exceed the fixed maximum.
  struct { int reported, used; } levels[] = {
      {-5, 0}, {0, 0}, {3, 3}, {kAdlMaxPerfLevels, kAdlMaxPerfLevels},
      {kAdlMaxPerfLevels + 1, kAdlMaxPerfLevels}, {2000000000, kAdlMaxPerfLevels}};
  for (auto &c : levels) EXPECT_EQ(c.used, AdlPerfLevelCount(c.reported)) << c.reported;
  struct { int reported, used; } adapters[] = {
      {-1, 0}, {0, 0}, {12, 12}, {100000, kAdlMaxAdapters}};
  for (auto &c : adapters) EXPECT_EQ(c.used, AdlAdapterCount(c.reported)) << c.reported;
}

TEST(AmdDecode, PerformanceLevelsWithinTheAnswersSize) {
  alignas(AdlOdPerformanceLevels) unsigned char buffer[AdlOdPerformanceLevelsBytes(3)] = {};
  auto *answer = reinterpret_cast<AdlOdPerformanceLevels *>(buffer);
  // The size in bytes tells the decoder how many levels follow the header, here three.
  answer->size = static_cast<int>(sizeof buffer);
  AdlOdLevels(answer)[0] = {15700, 30000, 950};
  AdlOdLevels(answer)[1] = {50000, 125000, 1050};
  AdlOdLevels(answer)[2] = {80000, 125000, 1175};

  PerfLevel levels[3] = {};
  ASSERT_EQ(3, AdlDecodePerfLevels(answer, levels, 3));
  EXPECT_FLOAT_EQ(157.0f, levels[0].gpuMhz);
  EXPECT_FLOAT_EQ(300.0f, levels[0].memoryMhz);
  EXPECT_FLOAT_EQ(0.95f, levels[0].coreVolts);
  EXPECT_FLOAT_EQ(800.0f, levels[2].gpuMhz);
  EXPECT_FLOAT_EQ(1.175f, levels[2].coreVolts);
  EXPECT_EQ(0u, levels[2].levelId);
  EXPECT_EQ(0.0f, levels[2].shaderMhz);

  PerfLevel more[5] = {};
  // A marker in the last slot: slots beyond the decoded levels must keep what the caller put
  // there.
  more[4].gpuMhz = -1;
  // The third level is still in the buffer, but the smaller size hides it, so two levels come back
  // although the caller has room for five.
  answer->size = static_cast<int>(AdlOdPerformanceLevelsBytes(2));
  EXPECT_EQ(2, AdlDecodePerfLevels(answer, more, 5)) << "entries past the size are not read";
  EXPECT_EQ(-1, more[4].gpuMhz);
  EXPECT_EQ(0, AdlDecodePerfLevels(nullptr, more, 5));
}

// A name known for the full set of ids wins over the name of the table row, as subsystem device
// 0x2126 against 0x2127 shows. Without a row (-1) the adapter's own name is used, and a null one
// gives an empty text.
TEST(AmdDecode, RecordNameFallbacks) {
  const int32_t hd6950 = HardwareCaps::findGpuRow(0x1002, 0x6719);
  const int32_t cedar = HardwareCaps::findGpuRow(0x1002, 0x68F9);
  // A missing row would silently turn its cases into the adapter-name fallback, so the test stops
  // here instead.
  ASSERT_GE(hd6950, 0);
  ASSERT_GE(cedar, 0);
  const std::string longName(300, 'x');
  struct Case {
    PciIdQuad ids;
    int32_t row;
    const char *adapterName;
    std::string expected;
  } cases[] = {
      {{0x1002, 0x6719, 0x1682, 0x3122}, hd6950, "Adapter Name", "AMD Radeon HD 6950"},
      {{0x1002, 0x6719, 0x1682, 0x3122}, -1, "AMD Radeon HD 6900 Series", "AMD Radeon HD 6900 Series"},
      {{0x1002, 0x68F9, 0x174B, 0x2126}, cedar, "x", "ATI Radeon HD 6350"},
      {{0x1002, 0x68F9, 0x174B, 0x2127}, cedar, "x", HardwareCaps::getDbFullName(0x1002, cedar)},
      {{0x1002, 0x1, -1, -1}, -1, longName.c_str(), std::string(127, 'x')},
      {{0x1002, 0x1, -1, -1}, -1, nullptr, ""},
  };
  for (const Case &c : cases) {
    char name[128];
    // With no zero byte left in the buffer, the comparison relies on the function to terminate the
    // text, also when 300 characters are cut to 127.
    std::memset(name, '#', sizeof name);
    AdlRecordName(c.ids, c.row, c.adapterName, name, sizeof name);
    EXPECT_EQ(c.expected, name) << std::hex << c.ids.deviceId << " row " << std::dec << c.row;
  }
}

TEST(AmdDecode, MultiGpuCountIsAtLeastOne) {
  // The answered count matters only if the call succeeded: a failed call answering 2 still counts
  // as one GPU.
  struct { bool ok; int answered, count; } cases[] = {
      {true, 2, 2}, {true, 4, 4}, {true, 0, 1}, {true, -3, 1}, {false, 2, 1}};
  for (auto &c : cases)
    EXPECT_EQ(c.count, AtiMultiGpuCountFrom(c.ok, c.answered)) << c.ok << " " << c.answered;
}

}  // namespace
