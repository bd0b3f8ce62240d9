// The main dialog's values applied to the settings, and its resolution list.

#include "main_dialog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Applies sets of dialog values to settings that start at 640x360 and compares the resulting size,
// then walks the resolution list up to its closing null. The size rows cover a list entry, the two
// edits behind "Custom", their fallbacks and the refusals. The other fields are expected to arrive
// in every row, so a refused size holds back neither the test name nor the flags.
TEST(MainDialogValues, ResolutionEditsAndFallbacks) {
  struct Row {
    const char *resolution, *width, *height;
    int expectedWidth, expectedHeight;
    const char *note;
    bool accepted = true;  // false: refused, the size stays
  } rows[] = {
      {"1280x720", "", "", 1280, 720, "a list entry"},
      {"Custom", "320", "200", 320, 200, "both edits"},
      {"Custom", "", "200", 800, 200, "an empty width edit runs at 800"},
      {"Custom", "0", "", 800, 600, "not above 0"},
      {"Custom", "16384", "1", 16384, 1, "the largest and the smallest conf.xml takes"},
      {"Custom", "16385", "200", 640, 360, "one past the largest", false},
      {"Custom", "320", "99999999999999999999", 640, 360, "beyond any int", false},
      {"-------- [ 16/9 ]-", "", "", 640, 360, "a group title reads nothing"},
      {"", "", "", 640, 360, "an empty entry reads nothing"},
  };
  for (const Row &r : rows) {
    HostSettings s;
    // No row expects 640x360 as a new size, so finding it afterwards means that the size was left
    // alone.
    s.width = 640;
    s.height = 360;
    MainDialogValues v;
    v.test = "Tessellation burner";
    v.preset = "Custom";
    v.resolution = r.resolution;
    v.width_edit = r.width;
    v.height_edit = r.height;
    v.antialiasing = "4X MSAA";
    v.fullscreen = true;
    v.connect = true;
    // Acceptance and change are separate: a group title returns true although the size stays,
    // while 16385 returns false.
    EXPECT_EQ(apply_main_dialog_values(v, s), r.accepted) << r.note;
    EXPECT_EQ(s.width, r.expectedWidth) << r.note;
    EXPECT_EQ(s.height, r.expectedHeight) << r.note;
    EXPECT_EQ(s.run_test_name, "Tessellation burner");
    EXPECT_EQ(s.antialiasing, "4X MSAA");
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.connect_to_monitoring_tool);
    EXPECT_EQ(s.preset, "Custom");
  }
}

TEST(MainDialogValues, ResolutionListOrder) {
  int count = 0, groups = 0;
  for (const char *const *e = kResolutionEntries; *e != nullptr; ++e, ++count) {
    if (std::strncmp(*e, "--------", 8) == 0) {
      ++groups;
      EXPECT_STREQ(e[-1], "") << "an empty entry before each group title";
    }
  }
  EXPECT_EQ(count, 38);
  EXPECT_EQ(groups, 3);
  EXPECT_STREQ(kResolutionEntries[0], "Custom");
  EXPECT_STREQ(kResolutionEntries[37], "2560x1920");
}

}  // namespace
