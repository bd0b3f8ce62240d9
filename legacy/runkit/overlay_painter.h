// The 2D overlays that the fur demos and the 3D tests draw after their
// scene: the GPU load and temperature gauges with their labels, the GPU
// list with its logos and the loop over the temperature graphs (the fur
// demos' logos, progress bar and HUD are theirs: fur_overlays.h). One module
// for every API: what is drawn where is decided here, parameterised per API
// by a FurOverlayStyle (each API keeps its own rectangles, order and texts);
// how a quad or a text reaches the screen is the API's OverlayPainter.
//
// Placement: quads are the unit quad stretched over a viewport given in
// window pixels from the lower left (x, y, width, height); texts are placed
// in pixels from the top-left of the current font viewport.
#pragma once

#include <cstddef>
#include <vector>

#include "hud_text.h"
#include "temperature_graph.h"

class cTexture;
struct GpuInfo;

// The overlays' colours (RGBA); the fur demos' HUD draws in them too.
namespace overlay_color {
constexpr float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
constexpr float kListYellow[4] = {1.0f, 1.0f, 0.1f, 1.0f};
constexpr float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
constexpr float kThrottleBlue[4] = {0.2f, 0.6f, 1.0f, 1.0f};
}  // namespace overlay_color

enum class OverlayBlend {
  Alpha,     // source alpha, one minus source alpha
  Additive,  // one, one
  Glow,      // source colour, one
  InvGlow,   // one minus source colour, one
};

class OverlayPainter {
public:
  virtual ~OverlayPainter() = default;
  // A textured quad (texture not null) or a flat quad of `color` over the
  // viewport, depth test and writes off, blending on; the depth state is
  // restored afterwards. `secondQuad` draws with quadMesh2.
  virtual void quad(cTexture *texture, const float color[4], int x, int y, int width, int height,
                    OverlayBlend blend, bool secondQuad) = 0;
  // Texture units 0 and 1 unbound.
  virtual void unbindTextures() = 0;
  // Scissor test on at the rectangle, or off.
  virtual void scissor(bool on, int x, int y, int width, int height) = 0;
  // Multisampling on or off (only called when samples were requested).
  virtual void multisample(bool on) = 0;
  // The viewport of the whole window.
  virtual void fullViewport() = 0;
  // Viewport of font 0 or 1 (its texts are placed inside it).
  virtual void fontViewport(int font, int x, int y, int width, int height) = 0;
  virtual void text(int font, int x, int y, const float color[4], const char *text) = 0;
  // Around a run of texts of one font (the Direct3D 9 sprite batches them).
  virtual void textBegin(int /*font*/) {}
  virtual void textEnd(int /*font*/) {}
};

// The order of the overlays on each API.
enum class OverlayOrder {
  // Logos, progress bar, both gauges' bars, the GPU logos, graphs, both
  // gauges' labels, GPU list, HUD.
  OpenGL,
  // Logos, progress bar, load bars and labels, thermometer bars and labels,
  // graphs, GPU list (each GPU's logo before its texts), HUD.
  Direct3D9,
  // Progress bar, logos, both gauges' bars, both gauges' labels, graphs,
  // GPU list (each GPU's logo before its texts), HUD.
  Direct3D10,
};

// What differs between the APIs. Distances in pixels; "top" values from
// the window's top edge, "bottom" values from its lower edge, "right"
// values from its right edge.
struct FurOverlayStyle {
  OverlayOrder order;
  // The API logo (OpenGL or Direct3D) in the lower right corner.
  int apiLogoRight, apiLogoBottom, apiLogoWidth, apiLogoHeight;
  OverlayBlend apiLogoBlend;
  // Progress bar: trough 20 px high, fill 12 px high; the fill's colour.
  int progressTop, progressFillTop;
  float progressFill[4];
  // GPU k's logo (150 x 100) and the first line of its list texts.
  int gpuLogoRight, gpuLogoTop, gpuLogoStep;
  OverlayBlend gpuLogoBlend;
  int listRight, listTop, listStep, listLineStep;
  // OpenGL draws each GPU's texts in a font viewport of its own, clipped.
  bool clipGpuList;
  // The F1 line, the seven help lines and the rendering-delay format.
  const char *helpLines[9];
  // Top of the benchmark's percentage text.
  int percentTop;
};

extern const FurOverlayStyle kOpenGLOverlayStyle;
extern const FurOverlayStyle kDirect3D9OverlayStyle;
extern const FurOverlayStyle kDirect3D10OverlayStyle;
extern const FurOverlayStyle kDirect3D11OverlayStyle;

// The GPU gauges: one bar per GPU, `spacing`
// pixels apart, whose top lies y pixels below the window's top edge and
// which is barHeight pixels tall; the fill grows from the bottom (load in
// percent, or temperature x 0.009, a full bar at about 111 degrees C).
struct OverlayGauge {
  int x, y, spacing;
  int barHeight;
  const float *fill;  // RGBA
  bool temperature;
};
// The gauges of a window h pixels high from the run's options, their tops
// `extraY` pixels lower than the options place them.
OverlayGauge LoadMeterGauge(int windowHeight, int extraY);
OverlayGauge ThermometerGauge(int windowHeight, int extraY);
// One GPU's texts in the gauge labels and the GPU list, each with the key
// of the values it was last formatted from. A caller that keeps one per
// GPU (at least gpuCount of them) gets a text formatted again only when
// its value changed; without them (null) every text is formatted on every
// call. Render thread only.
struct GpuOverlayTexts {
  HudLine number, power, core, throttle, memory, voltage;  // the GPU list
  HudLine load, temperature, gauge;                        // the gauge labels
};
void DrawGpuGaugeBars(OverlayPainter &painter, const OverlayGauge &gauge, const GpuInfo *gpus,
                      int gpuCount, int windowHeight);
// Title ("GPU LOAD" or "GPU Temp"), per-GPU value and "GPU<n>" label (n
// from 0), font 0 over the whole w x h window.
void DrawGpuGaugeLabels(OverlayPainter &painter, const OverlayGauge &gauge, const GpuInfo *gpus,
                        int gpuCount, int windowWidth, int windowHeight,
                        GpuOverlayTexts *texts = nullptr);
// GPU k's logo (150 x 100) where the style places it.
void DrawGpuListLogo(OverlayPainter &painter, const FurOverlayStyle &style, cTexture *logo, int k,
                     int windowWidth, int windowHeight);
// Every GPU's logo, each clipped to its own rectangle (the OpenGL order,
// before the GPU list); the scissor test is off afterwards.
void DrawGpuListLogos(OverlayPainter &painter, const FurOverlayStyle &style, cTexture *logo,
                      int gpuCount, int windowWidth, int windowHeight);
// The GPU list: per GPU its number, name, power, clocks, throttling and
// voltage (font 1) where the style places them; the styles that do not
// draw the GPU logos beforehand draw each GPU's `gpuLogo` before its texts.
void DrawGpuInfoList(OverlayPainter &painter, const FurOverlayStyle &style, const GpuInfo *gpus,
                     int gpuCount, int windowWidth, int windowHeight, cTexture *gpuLogo,
                     GpuOverlayTexts *texts = nullptr);
// The temperature graphs, one per GPU whose history has a first sample
// above 0 (TemperatureGraphShown), each 200 pixels further up: for GPU i of
// the first `count` histories (and ranges), drawGraph(i, samples, yOffset,
// range) draws it and widens its range (the lowest and highest temperature
// it has shown). The caller sets the viewport.
template <class DrawGraph>
void DrawTemperatureGraphs(const std::vector<std::vector<TemperatureSample>> &histories,
                           std::vector<TemperatureRange> &ranges, size_t count, DrawGraph drawGraph) {
  for (size_t i = 0; i < histories.size() && i < ranges.size() && i < count; ++i) {
    const std::vector<TemperatureSample> &history = histories[i];
    if (!TemperatureGraphShown(history.data(), static_cast<int>(history.size()))) continue;
    drawGraph(static_cast<int>(i), history, 200.0f * static_cast<float>(i), ranges[i]);
  }
}
