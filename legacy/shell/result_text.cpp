/*
 * Turns plain run and system facts into the dialog's title, score line, build line and information
 * text, without needing a window. BuildResultTexts empties the buffers, picks the title and score
 * line by the kind of run, and adds the information text in a fixed order: version, benchmark
 * part, run figures, system lines. The helpers append through AppendPiece, which finds the end of
 * the text by its terminator, so the text must be emptied before the first piece. The branch that
 * picks the title also decides whether the run may be submitted.
 */
#include "result_text.h"

#include "app_state.h"
#include "gpu_info.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kPieceSize = 256;

// Formats one piece into 256 bytes and appends at most 255 characters of it
// to text[size], never past the end.
void AppendPiece(char *text, std::size_t size, const char *format, ...)
    __attribute__((format(gnu_printf, 3, 4)));
void AppendPiece(char *text, std::size_t size, const char *format, ...) {
  char piece[kPieceSize];
  va_list args;
  va_start(args, format);
  // The result is the length the whole piece would have had, so a value above 255 only means it
  // was cut; the cut piece is still appended. A negative value is a formatting error and adds
  // nothing.
  const int n = std::vsnprintf(piece, sizeof piece, format, args);
  va_end(args);
  if (n < 0)
    return;
  const std::size_t used = std::strlen(text);
  if (used + 1 >= size)
    return;
  // strncat writes a terminator after the characters it copies, hence the extra 1: with 2040 of
  // 2048 bytes used, at most 7 characters are added. Once the text is full, later pieces are
  // dropped, so the system lines at the end go first.
  std::strncat(text, piece, size - used - 1);
}

// Passing a null pointer to %s is undefined, so a missing text becomes an empty one.
const char *Text(const char *text) { return text ? text : ""; }

// Each piece brings its line break in front, so the text ends without an empty line. The helpers
// pass kResultInfoSize as the bound, so info must be a buffer of that size.
void AppendRunFigures(char *info, const ResultRunFacts &run) {
  AppendPiece(info, kResultInfoSize, "\n\r- Resolution: %dx%d (%s)", run.width, run.height,
              run.fullscreen ? "fullscreen" : "windowed");
  AppendPiece(info, kResultInfoSize, "\n\r- Anti-aliasing: %s - PostFX:%s", Text(run.aaMode),
              run.postFx ? "ON" : "OFF");
  AppendPiece(info, kResultInfoSize, "\n\r- FPS: min=%d  max=%d  avg=%d", run.minFpsShown,
              run.maxFpsShown, run.avgFpsShown);
  // The literal is split because C is a hexadecimal digit: written together, "\xB0C" would be read
  // as one escape that does not fit a char.
  AppendPiece(info, kResultInfoSize, "\n\r- GPU max temperature: %d\xB0"
              "C", TruncateToInt(run.maxGpuTemperature));
}

void AppendApiLines(char *info, const ResultRunFacts &run) {
  switch (run.api3d) {
    case 3: AppendPiece(info, kResultInfoSize, "\n\r- Fur rendering (OpenGL 3)"); break;
    case 4: AppendPiece(info, kResultInfoSize, "\n\r- %s (OpenGL 4)", Text(run.presetName)); break;
    case 9: AppendPiece(info, kResultInfoSize, "\n\r- Fur rendering (Direct3D 9)"); break;
    case 10: AppendPiece(info, kResultInfoSize, "\n\r- Fur rendering (Direct3D 10)"); break;
    case 11: AppendPiece(info, kResultInfoSize, "\n\r- Fur rendering (Direct3D 11)"); break;
    // Takes in 2 and any value without a case of its own.
    default: AppendPiece(info, kResultInfoSize, "\n\r- Fur rendering (OpenGL 2)"); break;
  }
  // The lines below come from the Zelbench results, which apply to API 4 only.
  if (run.api3d != 4)
    return;
  const ZelbenchResults &z = run.zelbench;
  AppendPiece(info, kResultInfoSize, "\n\r- Graphics score: %d points (%d FPS)",
              TruncateToInt(z.graphicsScore), TruncateToInt(z.graphicsAvgFps));
  AppendPiece(info, kResultInfoSize, "\n\r- PhysX score: %d points (%d FPS, %d SPS)",
              TruncateToInt(z.physxScore), TruncateToInt(z.physxAvgFps), TruncateToInt(z.physxAvgSps));
  AppendPiece(info, kResultInfoSize, "\n\r- Combined score: %d points (%d FPS, %d SPS)",
              TruncateToInt(z.combinedScore), TruncateToInt(z.combinedAvgFps),
              TruncateToInt(z.combinedAvgSps));
  AppendPiece(info, kResultInfoSize, "\n\r- PhysX version: %d (PhysX %s)", run.physxVersion,
              run.physxOnGpu ? "GPU" : "CPU");
}

void AppendSystemLines(char *info, const ResultSystemFacts &s) {
  AppendPiece(info, kResultInfoSize, "\n\r\n\rSystem information:");
  const GpuInfo *gpu = s.gpu0;
  // A record can exist without a name. The name then comes from the primary adapter, while the
  // clocks, ids and memory size below still come from the record.
  if (gpu != nullptr && gpu->name[0] != '\0')
    AppendPiece(info, kResultInfoSize, "\n\r- Primary renderer: %s (%d GPU cores)", gpu->name,
                gpu->unifiedShaders);
  else
    AppendPiece(info, kResultInfoSize, "\n\r- Primary renderer: %s", Text(s.primaryGpuName));
  if (gpu != nullptr) {
    if (gpu->hasBoostInfo)
      AppendPiece(info, kResultInfoSize, "\n\r- GPU: %d MHz, mem: %d MHz, power: %d %% TDP",
                  TruncateToInt(gpu->coreClockMax), TruncateToInt(gpu->memoryClockMax),
                  TruncateToInt(gpu->powerPercentMax));
    else
      AppendPiece(info, kResultInfoSize, "\n\r- GPU: %d MHz, mem: %d MHz",
                  TruncateToInt(gpu->coreClockMax), TruncateToInt(gpu->memoryClockMax));
    // Pads each id to four hexadecimal digits: 42 is shown as 002A.
    AppendPiece(info, kResultInfoSize, "\n\r- Device ID: %.4X-%.4X", gpu->vendorId, gpu->deviceId);
    AppendPiece(info, kResultInfoSize, "\n\r- Graphics memory size: %dMB", gpu->memorySizeMb);
  } else {
    AppendPiece(info, kResultInfoSize, "\n\r- Device ID: %.4X-%.4X", s.primaryVendorId,
                s.primaryDeviceId);
  }
  // The version is stored times 100, so 47211 is shown as R472.11. For other vendors the
  // description is used, and with an empty one there is no driver line.
  if (s.primaryIsNvidia)
    AppendPiece(info, kResultInfoSize, "\n\r- Driver: %s, R%.2f (branch: %s)", Text(s.driverVersion),
                s.nvDriverVersion / 100.0, Text(s.nvDriverBranch));
  else if (s.driverDescription != nullptr && s.driverDescription[0] != '\0')
    AppendPiece(info, kResultInfoSize, "\n\r- Driver: %s", s.driverDescription);
  AppendPiece(info, kResultInfoSize, "\n\r- OpenGL version: %s", Text(s.glVersion));
  AppendPiece(info, kResultInfoSize, "\n\r- CPU: %s", Text(s.cpuName));
  AppendPiece(info, kResultInfoSize, "\n\r- CPU speed: %dMHz", s.cpuSpeedMhz);
  AppendPiece(info, kResultInfoSize, "\n\r- System memory: %s", Text(s.systemMemoryText));
  AppendPiece(info, kResultInfoSize, "\n\r- OS: %s", Text(s.osName));
}

}  // namespace

// Cuts toward zero, so 59.9 gives 59 and -0.5 gives 0. Converting NaN or a value outside the int
// range is undefined in C++, so these cases are settled before the cast. NaN needs its own test
// because it fails both comparisons below.
int TruncateToInt(float value) {
  if (std::isnan(value))
    return 0;
  // Floats are 128 apart just below 2^31, so 2147483520 is 2^31 - 128. It is itself raised to
  // INT_MAX.
  if (value >= 2147483520.0f)  // the largest float below 2^31
    return INT_MAX;
  if (value <= -2147483648.0f)
    return INT_MIN;
  return static_cast<int>(value);
}

void BuildResultTexts(const ResultRunFacts &run, const ResultSystemFacts &system,
                      ResultTexts &texts) {
  // The build line is left out because the next statement writes it whole; submitAllowed is set in
  // both branches below.
  texts.title[0] = texts.scoreLine[0] = texts.info[0] = '\0';
  // Both macros give the time this source file was compiled, so the line changes only when the
  // file is built again.
  std::snprintf(texts.buildLine, sizeof texts.buildLine, "Build:[%s@%s]", __DATE__, __TIME__);

  AppendPiece(texts.info, kResultInfoSize, "Vexa Emberon v%d.%d.%d", kVersionMajor, kVersionMinor,
              kVersionPatch);
  AppendPiece(texts.info, kResultInfoSize, "\n\r\n\rBenchmark data:");
  if (run.after3DTest) {
    std::snprintf(texts.title, sizeof texts.title, "%s - 3D Test: %s", kProductName, Text(run.testName));
    std::snprintf(texts.scoreLine, sizeof texts.scoreLine, "SCORE: %d points, Avg FPS: %d (%d ms)",
                  run.score, run.avgFpsShown, run.maxTimeMs);
    AppendPiece(texts.info, kResultInfoSize, "\n\r- %s", Text(run.testName));
    // Joined directly to the test name, so any line break has to come from the extra text itself.
    // Being one piece, it is cut at 255 characters.
    AppendPiece(texts.info, kResultInfoSize, "%s", Text(run.testExtraInfo));
    texts.submitAllowed = run.testHasOnlineScore;
  } else {
    // Both conditions are needed, as the preset is copied from the globals whatever API the run
    // used.
    const bool zelbenchScore = run.api3d == 4 && IsZelbenchCompetitionPreset(run.zelbenchPreset);
    if (zelbenchScore) {
      // With preset P, a score of 5120, 85 FPS and 60000 ms, the score line reads "SCORE: P5120
      // (85 FPS, 60000 ms)".
      const char letter = run.zelbenchPreset == kZelbenchPresetP ? 'P' : 'X';
      std::snprintf(texts.title, sizeof texts.title, "%s SCORE: %c%d", kProductName, letter, run.score);
      std::snprintf(texts.scoreLine, sizeof texts.scoreLine, "SCORE: %c%d (%d FPS, %d ms)", letter,
                    run.score, run.avgFpsShown, run.maxTimeMs);
    } else {
      std::snprintf(texts.title, sizeof texts.title, "%s - SCORE: %d points (%d ms)", kProductName,
                    run.score, run.maxTimeMs);
      std::snprintf(texts.scoreLine, sizeof texts.scoreLine, "SCORE: %d points, FPS: %d (%d ms)",
                    run.score, run.avgFpsShown, run.maxTimeMs);
    }
    AppendApiLines(texts.info, run);
    // A burn-in, or a Zelbench run with another preset, shows its points but cannot be submitted.
    texts.submitAllowed = zelbenchScore;
  }
  AppendRunFigures(texts.info, run);
  AppendSystemLines(texts.info, system);
}
