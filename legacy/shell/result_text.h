// The texts of the result dialog, built from plain values so that they can
// be checked without a window: the title, the score line and the information
// text (benchmark data, then system information), and whether the run may be
// submitted online.
//
// The information text is assembled piece by piece: each piece is formatted
// into 256 bytes and appended, at most 255 characters of it, to a text of
// 2048 bytes; what does not fit is left out, so long names shorten the text
// instead of overrunning it.
#pragma once

#include "zelbench_results.h"

struct GpuInfo;

// What the dialog shows of the machine.
struct ResultSystemFacts {
  const GpuInfo *gpu0 = nullptr;  // first record of the GPU table; null without one
  const char *primaryGpuName = "";
  int primaryVendorId = 0, primaryDeviceId = 0;
  bool primaryIsNvidia = false;
  const char *driverVersion = "";      // registry text of the primary driver
  int nvDriverVersion = 0;             // NVIDIA driver version x 100
  const char *nvDriverBranch = "";
  const char *driverDescription = "";  // one-line driver text
  const char *glVersion = "";
  const char *cpuName = "";
  int cpuSpeedMhz = 0;
  const char *systemMemoryText = "";
  const char *osName = "";
};

// What the dialog shows of the run.
struct ResultRunFacts {
  bool after3DTest = false;
  // After a 3D test: its name, extra information text and online-score flag.
  const char *testName = "";
  const char *testExtraInfo = "";
  bool testHasOnlineScore = false;
  // After a burn-in or Zelbench run.
  int api3d = 2;
  int zelbenchPreset = 0;
  const char *presetName = "";
  ZelbenchResults zelbench;
  int physxVersion = 0;
  bool physxOnGpu = false;
  // Both.
  int width = 0, height = 0;
  bool fullscreen = false;
  const char *aaMode = "";
  bool postFx = false;
  int score = 0;
  int minFpsShown = 0, maxFpsShown = 0, avgFpsShown = 0;
  int maxTimeMs = 0;
  float maxGpuTemperature = 0;
};

constexpr int kResultTitleSize = 256;
constexpr int kResultScoreLineSize = 256;
constexpr int kResultInfoSize = 2048;

struct ResultTexts {
  char title[kResultTitleSize];
  char scoreLine[kResultScoreLineSize];
  char info[kResultInfoSize];
  char buildLine[256];
  bool submitAllowed;
};

// Fills `texts` (every text terminated and within its buffer). The X- and
// P-score titles belong to a Zelbench run (API 4) of those presets only.
void BuildResultTexts(const ResultRunFacts &run, const ResultSystemFacts &system,
                      ResultTexts &texts);

// A float shown as an integer: truncated, and held inside the int range.
int TruncateToInt(float value);
