/*
 * Lays out the GPU gauges and the GPU list and sends every quad and text through an
 * OverlayPainter, so the layout stays independent of the graphics API. Readings come from the
 * GpuInfo array, and positions from a FurOverlayStyle or, for the gauges, from g_runOptions.
 * Formatted texts go through HudText, which writes into a GpuOverlayTexts entry kept by the caller
 * or into a local scratch one. Quads and scissor boxes count y from the window's lower edge but
 * texts from the top, so distances from the top are subtracted from h for the former only.
 */
#include "overlay_painter.h"

#include <cstdio>
#include <cstring>

#include "gpu_info.h"
#include "hud_text.h"
#include "run_options.h"

using namespace overlay_color;

namespace {

// GPU k's cached texts, or `scratch` emptied so that each is formatted.
GpuOverlayTexts &TextsOf(GpuOverlayTexts *texts, int k, GpuOverlayTexts &scratch) {
  if (texts) return texts[k];
  // Clearing the first byte is enough, because HudText formats whenever text[0] is zero, whatever
  // the stored key says. One scratch serves all GPUs in turn, so its texts hold good only until
  // the next GPU's turn.
  for (HudLine *line : {&scratch.number, &scratch.power, &scratch.core, &scratch.throttle,
                        &scratch.memory, &scratch.voltage, &scratch.load, &scratch.temperature,
                        &scratch.gauge})
    line->text[0] = '\0';
  return scratch;
}

// The key of a line formatted from two readings: their bit patterns, so
// that any change of either formats the line again.
int64_t FloatsKey(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  // The first reading fills the upper 32 bits and the second the lower: (1.0, 0.0) gives
  // 0x3F80000000000000. The widening must come before the shift, since shifting a 32-bit value by
  // 32 is undefined.
  return static_cast<int64_t>(static_cast<uint64_t>(x) << 32 | y);
}

// Both arguments must be string literals, as they are joined to the texts at compile time. The
// order must match helpLines: the F1 line first and the delay format, with its %d, last.
#define HELP_LINES(a, b)                                                                         \
  {a "F1: toggle help", a "ESC: quit", a "SPACE: toggle furry object",                           \
   a "I: toggle all indicators", b "F5: toggle GPU loadmeter", b "F6: toggle GPU thermometer",  \
   a "T: toggle temp. graphs", a "G: toggle GPU list", b "+ and - : rendering delay (%dms)"}

}  // namespace

// The GL rectangles are those of its fixed-function overlays; Direct3D 9
// places its API logo, progress bar and GPU list by its viewports.
const FurOverlayStyle kOpenGLOverlayStyle = {
    OverlayOrder::OpenGL, 128, 15, 128, 64, OverlayBlend::Glow, 10, 14, {0.25f, 0.0f, 0.0f, 1.0f},
    160, 20, 150, OverlayBlend::Additive, 130, 100, 150, 10, true, HELP_LINES("> ", "> "), 10};
// The values are positional, so a field added in the middle of FurOverlayStyle shifts every later
// value in all four styles.
const FurOverlayStyle kDirect3D9OverlayStyle = {
    OverlayOrder::Direct3D9, 128, 0, 128, 128, OverlayBlend::InvGlow, 8, 12, {0.3f, 0.2f, 0.0f, 1.0f},
    160, 30, 150, OverlayBlend::Additive, 130, 115, 150, 10, false, HELP_LINES("> ", "> "), 12};
const FurOverlayStyle kDirect3D10OverlayStyle = {
    OverlayOrder::Direct3D10, 128, 0, 128, 128, OverlayBlend::InvGlow, 8, 12, {0.3f, 0.2f, 0.0f, 1.0f},
    160, 30, 150, OverlayBlend::InvGlow, 130, 115, 150, 10, false, HELP_LINES("> ", "> "), 12};
const FurOverlayStyle kDirect3D11OverlayStyle = {
    OverlayOrder::Direct3D10, 128, 0, 128, 128, OverlayBlend::InvGlow, 8, 12, {0.3f, 0.2f, 0.0f, 1.0f},
    200, 30, 190, OverlayBlend::InvGlow, 190, 120, 200, 13, false, HELP_LINES("- ", "> "), 12};

OverlayGauge LoadMeterGauge(int windowHeight, int extraY) {
  // Static because the returned gauge holds only a pointer to this colour, which must outlive the
  // call.
  static const float fill[4] = {0.0f, 0.9f, 0.0f, 0.5f};
  return OverlayGauge{g_runOptions.gpu_load_meter_x, g_runOptions.gpu_load_meter_y + extraY,
                      g_runOptions.gpu_load_meter_spacing,
                      static_cast<int>(windowHeight * g_runOptions.gpu_load_meter_height), fill, false};
}

OverlayGauge ThermometerGauge(int windowHeight, int extraY) {
  static const float fill[4] = {1.0f, 0.0f, 0.0f, 0.5f};
  return OverlayGauge{g_runOptions.gpu_thermometer_x, g_runOptions.gpu_thermometer_y + extraY,
                      g_runOptions.gpu_thermometer_spacing,
                      static_cast<int>(windowHeight * g_runOptions.gpu_thermometer_height), fill, true};
}

void DrawGpuGaugeBars(OverlayPainter &painter, const OverlayGauge &g, const GpuInfo *gpus,
                      int gpuCount, int h) {
  static const float back[4] = {0.05f, 0.15f, 0.2f, 0.6f};
  for (int k = 0; k < gpuCount; ++k) {
    const int x = g.x + k * g.spacing;
    // Turns the distance from the top into the bar's lower edge: with h 600, g.y 50 and barHeight
    // 200 the bar starts at 350 and ends at 550, which is 50 below the window's top.
    const int bottom = h - g.y - g.barHeight;
    // The share of the trough to fill: a load of 50 gives about 0.5 and 80 degrees about 0.72,
    // roughly 100 and 144 pixels of a 200-pixel bar.
    const float value = g.temperature ? gpus[k].temperature * 0.009f : gpus[k].load * 0.01f;
    painter.quad(nullptr, back, x, bottom, 24, g.barHeight, OverlayBlend::Alpha, true);
    // A sensor that reads below zero (a failed reading) shows an empty bar
    // rather than a fill hanging below the trough.
    const int fill = static_cast<int>(value * g.barHeight);
    // The fill is inset by 2 pixels on each side: 2 + 20 + 2 makes the trough's width of 24.
    if (fill > 0) painter.quad(nullptr, g.fill, x + 2, bottom, 20, fill, OverlayBlend::Alpha, true);
  }
}

void DrawGpuGaugeLabels(OverlayPainter &painter, const OverlayGauge &g, const GpuInfo *gpus,
                        int gpuCount, int w, int h, GpuOverlayTexts *texts) {
  GpuOverlayTexts scratch;
  painter.fontViewport(0, 0, 0, w, h);
  painter.textBegin(0);
  painter.text(0, g.x, g.y - 35, kYellow, g.temperature ? "GPU Temp" : "GPU LOAD");
  for (int k = 0; k < gpuCount; ++k) {
    GpuOverlayTexts &t = TextsOf(texts, k, scratch);
    const int x = g.x + k * g.spacing;
    const char *value;
    if (g.temperature) {
      // The truncated whole number is both the key and the text, so a change from 64.2 to 64.8
      // does not format the line again.
      const int degrees = static_cast<int>(gpus[k].temperature);
      value = HudText(t.temperature, degrees, [&] {
        std::snprintf(t.temperature.text, sizeof t.temperature.text, "%d\xB0" "C", degrees);
      });
    } else {
      const int percent = static_cast<int>(gpus[k].load);
      value = HudText(t.load, percent, [&] {
        std::snprintf(t.load.text, sizeof t.load.text, "%d%%", percent);
      });
    }
    // Text y grows downward: the value stands 20 pixels above the bar's top, and the label below
    // it 5 pixels under the bar's lower edge at g.y + barHeight.
    painter.text(0, x + 2, g.y - 20, kWhite, value);
    painter.text(0, x - 2, g.barHeight + g.y + 5, kWhite, HudText(t.gauge, k, [&] {
      std::snprintf(t.gauge.text, sizeof t.gauge.text, "GPU%d", k);
    }));
  }
  painter.textEnd(0);
}

void DrawGpuListLogo(OverlayPainter &painter, const FurOverlayStyle &s, cTexture *logo, int k,
                     int w, int h) {
  const int x = w - s.gpuLogoRight, top = s.gpuLogoTop + s.gpuLogoStep * k;
  // The quad wants its lower edge, which lies 100 pixels below the logo's top. With h 600 and the
  // Direct3D 10 style, GPU 1 has top 30 + 150 = 180, so y is 320.
  painter.quad(logo, nullptr, x, h - top - 100, 150, 100, s.gpuLogoBlend, false);
}

void DrawGpuListLogos(OverlayPainter &painter, const FurOverlayStyle &s, cTexture *logo, int gpuCount,
                      int w, int h) {
  for (int k = 0; k < gpuCount; ++k) {
    // This is the same rectangle that DrawGpuListLogo computes; if one is changed without the
    // other, the logo is cut off.
    painter.scissor(true, w - s.gpuLogoRight, h - s.gpuLogoTop - 100 - s.gpuLogoStep * k, 150, 100);
    DrawGpuListLogo(painter, s, logo, k, w, h);
  }
  painter.scissor(false, 0, 0, 0, 0);
}

// Each GPU's texts: the name line keeps its place when it is not drawn;
// every later line comes one line step below the one before it. A line
// whose formatter leaves it empty (no reading) is left out.
void DrawGpuInfoList(OverlayPainter &painter, const FurOverlayStyle &s, const GpuInfo *gpus,
                     int gpuCount, int w, int h, cTexture *gpuLogo, GpuOverlayTexts *texts) {
  // In the OpenGL order the logos are drawn separately by DrawGpuListLogos, so drawing them here
  // as well would blend them twice.
  const bool logosHere = s.order != OverlayOrder::OpenGL && gpuLogo;
  GpuOverlayTexts scratch;
  for (int k = 0; k < gpuCount; ++k) {
    const GpuInfo &gpu = gpus[k];
    GpuOverlayTexts &t = TextsOf(texts, k, scratch);
    if (logosHere) DrawGpuListLogo(painter, s, gpuLogo, k, w, h);
    int x = w - s.listRight, y = s.listTop + s.listStep * k;
    if (s.clipGpuList) {
      // The position was worked out in window pixels and is now moved into this GPU's own box. In
      // the OpenGL style with w 800, GPU 1 starts at (670, 250), its box at (650, 150), so the
      // text goes to (20, 100). The box step of 150 has to agree with listStep.
      const int boxX = w - 150, boxTop = 150 * k;
      painter.fontViewport(1, boxX, h - boxTop - 180, 150, 180);
      painter.scissor(true, boxX, h - boxTop - 180, 150, 180);
      x -= boxX;
      y -= boxTop;
    } else {
      painter.fontViewport(1, 0, 0, w, h);
    }
    const int step = s.listLineStep;
    painter.textBegin(1);
    painter.text(1, x, y, kListYellow, HudText(t.number, k, [&] {
      std::snprintf(t.number.text, sizeof t.number.text, "GPU%d", k + 1);
    }));
    if (gpu.nameLength > 0 && gpu.name[0]) painter.text(1, x, y + step, kListYellow, gpu.name);
    int line = y + 2 * step;
    if (gpu.hasBoostInfo) {
      const int percent = static_cast<int>(gpu.powerPercent);
      // The colour follows the full reading while the text truncates: 99.9 shows as 99 in green,
      // and red starts at 100. The colour needs no place in the key because it is passed on every
      // draw.
      painter.text(1, x, line, gpu.powerPercent >= 100.0f ? kRed : kGreen, HudText(t.power, percent, [&] {
        std::snprintf(t.power.text, sizeof t.power.text, "POWER: %d %% TPD", percent);
      }));
      line += step;
    }
    // The key covers both clocks because the formatter may print either. An empty result is
    // formatted again on every call, as HudText treats an empty text as not yet formatted.
    const char *core = HudText(t.core, FloatsKey(gpu.trueCoreClock, gpu.coreClock), [&] {
      FormatGpuCoreLine(t.core.text, sizeof t.core.text, gpu.trueCoreClock, gpu.coreClock);
    });
    if (core[0]) {
      painter.text(1, x, line, kListYellow, core);
      line += step;
    }
    // Only one reading matters here, so the other half of the key is a constant.
    const char *throttle = HudText(t.throttle, FloatsKey(gpu.throttleMhz, 0.0f), [&] {
      FormatGpuThrottleLine(t.throttle.text, sizeof t.throttle.text, gpu.throttleMhz);
    });
    if (throttle[0]) {
      painter.text(1, x, line, kThrottleBlue, throttle);
      line += step;
    }
    const char *memory = HudText(t.memory, FloatsKey(gpu.trueMemoryClock, gpu.memoryClock), [&] {
      FormatGpuMemoryLine(t.memory.text, sizeof t.memory.text, gpu.trueMemoryClock, gpu.memoryClock);
    });
    if (memory[0]) {
      painter.text(1, x, line, kListYellow, memory);
      line += step;
    }
    const char *voltage = HudText(t.voltage, FloatsKey(gpu.vddc, gpu.voltage), [&] {
      FormatGpuVoltageLine(t.voltage.text, sizeof t.voltage.text, gpu.vddc, gpu.voltage);
    });
    if (voltage[0]) painter.text(1, x, line, kListYellow, voltage);
    // Each GPU has its own textBegin and textEnd pair, since the next pass may draw a logo and
    // move the font viewport.
    painter.textEnd(1);
  }
  if (s.clipGpuList) painter.scissor(false, 0, 0, 0, 0);
}
