// The render loop's statistics on a scripted microsecond clock.

#include "render_stats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Drives the frame statistics with a scripted clock instead of a real timer. A script gives a
// start time and one step per frame; the loop adds the step, passes the new time on and compares
// the state at the chosen frame numbers. Checks are consumed front to back, so a script must list
// them by rising frame number.
struct Expect {
  int frame;  // after this many frames (1-based)
  bool secondPassed;
  int fps;
  float minimum, maximum, average;
};

struct Script {
  const char *note;
  uint32_t start;
  std::vector<uint32_t> steps;  // microseconds between frames
  std::vector<Expect> checks;
};

TEST(RenderStats, ScriptedClock) {
  // In the first script four steps add up to 1000001 us, which closes a sample of 4 fps; the next
  // eight give 8, and the average is 12 frames over 2.000002 s. Before the first sample fps is 0
  // and minimum and maximum are -1.
  const Script scripts[] = {
      {"four frames a second, then eight",
       0,
       {250000, 250000, 250000, 250001, 125000, 125000, 125000, 125000, 125000, 125000, 125000, 125001},
       {{3, false, 0, -1.0f, -1.0f, 0.0f},
        {4, true, 4, 4.0f, 4.0f, 4.0f},  // 1.000001 s: the first sample
        {12, true, 8, 4.0f, 8.0f, 12.0f / 2.000002f}}},
      {"exactly one second is not above one second", 1000,
       {500000, 500000, 1},
       {{2, false, 0, -1.0f, -1.0f, 0.0f}, {3, true, 3, 3.0f, 3.0f, 3.0f / 1.000001f}}},
      {"the counter wraps between two frames", 0xFFFFFFFFu - 300000u,
       {400000, 400000, 300000},  // the second frame is past the wrap
       {{1, false, 0, -1.0f, -1.0f, 0.0f}, {3, true, 3, 3.0f, 3.0f, 3.0f / 1.1f}}},
      {"a slow second lowers the minimum", 5,
       {100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100000, 100001, 1500000},
       {{10, true, 10, 10.0f, 10.0f, 10.0f / 1.000001f}, {11, true, 1, 1.0f, 10.0f, 11.0f / 2.500001f}}},
  };
  for (const Script &script : scripts) {
    RenderStats stats;
    render_stats_start(stats, script.start);
    uint32_t now = script.start;
    size_t check = 0;
    for (size_t i = 0; i < script.steps.size(); ++i) {
      // In the wrap script the first step of 400000 passes 2^32 and lands on 99999, yet the frame
      // time must still be 0.4 s.
      now += script.steps[i];  // wraps modulo 2^32 like the timer
      bool passed = false;
      const float dt = render_stats_frame(stats, now, &passed);
      EXPECT_NEAR(dt, script.steps[i] * 0.000001f, 1e-6f) << script.note;
      if (check < script.checks.size() && script.checks[check].frame == int(i + 1)) {
        const Expect &e = script.checks[check++];
        EXPECT_EQ(passed, e.secondPassed) << script.note << " frame " << e.frame;
        EXPECT_EQ(stats.fps, e.fps) << script.note << " frame " << e.frame;
        EXPECT_EQ(stats.minimum, e.minimum) << script.note << " frame " << e.frame;
        EXPECT_EQ(stats.maximum, e.maximum) << script.note << " frame " << e.frame;
        EXPECT_NEAR(stats.average, e.average, 1e-3f) << script.note << " frame " << e.frame;
      }
    }
    // A check whose frame number is never reached would be skipped silently; this count makes it
    // fail.
    EXPECT_EQ(check, script.checks.size()) << script.note;
    EXPECT_EQ(stats.frames, int(script.steps.size())) << script.note;
  }
}

}  // namespace
