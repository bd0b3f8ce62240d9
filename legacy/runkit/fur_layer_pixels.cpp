/*
 * Builds each fur layer in two passes: a uniform grey fill with alpha 0, then hair texels
 * scattered over it from a seeded random sequence. The three layer functions share these passes
 * and differ in how they derive grey, alpha and the number of picks from layer / layerCount.
 */
#include "fur_layer_pixels.h"

#include <algorithm>

namespace {

// The texture's fill rule: each component x 255, truncated toward 0.
uint8_t ComponentByte(float c) { return static_cast<uint8_t>(static_cast<int>(c * 255.0f)); }

void Fill(uint8_t *rgba, int size, float grey) {
  const uint8_t g = ComponentByte(grey);
  const int texels = size * size;
  for (int i = 0; i < texels; ++i) {
    uint8_t *p = rgba + 4 * i;
    p[0] = g;
    p[1] = g;
    p[2] = g;
    p[3] = 0;
  }
}

void ScatterHair(uint8_t *rgba, int size, int picks, uint8_t grey, uint8_t alpha) {
  FurRandom random;
  // The pick count is also the seed, so layers with equal counts get hair at the same texels.
  // Picks may hit one texel twice, leaving fewer hairs than picks.
  random.seed(static_cast<uint32_t>(picks));
  for (int k = 0; k < picks; ++k) {
    int x = FurTexelCoordinate(random.next(), size);
    int y = FurTexelCoordinate(random.next(), size);
    uint8_t *p = rgba + 4 * (y * size + x);
    p[0] = grey;
    p[1] = grey;
    p[2] = grey;
    p[3] = alpha;
  }
}

}  // namespace

int FurTexelCoordinate(int draw, int size) {
  // For size 512 the factor is 1/64, so the largest draw, 32767, gives 511.98 and truncates to
  // 511, inside the row.
  return static_cast<int>(static_cast<float>(draw) * (static_cast<float>(size) * (1.0f / 32768.0f)));
}

void FillStandardFurLayer(uint8_t *rgba, int size, int layer, int layerCount, int hairDots,
                          bool xtreme) {
  if (!rgba || size <= 0 || layerCount <= 0) return;
  const float b = 1.0f - static_cast<float>(layer) / static_cast<float>(layerCount);
  const float c = std::max(1.0f - b, 0.2f);
  Fill(rgba, size, c);
  ScatterHair(rgba, size, std::max(hairDots, 0), xtreme ? 150 : 240,
              static_cast<uint8_t>(static_cast<int>(b * 255.0f)));
}

void FillGenericFurLayer(uint8_t *rgba, int size, int layer, int layerCount, int hairDots) {
  if (!rgba || size <= 0 || layerCount <= 0) return;
  const float b = 1.0f - static_cast<float>(layer) / static_cast<float>(layerCount);
  const float c = 1.0f - b;
  // With 1000 hairDots, layer 5 of 20 has b = 0.75 and so 750 picks.
  const int dots = static_cast<int>(static_cast<float>(hairDots) * b);
  Fill(rgba, size, std::max(c, 0.1f));
  ScatterHair(rgba, size, std::max(dots, 0), static_cast<uint8_t>(static_cast<int>(c * 255.0f)),
              static_cast<uint8_t>(static_cast<int>(b * 255.0f)));
}

void FillTessFurLayer(uint8_t *rgba, int size, int layer, int layerCount, int hairDots) {
  if (!rgba || size <= 0 || layerCount <= 0) return;
  const float b = 1.0f - static_cast<float>(layer) / static_cast<float>(layerCount);
  const float c = 1.0f - b;
  Fill(rgba, size, std::max(c, 0.2f));
  ScatterHair(rgba, size, std::max(hairDots, 0), ComponentByte(c), ComponentByte(b));
}

int FurLayerForShell(int shell, int shellCount, int layerCount) {
  if (shellCount <= 0) return 0;
  // The product is formed in 64 bits so that it cannot overflow int. With 20 layers and 50 shells,
  // shell 7 gives 140 / 50 = 2.
  return static_cast<int>(static_cast<long long>(layerCount) * shell / shellCount);
}
