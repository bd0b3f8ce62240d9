/*
 * Maps temperature samples to points in centred window coordinates; the geometry is computed
 * first, and the point and caption functions take their edges from it.
 */
#include "temperature_graph.h"

#include <algorithm>

GraphGeometry TemperatureGraphGeometry(int w, int h, bool thermometerShown, float yOffset) {
  const float halfW = static_cast<float>(w) * 0.5f;
  const float halfH = static_cast<float>(h) * 0.5f;
  GraphGeometry g;
  g.x0 = -halfW + (thermometerShown ? 300.0f : 170.0f);
  g.x1 = halfW - 150.0f;
  g.y0 = -halfH + 20.0f + yOffset;
  g.yTop = -halfH + 200.0f + yOffset;
  return g;
}

float TemperatureGraphY(const GraphGeometry &g, float temperature) {
  return g.y0 + std::max(temperature - 20.0f, 0.0f) * 2.0f;
}

float TemperatureGraphX(const GraphGeometry &g, int k) {
  return g.x0 + static_cast<float>(k + 1) * (g.x1 - g.x0) / static_cast<float>(kGraphCapacity);
}

// With 1500 samples drawing starts at index 500; with 1000 or fewer it starts at 0.
int TemperatureGraphFirstSample(int n) { return std::max(n - kGraphCapacity, 0); }

bool TemperatureGraphShown(const TemperatureSample *samples, int n) {
  return samples && n > 0 && samples[0].temperature > 0.0f;
}

void TemperatureCaptionPosition(const GraphGeometry &g, float lastY, int w, int h, int *x, int *y) {
  if (x) *x = static_cast<int>(g.x0 + 20.0f) + w / 2;
  // Flips y to count down from the top: h = 600 and lastY = -180 give 300 - (-160) = 460.
  if (y) *y = h / 2 - static_cast<int>(lastY + 20.0f);
}
