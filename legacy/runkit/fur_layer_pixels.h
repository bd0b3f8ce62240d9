// Pixels of the generated fur layers: square RGBA images (R, G, B, A bytes,
// row-major, texel index y x size + x) in which scattered texels are hair
// and everything else is transparent. Pure functions on caller buffers; the
// texture sets themselves are built by fur_layers.h.
#pragma once

#include <cstdint>

// The hair pattern's random numbers: the rule of the C run-time's
// srand/rand (state x 214013 + 2531011, bits 16..30), so a seed always
// gives the same pattern on every platform and thread.
struct FurRandom {
  uint32_t state = 1;
  void seed(uint32_t value) { state = value; }
  int next() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
  }
};

// A texel coordinate 0 .. size - 1 from one draw (0 .. 32767).
int FurTexelCoordinate(int draw, int size);

// Layer `layer` of `layerCount` of the standard set, size x size texels into
// rgba (size x size x 4 bytes). Every layer has its hair at the same places
// (the seed is hairDots for each), grey 240 (150 with Xtreme burn-in) with an
// alpha that falls from 255 at layer 0 toward the outer layers; the rest is
// transparent grey max(i / N, 0.2).
void FillStandardFurLayer(uint8_t *rgba, int size, int layer, int layerCount, int hairDots,
                          bool xtreme);

// Layer `layer` of the generic set: the hair thins out toward the outer
// layers (hairDots x (1 - i / N) picks, seeded with that count) and lightens
// from black at layer 0.
void FillGenericFurLayer(uint8_t *rgba, int size, int layer, int layerCount, int hairDots);

// Layer `layer` of the tessellated fur test's set: all hairDots picks
// (seeded with that count) on every layer, grey i / N with alpha 1 - i / N,
// so layer 0 has opaque black hair and the outer layers brighter, more
// transparent hair; the rest is transparent grey max(i / N, 0.2).
void FillTessFurLayer(uint8_t *rgba, int size, int layer, int layerCount, int hairDots);

// The layer that shell `shell` of `shellCount` samples: (int)(L x i / N), so
// consecutive shells share a layer. 0 when shellCount is not positive.
int FurLayerForShell(int shell, int shellCount, int layerCount);
