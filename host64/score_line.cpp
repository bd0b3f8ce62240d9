/*
 * Builds one CSV row from the settings and the last run and appends it to a file, header first
 * when the file is new. append_score_line does not consult should_append_score_line, so that
 * decision has to be made before the call.
 */
#include "score_line.h"
#include "text_fields.h"

#include <climits>
#include <cmath>
#include <cstdio>

const char kScoreFileName[] = "_vexa_emberon_scores.csv";
const char kScoreFileHeader[] =
    "Module,Renderer,ApiVersion,Width,Height,Fullscreen,AntiAliasing,Duration,MaxGpuTemp,Score,AvgFPS,MinFPS,MaxFPS\n";

namespace {

// A float cut to an int as C's cast does, without undefined behaviour for
// NaN or values out of range.
int Cut(float value) {
  // NaN goes first: it compares false with both limits below and would otherwise reach the cast.
  if (std::isnan(value))
    return 0;
  // The literal rounds to 2147483648, the first value an int cannot hold; the next float down,
  // 2147483520, still casts.
  if (value >= 2147483647.0f)
    return INT_MAX;
  if (value <= -2147483648.0f)
    return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

std::string format_score_row(const HostSettings &s) {
  const LastRun &run = s.last_run;
  char numbers[160];
  // Cut drops the fraction: 176.9 FPS is written as 176.
  std::snprintf(numbers, sizeof numbers, "%d,%d,%d,%d,%d,%d", s.benchmark_duration_ms,
                Cut(run.max_gpu_temperature), run.score, Cut(run.average_fps), Cut(run.minimum_fps),
                Cut(run.maximum_fps));
  std::string row = CsvField(s.run_test_name.c_str());
  row += ',' + CsvField(run.renderer.c_str());
  row += ',' + CsvField(run.gl_version.c_str());
  row += ',' + std::to_string(run.width) + ',' + std::to_string(run.height);
  row += run.fullscreen ? ",YES," : ",NO,";
  row += CsvField(s.antialiasing.c_str());
  row += ',';
  row += numbers;
  row += '\n';
  return row;
}

bool should_append_score_line(const HostSettings &settings, bool benchmarkCompleted) {
  return settings.benchmark_duration_ms > 0 && benchmarkCompleted && settings.log_score;
}

bool append_score_line(const char *path, const HostSettings &settings) {
  // Probed before the "ab" open, because that open creates the file and would hide that it was
  // new.
  FILE *probe = std::fopen(path, "rb");
  const bool existed = probe != nullptr;
  if (probe != nullptr)
    std::fclose(probe);
  FILE *file = std::fopen(path, "ab");
  if (file == nullptr)
    return false;
  std::string text = existed ? std::string() : std::string(kScoreFileHeader);
  text += format_score_row(settings);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // Closing comes first so that it happens even after a short write; its result counts because
  // buffered bytes may fail only at the flush.
  return std::fclose(file) == 0 && written;
}
