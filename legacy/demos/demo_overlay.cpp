/*
 * Draws the 2D layer over a rendered frame: logos, benchmark bar, GPU gauges, temperature graphs,
 * GPU list and HUD text. DrawFurOverlays refreshes the GPU records, packs the frame's state into a
 * Frame and hands it to the drawing steps, in a sequence that depends on the style's OverlayOrder.
 * Sizes and positions come from the FurOverlayStyle and from g_runOptions, while an OverlayPainter
 * does the API work. Changing texts go through HudText with a key made from the values shown, so a
 * line is formatted again when its key changes. The HUD step also writes gauge positions to
 * g_runOptions, which the gauges pick up one frame later.
 */
#include "demo_overlay.h"

#include <cstdio>
#include <cstring>

#include "app_state.h"
#include "demo_render_thread.h"
#include "gpu_info.h"
#include "graphics_card_name.h"
#include "hud_text.h"
#include "nyx5_demo.h"
#include "option_flags.h"
#include "run_clock.h"
#include "run_options.h"

namespace {

const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float kListYellow[4] = {1.0f, 1.0f, 0.1f, 1.0f};
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const float kGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const float kThrottleBlue[4] = {0.2f, 0.6f, 1.0f, 1.0f};
const float kWarmupOrange[4] = {1.0f, 0.4f, 0.1f, 1.0f};

// Borrowed views for the length of one DrawFurOverlays call: gpus and texts point into vectors of
// the demo, so a Frame must not be kept past it. benchmark and stability are opposites, both set
// from the same runMode.
struct Frame {
  cNyx5Demo &demo;
  OverlayPainter &painter;
  const FurOverlayStyle &style;
  int w, h;
  bool benchmark;
  bool warmupDone;
  bool stability;
  const GpuInfo *gpus;
  int gpuCount;
  GpuOverlayTexts *texts;  // gpuCount of them, or null
};

// A logo whose texture is null is skipped. The product logo is centred and touches the top edge:
// in a 1024 pixel wide window it spans x = 256 to 768.
void DrawLogos(Frame &f) {
  cNyx5Demo &d = f.demo;
  const FurOverlayStyle &s = f.style;
  if (LoadFlag(g_runOptions.render_vexa_logo) && d.vendorLogoTexture)
    f.painter.quad(d.vendorLogoTexture, nullptr, 5, 20, 160, 43, OverlayBlend::Alpha, false);
  if (LoadFlag(g_runOptions.render_e_logo) && d.productLogoTexture)
    f.painter.quad(d.productLogoTexture, nullptr, f.w / 2 - 256, f.h - 128, 512, 128,
                   OverlayBlend::Additive, false);
  // API codes 2, 3 and 4 take the OpenGL logo when it is loaded; otherwise the Direct3D pointer is
  // taken, which may be null, hence the test below.
  cTexture *apiLogo = (d.apiCode == 2 || d.apiCode == 3 || d.apiCode == 4) && d.openGLLogoTexture
                          ? d.openGLLogoTexture
                          : d.direct3DLogoTexture;
  if (apiLogo)
    f.painter.quad(apiLogo, nullptr, f.w - s.apiLogoRight, s.apiLogoBottom, s.apiLogoWidth,
                   s.apiLogoHeight, s.apiLogoBlend, false);
}

// Call it once per frame, as it adds this frame's step to benchmarkProgress. The sum stays a float
// so that steps smaller than a pixel add up; it is cut to whole pixels just for drawing.
void DrawProgressBar(Frame &f, float dt) {
  if (!f.benchmark || !f.warmupDone) return;
  f.demo.benchmarkProgress += BenchmarkProgressStep(CurrentRunLimits(), f.w, dt);
  const float back[4] = {0.3f, 0.2f, 0.0f, 1.0f};
  // progressTop counts down from the window's top, while quads count up from the bottom. With h =
  // 720 and progressTop = 150 the trough starts at y = 550 and its upper edge is at 570, 150 below
  // the top.
  f.painter.quad(nullptr, back, 0, f.h - f.style.progressTop - 20, f.w, 20, OverlayBlend::Additive, true);
  const int fill = static_cast<int>(f.demo.benchmarkProgress);
  if (fill > 0)
    f.painter.quad(nullptr, f.style.progressFill, 0, f.h - f.style.progressFillTop - 12, fill, 12,
                   OverlayBlend::Additive, true);
}

// The warning line of an xtreme burn-in stability run pushes the HUD down by 40 pixels; the gauges
// move down by 30 in the same case. The shift is added to whatever y the options hold, including
// the one DrawHud sets for the help.
OverlayGauge LoadMeter(const Frame &f) {
  return LoadMeterGauge(f.h, g_runOptions.xtreme_burn_in && f.stability ? 30 : 0);
}

OverlayGauge Thermometer(const Frame &f) {
  return ThermometerGauge(f.h, g_runOptions.xtreme_burn_in && f.stability ? 30 : 0);
}

void DrawGaugeBars(Frame &f, const OverlayGauge &g) {
  DrawGpuGaugeBars(f.painter, g, f.gpus, f.gpuCount, f.h);
}

void DrawGaugeLabels(Frame &f, const OverlayGauge &g) {
  DrawGpuGaugeLabels(f.painter, g, f.gpus, f.gpuCount, f.w, f.h, f.texts);
}

void DrawGpuList(Frame &f) {
  DrawGpuInfoList(f.painter, f.style, f.gpus, f.gpuCount, f.w, f.h, f.demo.gpuLogoTexture, f.texts);
}

// y0 is the top of the title line, and the optional lines above it push it down. Besides drawing,
// a stability run's HUD changes the gauge options in g_runOptions.
void DrawHud(Frame &f) {
  cNyx5Demo &d = f.demo;
  const FurOverlayStyle &s = f.style;
  cNyx5Demo::FurHudLines &hud = d.furHud;
  f.painter.fontViewport(0, 0, 0, f.w, f.h);
  f.painter.textBegin(0);
  // A benchmark's title stays at y = 30 throughout: during the warm-up y0 starts at 10 and the
  // warm-up line adds 20, afterwards it starts at 30.
  int y0 = f.benchmark && f.warmupDone ? 30 : 10;
  if (f.stability && g_runOptions.xtreme_burn_in) {
    f.painter.text(0, 10, y0, kRed,
                   "****** WARNING: Xtreme burn-in may cause instability. Do it at your own risk. ******");
    y0 += 40;
  }
  if (f.benchmark && !f.warmupDone) {
    f.painter.text(0, 10, y0, kWarmupOrange, "Benchmarking - WARMING-UP...");
    y0 += 20;
  }
  const char *gpuName = PrimaryGpuNameForHud();
  // Width and height share one number without overlapping as long as the height is below 2^20:
  // 1280 x 720 gives 1280 * 1048576 + 720 = 1342178000. The texts enter as hashes, so a change of
  // API label, AA mode or GPU name also changes the key.
  const int64_t titleKey = ((static_cast<int64_t>(g_runParams.width) << 20 ^ g_runParams.height) * 31 +
                            HudTextKey(d.apiLabel)) * 31 + HudTextKey(g_runOptions.aa_mode) * 7 +
                           HudTextKey(gpuName);
  f.painter.text(0, 10, y0, kYellow, HudText(hud.title, titleKey, [&] {
    FormatHudTitleLine(hud.title.text, sizeof hud.title.text, d.apiLabel, g_runParams.width,
                       g_runParams.height, g_runOptions.aa_mode, gpuName);
  }));
  const int last = g_runResults.lastFps, lo = g_runResults.minFps, hi = g_runResults.maxFps,
            avg = g_runResults.avgFps;
  // The four figures act as digits in base 40009. While each lies between 0 and 40008, every
  // combination has its own key, and the largest, about 2.56e18, still fits a signed 64-bit
  // integer.
  const int64_t fpsKey = ((static_cast<int64_t>(last) * 40009 + lo) * 40009 + hi) * 40009 + avg;
  f.painter.text(0, 10, y0 + 20, kWhite, HudText(hud.fps, fpsKey, [&] {
    FormatHudFpsLine(hud.fps.text, sizeof hud.fps.text, last, lo, hi, avg);
  }));
  const uint32_t frames = g_benchmarkFrames.load(), elapsedMs = g_benchmarkElapsedMs.load();
  // The line shows whole seconds.
  const int64_t framesKey = (static_cast<int64_t>(frames) << 32 | elapsedMs / 1000) * 2 + (f.benchmark ? 1 : 0);
  f.painter.text(0, 10, y0 + 40, kWhite, HudText(hud.frames, framesKey, [&] {
    FormatHudFramesLine(hud.frames.text, sizeof hud.frames.text, f.benchmark, frames, elapsedMs);
  }));

  if (f.stability) {
    f.painter.text(0, 10, y0 + 60, kListYellow, s.helpLines[0]);
    if (d.isHelpVisible()) {
      // The open help ends with the delay line at y0 + 180, that is 190, or 230 below the warning,
      // so the gauges go beneath it with their headings 35 above their bars. This frame's gauges
      // have already been computed, so the move shows from the next one.
      const int gaugeY = g_runOptions.xtreme_burn_in ? 300 : 280;
      g_runOptions.gpu_load_meter_y = gaugeY;
      g_runOptions.gpu_thermometer_y = gaugeY;
      g_runOptions.gpu_load_meter_height = 0.3f;
      g_runOptions.gpu_thermometer_height = 0.3f;
      int y = y0 + 75;
      for (int i = 1; i < 8; ++i) {
        f.painter.text(0, 10, y, kListYellow, s.helpLines[i]);
        y += 15;
      }
      const int delayMs = LoadOptionInt(g_runOptions.tone_down_delay_ms);
      f.painter.text(0, 10, y, kListYellow, HudText(hud.delay, delayMs, [&] {
        // helpLines[8] is used as the format string, so it must hold exactly one %d and no other
        // conversion.
        std::snprintf(hud.delay.text, sizeof hud.delay.text, s.helpLines[8], delayMs);
      }));
    } else {
      // Runs on every HUD frame with the help closed, so a value written to these four options
      // elsewhere lasts only until the next such frame; a lasting change has to go into the demo's
      // saved values.
      RestoreGaugeSettings(d);
    }
  }
  if (f.benchmark && f.warmupDone) {
    const int percent = BenchmarkPercent(CurrentRunLimits(), elapsedMs, frames);
    f.painter.text(0, f.w / 2 - 10, s.percentTop, kWhite, HudText(hud.percent, percent, [&] {
      std::snprintf(hud.percent.text, sizeof hud.percent.text, "%d %%", percent);
    }));
  }
  f.painter.textEnd(0);
}

// GPU k's cached texts, or `scratch` emptied so that each is formatted.
GpuOverlayTexts &TextsOf(GpuOverlayTexts *texts, int k, GpuOverlayTexts &scratch) {
  if (texts) return texts[k];
  // One scratch serves all GPUs of a caller's loop, so a key left by the previous GPU could match
  // the next one's; the empty text is what forces a new format. A line added to GpuOverlayTexts
  // has to be added here too.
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
  // The first reading takes the high 32 bits: 1.0f and 0.0f give 0x3F80000000000000. Comparing
  // bits also works for NaN, which would be unequal to itself as a float.
  return static_cast<int64_t>(static_cast<uint64_t>(x) << 32 | y);
}

// Entry 0 is shown even with the help closed, entries 1 to 7 are drawn as they are and entry 8 is
// a format string, so DrawHud depends on this order. The prefixes must be string literals, since
// they are joined at compile time.
#define HELP_LINES(a, b)                                                                         \
  {a "F1: toggle help", a "ESC: quit", a "SPACE: toggle furry object",                           \
   a "I: toggle all indicators", b "F5: toggle GPU loadmeter", b "F6: toggle GPU thermometer",  \
   a "T: toggle temp. graphs", a "G: toggle GPU list", b "+ and - : rendering delay (%dms)"}

}  // namespace

// Null when the demo holds fewer text sets than there are GPUs. TextsOf then falls back to its
// scratch set, which costs a format per line and frame but keeps the index in range.
GpuOverlayTexts *GpuTextsOf(cNyx5Demo &d, int gpuCount) {
  return d.gpuTexts.size() >= static_cast<size_t>(gpuCount) ? d.gpuTexts.data() : nullptr;
}

// graphMin and graphMax are one pair of demo fields shared by all graphs. Each GPU's range is
// loaded before its graph is drawn and stored back after it, so that changes made by the draw stay
// with that GPU.
void DrawTemperatureGraphs(cNyx5Demo &d, OverlayPainter &painter) {
  painter.fullViewport();
  const int n = static_cast<int>(d.temperatureHistory.size());
  for (int i = 0; i < n && i < static_cast<int>(d.temperatureRange.size()); ++i) {
    const auto &history = d.temperatureHistory[i];
    // A skipped graph leaves its place empty, because the offset follows the index: GPU index 2 is
    // at 400 whether or not index 1 is shown.
    if (!TemperatureGraphShown(history.data(), static_cast<int>(history.size()))) continue;
    d.graphMin = d.temperatureRange[i].min;
    d.graphMax = d.temperatureRange[i].max;
    d.drawTemperatureGraph(i, history, 200.0f * i);
    d.temperatureRange[i].min = d.graphMin;
    d.temperatureRange[i].max = d.graphMax;
  }
}

// The GL rectangles are those of its fixed-function overlays; Direct3D 9
// places its API logo, progress bar and GPU list by its viewports.
const FurOverlayStyle kOpenGLOverlayStyle = {
    OverlayOrder::OpenGL, 128, 15, 128, 64, OverlayBlend::Glow, 10, 14, {0.25f, 0.0f, 0.0f, 1.0f},
    160, 20, 150, OverlayBlend::Additive, 130, 100, 150, 10, true, HELP_LINES("> ", "> "), 10};
// The values are matched to the struct's fields by position, so a field added or moved there needs
// the same change in all four tables.
const FurOverlayStyle kDirect3D9OverlayStyle = {
    OverlayOrder::Direct3D9, 128, 0, 128, 128, OverlayBlend::InvGlow, 8, 12, {0.3f, 0.2f, 0.0f, 1.0f},
    160, 30, 150, OverlayBlend::Additive, 130, 115, 150, 10, false, HELP_LINES("> ", "> "), 12};
const FurOverlayStyle kDirect3D10OverlayStyle = {
    OverlayOrder::Direct3D10, 128, 0, 128, 128, OverlayBlend::InvGlow, 8, 12, {0.3f, 0.2f, 0.0f, 1.0f},
    160, 30, 150, OverlayBlend::InvGlow, 130, 115, 150, 10, false, HELP_LINES("> ", "> "), 12};
// Shares the Direct3D10 order value, so DrawFurOverlays takes the same branches for both APIs and
// a change to that order affects both.
const FurOverlayStyle kDirect3D11OverlayStyle = {
    OverlayOrder::Direct3D10, 128, 0, 128, 128, OverlayBlend::InvGlow, 8, 12, {0.3f, 0.2f, 0.0f, 1.0f},
    200, 30, 190, OverlayBlend::InvGlow, 190, 120, 200, 13, false, HELP_LINES("- ", "> "), 12};

// The height option is a fraction of the window: 0.3 of 720 gives a 216 pixel bar. The colour is
// static because the returned gauge keeps a pointer to it.
OverlayGauge LoadMeterGauge(int windowHeight, int extraY) {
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

// y and height are fixed here, so the options for them, and the shift DrawHud makes for the help,
// have no effect on this gauge; x, spacing and colour still come from the shared builders.
OverlayGauge ZelbenchMeterGauge(bool temperature, int windowHeight) {
  OverlayGauge gauge = temperature ? ThermometerGauge(windowHeight, 0) : LoadMeterGauge(windowHeight, 0);
  gauge.y = 210;
  gauge.barHeight = static_cast<int>(windowHeight * 0.5f);
  return gauge;
}

void DrawGpuGaugeBars(OverlayPainter &painter, const OverlayGauge &g, const GpuInfo *gpus,
                      int gpuCount, int h) {
  static const float back[4] = {0.05f, 0.15f, 0.2f, 0.6f};
  for (int k = 0; k < gpuCount; ++k) {
    const int x = g.x + k * g.spacing;
    // Converts the gauge's y, measured from the top, to a quad's, measured from the bottom: 720 -
    // 280 - 216 = 224, which puts the bar's upper edge at 440, 280 below the top.
    const int bottom = h - g.y - g.barHeight;
    // Load fills the bar at 100, temperature at about 111 degrees. 80 degrees gives 0.72, or 155
    // pixels of a 216 pixel bar.
    const float value = g.temperature ? gpus[k].temperature * 0.009f : gpus[k].load * 0.01f;
    painter.quad(nullptr, back, x, bottom, 24, g.barHeight, OverlayBlend::Alpha, true);
    // A sensor that reads below zero (a failed reading) shows an empty bar
    // rather than a fill hanging below the trough.
    const int fill = static_cast<int>(value * g.barHeight);
    if (fill > 0) painter.quad(nullptr, g.fill, x + 2, bottom, 20, fill, OverlayBlend::Alpha, true);
  }
}

// Texts count y from the top and the bars from the bottom, yet both derive from the same gauge;
// pass the one given to DrawGpuGaugeBars or the labels part from their bars.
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
      // The key is the whole degree that is shown, so a move from 71.2 to 71.9 does not format the
      // line again.
      const int degrees = static_cast<int>(gpus[k].temperature);
      value = HudText(t.temperature, degrees, [&] {
        // The literal is split because C is a hex digit: written together, \xB0C would be read as
        // a single escape.
        std::snprintf(t.temperature.text, sizeof t.temperature.text, "%d\xB0" "C", degrees);
      });
    } else {
      const int percent = static_cast<int>(gpus[k].load);
      value = HudText(t.load, percent, [&] {
        std::snprintf(t.load.text, sizeof t.load.text, "%d%%", percent);
      });
    }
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
  painter.quad(logo, nullptr, x, h - top - 100, 150, 100, s.gpuLogoBlend, false);
}

void DrawGpuListLogos(OverlayPainter &painter, const FurOverlayStyle &s, cTexture *logo, int gpuCount,
                      int w, int h) {
  for (int k = 0; k < gpuCount; ++k) {
    // The scissor rectangle repeats the one DrawGpuListLogo computes for its quad, so the two must
    // change together or the logo is cut.
    painter.scissor(true, w - s.gpuLogoRight, h - s.gpuLogoTop - 100 - s.gpuLogoStep * k, 150, 100);
    DrawGpuListLogo(painter, s, logo, k, w, h);
  }
  // Left on, the last rectangle would clip the overlays drawn after the logos.
  painter.scissor(false, 0, 0, 0, 0);
}

// Each GPU's texts: the name line keeps its place when it is not drawn;
// every later line comes one line step below the one before it. A line
// whose formatter leaves it empty (no reading) is left out.
void DrawGpuInfoList(OverlayPainter &painter, const FurOverlayStyle &s, const GpuInfo *gpus,
                     int gpuCount, int w, int h, cTexture *gpuLogo, GpuOverlayTexts *texts) {
  // With the OpenGL order DrawFurOverlays has already drawn the logos through DrawGpuListLogos;
  // drawing them here too would blend them twice.
  const bool logosHere = s.order != OverlayOrder::OpenGL && gpuLogo;
  GpuOverlayTexts scratch;
  for (int k = 0; k < gpuCount; ++k) {
    const GpuInfo &gpu = gpus[k];
    GpuOverlayTexts &t = TextsOf(texts, k, scratch);
    if (logosHere) DrawGpuListLogo(painter, s, gpuLogo, k, w, h);
    int x = w - s.listRight, y = s.listTop + s.listStep * k;
    if (s.clipGpuList) {
      // Each GPU gets its own viewport, so the text position becomes relative to that box. With w
      // = 1280 and listRight = 130, x goes from 1150 to 20; with a listStep of 150, y is listTop
      // for every GPU.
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
      // The colour uses the reading itself and the text its whole part: 99.6 shows as 99 in green,
      // and red starts at 100.0. The colour is not part of the cached line, so it is chosen anew
      // each frame.
      const int percent = static_cast<int>(gpu.powerPercent);
      painter.text(1, x, line, gpu.powerPercent >= 100.0f ? kRed : kGreen, HudText(t.power, percent, [&] {
        std::snprintf(t.power.text, sizeof t.power.text, "POWER: %d %% TPD", percent);
      }));
      line += step;
    }
    const char *core = HudText(t.core, FloatsKey(gpu.trueCoreClock, gpu.coreClock), [&] {
      FormatGpuCoreLine(t.core.text, sizeof t.core.text, gpu.trueCoreClock, gpu.coreClock);
    });
    if (core[0]) {
      painter.text(1, x, line, kListYellow, core);
      line += step;
    }
    // There is a single reading here, so the other half of the key is a constant.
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
    // `line` is not advanced, as nothing follows; a line added below has to advance it first.
    if (voltage[0]) painter.text(1, x, line, kListYellow, voltage);
    painter.textEnd(1);
  }
  if (s.clipGpuList) painter.scissor(false, 0, 0, 0, 0);
}

// Undoes the move DrawHud makes for the open help. The demo's four saved values must be filled
// before the first HUD of a stability run, because a closed help copies them into the options.
void RestoreGaugeSettings(const cNyx5Demo &d) {
  g_runOptions.gpu_load_meter_y = d.savedLoadMeterY;
  g_runOptions.gpu_thermometer_y = d.savedThermometerY;
  g_runOptions.gpu_load_meter_height = d.savedLoadMeterHeight;
  g_runOptions.gpu_thermometer_height = d.savedThermometerHeight;
}

// Meant for one call per frame with that frame's dt, since both the progress bar and the
// temperature sampling advance by it.
void DrawFurOverlays(cNyx5Demo &demo, OverlayPainter &painter, const FurOverlayStyle &style,
                     float dt, int msaaRequested) {
  // This frame's copy of the GPU records, before anything reads it.
  const int gpuCount = demo.refreshGpuRecords();
  Frame f{demo,
          painter,
          style,
          demo.clientWidth,
          demo.clientHeight,
          g_runParams.runMode == kRunModeBenchmark,
          g_runResults.warmupDone != 0,
          g_runParams.runMode != kRunModeBenchmark,
          demo.gpuRecords.data(),
          gpuCount,
          GpuTextsOf(demo, gpuCount)};

  // The overlays blend with what is already on screen, so where the bar and a logo overlap this
  // order decides the result.
  if (style.order == OverlayOrder::Direct3D10) {
    DrawProgressBar(f, dt);
    DrawLogos(f);
  } else {
    DrawLogos(f);
    DrawProgressBar(f, dt);
  }
  // Sampling comes before the return below, so the temperature history goes on growing while the
  // indicators are hidden.
  demo.sampleTemperatures(dt);
  if (!LoadFlag(g_runOptions.visual_indicators)) return;

  const bool table = f.gpus != nullptr && f.gpuCount > 0;
  const bool loadMeter = table && LoadFlag(g_runOptions.gpu_load_meter);
  const bool thermometer = table && LoadFlag(g_runOptions.gpu_thermometer);
  // Both gauges are fixed here, before DrawHud can change their options, so bars and labels of one
  // frame agree even if the help is toggled.
  const OverlayGauge load = LoadMeter(f), thermo = Thermometer(f);
  const bool gpuList = table && f.stability && LoadFlag(g_runOptions.render_gpu_monitor);
  const bool graphs = f.stability && LoadFlag(g_runOptions.render_temp_graphs);

  // This order finishes one gauge, labels included, before the next. The others draw the bars
  // first and the labels further down.
  if (style.order == OverlayOrder::Direct3D9) {
    if (loadMeter) {
      DrawGaugeBars(f, load);
      DrawGaugeLabels(f, load);
    }
    if (thermometer) {
      DrawGaugeBars(f, thermo);
      DrawGaugeLabels(f, thermo);
    }
  } else {
    if (loadMeter) DrawGaugeBars(f, load);
    if (thermometer) DrawGaugeBars(f, thermo);
  }
  if (style.order == OverlayOrder::OpenGL) {
    painter.unbindTextures();
    if (gpuList && demo.gpuLogoTexture)
      DrawGpuListLogos(painter, style, demo.gpuLogoTexture, f.gpuCount, f.w, f.h);
    // Stays off for the graphs, labels, list and HUD; the last line turns it on again under the
    // same condition, so a return added in between would leave it off.
    if (msaaRequested > 1) painter.multisample(false);
    if (graphs) DrawTemperatureGraphs(demo, painter);
    if (loadMeter) DrawGaugeLabels(f, load);
    if (thermometer) DrawGaugeLabels(f, thermo);
  } else {
    // Labels go under the graphs here, but over them in the OpenGL branch. Direct3D9 has its
    // labels already and skips this.
    if (style.order == OverlayOrder::Direct3D10) {
      if (loadMeter) DrawGaugeLabels(f, load);
      if (thermometer) DrawGaugeLabels(f, thermo);
    }
    if (graphs) DrawTemperatureGraphs(demo, painter);
  }
  if (gpuList) DrawGpuList(f);
  // A benchmark shows its HUD even when the general indicators are off, though not when
  // visual_indicators is.
  if (f.benchmark || LoadFlag(g_runOptions.render_general_indicators)) DrawHud(f);
  if (style.order == OverlayOrder::OpenGL && msaaRequested > 1) painter.multisample(true);
}
