// A demo that draws nothing: every API call a frame or an overlay makes is
// an empty stub, so the base's own rules (overlays, toggles, init and
// terminate) can be run without a device.
#pragma once

#include "nyx5_demo.h"

class BareDemo : public cNyx5Demo {
public:
  explicit BareDemo(int apiCode = 11) : cNyx5Demo(apiCode) {
    clientWidth = 320;
    clientHeight = 240;
  }
  void clearFrame() override {}
  void frame(float) override {}
  bool uploadFurLayers() override { return true; }
  bool releaseFurLayers() override { return true; }
  void swapBuffers() override {}
  void begin2D(int, int, float, float) override {}
  void end2D() override {}
  void drawLineStrip(int) override {}
  void drawLine(const vec4 &, const vec4 &, const vec4 &, const vec4 &, float, int, unsigned short) override {}
};
