// "_vexa_emberon_scores.csv" in the current directory: a header line when
// the file is created, then one row per logged benchmark:
//
//   Module,Renderer,ApiVersion,Width,Height,Fullscreen,AntiAliasing,Duration,MaxGpuTemp,Score,AvgFPS,MinFPS,MaxFPS
//   GPU core burner (Varaz Udidi),Mesa llvmpipe,4.5,320,200,NO,Off,3000,0,512,170,165,176
//
// "\n" line ends. Text fields that hold a comma, a quote or a line break are
// quoted (RFC 4180); the FPS and temperature figures are cut to integers.
#pragma once

#include "host_settings.h"

#include <string>

extern const char kScoreFileName[];    // "_vexa_emberon_scores.csv"
extern const char kScoreFileHeader[];  // the header line with its "\n"

// One row with its "\n": the run test name, the last run's renderer, OpenGL
// version, client size and fullscreen flag, the antialiasing text, the
// benchmark duration and the last run's figures.
std::string format_score_row(const HostSettings &settings);

// True when the exit appends a row: a benchmark duration above 0, a
// completed benchmark and "/benchmark_log_score".
bool should_append_score_line(const HostSettings &settings, bool benchmarkCompleted);

// Appends the row for `settings` to the file at `path`, writing the header
// first when the file did not exist. False (and nothing written) when the
// file cannot be opened for appending.
bool append_score_line(const char *path, const HostSettings &settings);
