/*
 * Draws the overlay of a running 3D test with OpenGL: flat or textured quads, text and the layout
 * of two gauges. The painter borrows shaders, meshes, matrix and font from the test it refers to,
 * so that test must outlive it. Quads are placed through the viewport, which stays changed until
 * another call such as fullViewport sets it again.
 */
#include "test_overlay_painter.h"

#include "font.h"
#include "gpu_shader.h"
#include "nyx5_gl.h"
#include "run_options.h"
#include "test_app.h"
#include "texture.h"

TestOverlayPainter::TestOverlayPainter(cVexa_3DTestApp &t) : test(t) {
  NYX5_InitMeshDrawSettings(&settings);
  settings.useNormals = 0;
  settings.useTexcoords = 1;
}

// The texture picks the shader and mesh pair; color counts only for an untextured quad. x and y
// start at the lower left corner, as in glViewport.
void TestOverlayPainter::quad(cTexture *texture, const float color[4], int x, int y, int width,
                              int height, OverlayBlend blend, bool) {
  cGpuShader *program = texture ? test.texturedShader : test.flatColorShader;
  cMesh *mesh = texture ? test.texturedQuadMesh : test.quadMesh;
  if (!program || !mesh || width <= 0 || height <= 0) return;
  glViewport(x, y, width, height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  switch (blend) {
    case OverlayBlend::Alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case OverlayBlend::Additive: glBlendFunc(GL_ONE, GL_ONE); break;
    // Multiplies the source by itself before adding: 0.5 adds 0.25 here but 0.5 with Additive, so
    // dim texels fade.
    case OverlayBlend::Glow: glBlendFunc(GL_SRC_COLOR, GL_ONE); break;
  }
  if (texture) {
    g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture->getGLTexture());
  }
  program->bind();
  program->setUniformMatrix4fv("WorldViewProjectionMatrix", test.overlayMatrix.m);
  if (texture)
    program->setUniform1i("colorMap", 0);
  else if (color)
    program->setUniform4f("color", color[0], color[1], color[2], color[3]);
  mesh->renderOpenGL(&settings);
  program->unbind();
  if (texture) {
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
  }
  // Sets fixed values, not the caller's earlier state. With the depth mask left off, a later
  // glClear would not clear depth.
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void TestOverlayPainter::unbindTextures() {
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// The scissor box also limits glClear, so it must be off before a full clear.
void TestOverlayPainter::scissor(bool on, int x, int y, int width, int height) {
  if (on) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void TestOverlayPainter::multisample(bool on) {
  if (on)
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
}

void TestOverlayPainter::fullViewport() { glViewport(0, 0, test.clientWidth, test.clientHeight); }

void TestOverlayPainter::fontViewport(int, int x, int y, int width, int height) {
  if (test.font) test.font->setViewport(x, y, width, height);
}

void TestOverlayPainter::text(int, int x, int y, const float color[4], const char *text) {
  if (!test.font || !text) return;
  glDisable(GL_BLEND);
  // Passing the text through "%s" keeps a percent sign in it from being read as a format. Unlike
  // in quad, color must not be null.
  test.font->drawTextOpenGL(x, y, color[0], color[1], color[2], color[3], "%s", text);
}

OverlayGauge LoadMeterGauge(int windowHeight) {
  static const float fill[4] = {0.0f, 0.9f, 0.0f, 0.5f};
  // The height option is a fraction of the window height, cut to whole pixels: 0.25 of 1080 gives
  // 270.
  return OverlayGauge{g_runOptions.gpu_load_meter_x, g_runOptions.gpu_load_meter_y,
                      g_runOptions.gpu_load_meter_spacing,
                      static_cast<int>(windowHeight * g_runOptions.gpu_load_meter_height), fill};
}

OverlayGauge ThermometerGauge(int windowHeight) {
  static const float fill[4] = {1.0f, 0.0f, 0.0f, 0.5f};
  return OverlayGauge{g_runOptions.gpu_thermometer_x, g_runOptions.gpu_thermometer_y,
                      g_runOptions.gpu_thermometer_spacing,
                      static_cast<int>(windowHeight * g_runOptions.gpu_thermometer_height), fill};
}

// Heights are stored as fractions, not pixels; x and spacing stay untouched.
void StoreGaugeLayout(StartupOptions &options, int loadMeterY, float loadMeterHeight,
                      int thermometerY, float thermometerHeight) {
  options.gpu_load_meter_y = loadMeterY;
  options.gpu_load_meter_height = loadMeterHeight;
  options.gpu_thermometer_y = thermometerY;
  options.gpu_thermometer_height = thermometerHeight;
}
