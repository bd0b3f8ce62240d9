/*
 * Draws everything that lies over the fur scene and keeps the small state that goes with it.
 * DrawFurOverlays refreshes the demo's GPU records, packs the frame's inputs into a Frame, and
 * passes that to the drawing helpers in the order the style asks for. Progress, histories and
 * cached HUD texts live in the demo, so they carry over from frame to frame. The help display also
 * writes gauge positions into g_runOptions, and RestoreGaugeSettings puts back the values saved by
 * the demo's constructor.
 */
#include "fur_overlays.h"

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

using namespace overlay_color;

namespace {

const float kWarmupOrange[4] = {1.0f, 0.4f, 0.1f, 1.0f};

// One frame's inputs, gathered once so that the helpers agree on size, run mode and warm-up state.
// It holds references and raw pointers into the demo, so it must not outlive the call, and the
// demo's GPU vectors must not be resized while it is in use.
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

void DrawLogos(Frame &f) {
  cNyx5Demo &d = f.demo;
  const FurOverlayStyle &s = f.style;
  if (LoadFlag(g_runOptions.render_vexa_logo) && d.vendorLogoTexture)
    f.painter.quad(d.vendorLogoTexture, nullptr, 5, 20, 160, 43, OverlayBlend::Alpha, false);
  if (LoadFlag(g_runOptions.render_e_logo) && d.productLogoTexture)
    f.painter.quad(d.productLogoTexture, nullptr, f.w / 2 - 256, f.h - 128, 512, 128,
                   OverlayBlend::Additive, false);
  // API codes 2, 3 and 4 take the OpenGL logo. The others, and those three when it is not loaded,
  // fall back to the Direct3D logo, which may itself be null and is then not drawn.
  cTexture *apiLogo = (d.apiCode == 2 || d.apiCode == 3 || d.apiCode == 4) && d.openGLLogoTexture
                          ? d.openGLLogoTexture
                          : d.direct3DLogoTexture;
  if (apiLogo)
    f.painter.quad(apiLogo, nullptr, f.w - s.apiLogoRight, s.apiLogoBottom, s.apiLogoWidth,
                   s.apiLogoHeight, s.apiLogoBlend, false);
}

void DrawProgressBar(Frame &f, float dt) {
  if (!f.benchmark || !f.warmupDone) return;
  // The progress is a bar width in pixels, kept as a float so that steps smaller than a pixel add
  // up over the frames. It grows only once the warm-up is done, so the bar starts empty at that
  // point.
  f.demo.benchmarkProgress += BenchmarkProgressStep(CurrentRunLimits(), f.w, dt);
  const float back[4] = {0.3f, 0.2f, 0.0f, 1.0f};
  f.painter.quad(nullptr, back, 0, f.h - f.style.progressTop - 20, f.w, 20, OverlayBlend::Additive, true);
  const int fill = static_cast<int>(f.demo.benchmarkProgress);
  if (fill > 0)
    f.painter.quad(nullptr, f.style.progressFill, 0, f.h - f.style.progressFillTop - 12, fill, 12,
                   OverlayBlend::Additive, true);
}

OverlayGauge LoadMeter(const Frame &f) {
  // The 30 is passed under the same condition that makes DrawHud print its Xtreme warning line.
  // Thermometer uses the same test, so the two gauges stay level.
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

void DrawHud(Frame &f) {
  cNyx5Demo &d = f.demo;
  const FurOverlayStyle &s = f.style;
  cNyx5Demo::FurHudLines &hud = d.furHud;
  f.painter.fontViewport(0, 0, 0, f.w, f.h);
  f.painter.textBegin(0);
  // Starts 20 lower under the same condition that makes DrawProgressBar draw.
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
  // Folds together everything the title line shows, so that a changed size, label, AA mode or GPU
  // name changes the key. Anything added to the line must be added here as well. The shift binds
  // tighter than the ^, so the width sits above bit 20 and a height below 2^20 cannot mix with it.
  const int64_t titleKey = ((static_cast<int64_t>(g_runParams.width) << 20 ^ g_runParams.height) * 31 +
                            HudTextKey(d.apiLabel)) * 31 + HudTextKey(g_runOptions.aa_mode) * 7 +
                           HudTextKey(gpuName);
  f.painter.text(0, 10, y0, kYellow, HudText(hud.title, titleKey, [&] {
    FormatHudTitleLine(hud.title.text, sizeof hud.title.text, d.apiLabel, g_runParams.width,
                       g_runParams.height, g_runOptions.aa_mode, gpuName);
  }));
  const int last = g_runResults.lastFps, lo = g_runResults.minFps, hi = g_runResults.maxFps,
            avg = g_runResults.avgFps;
  // Treats the four rates as digits in base 40009, so values from 0 to 40008 cannot share a key.
  // The largest result stays below 40009^4, about 2.6e18, which fits in 64 signed bits.
  const int64_t fpsKey = ((static_cast<int64_t>(last) * 40009 + lo) * 40009 + hi) * 40009 + avg;
  f.painter.text(0, 10, y0 + 20, kWhite, HudText(hud.fps, fpsKey, [&] {
    FormatHudFpsLine(hud.fps.text, sizeof hud.fps.text, last, lo, hi, avg);
  }));
  // Loaded once, so the key, the frames line and the percentage below use the same numbers even if
  // the counters move on meanwhile.
  const uint32_t frames = g_benchmarkFrames.load(), elapsedMs = g_benchmarkElapsedMs.load();
  // The line shows whole seconds.
  const int64_t framesKey = (static_cast<int64_t>(frames) << 32 | elapsedMs / 1000) * 2 + (f.benchmark ? 1 : 0);
  f.painter.text(0, 10, y0 + 40, kWhite, HudText(hud.frames, framesKey, [&] {
    FormatHudFramesLine(hud.frames.text, sizeof hud.frames.text, f.benchmark, frames, elapsedMs);
  }));

  if (f.stability) {
    f.painter.text(0, 10, y0 + 60, kListYellow, s.helpLines[0]);
    if (d.isHelpVisible()) {
      const int gaugeY = g_runOptions.xtreme_burn_in ? 300 : 280;
      // Rewritten on each frame that shows the help. DrawFurOverlays has already worked out this
      // frame's gauges, so the move shows from the next frame on. Once the help is hidden, the
      // else branch puts the saved values back.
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
        // helpLines[8] is itself the format string, so a style must give it exactly one int
        // conversion.
        std::snprintf(hud.delay.text, sizeof hud.delay.text, s.helpLines[8], delayMs);
      }));
    } else {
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

}  // namespace

GpuOverlayTexts *GpuTextsOf(cNyx5Demo &d, int gpuCount) {
  return d.gpuTexts.size() >= static_cast<size_t>(gpuCount) ? d.gpuTexts.data() : nullptr;
}

void DrawTemperatureGraphs(cNyx5Demo &d, OverlayPainter &painter) {
  painter.fullViewport();
  DrawTemperatureGraphs(d.temperatureHistory, d.temperatureRange, d.temperatureRange.size(),
                        [&d](int gpu, const std::vector<TemperatureSample> &history, float yOffset,
                             TemperatureRange &range) {
                          // graphMin and graphMax are single fields of the demo, shared by all
                          // GPUs. Each GPU's range is loaded into them before its graph and stored
                          // back after, or one card's extremes would appear in another's caption.
                          d.graphMin = range.min;
                          d.graphMax = range.max;
                          d.drawTemperatureGraph(gpu, history, yOffset);
                          range.min = d.graphMin;
                          range.max = d.graphMax;
                        });
}

OverlayGauge ZelbenchMeterGauge(bool temperature, int windowHeight) {
  OverlayGauge gauge = temperature ? ThermometerGauge(windowHeight, 0) : LoadMeterGauge(windowHeight, 0);
  gauge.y = 210;
  gauge.barHeight = static_cast<int>(windowHeight * 0.5f);
  return gauge;
}

void RestoreGaugeSettings(const cNyx5Demo &d) {
  // The saved values date from the demo's construction, so changes made to these four settings
  // during the run are dropped here.
  g_runOptions.gpu_load_meter_y = d.savedLoadMeterY;
  g_runOptions.gpu_thermometer_y = d.savedThermometerY;
  g_runOptions.gpu_load_meter_height = d.savedLoadMeterHeight;
  g_runOptions.gpu_thermometer_height = d.savedThermometerHeight;
}

void DrawFurOverlays(cNyx5Demo &demo, OverlayPainter &painter, const FurOverlayStyle &style,
                     float dt, int msaaRequested) {
  // This frame's copy of the GPU records, before anything reads it.
  const int gpuCount = demo.refreshGpuRecords();
  // Filled by position: a new Frame field needs its value at the same place in this list. Swapping
  // neighbours of one type, such as the width and height, would still compile.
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

  if (style.order == OverlayOrder::Direct3D10) {
    DrawProgressBar(f, dt);
    DrawLogos(f);
  } else {
    DrawLogos(f);
    DrawProgressBar(f, dt);
  }
  // Stays above the visual_indicators test, so that temperatures are recorded and logged while the
  // indicators are hidden.
  demo.sampleTemperatures(dt);
  if (!LoadFlag(g_runOptions.visual_indicators)) return;

  // Without GPU records there is nothing to put in the gauges or the list, whatever their flags
  // say.
  const bool table = f.gpus != nullptr && f.gpuCount > 0;
  const bool loadMeter = table && LoadFlag(g_runOptions.gpu_load_meter);
  const bool thermometer = table && LoadFlag(g_runOptions.gpu_thermometer);
  const OverlayGauge load = LoadMeter(f), thermo = Thermometer(f);
  const bool gpuList = table && f.stability && LoadFlag(g_runOptions.render_gpu_monitor);
  const bool graphs = f.stability && LoadFlag(g_runOptions.render_temp_graphs);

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
    // In the OpenGL order the list's logos are drawn first, while multisampling is still on. It is
    // switched off for the graphs and texts that follow, and on again by the last line of the
    // function. The early return above comes before the switch-off, so it leaves the state
    // untouched.
    painter.unbindTextures();
    if (gpuList && demo.gpuLogoTexture)
      DrawGpuListLogos(painter, style, demo.gpuLogoTexture, f.gpuCount, f.w, f.h);
    if (msaaRequested > 1) painter.multisample(false);
    if (graphs) DrawTemperatureGraphs(demo, painter);
    if (loadMeter) DrawGaugeLabels(f, load);
    if (thermometer) DrawGaugeLabels(f, thermo);
  } else {
    if (style.order == OverlayOrder::Direct3D10) {
      if (loadMeter) DrawGaugeLabels(f, load);
      if (thermometer) DrawGaugeLabels(f, thermo);
    }
    if (graphs) DrawTemperatureGraphs(demo, painter);
  }
  if (gpuList) DrawGpuList(f);
  if (f.benchmark || LoadFlag(g_runOptions.render_general_indicators)) DrawHud(f);
  // Must keep the same condition as the multisample(false) call, or the next scene would be drawn
  // without multisampling.
  if (style.order == OverlayOrder::OpenGL && msaaRequested > 1) painter.multisample(true);
}
