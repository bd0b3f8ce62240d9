// What the OpenGL 2 and OpenGL 3 fur demos share: program building, the
// HUD matrix, custom map reloads, fonts and the overlay painter.
#include "nyx5_demo_gl.h"

#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "fur_layers.h"
#include "font.h"
#include "fur_shaders_gl.h"
#include "gpu_shader.h"
#include "message_boxes.h"
#include "render_window.h"
#include "texture.h"

cGpuShader *BuildFurProgram(const GlslProgramText &text, const AttribBinding *bindings) {
  cGpuShader *program = new cGpuShader();
  if (!program->loadVertexShaderFromMemory(text.vertex, static_cast<int>(std::strlen(text.vertex)) + 1)) {
    ShowErrorBox("Vertex shader creation failed: %s", program->getErrorLog() ? program->getErrorLog() : "");
    delete program;
    return nullptr;
  }
  if (!program->loadPixelShaderFromMemory(text.pixel, static_cast<int>(std::strlen(text.pixel)) + 1)) {
    ShowErrorBox("Pixel shader creation failed: %s", program->getErrorLog() ? program->getErrorLog() : "");
    delete program;
    return nullptr;
  }
  for (const AttribBinding *b = bindings; b && b->name; ++b)
    program->bindAttribLocation(b->name, static_cast<GLuint>(b->location));
  if (!program->bind()) {
    ShowErrorBox("Shader program creation failed: %s", program->getErrorLog() ? program->getErrorLog() : "");
    delete program;
    return nullptr;
  }
  program->unbind();
  return program;
}

void ClearFrameOpenGL(cNyx5Demo &demo) {
  if (!demo.renderWindow) return;
  demo.renderWindow->makeCurrent(true);
  glViewport(0, 0, demo.clientWidth, demo.clientHeight);
  glClearColor(0.0f, 0.0f, 0.1f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  demo.renderWindow->swapBuffers();
}

bool UploadFurLayersOpenGL() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i)
    if (cTexture *layer = g_app.furLayersActive[i]) layer->createOpenGL(false, true, FurTextureAnisotropy(16.0f));
  return true;
}

bool ReleaseFurLayersOpenGL() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i)
    if (cTexture *layer = g_app.furLayersActive[i]) layer->releaseOpenGL();
  return true;
}

void DeleteProgram(cGpuShader *&program) {
  if (program) program->release();
  delete program;
  program = nullptr;
}

Mat44 FurHudMatrix() {
  Mat44 m;
  std::memset(&m, 0, sizeof m);
  m.m[0] = 2.0f;
  m.m[5] = 2.0f;
  m.m[10] = -1.0f;
  m.m[12] = -1.0f;
  m.m[13] = -1.0f;
  m.m[15] = 1.0f;
  return m;
}

void ReloadCustomMap(cTexture *&texture, const char *path, unsigned char &request,
                     const char *label, bool fur) {
  __atomic_store_n(&request, 0, __ATOMIC_RELAXED);
  cTexture *loaded = new cTexture();
  if (!LoadTextureFromPath(loaded, path)) {
    delete loaded;
    return;
  }
  const char *kind = fur ? "fur" : "bkg";
  bool sizeOk = true;
  if (loaded->width < 256 || loaded->width > 1024) {
    WriteLog(&g_appLog, "Custom %s texture size must be in the range [256px to 1024px] for the width and height. Loading failed.", kind);
    sizeOk = false;
  }
  if (loaded->height < 256 || loaded->height > 1024) {
    WriteLog(&g_appLog, "Custom %s texture size must be in the range [256px to 1024px] for the width and height. Loading failed.", kind);
    sizeOk = false;
  }
  if (!sizeOk || !loaded->createOpenGL(false, true, FurTextureAnisotropy(4.0f)) || loaded->glTexture == 0) {
    if (sizeOk)
      WriteLog(&g_appLog, "%s - Unable to load %s image [%s]", label, fur ? "fur color" : "bkg", path);
    loaded->release();
    delete loaded;
    return;
  }
  // The new texture is in place before the old one goes: a failed reload
  // keeps the previous picture, a good one does not leak it.
  DeleteTexture(texture);
  texture = loaded;
}

float FurTextureAnisotropy(float requested) {
  static thread_local HGLRC checked = nullptr;
  static thread_local bool software = false;
  HGLRC context = wglGetCurrentContext();
  if (context != checked) {
    checked = context;
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                            std::strstr(renderer, "swrast"));
    if (software)
      WriteLog(&g_appLog, "Software rasteriser (%s): anisotropic filtering off.", renderer);
  }
  return software ? 1.0f : requested;
}

void CreateFurFonts(cNyx5Demo &demo) {
  HDC dc = demo.renderWindow ? demo.renderWindow->getDC() : nullptr;
  for (cFont *font : demo.fonts) {
    if (!font) continue;
    font->createOpenGL(dc, 12, "Arial");
    font->setViewport(0, 0, demo.clientWidth, demo.clientHeight);
  }
}

void BindTextureUnit(int unit, GLuint texture, bool coreProfile) {
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0 + unit);
  if (!coreProfile) {
    if (texture)
      glEnable(GL_TEXTURE_2D);
    else
      glDisable(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------- painter

GLOverlayPainter::GLOverlayPainter(cNyx5Demo &d, bool genericAttributes, bool coreProfile)
    : demo(d), generic(genericAttributes), core(coreProfile) {
  NYX5_InitMeshDrawSettings(&settings);
  settings.useNormals = 0;
  settings.useTexcoords = 1;
}

void GLOverlayPainter::quad(cTexture *texture, const float color[4], int x, int y, int width,
                            int height, OverlayBlend blend, bool secondQuad) {
  cGpuShader *program = texture ? demo.texturedQuadProgram : demo.colorProgram;
  cMesh *mesh = secondQuad ? demo.quadMesh2 : demo.quadMesh;
  if (!program || !mesh || width <= 0 || height <= 0) return;
  glViewport(x, y, width, height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  switch (blend) {
    case OverlayBlend::Alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case OverlayBlend::Additive: glBlendFunc(GL_ONE, GL_ONE); break;
    case OverlayBlend::Glow: glBlendFunc(GL_SRC_COLOR, GL_ONE); break;
  }
  if (texture) BindTextureUnit(0, texture->glTexture, core);
  program->bind();
  if (!texture && color) program->setUniform4f("color", color[0], color[1], color[2], color[3]);
  if (generic) {
    mesh->positionLocation = program->getAttribLocation("In_Position");
    mesh->texcoordLocation = program->getAttribLocation("In_UV");
    mesh->normalLocation = -1;
    mesh->renderAttribsOpenGL(&settings);
  } else {
    mesh->renderOpenGL(&settings);
  }
  program->unbind();
  if (texture) BindTextureUnit(0, 0, core);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void GLOverlayPainter::unbindTextures() {
  BindTextureUnit(1, 0, core);
  BindTextureUnit(0, 0, core);
}

void GLOverlayPainter::scissor(bool on, int x, int y, int width, int height) {
  if (on) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void GLOverlayPainter::multisample(bool on) {
  if (on)
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
}

void GLOverlayPainter::fullViewport() { glViewport(0, 0, demo.clientWidth, demo.clientHeight); }

void GLOverlayPainter::fontViewport(int font, int x, int y, int width, int height) {
  if (font >= 0 && font < 2 && demo.fonts[font]) demo.fonts[font]->setViewport(x, y, width, height);
}

void GLOverlayPainter::text(int font, int x, int y, const float color[4], const char *text) {
  if (font < 0 || font > 1 || !demo.fonts[font] || !text) return;
  if (!core) glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  demo.fonts[font]->drawTextOpenGL(x, y, color[0], color[1], color[2], color[3], "%s", text);
}
