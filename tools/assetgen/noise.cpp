/*
 * Computes gradient and cellular noise that repeats with period 1 in u and v. Both kinds wrap the
 * coordinates, scale them to a lattice of whole cells and hash cell indices taken modulo the cell
 * count, so the pattern continues across the seam. The two fractal sums layer the gradient noise
 * at doubling cell counts. Cell counts must be positive, since the index wrapping divides by them.
 */
#include "noise.h"

#include <cmath>

namespace assetgen {

float Wrap01(float x) {
  float f = x - std::floor(x);
  // For a tiny negative x such as -1e-9 the difference rounds to 1.0f, which would break the
  // half-open range.
  return f >= 1.0f ? 0.0f : f;
}

namespace {

int WrapIndex(int i, int period) {
  // The remainder keeps the sign of i: with period 8, -1 gives -1 and becomes 7.
  int m = i % period;
  return m < 0 ? m + period : m;
}

float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Gradient at a lattice point: one of 16 evenly spread unit directions, so
// the result does not depend on the platform's sin/cos.
void Gradient(int x, int y, uint32_t seed, float* gx, float* gy) {
  static const float kDirs[16][2] = {
      {1.0f, 0.0f},         {0.92388f, 0.38268f},  {0.70711f, 0.70711f},  {0.38268f, 0.92388f},
      {0.0f, 1.0f},         {-0.38268f, 0.92388f}, {-0.70711f, 0.70711f}, {-0.92388f, 0.38268f},
      {-1.0f, 0.0f},        {-0.92388f, -0.38268f}, {-0.70711f, -0.70711f}, {-0.38268f, -0.92388f},
      {0.0f, -1.0f},        {0.38268f, -0.92388f}, {0.70711f, -0.70711f}, {0.92388f, -0.38268f}};
  const float* d = kDirs[Hash2(x, y, seed) & 15U];
  *gx = d[0];
  *gy = d[1];
}

}  // namespace

float PeriodicNoise(float u, float v, int periodX, int periodY, uint32_t seed) {
  float x = Wrap01(u) * static_cast<float>(periodX);
  float y = Wrap01(v) * static_cast<float>(periodY);
  int x0 = static_cast<int>(std::floor(x));
  int y0 = static_cast<int>(std::floor(y));
  float fx = x - static_cast<float>(x0);
  float fy = y - static_cast<float>(y0);
  float n[2][2];
  for (int j = 0; j < 2; ++j) {
    for (int i = 0; i < 2; ++i) {
      float gx, gy;
      Gradient(WrapIndex(x0 + i, periodX), WrapIndex(y0 + j, periodY), seed, &gx, &gy);
      n[j][i] = gx * (fx - static_cast<float>(i)) + gy * (fy - static_cast<float>(j));
    }
  }
  float sx = Fade(fx), sy = Fade(fy);
  float a = Lerp(n[0][0], n[0][1], sx);
  float b = Lerp(n[1][0], n[1][1], sx);
  // With unit gradients the blend peaks near 0.7071, at a cell centre whose four gradients point
  // to it; the factor scales that to 1.
  return Lerp(a, b, sy) * 1.41421f;
}

float Fbm(float u, float v, int baseFreq, int octaves, uint32_t seed, float gain) {
  float sum = 0.0f, amp = 1.0f, norm = 0.0f;
  int freq = baseFreq;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * PeriodicNoise(u, v, freq, seed + static_cast<uint32_t>(o) * 1013U);
    norm += amp;
    amp *= gain;
    freq *= 2;
  }
  // Three octaves at gain 0.5 weigh 1.75 together; dividing by that keeps the range of a single
  // layer. At least one octave is needed, or norm is 0.
  return sum / norm;
}

float FbmAniso(float u, float v, int freqX, int freqY, int octaves, uint32_t seed, float gain) {
  float sum = 0.0f, amp = 1.0f, norm = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * PeriodicNoise(u, v, freqX << o, freqY << o, seed + static_cast<uint32_t>(o) * 1013U);
    norm += amp;
    amp *= gain;
  }
  return sum / norm;
}

Cell Worley(float u, float v, int cells, uint32_t seed, float jitter) {
  float x = Wrap01(u) * static_cast<float>(cells);
  float y = Wrap01(v) * static_cast<float>(cells);
  int cx = static_cast<int>(std::floor(x));
  int cy = static_cast<int>(std::floor(y));
  Cell out{1e9f, 1e9f, 0U, 0.0f, 0.0f};
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      int gx = cx + i, gy = cy + j;
      int wx = WrapIndex(gx, cells), wy = WrapIndex(gy, cells);
      uint32_t h = Hash2(wx, wy, seed);
      // The hash comes from the wrapped cell, the position from the unwrapped one: with 8 cells,
      // column -1 takes the jitter of column 7 but lies left of column 0, so distances hold across
      // the seam.
      float px = static_cast<float>(gx) + 0.5f + (HashUnit(h) - 0.5f) * jitter;
      float py = static_cast<float>(gy) + 0.5f + (HashUnit(Hash(h)) - 0.5f) * jitter;
      float dx = x - px, dy = y - py;
      float d = std::sqrt(dx * dx + dy * dy);
      if (d < out.f1) {
        out.f2 = out.f1;
        out.f1 = d;
        out.id = Hash(h ^ 0x9e3779b9U);
        out.dx = dx;
        out.dy = dy;
      } else if (d < out.f2) {
        out.f2 = d;
      }
    }
  }
  return out;
}

}  // namespace assetgen
