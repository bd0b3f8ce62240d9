// The rules of a test start as plain values: the scene of each catalogue
// row, presets over the dialog's values, RUN and BENCHMARK, the scene file
// path, the window title and the wait screen's bar and caption.

#include "demo.h"
#include "test_catalog.h"
#include "test_start.h"
#include "wait_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the steps that lead from the dialog's values to a started test, mostly as tables of
// inputs and expected results. Catalogue rows lead to scenes, presets and run modes change the
// settings, and set_run_parameters hands the outcome to the engine, where the getters read it
// back. Engine values outlast a single start, so the tests that read them set them first or expect
// what the start before left. The path, title and wait-screen helpers are checked by their results
// alone.
TEST(TestScene, EveryRowGivesItsSceneDescriptorAndMemorySize) {
  struct Row {
    const char *code;
    const char *scene;
    const char *descriptor;  // null: not set
    int memory;              // -1: not set
  } rows[] = {
      {"1006", "XML_GPU_BURNER_TUFTOR", "varaz_udidi | furball", 0},
      {"1005", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 0},
      {"1000", "XML_GPU_BURNER_TUFTOR", "varaz_udidi", 0},
      {"1001", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 1024},
      {"1002", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 2048},
      {"1003", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 3072},
      {"1200", "XML_PHYSX3_FLUIDS_V1", "physx_gpu", -1},
      {"1201", "XML_PHYSX3_FLUIDS_V1", "physx_cpu", -1},
      {"1202", "XML_PHYSX3_RIGID_BODY_V1", "physx_cpu", -1},
      {"1010", "XML_HDR_SHADOW_DOF", nullptr, -1},
      {"1020", "XML_TESSELLATION", "x16", -1},
      {"1021", "XML_TESSELLATION", "x32", -1},
      {"1022", "XML_TESSELLATION", "x64", -1},
      {"1100", "XML_DOVAD_ER_EZUVA_V1", "x16", -1},
      {"1101", "XML_DOVAD_ER_EZUVA_V1", "x32", -1},
      {"1102", "XML_DOVAD_ER_EZUVA_V1", "x64", -1},
  };
  // Ties the table to the catalogue: an entry added there fails here until it has a row above.
  ASSERT_EQ(test_catalog_size(), 16);
  for (const Row &r : rows) {
    const TestCatalogEntry *entry = find_test_by_code(r.code);
    // ASSERT rather than EXPECT, because the next lines dereference the pointer.
    ASSERT_NE(entry, nullptr) << r.code;
    const TestScene *scene = find_test_scene(entry->display_name);
    ASSERT_NE(scene, nullptr) << entry->display_name;
    EXPECT_STREQ(scene->display_name, entry->display_name);
    EXPECT_STREQ(scene->scene_key, r.scene) << r.code;
    if (r.descriptor == nullptr)
      EXPECT_EQ(scene->descriptor, nullptr) << r.code;
    else
      EXPECT_STREQ(scene->descriptor, r.descriptor) << r.code;
    // 0 and -1 differ: 0 is a size that gets set, while -1 leaves the engine's present size in
    // place, which the next test relies on.
    EXPECT_EQ(scene->mem_test_size, r.memory) << r.code;
  }
}

// What the engine records after each start, in the dialog's list order;
// where a row sets nothing, the value of the previous start stays.
TEST(TestScene, TheEngineRecordsDescriptorAndMemorySizeWithStickyValues) {
  // Both values differ from what the first row expects, so that row passes only if the start
  // really sets them.
  qel_app_set_descriptor("before");
  qel_app_set_mem_test_size(512);
  // Row 1003 sets 3072 and the PhysX, HDR and tessellation rows after it set no size, so 3072
  // stays until 1000 sets 0. Row 1010 sets no descriptor either: it shows "physx_cpu" the first
  // time and "x32" the second, each left by the row before.
  struct Row {
    const char *code;
    const char *descriptor;
    int memory;
  } rows[] = {
      {"1006", "varaz_udidi | furball", 0}, {"1005", "furry_vexa", 0},   {"1000", "varaz_udidi", 0},
      {"1001", "furry_vexa", 1024},         {"1002", "furry_vexa", 2048}, {"1003", "furry_vexa", 3072},
      {"1200", "physx_gpu", 3072},          {"1201", "physx_cpu", 3072},  {"1202", "physx_cpu", 3072},
      {"1010", "physx_cpu", 3072},          {"1020", "x16", 3072},        {"1021", "x32", 3072},
      {"1010", "x32", 3072},  // HDR after Tessellated Spheres (X32) keeps "x32"
      {"1022", "x64", 3072},                {"1100", "x16", 3072},        {"1101", "x32", 3072},
      {"1102", "x64", 3072},                {"1000", "varaz_udidi", 0},
  };
  // The order of the rows is part of the test; sorting them would change the expected values that
  // carry over.
  for (const Row &r : rows) {
    HostSettings s;
    s.run_test_name = find_test_by_code(r.code)->display_name;
    set_run_parameters(s, find_test_scene(s.run_test_name.c_str()));
    char descriptor[256];
    qel_app_get_descriptor(descriptor, sizeof descriptor);
    EXPECT_STREQ(descriptor, r.descriptor) << r.code;
    EXPECT_EQ(qel_app_get_mem_test_size(), r.memory) << r.code;
  }
}

TEST(RunParameters, PresetRunModeCodenameAndWindowReachTheEngine) {
  // No scene is passed in this test, so it covers just the values that come from the settings.
  HostSettings s;
  s.preset = "Extreme FHD (1920x1080 FS, AA:4X MSAA)";
  s.benchmark_mode = true;
  s.benchmark_duration_ms = 0;
  s.connect_to_monitoring_tool = true;
  s.score_box = true;
  s.tess_level_outer = 8.0f;
  s.tess_level_inner = 4.0f;
  set_run_parameters(s, nullptr);
  // Run mode 0 is the benchmark and 1 the stress run; the duration of 0 set above has become
  // 60000.
  EXPECT_EQ(qel_app_get_run_mode(), 0);
  EXPECT_EQ(qel_app_get_benchmark_duration(), 60000);
  int w = 0, h = 0;
  char aa[128], codename[64];
  // Width, height and antialiasing were not set on the settings here, so these values can only
  // come from the preset name, applied inside set_run_parameters.
  qel_app_get_benchmark_params(&w, &h, aa, sizeof aa);
  EXPECT_EQ(w, 1920);
  EXPECT_EQ(h, 1080);
  EXPECT_STREQ(aa, "4X MSAA");
  qel_app_get_gpu_monitoring_app_codename(codename, sizeof codename);
  EXPECT_STREQ(codename, "TCHM");
  EXPECT_EQ(qel_app_get_benchmark_display_score_state(), 1);
  float outer = 0, inner = 0;
  qel_app_get_tessellation_levels(&outer, &inner);
  EXPECT_EQ(outer, 8.0f);
  EXPECT_EQ(inner, 4.0f);

  HostSettings run;  // RUN: a stress run without duration, no codename
  run.benchmark_mode = false;
  run.benchmark_duration_ms = 5000;
  set_run_parameters(run, nullptr);
  EXPECT_EQ(qel_app_get_run_mode(), 1);
  EXPECT_EQ(qel_app_get_benchmark_duration(), 0);
  // The first start left "TCHM" in the engine. The empty string shows that a start without the
  // monitoring tool clears the codename instead of leaving the old one.
  qel_app_get_gpu_monitoring_app_codename(codename, sizeof codename);
  EXPECT_STREQ(codename, "");
}

TEST(TestScene, NamesOutsideTheCatalogueAndTheSixtyThreeCharacterMatch) {
  // The beginning of a name is not enough for a match.
  EXPECT_EQ(find_test_scene("GPU core burner"), nullptr);
  EXPECT_EQ(find_test_scene(""), nullptr);
  EXPECT_EQ(find_test_scene(nullptr), nullptr);
  // Names are compared over their first 63 characters only.
  std::string longName = std::string("Dovad er Ezuva v1.0 (nightmare)") + std::string(40, 'x');
  // The base name has 31 characters, so the added x's begin at the 32nd, well inside the compared
  // part.
  EXPECT_EQ(find_test_scene(longName.c_str()), nullptr) << "differs within 63 characters";
}

TEST(Preset, OverridesSizeFullscreenAndAntialiasingUnlessCustom) {
  struct Row {
    const char *preset;
    bool fullscreen;
    int width, height;
    const char *antialiasing;
  } rows[] = {
      {"Custom", false, 640, 360, "2X MSAA"},
      {"Performance (1280x720 FS, AA:off)", true, 1280, 720, "Off"},
      {"Extreme FHD (1920x1080 FS, AA:4X MSAA)", true, 1920, 1080, "4X MSAA"},
      {"Extreme WQHD (2560x1440 FS, AA:8X MSAA)", true, 2560, 1440, "8X MSAA"},
      {"Something else", false, 640, 360, "2X MSAA"},
  };
  for (const Row &r : rows) {
    HostSettings s;
    // No preset row expects these starting values, so seeing them afterwards proves that "Custom"
    // and unknown names change nothing.
    s.width = 640;
    s.height = 360;
    s.antialiasing = "2X MSAA";
    s.fullscreen = false;
    s.preset = r.preset;
    apply_preset(s);
    EXPECT_EQ(s.fullscreen, r.fullscreen) << r.preset;
    EXPECT_EQ(s.width, r.width) << r.preset;
    EXPECT_EQ(s.height, r.height) << r.preset;
    EXPECT_EQ(s.antialiasing, r.antialiasing) << r.preset;
  }
}

TEST(RunMode, BenchmarkAndStressRules) {
  struct Row {
    bool benchmark;
    int duration;
    int runMode, durationAfter;
    const char *note;
  } rows[] = {
      {true, 0, 0, 60000, "BENCHMARK without a duration runs 60000 ms"},
      {true, 3000, 0, 3000, "a set duration stays"},
      {false, 3000, 1, 0, "RUN always passes duration 0"},
      {false, 0, 1, 0, "stress run"},
  };
  for (const Row &r : rows) {
    HostSettings s;
    s.benchmark_mode = r.benchmark;
    s.benchmark_duration_ms = r.duration;
    // The run mode is the return value, while the duration is changed in the settings themselves;
    // both are checked.
    EXPECT_EQ(apply_run_mode(s), r.runMode) << r.note;
    EXPECT_EQ(s.benchmark_duration_ms, r.durationAfter) << r.note;
  }
}

TEST(SceneFilePath, OnlyRelativePathsGetTheProgramFolder) {
  // A path counts as absolute when it starts with a backslash or with a drive letter, colon and
  // slash of either kind. "D:mine.xml" has no slash after the colon, so it gets the folder in
  // front like a relative path. ".." is kept as written, not resolved.
  struct Row {
    const char *path, *expected;
  } rows[] = {
      {"scenes\\mine.xml", "C:\\prog\\scenes\\mine.xml"},
      {"mine.xml", "C:\\prog\\mine.xml"},
      {"..\\mine.xml", "C:\\prog\\..\\mine.xml"},
      {"D:\\data\\mine.xml", "D:\\data\\mine.xml"},
      {"d:/data/mine.xml", "d:/data/mine.xml"},
      {"\\\\server\\share\\mine.xml", "\\\\server\\share\\mine.xml"},
      {"\\data\\mine.xml", "\\data\\mine.xml"},
      {"D:mine.xml", "C:\\prog\\D:mine.xml"},
  };
  // The folder is passed with its closing backslash, and the expected paths hold no second one.
  for (const Row &r : rows)
    EXPECT_EQ(scene_file_full_path("C:\\prog\\", r.path), r.expected) << r.path;
}

TEST(WindowTitle, FormatAndBound) {
  char title[256];
  // The frame time goes in as seconds and is shown in milliseconds with three decimals: 0.0166667
  // becomes 16.667.
  format_window_title(title, sizeof title, "Scene", 60, 0.0166667f, "Vexa Emberon", "Windows 64-bit",
                      "llvmpipe");
  EXPECT_STREQ(title, "Scene | 60FPS, 16.667ms | Vexa Emberon 3.3.0 (Windows 64-bit) | llvmpipe");
  // A long title is cut to 255 bytes without splitting a character.
  std::string longTitle;
  for (int i = 0; i < 200; ++i)
    longTitle += "\xC3\xA9";  // é
  format_window_title(title, sizeof title, longTitle.c_str(), 1, 1.0f, "Vexa Emberon", "Windows 64-bit", "r");
  EXPECT_LE(std::strlen(title), 255u);
  // The title alone takes 400 bytes, so the cut falls inside the run of two-byte characters. 255
  // bytes would end on half a character; an even length shows that the half was dropped.
  EXPECT_EQ(std::strlen(title) % 2, 0u) << "whole two-byte characters only";
}

TEST(WaitScreen, BarAcrossTheMiddle) {
  // At 240x120 the lower edge is 120 / 2 - 10 = 50, and 50 % gives 120 pixels. At 101x61 the
  // halves are cut: 61 / 2 = 30 gives 20, and 101 * 33 / 100 gives 33.
  struct Row {
    int width, height, percent;
    WaitScreenBar bar;
  } rows[] = {
      {240, 120, 50, {0, 50, 120, 20}},
      {240, 120, 0, {0, 50, 0, 20}},      // no bar at 0 %
      {240, 120, 100, {0, 50, 240, 20}},  // the full width at 100 %
      {101, 61, 33, {0, 20, 33, 20}},     // cut to integers
      {240, 120, 150, {0, 50, 240, 20}},  // out of range: clamped
      {240, 120, -5, {0, 50, 0, 20}},
  };
  for (const Row &r : rows) {
    const WaitScreenBar bar = wait_screen_bar(r.width, r.height, r.percent);
    EXPECT_EQ(bar.x, r.bar.x);
    EXPECT_EQ(bar.y, r.bar.y) << r.width << "x" << r.height;
    EXPECT_EQ(bar.width, r.bar.width) << r.percent;
    EXPECT_EQ(bar.height, r.bar.height);
  }
}

TEST(WaitScreen, CaptionOrTitleText) {
  char text[256];
  // An empty caption and a null one both fall back to the title text.
  wait_screen_text(text, sizeof text, "", "My scene");
  EXPECT_STREQ(text, "My scene - loading and initializing in progress...");
  wait_screen_text(text, sizeof text, nullptr, "My scene");
  EXPECT_STREQ(text, "My scene - loading and initializing in progress...");
  wait_screen_text(text, sizeof text, "Compiling shaders 3/7", "My scene");
  EXPECT_STREQ(text, "Compiling shaders 3/7");
  const std::string longCaption(400, 'c');
  wait_screen_text(text, sizeof text, longCaption.c_str(), "t");
  // 255 characters and the terminator fill the 256-byte buffer exactly.
  EXPECT_EQ(std::strlen(text), 255u);
}

}  // namespace
