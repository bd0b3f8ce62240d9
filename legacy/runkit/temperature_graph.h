// Geometry of the on-screen temperature graph of one GPU: pure mapping from
// samples to points. Coordinates are centred on the window (origin at the
// centre, y up, pixels); 20 degrees C sit on the x axis and every degree
// above adds 2 pixels.
#pragma once

constexpr int kGraphCapacity = 1000;  // points drawn: the newest 1000 samples

struct TemperatureSample {
  float temperature;  // degrees C
  float seconds;      // the sampler's clock
};

// Lowest and highest temperature a GPU's graph has shown.
struct TemperatureRange {
  float min;
  float max;
};

struct GraphGeometry {
  float x0;    // left (the y axis)
  float y0;    // bottom (the x axis)
  float x1;    // right end of the x axis
  float yTop;  // top of the y axis
};

// The graph of a client area w x h, moved up by yOffset (200 per GPU); it
// starts right of the thermometer when that is shown.
GraphGeometry TemperatureGraphGeometry(int w, int h, bool thermometerShown, float yOffset);
// The y of a temperature: y0 + max(t - 20, 0) x 2.
float TemperatureGraphY(const GraphGeometry &g, float temperature);
// The x of point k (0 ..): x0 + (k + 1) x (x1 - x0) / 1000, so the newest of
// 1000 points sits at the right end.
float TemperatureGraphX(const GraphGeometry &g, int k);
// Index of the first sample drawn out of n.
int TemperatureGraphFirstSample(int n);
// Whether a GPU's history gets a graph at all: it has samples and the first
// one is above 0 degrees (a sensor that reads 0 has nothing to show).
bool TemperatureGraphShown(const TemperatureSample *samples, int n);

// Window pixels from the top-left of the caption beside the last point.
void TemperatureCaptionPosition(const GraphGeometry &g, float lastY, int w, int h, int *x, int *y);
