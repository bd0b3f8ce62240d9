/*
 * Pins the exact text the HUD and window-title formatters write into a caller's buffer, and the
 * bool by which GPU lines report having a value.
 */
#include "hud_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HudText, Lines) {
  char b[256];
  FormatHudTitleLine(b, sizeof b, "OpenGL 4.5", 320, 240, "Off", "Mesa llvmpipe");
  EXPECT_STREQ("Vexa Emberon - OpenGL 4.5, 320x240 (AA: Off), Mesa llvmpipe", b);
  FormatHudFpsLine(b, sizeof b, 31, 28, 35, 30);
  EXPECT_STREQ("FPS: 31 (min:28, max:35, avg:30)", b);

  struct Row {
    bool benchmark;
    uint32_t frames, ms;
    const char *expected;
  };
  // Milliseconds are cut, not rounded, so 59999 reads 00:00:59, and hours run past 99: 360000000
  // ms gives 100:00:00. The count 4000000000 does not fit a signed 32-bit int, so it must print as
  // unsigned.
  const Row rows[] = {
      {true, 0, 0, "Benchmarking - Frames=0 - Elapsed time=00:00:00"},
      {false, 1234, 59999, "Stability Test - Frames=1234 - Elapsed time=00:00:59"},
      {false, 4000000000u, 3723000, "Stability Test - Frames=4000000000 - Elapsed time=01:02:03"},
      {true, 7, 360000000, "Benchmarking - Frames=7 - Elapsed time=100:00:00"},
  };
  for (const Row &row : rows) {
    FormatHudFramesLine(b, sizeof b, row.benchmark, row.frames, row.ms);
    EXPECT_STREQ(row.expected, b);
  }
}

TEST(HudText, GpuListLinesAreLeftOutWithoutValues) {
  char b[64];
  EXPECT_TRUE(FormatGpuCoreLine(b, sizeof b, 1500.0f, 900.0f));
  EXPECT_STREQ("CORE: 1500 MHz", b) << "the true clock first";
  EXPECT_TRUE(FormatGpuCoreLine(b, sizeof b, 0.0f, 900.0f));
  EXPECT_STREQ("CORE: 900 MHz", b);
  // With both clocks zero the call must also empty the buffer, which still holds the 900 MHz line.
  EXPECT_FALSE(FormatGpuCoreLine(b, sizeof b, 0.0f, 0.0f));
  EXPECT_STREQ("", b);
  EXPECT_FALSE(FormatGpuThrottleLine(b, sizeof b, 2.0f)) << "2 MHz is noise";
  EXPECT_TRUE(FormatGpuThrottleLine(b, sizeof b, 13.0f));
  EXPECT_STREQ("GPU throttling:: -13 MHz", b);
  EXPECT_TRUE(FormatGpuMemoryLine(b, sizeof b, 0.0f, 3004.0f));
  EXPECT_STREQ("MEM: 3004 MHz", b);
  EXPECT_TRUE(FormatGpuVoltageLine(b, sizeof b, 0.0f, 1.1f));
  EXPECT_STREQ("VDDC: 1.100 V", b);
  // A negative reading counts as no value, as zero does.
  EXPECT_FALSE(FormatGpuVoltageLine(b, sizeof b, -1.0f, 0.0f));
}

TEST(HudText, WindowTitle) {
  char b[256];
  FormatRunningTitle(b, sizeof b, "OpenGL 2", 57, true, 64.9f);
  // 64.9 is truncated to 64. The literal is split because a hex escape takes every hex digit that
  // follows, and C is one.
  EXPECT_EQ(std::string("Vexa Emberon - OpenGL 2 - FPS=57, GPU1 temp: 64\xB0" "C"), b);
  FormatRunningTitle(b, sizeof b, "OpenGL 4.5", 3, false, 0.0f);
  EXPECT_STREQ("Vexa Emberon - OpenGL 4.5 - FPS=3", b);
}

}  // namespace
