// The render loop's clock and per-second statistics, on the unsigned 32-bit
// microsecond count of qel3d::Timer (which wraps after about 71.6 minutes:
// every difference is taken modulo 2^32, so a wrap between two frames costs
// nothing). Pure values: the render thread owns one per 3D window.
#pragma once

#include <cstdint>

struct RenderStats {
  uint32_t previous = 0;      // microseconds at the previous frame
  uint32_t last_mark = 0;     // microseconds at the last whole-second sample
  double time_sum = 0.0;      // seconds rendered
  int frames = 0;             // frames rendered
  int frames_this_second = 0;
  int fps = 0;                // frames of the last whole second
  float average = 0.0f;       // frames / time_sum at the last sample
  float minimum = -1.0f;      // -1 until the first sample
  float maximum = -1.0f;
};

// Starts the statistics at `nowUs`.
void render_stats_start(RenderStats &stats, uint32_t nowUs);

// One frame at `nowUs`: returns the frame time in seconds. *secondPassed is
// set when more than a second has gone by since the last sample, which then
// takes the FPS of that second and updates minimum, maximum and average.
float render_stats_frame(RenderStats &stats, uint32_t nowUs, bool *secondPassed);
