/*
 * Turns finished sub-test records into log lines and into a weighted score. Frame and simulation
 * counts become one score per group, and these are combined through their reciprocals, so a low
 * score pulls the total down more than a high one lifts it. Nothing is kept between calls; the
 * records are only read.
 */
#include "zelbench_score.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The attribute lets the compiler check the arguments against the format, counting lines as
// parameter 1.
void AddLine(std::vector<std::string> *lines, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

void AddLine(std::vector<std::string> *lines, const char *format, ...) {
  // A null list lets the score be computed without any log text.
  if (!lines) return;
  char text[512];
  va_list args;
  va_start(args, format);
  // A longer line is cut to 511 characters plus the terminating zero.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  lines->emplace_back(text);
}

struct Rates {
  float score, fps, sps;
};

// The PhysX and combined figures of one record: simulations weighted
// against frames, or the frames alone in a competition preset.
Rates SimulationScore(const ZelbenchSubTest &r, bool competition, float simWeight,
                      float frameWeight) {
  const float f = static_cast<float>(r.frames);
  const float sims = static_cast<float>(r.clothSimulations + r.fluidSimulations);
  const float d = r.durationSeconds;
  // With weights 0.8 and 0.2, 500 simulations and 1000 frames score 400 + 200 = 600.
  Rates rates{competition ? f : simWeight * sims + frameWeight * f, 0.0f, 0.0f};
  // Without a duration both rates stay 0, but the score still counts.
  if (d > 0.0f) {
    rates.fps = f / d;
    // A competition preset repeats the frame rate as the simulation rate.
    rates.sps = competition ? f / d : sims / d;
  }
  return rates;
}

void AddRateLines(std::vector<std::string> *lines, const char *label, const Rates &rates) {
  AddLine(lines, "%s score: %.1f points", label, rates.score);
  AddLine(lines, "%s avg FPS: %.1f", label, rates.fps);
  AddLine(lines, "%s avg SPS: %.1f", label, rates.sps);
}

}  // namespace

std::vector<std::string> ZelbenchSubTestLogLines(
    const ZelbenchSubTest (&subTests)[kZelbenchSubTestCount], int totalClothSimulations,
    int totalFluidSimulations) {
  std::vector<std::string> lines;
  for (int i = 0; i < kZelbenchSubTestCount; ++i) {
    const ZelbenchSubTest &r = subTests[i];
    if (!r.enabled)
      AddLine(&lines, "%s - not active", r.name);
    else if (i == kZelbenchPhysX || i == kZelbenchCombined)
      AddLine(&lines, "%s - %d frames, %d avg FPS, %d sim cloth, %d sim fluid", r.name, r.frames,
              r.avgFps, r.clothSimulations, r.fluidSimulations);
    else
      AddLine(&lines, "%s - %d frames, %d avg FPS", r.name, r.frames, r.avgFps);
  }
  AddLine(&lines, "PhysX total simulations: %d sim cloth, %d sim fluid", totalClothSimulations,
          totalFluidSimulations);
  return lines;
}

float ComputeZelScoreOf(const ZelbenchSubTest (&subTests)[kZelbenchSubTestCount],
                        bool competition, ZelbenchResults &results,
                        std::vector<std::string> *lines) {
  // Clearing first keeps figures of an earlier run out of the result.
  results = ZelbenchResults{};

  int n = 0;
  float inverseSum = 0.0f, frames = 0.0f, duration = 0.0f;
  for (int i : {kZelbenchFur, kZelbenchTessellation, kZelbenchInstancing}) {
    const ZelbenchSubTest &r = subTests[i];
    // A record without frames would divide by 0 below, so it also stays out of n and the duration.
    if (r.frames <= 0) continue;
    ++n;
    inverseSum += 1.0f / static_cast<float>(r.frames);
    frames += static_cast<float>(r.frames);
    duration += r.durationSeconds;
  }
  // Frame counts 1200, 600 and 400 sum to 0.005 as reciprocals, giving 9 / 0.005 = 1800, three
  // times their harmonic mean of 600.
  results.graphicsScore = inverseSum > 0.0f ? 3.0f * static_cast<float>(n) / inverseSum : 0.0f;
  results.graphicsAvgFps = duration > 0.0f ? frames / duration : frames;
  AddLine(lines, "GraphX score: %.1f points", results.graphicsScore);
  AddLine(lines, "GraphX avg FPS: %.1f", results.graphicsAvgFps);

  const Rates physx = SimulationScore(subTests[kZelbenchPhysX], competition, 0.8f, 0.2f);
  results.physxScore = physx.score;
  results.physxAvgFps = physx.fps;
  results.physxAvgSps = physx.sps;
  AddRateLines(lines, "PhysX", physx);

  const Rates combined = SimulationScore(subTests[kZelbenchCombined], competition, 0.3f, 0.7f);
  results.combinedScore = combined.score;
  results.combinedAvgFps = combined.fps;
  results.combinedAvgSps = combined.sps;
  AddRateLines(lines, "Combined", combined);

  float r = 0.0f;
  // The weights add up to 1, so three scores of 1000 give 1000. They are not rescaled when a score
  // is left out: a graphics score of 600 alone gives 1 / 0.001 = 1000.
  if (results.graphicsScore > 0.0f) r += 0.6f / results.graphicsScore;
  if (results.physxScore > 0.0f) r += 0.15f / results.physxScore;
  if (results.combinedScore > 0.0f) r += 0.25f / results.combinedScore;
  const float zelScore = r > 0.0f ? 1.0f / r : 0.0f;
  AddLine(lines, "ZelScore: %.1f points", zelScore);
  return zelScore;
}
