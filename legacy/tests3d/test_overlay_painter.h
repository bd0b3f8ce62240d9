// The 3D tests' painter of the shared overlay drawing (demo_overlay.h):
// flat and textured unit quads through the test's overlay programs, texts
// through its font. OpenGL 2 path (fixed attribute arrays); render thread.
#pragma once

#include "demo_overlay.h"
#include "mesh.h"

class cVexa_3DTestApp;
struct StartupOptions;

class TestOverlayPainter : public OverlayPainter {
public:
  explicit TestOverlayPainter(cVexa_3DTestApp &test);
  void quad(cTexture *texture, const float color[4], int x, int y, int width, int height,
            OverlayBlend blend, bool secondQuad) override;
  void unbindTextures() override;
  void scissor(bool on, int x, int y, int width, int height) override;
  void multisample(bool on) override;
  void fullViewport() override;
  void fontViewport(int font, int x, int y, int width, int height) override;
  void text(int font, int x, int y, const float color[4], const char *text) override;

private:
  cVexa_3DTestApp &test;
  cMeshDrawSettings settings;
};

// The gauges of a window h pixels high, from the run's options.
OverlayGauge LoadMeterGauge(int windowHeight);
OverlayGauge ThermometerGauge(int windowHeight);
// Writes the two gauges' y and height options (the help text moves them).
void StoreGaugeLayout(StartupOptions &options, int loadMeterY, float loadMeterHeight,
                      int thermometerY, float thermometerHeight);
