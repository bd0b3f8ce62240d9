// What a Zelbench benchmark leaves for the result dialog and the online
// submission: the three partial scores with their rates, rewritten at the end
// of every Zelbench benchmark by the render thread, and the preset the
// Zelbench page chose.
#pragma once

struct ZelbenchResults {
  float graphicsScore = 0;
  float physxScore = 0;
  float combinedScore = 0;
  float graphicsAvgFps = 0;  // frames of the three graphics sub-tests / their durations
  float physxAvgFps = 0;
  float physxAvgSps = 0;     // simulations per second
  float combinedAvgFps = 0;
  float combinedAvgSps = 0;
};

// Zelbench presets: 0 stress run with the Settings page's values, 4 the
// X-score benchmark (1920x1080), 5 the P-score benchmark (1280x720). The
// two score presets are the competition presets.
constexpr int kZelbenchPresetStress = 0;
constexpr int kZelbenchPresetX = 4;
constexpr int kZelbenchPresetP = 5;

inline bool IsZelbenchCompetitionPreset(int preset) {
  return preset == kZelbenchPresetX || preset == kZelbenchPresetP;
}

extern ZelbenchResults g_zelbenchResults;
extern int g_zelbenchPreset;
