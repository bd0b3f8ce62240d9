/*
 * Feeds profile text and files to the parser and checks the values, the defaults and the exact
 * error messages that come back. A parse fills a GpuProfile with library-wide settings and a list
 * of BoardSpec entries, one per section; on failure it returns false and a message that names the
 * line. Most tests hand text straight to ParseGpuProfile, while the shipped profiles go through
 * LoadGpuProfileFile, which adds the path to its error. The last two tests cover the helpers that
 * turn a board's ids into the forms ADL reports. The tests share no state, so their order doesn't
 * matter.
 */
#include <gtest/gtest.h>

#include "gpu_profile.h"
#include "sim_test_util.h"

namespace gpu_sensors {
namespace {

TEST(GpuProfile, ReadsEveryKindOfValue) {
  // What stands before the first section applies to the libraries or serves as a default for the
  // boards. The first line ends in CR LF and the others in LF, so both endings must parse.
  const char *text =
      "# comment\r\n"
      "; another comment\n"
      "nvapi = present\n"
      "adl = absent\n"
      "nv_driver_version = 33523\n"
      "nv_branch = r334_89\n"
      "load = 0:0 5:100 repeat 60\n"
      "fault = missing NvAPI_GPU_GetUsages\n"
      "\n"
      "[nvidia first]\n"
      "bus = 3\n"
      "device = 0x11C0\n"
      "subsystem_vendor = 0x10de\n"
      "subsystem_device = 2453\n"
      "name = \"GeForce GTX 660\"\n"
      "memory = 2048\n"
      "memory_type = GDDR3\n"
      "level = 0 980-1033 3004 0 1.1625\n"
      "level = 8 324 324 0 0.875\n"
      "sensors = gpu board:-6 16\n"
      "fault = fail NvAPI_GPU_GetTachReading from 10 until 20\n"
      "fault = oversize NvAPI_GPU_GetCoolerSettings 77\n"
      "[amd]\n"
      "bus = 1\n"
      "outputs = 2\n"
      "overdrive = 6\n"
      "load = full\n"
      "fault = inactive 1\n";
  GpuProfile p;
  std::string error;
  ASSERT_TRUE(ParseGpuProfile(text, &p, &error)) << error;
  EXPECT_EQ(p.nvapi, LibraryPresence::Present);
  EXPECT_EQ(p.adl, LibraryPresence::Absent);
  EXPECT_EQ(p.nvBranch, "r334_89");
  // Only the fault given before the first section lands here; the others belong to their boards.
  ASSERT_EQ(p.faults.size(), 1u);
  EXPECT_EQ(p.faults[0].kind, FaultKind::Missing);
  EXPECT_EQ(p.faults[0].call, SimCall::NvGetUsages);
  ASSERT_EQ(p.boards.size(), 2u);

  const BoardSpec &nv = p.boards[0];
  EXPECT_EQ(nv.vendor, GpuVendor::Nvidia);
  EXPECT_EQ(nv.label, "first");
  // Comments and blank lines count too: nine lines precede this header.
  EXPECT_EQ(nv.line, 10);
  EXPECT_EQ(nv.bus, 3);
  EXPECT_EQ(nv.vendorId, 0x10DEu);  // by vendor
  EXPECT_EQ(nv.deviceId, 0x11C0u);
  // Not given in the text, so it follows the device id.
  EXPECT_EQ(nv.extDeviceId, 0x11C0u);
  EXPECT_EQ(nv.subsystemVendorId, 0x10DEu);
  // Ids may be written in hex, like the one above, or in decimal, like this one.
  EXPECT_EQ(nv.subsystemDeviceId, 2453u);
  EXPECT_EQ(nv.name, "GeForce GTX 660");
  EXPECT_EQ(nv.memoryTypeCode, 5u);
  EXPECT_EQ(nv.memoryTypeText, "GDDR3");
  ASSERT_EQ(nv.levels.size(), 2u);
  // "980-1033" gives a minimum and a maximum; the single "324" of the next level is no range.
  EXPECT_TRUE(nv.levels[0].IsRange());
  EXPECT_DOUBLE_EQ(nv.levels[0].gpuMinMhz, 980);
  EXPECT_DOUBLE_EQ(nv.levels[0].gpuMaxMhz, 1033);
  EXPECT_EQ(nv.levels[1].id, 8u);
  EXPECT_FALSE(nv.levels[1].IsRange());
  ASSERT_EQ(nv.sensors.size(), 3u);
  // The word board stands for target 8, and the part after the colon is the offset. The third
  // sensor gives its target directly as the number 16.
  EXPECT_EQ(nv.sensors[1].target, 8u);
  EXPECT_DOUBLE_EQ(nv.sensors[1].offset, -6);
  EXPECT_EQ(nv.sensors[2].target, 16u);
  ASSERT_EQ(nv.load.steps.size(), 2u);  // the global load
  EXPECT_DOUBLE_EQ(nv.load.period, 60);
  ASSERT_EQ(nv.faults.size(), 2u);
  // The window comes from "from 10 until 20"; the 77 of the next fault is the count it reports.
  EXPECT_DOUBLE_EQ(nv.faults[0].from, 10);
  EXPECT_DOUBLE_EQ(nv.faults[0].until, 20);
  EXPECT_EQ(nv.faults[1].kind, FaultKind::Oversize);
  EXPECT_EQ(nv.faults[1].count, 77u);
  // Without a start temperature in the text, the board starts at its idle temperature.
  EXPECT_DOUBLE_EQ(nv.startTemp, nv.idleTemp);
  // The default is a tenth of the memory: 2048 MB gives 204.8.
  EXPECT_DOUBLE_EQ(nv.memoryUsedIdleMb, 204.8);

  const BoardSpec &amd = p.boards[1];
  EXPECT_EQ(amd.vendor, GpuVendor::Amd);
  // A section without a label is named by vendor and index. This is the second board of the
  // profile but the first from AMD, hence amd0.
  EXPECT_EQ(amd.label, "amd0");
  EXPECT_EQ(amd.vendorId, 0x1002u);
  EXPECT_EQ(amd.outputs, 2);
  EXPECT_EQ(amd.overdrive, 6);
  // The board's own load replaces the global one, so the two global steps and their period of 60
  // don't apply.
  ASSERT_EQ(amd.load.steps.size(), 1u);
  EXPECT_DOUBLE_EQ(amd.load.steps[0].percent, 100);
  ASSERT_EQ(amd.levels.size(), 1u);  // the default level
  ASSERT_EQ(amd.faults.size(), 1u);
  // Outputs count from 0, so 1 is the last of this board's two.
  EXPECT_EQ(amd.faults[0].output, 1);
}

TEST(GpuProfile, LoadForms) {
  struct Case {
    const char *value;
    std::vector<LoadStep> steps;
    double period;
  };
  // A load is a word in either case, a constant percentage, or <start>:<percent> steps with an
  // optional repeat period. The first three forms become a single step at 0; a period of 0 means
  // no repetition.
  const Case cases[] = {
      {"idle", {{0, 0}}, 0},
      {"FULL", {{0, 100}}, 0},
      {"57.5", {{0, 57.5}}, 0},
      {"0:10 2.5:90", {{0, 10}, {2.5, 90}}, 0},
      {"0:100 30:0 repeat 60", {{0, 100}, {30, 0}}, 60},
  };
  for (const Case &c : cases) {
    GpuProfile p;
    std::string error;
    // The line has no section before it, so the result is the profile's global load.
    ASSERT_TRUE(ParseGpuProfile(std::string("load = ") + c.value, &p, &error)) << c.value << ": " << error;
    // Stops here on a wrong count, since the loop below indexes both lists by the expected size.
    ASSERT_EQ(p.load.steps.size(), c.steps.size()) << c.value;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_DOUBLE_EQ(p.load.steps[i].start, c.steps[i].start) << c.value;
      EXPECT_DOUBLE_EQ(p.load.steps[i].percent, c.steps[i].percent) << c.value;
    }
    EXPECT_DOUBLE_EQ(p.load.period, c.period) << c.value;
  }
}

TEST(GpuProfile, BadLinesAreReportedWithTheirNumber) {
  struct Case {
    const char *text;
    const char *error;  // the whole message
  };
  const Case cases[] = {
      {"[nvidia]\nbus = 2\nfan_spd = 3\n", "line 3: unknown key 'fan_spd'"},
      {"bus = 2\n", "line 1: 'bus' belongs in an [nvidia] or [amd] section"},
      {"[nvidia]\nnvapi = present\n", "line 2: 'nvapi' belongs before the first board section"},
      {"[intel]\n", "line 1: unknown section 'intel' (nvidia or amd)"},
      {"[nvidia\n", "line 1: section header without ']'"},
      {"\n\njust words\n", "line 3: expected <key> = <value> or a [section]"},
      {"[nvidia]\nbus =\n", "line 2: 'bus' has no value"},
      {"[nvidia]\nbus = 2\n\nbus = 3\n", "line 4: 'bus' is already set on line 2"},
      {"[nvidia]\nbus = 256\n", "line 2: bus: '256' is outside 0..255"},
      {"[nvidia]\nbus = two\n", "line 2: bus: 'two' is not a whole number"},
      {"[nvidia]\ndevice = 0x1G80\n", "line 2: device: '0x1G80' is not a whole number"},
      {"[nvidia]\nheat_rate = fast\n", "line 2: heat_rate: 'fast' is not a number"},
      {"[nvidia]\noutputs = 2\n", "line 2: 'outputs' applies to AMD boards only"},
      {"[amd]\nled = yes\n", "line 2: 'led' applies to NVIDIA boards only"},
      {"[nvidia]\nfan = maybe\n", "line 2: fan: 'maybe' is not yes or no"},
      {"[nvidia]\nlevel = 0 1000 3000 0\n",
       "line 2: level: level needs 5 values: <id> <gpu MHz>[-<max MHz>] <memory MHz> <shader MHz> <volts>"},
      {"[nvidia]\nlevel = 0 1100-1000 3000 0 1\n", "line 2: level: level gpu clock: a clock range must rise"},
      {"[nvidia]\nsensors = gpu cpu\n",
       "line 2: sensors: sensor 'cpu': target is none, gpu, memory, psu, board or a number"},
      {"[nvidia]\nsensors = gpu gpu gpu gpu\n", "line 2: sensors: at most 3 sensors"},
      {"load = 5:100\n", "line 1: load: the first load step must start at 0"},
      {"load = 0:0 5:100 5:0\n", "line 1: load: load step times must increase ('5:0')"},
      {"load = 0:0 5:100 repeat 5\n", "line 1: load: repeat period 5 is not longer than the last step's start"},
      {"load = 0:150\n", "line 1: load: load step '0:150': '150' is outside 0..100"},
      {"fault = break NvAPI_GPU_GetUsages\n",
       "line 1: fault: unknown fault 'break' (fail, oversize, missing or inactive)"},
      {"fault = fail NvAPI_GPU_GetThermals\n", "line 1: fault: unknown function 'NvAPI_GPU_GetThermals'"},
      {"fault = missing NvAPI_GPU_GetBusId\n", "line 1: fault: NvAPI_GPU_GetBusId cannot be missing"},
      {"fault = oversize NvAPI_GPU_GetBusId\n", "line 1: fault: NvAPI_GPU_GetBusId reports no count"},
      {"fault = fail NvAPI_GPU_GetBusId from 5 until 5\n", "line 1: fault: until must be after from"},
      {"fault = fail NvAPI_GPU_GetBusId after 5\n",
       "line 1: fault: unexpected 'after' (a fault ends with from <seconds> and/or until <seconds>)"},
      {"[nvidia]\nfault = fail NvAPI_Initialize\n",
       "line 2: fault: NvAPI_Initialize is not a per-board call; give it before the first board"},
      {"[nvidia]\nfault = fail ADL_Overdrive5_Temperature_Get\n",
       "line 2: fault: ADL_Overdrive5_Temperature_Get is not a function of this board's vendor"},
      {"[nvidia]\nfault = missing NvAPI_GPU_GetUsages\n",
       "line 2: fault: missing belongs before the first board (entry points are the library's)"},
      {"[nvidia]\nfault = inactive\n", "line 2: fault: inactive applies to AMD boards only"},
      {"[amd]\noutputs = 2\nfault = inactive 2\n", "line 3: inactive output 2 but the board has 2 output(s)"},
      {"\n[nvidia hot]\nidle_temp = 50\ntemp_limit = 40\n",
       "line 2: board 'hot': temp_limit 40 must be above idle_temp 50"},
      {"[amd]\nfan_min = 90\nfan_max = 10\n", "line 1: board 'amd0': fan_min 90 is above fan_max 10"},
      {"[nvidia]\nmemory = 1024\nmemory_used = 100 2000\n",
       "line 1: board 'nvidia0': memory_used is more than the memory (1024 MB)"},
  };
  for (const Case &c : cases) {
    GpuProfile p;
    std::string error;
    EXPECT_FALSE(ParseGpuProfile(c.text, &p, &error)) << c.text;
    // The whole text is compared, so any change of wording in the parser has to be made here too.
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(GpuProfile, TooManyLevelsAndBoards) {
  std::string levels = "[nvidia]\n";
  for (int i = 0; i <= kMaxProfileLevels; ++i) levels += "level = 0 100 100 0 1\n";
  GpuProfile p;
  std::string error;
  EXPECT_FALSE(ParseGpuProfile(levels, &p, &error));
  EXPECT_EQ(error, "line 18: level: at most 16 levels");

  std::string boards;
  for (int i = 0; i <= kMaxProfileBoards; ++i) boards += "[amd]\n";
  EXPECT_FALSE(ParseGpuProfile(boards, &p, &error));
  // The same error string held the previous message, so it must be replaced, not appended to.
  EXPECT_EQ(error, "line 65: more than 64 amd boards");
}

TEST(GpuProfile, EmptyTextIsAMachineWithoutBoards) {
  GpuProfile p;
  std::string error;
  // A profile without sections is valid; it differs from a failed parse, which returns false.
  ASSERT_TRUE(ParseGpuProfile("# nothing here\n", &p, &error)) << error;
  EXPECT_TRUE(p.boards.empty());
}

TEST(GpuProfile, ShippedProfilesParse) {
  for (const char *name : {"mixed.profile", "full-load.profile", "faults.profile"}) {
    GpuProfile p;
    std::string error;
    EXPECT_TRUE(LoadGpuProfileFile(ProfilePath(name), &p, &error)) << error;
    // A file that parses to no boards would pass the check above, so this catches one that is
    // empty or all comments.
    EXPECT_FALSE(p.boards.empty()) << name;
  }
  GpuProfile p;
  std::string error;
  EXPECT_FALSE(LoadGpuProfileFile(ProfilePath("no-such.profile"), &p, &error));
  // There is no line to name here; the message is just the path and the reason.
  EXPECT_EQ(error, ProfilePath("no-such.profile") + ": cannot be opened");
}

TEST(GpuProfile, AdlVendorNumbers) {
  // The hex digits are read as if they were decimal, so 0x1002 gives 1002 and not 4098.
  EXPECT_EQ(AdlVendorNumber(0x1002), 1002);
  EXPECT_EQ(AdlVendorNumber(0x8086), 8086);
  EXPECT_EQ(AdlVendorNumber(0x10DE), 10);  // stops at the first letter
  // The first digit is already a letter, so nothing is read and the result is 0.
  EXPECT_EQ(AdlVendorNumber(0xABCD), 0);
}

TEST(GpuProfile, UdidPutsTheIdsWhereTheyAreParsed) {
  BoardSpec b;
  b.vendorId = 0x1002;
  b.deviceId = 0x6719;
  b.subsystemDeviceId = 0x3122;
  b.subsystemVendorId = 0x1682;
  const std::string udid = BoardUdid(b, 1);
  // After SUBSYS_ the subsystem device comes first and its vendor second, four hex digits each.
  EXPECT_EQ(udid.substr(0, 37), "PCI_VEN_1002&DEV_6719&SUBSYS_31221682");
  // Code that parses a UDID by fixed position relies on these offsets: 8 is the length of
  // "PCI_VEN_", 17 adds four digits and "&DEV_", 29 four more and "&SUBSYS_", and 33 follows
  // directly.
  EXPECT_EQ(udid.substr(8, 4), "1002");
  EXPECT_EQ(udid.substr(17, 4), "6719");
  EXPECT_EQ(udid.substr(29, 4), "3122");
  EXPECT_EQ(udid.substr(33, 4), "1682");
  EXPECT_NE(udid, BoardUdid(b, 0));  // each output has its own
  // A UDID set on the board is returned as it stands, even cut short like this one; nothing is
  // completed from the ids.
  b.udid = "PCI_VEN_1002&DEV_67";
  EXPECT_EQ(BoardUdid(b, 0), "PCI_VEN_1002&DEV_67");
}

}  // namespace
}  // namespace gpu_sensors
