/*
 * Checks the text of the on-screen lines and of the window title, then the cache that spares
 * formatting. The formatters write into a caller's buffer; those for GPU values also return
 * whether there is anything to show. HudText runs its formatting callback only when the line's key
 * differs from the one last shown, which the last test proves by counting calls.
 */
#include "hud_text.h"

#include <gtest/gtest.h>

#include <cstdio>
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
  // Milliseconds are cut, not rounded: 59999 shows 59 s. 3723000 ms is 3600 + 120 + 3 s, and 100
  // hours widen the field instead of wrapping. 4000000000 frames would turn negative in a signed
  // 32-bit format.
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
  // Without either clock the call returns false and also empties the buffer, so the earlier "CORE:
  // 900 MHz" cannot linger.
  EXPECT_FALSE(FormatGpuCoreLine(b, sizeof b, 0.0f, 0.0f));
  EXPECT_STREQ("", b);
  EXPECT_FALSE(FormatGpuThrottleLine(b, sizeof b, 2.0f)) << "2 MHz is noise";
  EXPECT_TRUE(FormatGpuThrottleLine(b, sizeof b, 13.0f));
  EXPECT_STREQ("GPU throttling:: -13 MHz", b);
  EXPECT_TRUE(FormatGpuMemoryLine(b, sizeof b, 0.0f, 3004.0f));
  EXPECT_STREQ("MEM: 3004 MHz", b);
  EXPECT_TRUE(FormatGpuVoltageLine(b, sizeof b, 0.0f, 1.1f));
  EXPECT_STREQ("VDDC: 1.100 V", b);
  EXPECT_FALSE(FormatGpuVoltageLine(b, sizeof b, -1.0f, 0.0f));
}

TEST(HudText, WindowTitle) {
  char b[256];
  FormatRunningTitle(b, sizeof b, "OpenGL 2", 57, true, 64.9f);
  // The literal is split because C is a hex digit and would otherwise join the \xB0 escape. 64.9
  // degrees is cut to 64.
  EXPECT_EQ(std::string("Vexa Emberon - OpenGL 2 - FPS=57, GPU1 temp: 64\xB0" "C"), b);
  FormatRunningTitle(b, sizeof b, "OpenGL 4.5", 3, false, 0.0f);
  EXPECT_STREQ("Vexa Emberon - OpenGL 4.5 - FPS=3", b);
}

TEST(HudText, LineIsFormattedOnlyWhenItsKeyChanges) {
  HudLine line{};
  int formats = 0;
  // Returns a copy of the shown text; the counter rises only when the callback really runs.
  auto show = [&](int64_t key) {
    return std::string(HudText(line, key, [&] {
      ++formats;
      std::snprintf(line.text, sizeof line.text, "value %lld", static_cast<long long>(key));
    }));
  };
  const struct {
    int64_t key;
    const char *text;
    int formats;  // formats so far
  } rows[] = {
      {0, "value 0", 1},  // nothing formatted yet: key 0 still formats
      {0, "value 0", 1},  // same key: the text stays
      {7, "value 7", 2},
      {7, "value 7", 2},
      {0, "value 0", 3},
  };
  for (const auto &row : rows) {
    // The call to show must come before the count is compared, since it may format.
    EXPECT_EQ(row.text, show(row.key)) << row.key;
    EXPECT_EQ(row.formats, formats) << row.key;
  }
  // A null text and an empty one share a key, so switching between them does not format again.
  EXPECT_EQ(HudTextKey(nullptr), HudTextKey(""));
  EXPECT_NE(HudTextKey("Direct3D 10"), HudTextKey("Direct3D 11"));
}

}  // namespace
