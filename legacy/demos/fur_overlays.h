// The fur demos' overlays on every API, drawn after the scene and the post
// pass: the three logos, the benchmark progress bar, the gauges, the
// temperature graphs, the GPU list and the text HUD, in the order of the
// API's FurOverlayStyle, through the API's OverlayPainter
// (overlay_painter.h).
#pragma once

#include "overlay_painter.h"

class cNyx5Demo;

// Steps of the frame after the scene, for a client area w x h and the frame
// time dt (seconds): logos, progress bar, temperature sampling, indicators
// and HUD. `msaaRequested` is the launcher's sample request (above 1: the
// overlays are drawn without multisampling).
void DrawFurOverlays(cNyx5Demo &demo, OverlayPainter &painter, const FurOverlayStyle &style,
                     float dt, int msaaRequested);

// Puts back the gauge positions and heights that the help display moved
// (the run's end: the settings outlive the run and are saved).
void RestoreGaugeSettings(const cNyx5Demo &demo);

// The Zelbench meters: their tops 210 pixels below the window's top edge,
// half the window tall (whatever the options say of those two), x and
// spacing from the options.
OverlayGauge ZelbenchMeterGauge(bool temperature, int windowHeight);
// The demo's texts for its first gpuCount GPUs, or null when it has fewer.
GpuOverlayTexts *GpuTextsOf(cNyx5Demo &demo, int gpuCount);
// The demo's temperature graphs over the whole window (its histories and
// their ranges, drawn by the demo's own graph calls).
void DrawTemperatureGraphs(cNyx5Demo &demo, OverlayPainter &painter);
