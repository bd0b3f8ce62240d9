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

struct Frame {
  cNyx5Demo &demo;
  OverlayPainter &painter;
  int w, h;
  bool benchmark;
  bool warmupDone;
  bool stability;
  const GpuInfo *gpus;
  int gpuCount;
};

RunLimits Limits() {
  return RunLimits{g_runParams.runMode == kRunModeBenchmark, g_runParams.timeBased == 1,
                   static_cast<uint32_t>(g_runParams.maxTimeMs > 0 ? g_runParams.maxTimeMs : 0),
                   static_cast<uint32_t>(g_runParams.maxFrames > 0 ? g_runParams.maxFrames : 0)};
}

void DrawLogos(Frame &f) {
  cNyx5Demo &d = f.demo;
  if (LoadFlag(g_runOptions.render_vexa_logo) && d.vendorLogoTexture)
    f.painter.quad(d.vendorLogoTexture, nullptr, 5, 20, 160, 43, OverlayBlend::Alpha, false);
  if (LoadFlag(g_runOptions.render_e_logo) && d.productLogoTexture)
    f.painter.quad(d.productLogoTexture, nullptr, f.w / 2 - 256, f.h - 128, 512, 128,
                   OverlayBlend::Additive, false);
  if (d.openGLLogoTexture && (d.apiCode == 2 || d.apiCode == 3 || d.apiCode == 4))
    f.painter.quad(d.openGLLogoTexture, nullptr, f.w - 128, 15, 128, 64, OverlayBlend::Glow, false);
  else if (d.direct3DLogoTexture)
    f.painter.quad(d.direct3DLogoTexture, nullptr, f.w - 128, 15, 128, 64, OverlayBlend::Glow, false);
}

void DrawProgressBar(Frame &f, float dt) {
  if (!f.benchmark || !f.warmupDone) return;
  f.demo.benchmarkProgress += BenchmarkProgressStep(Limits(), f.w, dt);
  const float back[4] = {0.3f, 0.2f, 0.0f, 1.0f};
  const float bar[4] = {0.25f, 0.0f, 0.0f, 1.0f};
  f.painter.quad(nullptr, back, 0, f.h - 30, f.w, 20, OverlayBlend::Additive, true);
  f.painter.quad(nullptr, bar, 0, f.h - 26, static_cast<int>(f.demo.benchmarkProgress), 12,
                 OverlayBlend::Additive, true);
}

struct Gauge {
  int x, y, spacing;
  int barHeight;
  const float *fill;
};

Gauge LoadMeter(const Frame &f) {
  static const float fill[4] = {0.0f, 0.9f, 0.0f, 0.5f};
  int y = g_runOptions.gpu_load_meter_y + (g_runOptions.xtreme_burn_in && f.stability ? 30 : 0);
  return Gauge{g_runOptions.gpu_load_meter_x, y, g_runOptions.gpu_load_meter_spacing,
               static_cast<int>(f.h * g_runOptions.gpu_load_meter_height), fill};
}

Gauge Thermometer(const Frame &f) {
  static const float fill[4] = {1.0f, 0.0f, 0.0f, 0.5f};
  int y = g_runOptions.gpu_thermometer_y + (g_runOptions.xtreme_burn_in && f.stability ? 30 : 0);
  return Gauge{g_runOptions.gpu_thermometer_x, y, g_runOptions.gpu_thermometer_spacing,
               static_cast<int>(f.h * g_runOptions.gpu_thermometer_height), fill};
}

void DrawGaugeBars(Frame &f, const Gauge &g, bool temperature) {
  static const float back[4] = {0.05f, 0.15f, 0.2f, 0.6f};
  for (int k = 0; k < f.gpuCount; ++k) {
    const int x = g.x + k * g.spacing;
    const int bottom = f.h - g.y - g.barHeight;
    const float value = temperature ? f.gpus[k].temperature * 0.009f : f.gpus[k].load * 0.01f;
    f.painter.quad(nullptr, back, x, bottom, 24, g.barHeight, OverlayBlend::Alpha, true);
    f.painter.quad(nullptr, g.fill, x + 2, bottom, 20, static_cast<int>(value * g.barHeight),
                   OverlayBlend::Alpha, true);
  }
}

void DrawGaugeLabels(Frame &f, const Gauge &g, bool temperature) {
  char text[64];
  f.painter.text(0, g.x, g.y - 35, kYellow, temperature ? "GPU Temp" : "GPU LOAD");
  for (int k = 0; k < f.gpuCount; ++k) {
    const int x = g.x + k * g.spacing;
    if (temperature)
      std::snprintf(text, sizeof text, "%d\xB0" "C", static_cast<int>(f.gpus[k].temperature));
    else
      std::snprintf(text, sizeof text, "%d%%", static_cast<int>(f.gpus[k].load));
    f.painter.text(0, x + 2, g.y - 20, kWhite, text);
    std::snprintf(text, sizeof text, "GPU%d", k);
    f.painter.text(0, x - 2, g.barHeight + g.y + 5, kWhite, text);
  }
}

void DrawTemperatureGraphs(Frame &f) {
  cNyx5Demo &d = f.demo;
  f.painter.fullViewport();
  const int n = static_cast<int>(d.temperatureHistory.size());
  for (int i = 0; i < n && i < static_cast<int>(d.temperatureRange.size()); ++i) {
    const auto &history = d.temperatureHistory[i];
    if (!TemperatureGraphShown(history.data(), static_cast<int>(history.size()))) continue;
    d.graphMin = d.temperatureRange[i].min;
    d.graphMax = d.temperatureRange[i].max;
    d.drawTemperatureGraph(i, history, 200.0f * i);
    d.temperatureRange[i].min = d.graphMin;
    d.temperatureRange[i].max = d.graphMax;
  }
}

void DrawGpuList(Frame &f) {
  char text[160];
  for (int k = 0; k < f.gpuCount; ++k) {
    const GpuInfo &gpu = f.gpus[k];
    const int x = f.w - 150, y = f.h - (180 + 150 * k);
    f.painter.fontViewport(1, x, y, 150, 180);
    f.painter.scissor(true, x, y, 150, 180);
    std::snprintf(text, sizeof text, "GPU%d", k + 1);
    f.painter.text(1, 20, 100, kListYellow, text);
    if (gpu.nameLength > 0 && gpu.name[0]) f.painter.text(1, 20, 110, kListYellow, gpu.name);
    int line = 120;
    if (gpu.hasBoostInfo) {
      std::snprintf(text, sizeof text, "POWER: %d %% TPD", static_cast<int>(gpu.powerPercent));
      f.painter.text(1, 20, line, gpu.powerPercent >= 100.0f ? kRed : kGreen, text);
      line += 10;
    }
    if (FormatGpuCoreLine(text, sizeof text, gpu.trueCoreClock, gpu.coreClock)) {
      f.painter.text(1, 20, line, kListYellow, text);
      line += 10;
    }
    if (FormatGpuThrottleLine(text, sizeof text, gpu.throttleMhz)) {
      f.painter.text(1, 20, line, kThrottleBlue, text);
      line += 10;
    }
    if (FormatGpuMemoryLine(text, sizeof text, gpu.trueMemoryClock, gpu.memoryClock)) {
      f.painter.text(1, 20, line, kListYellow, text);
      line += 10;
    }
    if (FormatGpuVoltageLine(text, sizeof text, gpu.vddc, gpu.voltage)) {
      f.painter.text(1, 20, line, kListYellow, text);
    }
  }
  f.painter.scissor(false, 0, 0, 0, 0);
}

void DrawHud(Frame &f) {
  cNyx5Demo &d = f.demo;
  char text[512];
  f.painter.fontViewport(0, 0, 0, f.w, f.h);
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
  FormatHudTitleLine(text, sizeof text, d.apiLabel, g_runParams.width, g_runParams.height,
                     g_runOptions.aa_mode, PrimaryGpuNameForHud());
  f.painter.text(0, 10, y0, kYellow, text);
  FormatHudFpsLine(text, sizeof text, g_runResults.lastFps, g_runResults.minFps,
                   g_runResults.maxFps, g_runResults.avgFps);
  f.painter.text(0, 10, y0 + 20, kWhite, text);
  FormatHudFramesLine(text, sizeof text, f.benchmark, g_benchmarkFrames.load(),
                      g_benchmarkElapsedMs.load());
  f.painter.text(0, 10, y0 + 40, kWhite, text);

  if (f.stability) {
    f.painter.text(0, 10, y0 + 60, kListYellow, "> F1: toggle help");
    if (d.isHelpVisible()) {
      const int gaugeY = g_runOptions.xtreme_burn_in ? 300 : 280;
      g_runOptions.gpu_load_meter_y = gaugeY;
      g_runOptions.gpu_thermometer_y = gaugeY;
      g_runOptions.gpu_load_meter_height = 0.3f;
      g_runOptions.gpu_thermometer_height = 0.3f;
      static const char *const kHelp[] = {
          "> ESC: quit",          "> SPACE: toggle furry object", "> I: toggle all indicators",
          "> F5: toggle GPU loadmeter", "> F6: toggle GPU thermometer", "> T: toggle temp. graphs",
          "> G: toggle GPU list"};
      int y = y0 + 75;
      for (const char *line : kHelp) {
        f.painter.text(0, 10, y, kListYellow, line);
        y += 15;
      }
      std::snprintf(text, sizeof text, "> + and - : rendering delay (%dms)",
                    LoadOptionInt(g_runOptions.tone_down_delay_ms));
      f.painter.text(0, 10, y, kListYellow, text);
    } else {
      g_runOptions.gpu_load_meter_y = d.savedLoadMeterY;
      g_runOptions.gpu_thermometer_y = d.savedThermometerY;
      g_runOptions.gpu_load_meter_height = d.savedLoadMeterHeight;
      g_runOptions.gpu_thermometer_height = d.savedThermometerHeight;
    }
  }
  if (f.benchmark && f.warmupDone) {
    std::snprintf(text, sizeof text, "%d %%",
                  BenchmarkPercent(Limits(), g_benchmarkElapsedMs.load(), g_benchmarkFrames.load()));
    f.painter.text(0, f.w / 2 - 10, 10, kWhite, text);
  }
}

}  // namespace

void DrawFurOverlays(cNyx5Demo &demo, OverlayPainter &painter, float dt, int msaaRequested) {
  Frame f{demo,
          painter,
          demo.clientWidth,
          demo.clientHeight,
          g_runParams.runMode == kRunModeBenchmark,
          g_runResults.warmupDone != 0,
          g_runParams.runMode != kRunModeBenchmark,
          demo.gpuRecords.data(),
          demo.refreshGpuRecords()};

  DrawLogos(f);
  DrawProgressBar(f, dt);
  demo.sampleTemperatures(dt);
  if (!LoadFlag(g_runOptions.visual_indicators)) return;

  const bool table = f.gpus != nullptr && f.gpuCount > 0;
  const Gauge load = LoadMeter(f), thermo = Thermometer(f);
  if (table) {
    if (LoadFlag(g_runOptions.gpu_load_meter)) DrawGaugeBars(f, load, false);
    if (LoadFlag(g_runOptions.gpu_thermometer)) DrawGaugeBars(f, thermo, true);
  }
  painter.unbindTextures();
  const bool gpuList = f.stability && LoadFlag(g_runOptions.render_gpu_monitor);
  if (table && gpuList && demo.gpuLogoTexture) {
    for (int k = 0; k < f.gpuCount; ++k) {
      const int x = f.w - 160, y = f.h - 120 - 150 * k;
      painter.scissor(true, x, y, 150, 100);
      painter.quad(demo.gpuLogoTexture, nullptr, x, y, 150, 100, OverlayBlend::Additive, false);
    }
    painter.scissor(false, 0, 0, 0, 0);
  }
  if (msaaRequested > 1) painter.multisample(false);
  if (f.stability && LoadFlag(g_runOptions.render_temp_graphs)) DrawTemperatureGraphs(f);

  painter.fontViewport(0, 0, 0, f.w, f.h);
  if (table) {
    if (LoadFlag(g_runOptions.gpu_load_meter)) DrawGaugeLabels(f, load, false);
    if (LoadFlag(g_runOptions.gpu_thermometer)) DrawGaugeLabels(f, thermo, true);
  }
  if (table && gpuList) DrawGpuList(f);
  if (f.benchmark || LoadFlag(g_runOptions.render_general_indicators)) DrawHud(f);
  if (msaaRequested > 1) painter.multisample(true);
}
