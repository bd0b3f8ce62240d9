// The GPU database: the rows that must be exact, the lookup's edges and the
// invariants every table keeps.
#include <gtest/gtest.h>

#include <cstring>

#include "gpu_db_tables.h"
#include "hardware_caps.h"

namespace {

// Checks the GPU tables from both sides: directly, through functions that take a GpuDb, and
// through the HardwareCaps getters that wrap the built-in kProbeGpuDb. A lookup turns a vendor and
// device id into a row index, with -1 for a miss, and that index is then handed to the getters.
// Each table closes with an end row of id 0 and null names, which counts in rowCount but must
// never be given out as a result. The tests only read kProbeGpuDb, so they can run in any order.
struct RowCase {
  int32_t vendor;
  int32_t row;
  uint64_t id;
  const char *codename, *shortName, *fullName;
  int32_t dx, unified, vertex, pixel, textureUnits, rops, power;
};

TEST(GpuDbTest, SingledOutRowsAreExact) {
  // The last two cases take their row from findGpuRow while the array is being built, so they
  // depend on the lookup as well as on the row contents.
  const RowCase cases[] = {
      {0x10DE, 0, 0x0090, "G70", "7800 GTX", "NVIDIA GeForce 7800 GTX", 90, 0, 8, 24, 24, 16, 81},
      {0x1002, 0, 0xFFFFFFFF, "R200", "7500", "RADEON 7500", 80, 0, 0, 2, -1, -1, 0},
      {0x8086, 0, 0x041A, "Haswell", "", "Intel HD Graphics P4600/P4700 (D)", 110, 20, 0, 0, 1,
       -1, 84},
      {0x10DE, HardwareCaps::findGpuRow(0x10DE, 0x11A2), 0x11A2, "GK104", "GTX 675MX",
       "NVIDIA GeForce GT 675MX", 110, 960, 0, 0, 80, 32, 100},
      {0x10DE, HardwareCaps::findGpuRow(0x10DE, 0x0288), 0x0288, "NV28", "Quadro4 980 XGL",
       "NVIDIA Quadro4 980 XGL", -1, -1, -1, -1, -1, -1, 0},
  };
  for (const RowCase &c : cases) {
    SCOPED_TRACE(c.fullName);
    const GpuDbRow *row = GpuDbRowAt(kProbeGpuDb, c.vendor, c.row);
    // The assert leaves the whole test on a null row, since the lines below dereference it.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->deviceId, c.id);
    EXPECT_STREQ(row->codename, c.codename);
    EXPECT_STREQ(row->shortName, c.shortName);
    EXPECT_STREQ(row->fullName, c.fullName);
    EXPECT_EQ(row->directXLevel, c.dx);
    EXPECT_EQ(row->unifiedShaders, c.unified);
    EXPECT_EQ(row->vertexShaders, c.vertex);
    EXPECT_EQ(row->pixelShaders, c.pixel);
    EXPECT_EQ(row->textureUnits, c.textureUnits);
    EXPECT_EQ(row->rops, c.rops);
    EXPECT_EQ(row->boardPowerWatts, c.power);
  }
}

TEST(GpuDbTest, LookupTable) {
  struct Case {
    int32_t vendor, device;
    const char *fullName;  // null: not found
  } const cases[] = {
      {0x10DE, 0x0291, "NVIDIA GeForce 7900 GTO"},  // the earlier of two rows
      {0x10DE, 0x1180, "NVIDIA GeForce GTX 680"},
      {0x1002, 0x6798, "AMD Radeon HD 7970"},
      {0x8086, 0x0412, "Intel HD Graphics 4600"},
      {0x10DE, 0xFFFF, nullptr},
      {0x10DE, 0, nullptr},       // only the end row has id 0
      {0x1002, -1, nullptr},      // an absent id never meets the unknown-id rows
      {0x1002, 0x10000, nullptr}, // not a 16-bit id
      {0x1106, 0x3122, nullptr},  // a maker without a table
      {0x1106, 0x0291, nullptr},
      {-1, 0x0291, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.vendor << ":" << c.device);
    int32_t row = HardwareCaps::findGpuRow(c.vendor, c.device);
    // A miss has to be exactly -1, and the name getter is skipped because there is no row to name.
    if (!c.fullName) {
      EXPECT_EQ(row, -1);
      continue;
    }
    // Without this stop a failed lookup would pass -1 on, and the getter would answer "Unknown"
    // instead of showing that the lookup missed.
    ASSERT_GE(row, 0);
    EXPECT_STREQ(HardwareCaps::getDbFullName(c.vendor, row), c.fullName);
  }
  // The two 0x0291 rows follow each other, GTO first.
  int32_t gto = HardwareCaps::findGpuRow(0x10DE, 0x0291);
  EXPECT_STREQ(HardwareCaps::getDbFullName(0x10DE, gto + 1), "NVIDIA GeForce 7900 GT");
}

TEST(GpuDbTest, GettersOutsideTheTable) {
  // Index rowCount - 1 is the end row: it lies inside the array, but its names are null, so the
  // getters must treat it like an index past the end.
  for (int32_t row : {-1, -5, kProbeGpuDb.nvidia.rowCount - 1, kProbeGpuDb.nvidia.rowCount, 1 << 30}) {
    SCOPED_TRACE(row);
    EXPECT_STREQ(HardwareCaps::getDbFullName(0x10DE, row), "Unknown");
    EXPECT_STREQ(HardwareCaps::getDbCodename(0x10DE, row), "Unknown");
    // The numeric getters fall back to 0 here, although -1 is also a value that real rows store in
    // some of these fields.
    EXPECT_EQ(HardwareCaps::getDbTdp(0x10DE, row), 0);
    EXPECT_EQ(HardwareCaps::getDbUnifiedShaders(0x10DE, row), 0);
    EXPECT_EQ(HardwareCaps::getDbTextureUnits(0x10DE, row), 0);
    EXPECT_EQ(HardwareCaps::getDbRops(0x10DE, row), 0);
  }
  // Another maker with a valid row reads the other-makers table.
  EXPECT_STREQ(HardwareCaps::getDbFullName(0x1106, 0), kProbeGpuDb.other.rows[0].fullName);
}

TEST(GpuDbTest, BoardNameOverrideForThePrimaryDevice) {
  struct Case {
    int32_t subsystemDevice;
    bool overridden;
  } const cases[] = {{0x2126, true}, {0x2127, false}, {-1, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subsystemDevice);
    HardwareCaps caps;
    caps.primaryVendorId = 0x1002;
    caps.primaryDeviceId = 0x68F9;
    caps.primarySubsystemDeviceId = c.subsystemDevice;
    // The row is found from the vendor and device ids alone; the subsystem id matters later, when
    // the name is chosen.
    int32_t row = caps.findPrimaryGpuRow();
    ASSERT_GE(row, 0);
    if (c.overridden)
      EXPECT_STREQ(caps.getDbFullName(row), "ATI Radeon HD 6350");
    else
      EXPECT_STREQ(caps.getDbFullName(row), HardwareCaps::getDbFullName(0x1002, row));
    // A row of -1 beats the override: even with subsystem 0x2126 set, the answer stays "Unknown".
    EXPECT_STREQ(caps.getDbFullName(-1), "Unknown");
  }
  // The override is tied to the vendor too, so the same device and subsystem ids under 0x10DE give
  // null.
  EXPECT_EQ(GpuDbBoardNameOverride(0x10DE, 0x68F9, 0x2126), nullptr);
}

TEST(GpuDbTest, EveryTableKeepsItsInvariants) {
  const struct {
    const char *name;
    // This must stay a reference. The loop recognises the "other" table by its address, and a copy
    // would silently skip that check.
    const GpuDbTable &table;
  } tables[] = {{"nvidia", kProbeGpuDb.nvidia}, {"amd", kProbeGpuDb.amd},
                {"s3", kProbeGpuDb.s3},         {"intel", kProbeGpuDb.intel},
                {"other", kProbeGpuDb.other}};
  for (const auto &t : tables) {
    SCOPED_TRACE(t.name);
    // At least one real row plus the end row.
    ASSERT_GE(t.table.rowCount, 2);
    const GpuDbRow &end = t.table.rows[t.table.rowCount - 1];
    EXPECT_EQ(end.deviceId, 0u);
    EXPECT_EQ(end.fullName, nullptr);
    EXPECT_EQ(end.boardPowerWatts, 0);
    for (int32_t i = 0; i + 1 < t.table.rowCount; ++i) {
      const GpuDbRow &row = t.table.rows[i];
      SCOPED_TRACE(i);
      ASSERT_NE(row.deviceId, 0u) << "id 0 before the end row";
      // Ids are 16-bit PCI ids or the unknown marker; a lookup for -1 must still not match the
      // marker.
      EXPECT_TRUE(row.deviceId <= 0xFFFF || row.deviceId == kGpuDbUnknownId);
      // Asserted rather than expected, because strlen below needs non-null names.
      ASSERT_TRUE(row.codename && row.shortName && row.fullName);
      EXPECT_LT(std::strlen(row.fullName), 128u);  // fits a GpuRecord name
      EXPECT_LT(std::strlen(row.codename), 128u);
      EXPECT_GE(row.boardPowerWatts, 0);
      EXPECT_GE(row.textureUnits, -1);
      // Rows of the "other" table carry no real device id, so they are reached by row index and
      // not by a device lookup.
      if (&t.table == &kProbeGpuDb.other) {
        EXPECT_EQ(row.deviceId, kGpuDbUnknownId);
      }
    }
  }
}

// The same lookup serves another program's tables.
TEST(GpuDbTest, LookupWorksOnAnyTables) {
  static const GpuDbRow nv[] = {
      {0x1180, "GK104", "GTX 680", "Board A", 110, 1536, 0, 0, 128, 32, 195},
      {0x1180, "GK104", "GTX 680", "Board B", 110, 1536, 0, 0, 128, 32, 195},
      {0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0}};
  // An empty table still holds its end row, so its rowCount is 1 and not 0.
  static const GpuDbRow empty[] = {{0, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0}};
  const GpuDb db = {{nv, 3}, {empty, 1}, {empty, 1}, {empty, 1}, {empty, 1}};
  // Both real rows share id 0x1180, and the search returns the first, row 0.
  EXPECT_EQ(GpuDbFindRow(db, 0x10DE, 0x1180), 0);
  EXPECT_EQ(GpuDbFindRow(db, 0x1002, 0x1180), -1);
  // Row 2 is the end row of a table of three, so it is refused, just as row 0 is in the empty
  // table below.
  EXPECT_EQ(GpuDbRowAt(db, 0x10DE, 2), nullptr);
  EXPECT_EQ(GpuDbRowAt(db, 0x1002, 0), nullptr);
}

}  // namespace
