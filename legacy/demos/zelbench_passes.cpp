/*
 * Works out per-frame scene values from the benchmark flag, the sub-test kind and plain numbers.
 * The functions do not call one another and keep no changing state. Apart from the asteroid
 * placement, which draws from rand(), equal inputs give equal results.
 */
#include "zelbench_passes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "zelbench_sequencer.h"

namespace {
constexpr float kPi = 3.14159265f;
}  // namespace

bool ZelbenchFlatGround(bool benchmark, int kind) {
  return benchmark &&
         (kind == kZelbenchFur || kind == kZelbenchPhysX || kind == kZelbenchInstancing);
}

const ZelbenchSphereCopy *ZelbenchSphereLayout(bool benchmark, int kind, int *count, bool *large) {
  static const ZelbenchSphereCopy kLarge[] = {{0, 3.0f, 0.0f, 0.0f}};
  static const ZelbenchSphereCopy kFour[] = {
      {0, 3.0f, -45.0f, -45.0f},
      {1, 1.0f, 45.0f, -45.0f},
      {2, 2.0f, 45.0f, 45.0f},
      {3, 4.0f, -45.0f, 45.0f},
  };
  *large = benchmark && kind == kZelbenchTessellation;
  *count = *large ? 1 : 4;
  // Both tables are static, so the pointer stays valid and the caller must not free it.
  return *large ? kLarge : kFour;
}

float ZelbenchFilmAmount(bool benchmark, int kind, float t, float startTime, float durationSeconds) {
  if (!benchmark) return t < 60.0f ? t / 60.0f : 1.0f;
  if (kind != kZelbenchCombined) return 1.0f;
  const float elapsed = t - startTime;
  // A duration of 0 returns here before the division. A 50 s record started at 80 gives 0.5 at
  // 105.
  if (durationSeconds <= 0.0f || elapsed >= durationSeconds) return 1.0f;
  return elapsed / durationSeconds;
}

int ZelbenchFurLayerIndex(int shell, int shells, int layerCount) {
  if (shells <= 0 || layerCount <= 0) return 0;
  // Shell 5 of 70 with 16 layers gives 1.14, cut to layer 1.
  const int index = static_cast<int>(static_cast<float>(shell) / static_cast<float>(shells) *
                                     static_cast<float>(layerCount));
  // A shell equal to shells would index one past the last layer.
  return std::max(0, std::min(index, layerCount - 1));
}

int ZelbenchShadowMapSize(bool benchmark, int dmsize) { return benchmark ? 4096 : dmsize; }

void ZelbenchBlurTargetSize(int clientWidth, int clientHeight, int *width, int *height) {
  *width = std::max(1, clientWidth / 2);
  *height = std::max(1, clientHeight / 2);
}

float ZelbenchPointScale(int clientHeight) {
  return static_cast<float>(clientHeight) / std::tan(25.0f * kPi / 180.0f);
}

void ZelbenchPlaceAsteroids(int count, int capacity, vec4 *positions) {
  // Clamping first spaces the ring by the number really placed; at 0 the loop never divides by
  // count.
  count = std::max(0, std::min(count, capacity));
  for (int i = 0; i < count; ++i) {
    const float a = static_cast<float>(i) * (360.0f / static_cast<float>(count)) * kPi / 180.0f;
    // Separate statements fix the order of the draws, which one expression would not guarantee.
    const float r1 = static_cast<float>(std::rand());
    const float r2 = static_cast<float>(std::rand());
    const float r3 = static_cast<float>(std::rand());
    positions[i] = vec4{180.0f * std::sin(a) + r1 * 120.0f / 32768.0f - 60.0f,
                        10.0f + r3 * 10.0f / 32768.0f,
                        180.0f * std::cos(a) + r2 * 120.0f / 32768.0f - 60.0f, 1.0f};
  }
}
