// The Zelbench screen-space overlays, drawn after the scene and the post
// pass, before the text HUD: the benchmark progress bar, the GPU logos,
// the load and temperature meters with their labels, the vendor logo, the
// GPU list and the temperature graphs. What is drawn where comes from the
// shared overlay module (overlay_painter.h); quads go through "HudShader" and
// "SimpleColorShader" on the HUD quad, texts through the base's fonts.
//
// Render thread only. The GPU texts are formatted only when their values
// change (the base's gpuTexts).
#include "nyx5_demo_gl4.h"

#include "app_state.h"
#include "fur_overlays.h"
#include "demo_render_thread.h"
#include "font.h"
#include "nyx5_demo_gl.h"
#include "option_flags.h"
#include "run_options.h"

namespace {

bool IsBenchmark() { return g_runParams.runMode == kRunModeBenchmark; }

bool CoreProfile() { return g_runOptions.gl3_core_profile != 0; }

bool Indicators() { return LoadFlag(g_runOptions.visual_indicators) != 0; }

}  // namespace

GLOverlayPainter cNyx5Demo_OpenGL_4::overlayPainter() {
  GLOverlayResources resources{hudProgram, simpleColorProgram, hudQuad, hudQuad,
                               {fonts[0], fonts[1]}, clientWidth, clientHeight};
  resources.worldViewProjection = hudMatrix.m;
  resources.uvAttribute = "In_Tex0";
  return GLOverlayPainter(resources, true, CoreProfile());
}

void cNyx5Demo_OpenGL_4::drawProgressBar(float frameDt) {
  if (!IsBenchmark() || !g_runResults.warmupDone) return;
  benchmarkProgress += BenchmarkProgressStep(CurrentRunLimits(), clientWidth, frameDt);
  static const float strip[4] = {1.0f, 1.0f, 1.0f, 0.2f};
  static const float fill[4] = {1.0f, 0.4f, 0.0f, 0.4f};
  GLOverlayPainter painter = overlayPainter();
  painter.quad(nullptr, strip, 0, clientHeight - 30, clientWidth, 20, OverlayBlend::Alpha, false);
  painter.quad(nullptr, fill, 0, clientHeight - 26, static_cast<int>(benchmarkProgress), 12,
               OverlayBlend::Alpha, false);
}

void cNyx5Demo_OpenGL_4::drawGpuLogos() {
  if (frameGpuCount <= 0 || !Indicators() || !gpuLogoTexture) return;
  if (!LoadFlag(g_runOptions.render_gpu_monitor) && !IsBenchmark()) return;
  GLOverlayPainter painter = overlayPainter();
  DrawGpuListLogos(painter, kOpenGLOverlayStyle, gpuLogoTexture, frameGpuCount, clientWidth,
                   clientHeight);
}

void cNyx5Demo_OpenGL_4::drawMeter(bool temperature) {
  const unsigned char &option = temperature ? g_runOptions.gpu_thermometer : g_runOptions.gpu_load_meter;
  if (frameGpuCount <= 0 || !LoadFlag(option)) return;
  GLOverlayPainter painter = overlayPainter();
  DrawGpuGaugeBars(painter, ZelbenchMeterGauge(temperature, clientHeight), gpuRecords.data(),
                   frameGpuCount, clientHeight);
}

void cNyx5Demo_OpenGL_4::drawMeterLabels(bool temperature) {
  const unsigned char &option = temperature ? g_runOptions.gpu_thermometer : g_runOptions.gpu_load_meter;
  if (frameGpuCount <= 0) return;
  if (!IsBenchmark() && (CoreProfile() || !Indicators() || !LoadFlag(option))) return;
  GLOverlayPainter painter = overlayPainter();
  DrawGpuGaugeLabels(painter, ZelbenchMeterGauge(temperature, clientHeight), gpuRecords.data(),
                     frameGpuCount, clientWidth, clientHeight, GpuTextsOf(*this, frameGpuCount));
}

void cNyx5Demo_OpenGL_4::drawLoadMeter() { drawMeter(false); }

void cNyx5Demo_OpenGL_4::drawLoadMeterLabels() { drawMeterLabels(false); }

void cNyx5Demo_OpenGL_4::drawThermometer() { drawMeter(true); }

void cNyx5Demo_OpenGL_4::drawThermometerLabels() { drawMeterLabels(true); }

void cNyx5Demo_OpenGL_4::drawVendorLogo() {
  if (!LoadFlag(g_runOptions.render_vexa_logo) || !vendorLogoTexture) return;
  GLOverlayPainter painter = overlayPainter();
  painter.quad(vendorLogoTexture, nullptr, 5, 20, 160, 43, OverlayBlend::Alpha, false);
}

void cNyx5Demo_OpenGL_4::drawGpuList() {
  if (frameGpuCount <= 0 || !Indicators()) return;
  if (!IsBenchmark() && (!LoadFlag(g_runOptions.render_gpu_monitor) || CoreProfile())) return;
  GLOverlayPainter painter = overlayPainter();
  DrawGpuInfoList(painter, kOpenGLOverlayStyle, gpuRecords.data(), frameGpuCount, clientWidth,
                  clientHeight, gpuLogoTexture, GpuTextsOf(*this, frameGpuCount));
  // The list leaves font 1 in its last GPU's box.
  if (fonts[1]) fonts[1]->setViewport(0, 0, clientWidth, clientHeight);
}

void cNyx5Demo_OpenGL_4::drawTemperatureGraphs() {
  if (!Indicators() || CoreProfile()) return;
  if (!LoadFlag(g_runOptions.render_temp_graphs) && !IsBenchmark()) return;
  GLOverlayPainter painter = overlayPainter();
  DrawTemperatureGraphs(*this, painter);
}
