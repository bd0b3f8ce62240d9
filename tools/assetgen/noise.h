// Deterministic, tileable noise for the procedural textures.
//
// Everything here is a pure function of its arguments: no global state, no
// clock, no library random generator, so two runs of the generator give the
// same bytes. Coordinates u, v are in [0, 1) and every pattern repeats with
// period 1 in both directions, so the textures tile when a mesh repeats them.
#pragma once

#include <cstdint>

namespace assetgen {

inline uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

inline uint32_t Hash2(int32_t x, int32_t y, uint32_t seed) {
  return Hash(static_cast<uint32_t>(x) * 0x8da6b343U ^
              Hash(static_cast<uint32_t>(y) * 0xd8163841U ^ seed));
}

// [0, 1) from a hash.
inline float HashUnit(uint32_t h) { return static_cast<float>(h >> 8) * (1.0f / 16777216.0f); }

// Sequential random numbers for the few places that need a stream (music,
// scatter); seeded explicitly by every user.
class Rng {
 public:
  explicit Rng(uint32_t seed) : state_(seed ? seed : 1U) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  float Unit() { return HashUnit(Next()); }
  float Range(float a, float b) { return a + (b - a) * Unit(); }

 private:
  uint32_t state_;
};

// Gradient noise on a lattice of `periodX` x `periodY` cells per unit, about [-1, 1].
float PeriodicNoise(float u, float v, int periodX, int periodY, uint32_t seed);
inline float PeriodicNoise(float u, float v, int period, uint32_t seed) {
  return PeriodicNoise(u, v, period, period, seed);
}

// Fractal sum of PeriodicNoise: `octaves` layers starting at `baseFreq`
// cells per unit, each twice as fine and `gain` times as strong. About [-1, 1].
float Fbm(float u, float v, int baseFreq, int octaves, uint32_t seed, float gain = 0.5f);
// Fbm with different lattice counts across and along (streaks, brushed metal).
float FbmAniso(float u, float v, int freqX, int freqY, int octaves, uint32_t seed, float gain = 0.5f);

// Cellular noise over a grid of cells x cells feature points (one per cell).
struct Cell {
  float f1;      // distance to the nearest feature point, in cell units
  float f2;      // distance to the second nearest
  uint32_t id;   // hash of the nearest point's cell (stable per cell)
  float dx, dy;  // vector from the nearest feature point to (u, v), cell units
};
Cell Worley(float u, float v, int cells, uint32_t seed, float jitter = 0.85f);

inline float Clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float SmoothStep(float e0, float e1, float x) {
  float t = Clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}
// Wraps into [0, 1).
float Wrap01(float x);

}  // namespace assetgen
