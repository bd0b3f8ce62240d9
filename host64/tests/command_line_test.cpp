// The host's command line: each row starts from the defaults (optionally
// changed first), applies one command line and compares every setting.

#include "command_line.h"
#include "host_context.h"
#include "test_catalog.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Serves as the equality test for HostSettings: two objects count as equal when these texts match,
// and a failure prints both states in full. A setting left out of the text would go unchecked, so
// a new one has to be added here as well.
std::string Describe(const HostSettings &s) {
  std::ostringstream out;
  out << "tl=" << s.trace_level << " verbose=" << s.verbose << " dialog=" << s.show_dialog
      << " threaded=" << s.threaded << " run='" << s.run_test_name << "' list='" << s.list_test_name
      << "' size=" << s.width << "x" << s.height << " aa='" << s.antialiasing << "' fs=" << s.fullscreen
      << " preset='" << s.preset << "' bench=" << s.benchmark_mode << " duration=" << s.benchmark_duration_ms
      << " log=" << s.log_score << " box=" << s.score_box << " tachyra=" << s.connect_to_monitoring_tool
      << " glcheck=" << s.opengl_version_check << " glinfo=" << s.opengl_info_dump << " vbo=" << s.vbo_usage
      << " ibo=" << s.ibo_usage << " tess=" << s.tess_level_outer << "/" << s.tess_level_inner << " demofile='"
      << s.scene_file_path << "' physx=" << s.load_physics_plugin;
  return out.str();
}

using Change = void (*)(HostSettings &);

// One table case. `expected` is applied to fresh defaults and not to the result of `before`, so a
// row whose option should leave an earlier change alone has to make that change in both, as the
// bare "/antialiasing" row does. The lambdas capture nothing, which lets them convert to the plain
// function pointer type Change.
struct Row {
  const char *commandLine;
  Change expected;        // applied to the defaults (null: the defaults)
  Change before;          // applied before the command line (null: nothing)
  const char *note;
};

// A null `expected` claims that the outcome equals the defaults. Where `before` is set as well, as
// with "/antialiasing=3", the option has to bring the changed setting back to its default, which
// shows that it was written and not merely ignored.
const Row kRows[] = {
    {"", nullptr, nullptr, "empty"},
    {"/nogui", [](HostSettings &s) { s.show_dialog = false; }, nullptr, ""},
    {"/width=640 /height=360", [](HostSettings &s) { s.width = 640; s.height = 360; }, nullptr, ""},
    {"/height=360 /width=640", [](HostSettings &s) { s.width = 640; s.height = 360; }, nullptr, "any order"},
    {"/width=abc /height=", nullptr, nullptr, "no number reads"},
    {"/width =640", nullptr, nullptr, "the value must follow at the place found"},
    {"/width=0 /height=-5", nullptr, nullptr, "sizes below 1 are refused"},
    {"/width=16385 /height=99999999999", nullptr, nullptr, "sizes beyond 16384 are refused"},
    {"/width=800 /width=640", [](HostSettings &s) { s.width = 800; }, nullptr, "the first occurrence counts"},
    {"/width=320px", [](HostSettings &s) { s.width = 320; }, nullptr, "read as far as it is a number"},
    {"/antialiasing=2", [](HostSettings &s) { s.antialiasing = "2X MSAA"; }, nullptr, ""},
    {"/antialiasing=4", [](HostSettings &s) { s.antialiasing = "4X MSAA"; }, nullptr, ""},
    {"/antialiasing=8", [](HostSettings &s) { s.antialiasing = "8X MSAA"; }, nullptr, ""},
    {"/antialiasing=3", nullptr, [](HostSettings &s) { s.antialiasing = "4X MSAA"; }, "another number is Off"},
    {"/antialiasing=16", nullptr, [](HostSettings &s) { s.antialiasing = "8X MSAA"; }, "another number is Off"},
    {"/antialiasing", [](HostSettings &s) { s.antialiasing = "8X MSAA"; },
     [](HostSettings &s) { s.antialiasing = "8X MSAA"; }, "no value leaves it"},
    {"/tess_level_outer=8 /tess_level_inner=64",
     [](HostSettings &s) { s.tess_level_outer = 8; s.tess_level_inner = 64; }, nullptr, ""},
    {"/tess_level_outer=65 /tess_level_inner=0", nullptr, nullptr, "levels outside 1..64 are ignored"},
    {"/vbo_usage=GL_DYNAMIC_DRAW /ibo_usage=GL_STREAM_READ",
     [](HostSettings &s) { s.vbo_usage = 3; s.ibo_usage = 6; }, nullptr, ""},
    {"/vbo_usage=GL_STATIC_DRAW_ARB /ibo_usage=", nullptr, nullptr, "unknown names leave the codes"},
    {"/benchmark_duration_ms=3000", [](HostSettings &s) { s.benchmark_duration_ms = 3000; s.benchmark_mode = true; },
     nullptr, ""},
    {"/benchmark_duration_ms=0", nullptr,
     [](HostSettings &s) { s.benchmark_duration_ms = 10; s.benchmark_mode = true; }, "0 is a stress run"},
    {"/benchmark_duration_ms=-5", nullptr, nullptr, "a negative duration is refused"},
    {"/benchmark_preset_p",
     [](HostSettings &s) {
       // The option stores the preset's name, the duration and the mode. Size, fullscreen and
       // antialiasing are expected at their defaults, since apply_preset fills them in when the
       // test starts.
       s.preset = "Performance (1280x720 FS, AA:off)"; s.benchmark_duration_ms = 60000; s.benchmark_mode = true;
     },
     nullptr, ""},
    {"/benchmark_preset_p /benchmark_preset_x_wqhd",
     [](HostSettings &s) {
       // "/benchmark_preset_p" matches too, but the WQHD option is tested after it and overwrites
       // the name.
       s.preset = "Extreme WQHD (2560x1440 FS, AA:8X MSAA)"; s.benchmark_duration_ms = 60000;
       s.benchmark_mode = true;
     },
     nullptr, "the last preset tested wins"},
    {"/benchmark_preset_x_wqhd /benchmark_preset_x_fhd",
     [](HostSettings &s) {
       // The typed order is the reverse of the outcome: FHD comes last on the line and WQHD still
       // wins. With the row above, this pins WQHD as tested after both other presets.
       s.preset = "Extreme WQHD (2560x1440 FS, AA:8X MSAA)"; s.benchmark_duration_ms = 60000;
       s.benchmark_mode = true;
     },
     nullptr, "tested in a fixed order, not the typed one"},
    {"/benchmark_duration_ms=5000 /benchmark_preset_x_fhd",
     [](HostSettings &s) {
       // The 5000 typed before the preset is replaced by 60000, so the preset has to be handled
       // after the duration option.
       s.preset = "Extreme FHD (1920x1080 FS, AA:4X MSAA)"; s.benchmark_duration_ms = 60000;
       s.benchmark_mode = true;
     },
     nullptr, "a preset overrides the duration"},
    {"/test3d_name=1022", [](HostSettings &s) { s.run_test_name = "Tessellated Spheres (X64)"; }, nullptr, ""},
    {"/test3d_name=1100 /nogui",
     [](HostSettings &s) { s.run_test_name = "Dovad er Ezuva v1.0 (piece of cake)"; s.show_dialog = false; },
     nullptr, ""},
    {"/test3d_name=9999", nullptr, nullptr, "an unknown code changes nothing"},
    {"/test3d_name=10", nullptr, nullptr, "codes are compared whole"},
    {"/test3d_name=10220", nullptr, nullptr, "codes are compared whole"},
    {"/demofile=\"C:\\scenes\\my scene.xml\" /nogui",
     [](HostSettings &s) { s.scene_file_path = "C:\\scenes\\my scene.xml"; s.show_dialog = false; }, nullptr, ""},
    {"/demofile=\"scenes/open.xml", [](HostSettings &s) { s.scene_file_path = "scenes/open.xml"; }, nullptr,
     "up to the end without a closing quote"},
    {"/demofile=plain.xml", nullptr, nullptr, "the path must be quoted"},
    {"/verbose /fullscreen /threaded_rendering /glinfo /benchmark_log_score /benchmark_display_score_box "
     "/disable_opengl_support_check /connect_to_tachyra_engine",
     [](HostSettings &s) {
       // Eight switches share one line, so the row also shows that they do not disturb one another
       // or the remaining settings.
       s.verbose = s.fullscreen = s.threaded = s.opengl_info_dump = s.log_score = s.score_box = true;
       s.connect_to_monitoring_tool = true;
       // This option disables something, so its flag goes to false while the other seven go to
       // true.
       s.opengl_version_check = false;
     },
     nullptr, ""},
    {"/log_temperature /polling_interval_micro_sec=10 /update_gpu_data=1 /x_offset=5 /y_offset=5 "
     "/print_num_frames_console /glmajor=4 /glminor=3 /boxes_transparency=999 /x_display_name=foo "
     "/noload_plugin_opencl /noload_plugin_python27",
     nullptr, nullptr, "read without effect"},
    {"/noload_plugin_physx", nullptr, nullptr, "the physics plug-in is loaded all the same"},
    {"/tl=4", [](HostSettings &s) { s.trace_level = 4; }, nullptr, ""},
    {"/tl=1 /nogui", [](HostSettings &s) { s.trace_level = 1; s.show_dialog = false; }, nullptr, ""},
    {"/tl=0", nullptr, nullptr, "levels outside 1..4 are ignored"},
    {"/tl=5", nullptr, nullptr, "levels outside 1..4 are ignored"},
    {"/tl=x", nullptr, nullptr, ""},
};

// Runs each row on two fresh HostSettings, so no row depends on an earlier one. EXPECT_EQ lets the
// loop go on after a mismatch, and the streamed command line and note tell which row failed.
TEST(CommandLine, Table) {
  for (const Row &row : kRows) {
    HostSettings actual;
    if (row.before)
      row.before(actual);
    // `before` has to run ahead of this call, because it sets the state that the command line is
    // meant to change or keep.
    apply_command_line(row.commandLine, actual);
    HostSettings expected;
    if (row.expected)
      row.expected(expected);
    EXPECT_EQ(Describe(actual), Describe(expected)) << row.commandLine << " (" << row.note << ")";
  }
}

// Separates the two entry points: parse_command_line stores what the option says, while
// apply_command_line ends with the plug-in on. This is why the same option has a row in the table
// that expects plain defaults.
TEST(CommandLine, NoloadPhysxIsOverwrittenByTheEntry) {
  HostSettings s;
  parse_command_line("/noload_plugin_physx", s);
  EXPECT_FALSE(s.load_physics_plugin);
  // The same object is used again with the flag still false, so the true value checked next can
  // only come from this call.
  apply_command_line("/noload_plugin_physx", s);
  EXPECT_TRUE(s.load_physics_plugin);
}

// The path is held to 1023 bytes and is cut between characters, not inside one. The calls share
// one object, so their order matters.
TEST(CommandLine, SceneFilePathIsBounded) {
  HostSettings s;
  // 2000 ASCII bytes, then a 2-byte character straddling byte 1023 in the second case.
  parse_command_line(("/demofile=\"" + std::string(2000, 'p') + "\"").c_str(), s);
  // 2000 bytes go in and the first 1023 stay.
  EXPECT_EQ(s.scene_file_path, std::string(1023, 'p'));
  // 1022 letters and a 2-byte character make 1024 bytes. A cut at 1023 would keep the lone lead
  // byte C3, so the whole character is dropped and 1022 bytes remain.
  parse_command_line(("/demofile=\"" + std::string(1022, 'p') + "\xC3\xA9" + "\"").c_str(), s);
  EXPECT_EQ(s.scene_file_path, std::string(1022, 'p'));
  // A null command line is accepted and changes nothing: the path checked next is the one left by
  // the call before.
  parse_command_line(nullptr, s);
  EXPECT_EQ(s.scene_file_path, std::string(1022, 'p'));
}

// Guards what the lookups rely on: the row count, the end row, unique codes and names short enough
// to be told apart.
TEST(TestCatalog, SixteenRowsWithUniqueCodes) {
  // ASSERT and not EXPECT, because the lines below index the table up to row 16 and would read
  // past its end if it were shorter.
  ASSERT_EQ(test_catalog_size(), 16);
  EXPECT_EQ(TestCatalog[16].code, nullptr);
  for (int i = 0; i < 16; ++i) {
    // Comparing addresses proves that the codes are unique: for a repeated code the search would
    // return the earlier row, and the later row would fail here.
    EXPECT_EQ(find_test_by_code(TestCatalog[i].code), &TestCatalog[i]) << TestCatalog[i].code;
    // find_test_scene stops comparing after 63 characters, so within this length two different
    // names cannot be mistaken for each other.
    EXPECT_LE(std::string(TestCatalog[i].display_name).size(), 63u) << "dialog names are compared over 63";
  }
  EXPECT_STREQ(TestCatalog[0].display_name, "GPU core burner v2 (Varaz Udidi)");
  // The default run test is the one with code 1000, which the line above shows is not the first
  // row of the list.
  EXPECT_STREQ(find_test_by_code("1000")->display_name, HostSettings().run_test_name.c_str());
  EXPECT_STREQ(find_test_by_code("1101")->display_name, "Dovad er Ezuva v1.0 (let's rock)");
  // The empty code must not match as a prefix of the first row, and null has to be turned away
  // before the comparison.
  EXPECT_EQ(find_test_by_code(""), nullptr);
  EXPECT_EQ(find_test_by_code(nullptr), nullptr);
}

}  // namespace
