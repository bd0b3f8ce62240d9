/*
 * Holds the option and run records shared by the program, with their defaults, range checks and
 * the step from options to run parameters. The checks only judge a value; callers decide whether
 * to store it.
 */
#include "run_options.h"

#include <windows.h>

#include <cctype>
#include <climits>
#include <cstring>

StartupOptions g_options;
StartupOptions g_runOptions;
RunParameters g_runParams;
RunResults g_runResults;
int g_contestMode = 0;

bool IsKnownApi3d(int api) {
  switch (api) {
    case kApiOpenGL2:
    case kApiOpenGL3:
    case kApiOpenGL4:
    case kApiDirect3D9:
    case kApiDirect3D10:
    case kApiDirect3D11:
      return true;
    default:
      return false;
  }
}

void ResetSettingsToDefaults(StartupOptions &options) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  ResetSettingsToDefaults(options, static_cast<int>(info.dwNumberOfProcessors));
}

void ResetSettingsToDefaults(StartupOptions &options, int processorCount) {
  // The API code has no default of its own: it keeps what it holds (0 at
  // program start), so that a reset never invents an API.
  const int api = options.api3d;
  options = StartupOptions();
  options.api3d = api;
  // Uses the count passed in, so 1 processor keeps the default affinity of 1 and 4 processors give
  // 2.
  if (processorCount > 1)
    options.rendering_cpu_affinity = 2;
}

bool IsValidWindowSize(long long pixels) { return pixels >= 1 && pixels <= 16384; }
// Taking long long lets a value too large for the int field be refused before it is narrowed.
bool IsValidDuration(long long ms) { return ms >= 0 && ms <= INT_MAX; }
bool IsValidRunMode(long long mode) {
  return mode == kRunModeBenchmark || mode == kRunModeStability;
}
bool IsValidToneDownDelay(long long ms) { return ms >= 0 && ms <= 1000; }
bool IsValidFrequency(long long hz) { return hz >= -1 && hz <= 1000; }
bool IsValidShadowMapSize(long long size) { return size >= 256 && size <= 8192; }

int CopyOptionsToRunParameters(const StartupOptions &options, RunParameters &params,
                               RunResults &results) {
  params.fullscreen = options.fullscreen != 0 ? 1 : 0;
  results.fullscreenUsed = params.fullscreen;
  params.width = options.width;
  params.height = options.height;
  params.runMode = options.run_mode;
  params.maxTimeMs = options.max_time;
  params.maxFrames = options.max_frames;
  params.timeBased = options.time_based_benchmark;
  // Must precede the duration check, which depends on timeBased: 0 frames, flag 0 and 0 ms become
  // a time-based run of 60000 ms.
  if (params.maxFrames < 1)
    params.timeBased = 1;
  if (params.timeBased && params.maxTimeMs < 1)
    params.maxTimeMs = 60000;
  return options.contest_mode;
}

namespace {
// Slot 0 is null so that the object values 1 to 5 index the array directly.
const char *const kFurryNames[] = {nullptr, "VEXA", "TORUS", "BOX", "SPHERE", "HD6970"};
}

const char *FurryObjectName(int object) {
  if (object < kFurryVexa || object > kFurryHd6970)
    return nullptr;
  return kFurryNames[object];
}

int FurryObjectFromName(const char *name) {
  if (name == nullptr)
    return 0;
  for (int object = kFurryVexa; object <= kFurryHd6970; ++object) {
    // The comparison is case-sensitive: "BOX" gives 3, "box" gives 0.
    if (std::strncmp(name, kFurryNames[object], 32) == 0)
      return object;
  }
  return 0;
}

