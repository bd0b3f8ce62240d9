/*
 * Turns wrapping microsecond stamps into frame times and per-second FPS figures held in a
 * RenderStats. render_stats_start must come first, because render_stats_frame measures from the
 * stamps left there by the call before.
 */
#include "render_stats.h"

void render_stats_start(RenderStats &stats, uint32_t nowUs) {
  stats = RenderStats();
  stats.previous = nowUs;
  stats.last_mark = nowUs;
}

float render_stats_frame(RenderStats &s, uint32_t nowUs, bool *secondPassed) {
  // Subtracting in 32 bits survives the wrap: 704 after 4294967000 gives 1000 us, 0.001 s.
  const float dt = static_cast<float>(static_cast<uint32_t>(nowUs - s.previous) * 0.000001);
  s.time_sum += dt;
  ++s.frames;
  ++s.frames_this_second;
  bool passed = false;
  // The count becomes the FPS unscaled: 61 frames in 1.01 s read 61.
  if (static_cast<uint32_t>(nowUs - s.last_mark) > 1000000u) {
    passed = true;
    s.last_mark = nowUs;
    s.fps = s.frames_this_second;
    s.frames_this_second = 0;
    if (s.maximum < 0.0f || s.fps > s.maximum)
      s.maximum = static_cast<float>(s.fps);
    if (s.minimum < 0.0f || s.fps < s.minimum)
      s.minimum = static_cast<float>(s.fps);
    if (s.time_sum > 0.0)
      s.average = static_cast<float>(s.frames / s.time_sum);
  }
  s.previous = nowUs;
  if (secondPassed != nullptr)
    *secondPassed = passed;
  return dt;
}
