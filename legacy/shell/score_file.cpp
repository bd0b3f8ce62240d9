#include "score_file.h"

#include "app_state.h"
#include "gpu_info.h"

#include <fstream>

#include <cstdio>
#include <cstring>

const char kScoreFileName[] = "./Emberon_Scores.csv";

const char kScoreFileHeader[] =
    "Test name,Renderer,Driver,GPU clock(MHz),Memory clock(MHz),MSAA,Width,Height,Fullscreen,"
    "Is time based,Max time,Max frames,GPU temp start(\xB0"
    "C),GPU temp end(\xB0"
    "C),GPU temp max(\xB0"
    "C),AVG FPS,MIN FPS,MAX FPS\r\n";

std::string FormatScoreRow(const char *testName, const SystemInfo &system,
                           const RunParameters &params, const RunResults &results) {
  // The three texts are quoted as needed and may be of any length; the
  // numbers are formatted into a buffer that is always large enough.
  char numbers[512];
  std::snprintf(numbers, sizeof numbers, "%.2f,%.2f,%d,%d,%d,%s,%s,%d,%d,%.2f,%.2f,%.2f,%d,%d,%d",
                results.gpuClockMhz, results.memoryClockMhz, system.msaaSamples,
                params.clientWidth, params.clientHeight, results.fullscreenUsed ? "YES" : "NO",
                params.timeBased ? "YES" : "NO", params.maxTimeMs, results.score,
                results.gpuTempStart, results.gpuTempEnd, results.maxGpuTemperature,
                results.avgFps, results.minFps, results.maxFps);
  std::string row = CsvField(testName);
  row += ',';
  row += CsvField(system.renderer);
  row += ',';
  row += CsvField(system.driver);
  row += ',';
  row += numbers;
  return row;
}

bool ShouldAppendScoreRow(const StartupOptions &options, const RunParameters &params,
                          const RunResults &results) {
  // benchmarkDone stays set when the result dialog was not shown (score
  // display off); the dialog records the completion before clearing it.
  const bool completed = results.benchmarkCompleted || results.benchmarkDone;
  return params.runMode == kRunModeBenchmark && options.log_score && completed;
}

bool AppendScoreRow(const char *path, const std::string &row) {
  if (path == nullptr)
    return false;
  // The header is written in binary mode: it carries its own CR LF.
  FILE *probe = std::fopen(path, "r+b");
  if (probe == nullptr) {
    FILE *created = std::fopen(path, "wb");
    if (created == nullptr)
      return false;
    const std::size_t headerLength = sizeof kScoreFileHeader - 1;
    const bool ok = std::fwrite(kScoreFileHeader, 1, headerLength, created) == headerLength;
    if (std::fclose(created) != 0 || !ok)
      return false;
  } else {
    std::fclose(probe);
  }
  // The row through the program's text stream: its "\n" becomes CR LF.
  std::ofstream stream;
  if (!OpenProgramDirStream(stream, path, true))
    return false;
  stream << row << '\n';
  stream.close();
  return !stream.fail();
}
