// The fur burn-in on an OpenGL 2.0 context (API code 2).
#include "nyx5_demo_gl.h"

#include <cmath>
#include <cstdio>

#include "app_log.h"
#include "app_state.h"
#include "demo_overlay.h"
#include "fur_layer_pixels.h"
#include "fur_layers.h"
#include "font.h"
#include "fur_shaders_gl.h"
#include "gpu_info.h"
#include "gpu_shader.h"
#include "message_boxes.h"
#include "msaa_request.h"
#include "option_flags.h"
#include "polyline.h"
#include "render_target.h"
#include "render_window.h"
#include "run_options.h"
#include "texture.h"

namespace {

const float kLight0Ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float kLight0Diffuse[4] = {0.9f, 0.0f, 0.0f, 1.0f};
const float kLight1Ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
const float kLight1Diffuse[4] = {0.0f, 0.4f, 1.0f, 1.0f};
const float kMaterialAmbient[4] = {0.8f, 0.8f, 0.8f, 1.0f};
const float kMaterialDiffuse[4] = {0.9f, 0.9f, 0.9f, 1.0f};

}  // namespace

cNyx5Demo_OpenGL_2::cNyx5Demo_OpenGL_2() : cNyx5Demo(2) { NYX5_InitMeshDrawSettings(&drawSettings); }

cNyx5Demo_OpenGL_2::~cNyx5Demo_OpenGL_2() {}

// ------------------------------------------------------------------ init

bool cNyx5Demo_OpenGL_2::init(HWND window, int width, int height) {
  std::snprintf(apiLabel, sizeof apiLabel, "%s", "OpenGL 2");
  if (!cNyx5Demo::init(window, width, height)) {
    ShowErrorBox("OpenGL initialization failed!");
    terminate();
    return false;
  }
  HWND target = window;
  if (!renderWindow->create(0, &target, width, height, 2, g_runOptions.aa_mode, false,
                            g_runParams.fullscreen != 0, g_runOptions.render_post_fx != 0)) {
    ShowErrorBox("OpenGL 2 window creation failed!");
    terminate();
    return false;
  }
  renderWindow->setSwapInterval(false);

  int major = 1, minor = 0;
  if (!NYX5_RenderWindow::getOpenGLVersion(major, minor) || major < 2) {
    ShowErrorBox("This test requires at least an OpenGL 2.0 support.");
    terminate();
    return false;
  }
  contextMajor = major;
  contextMinor = minor;
  WriteLog(&g_appLog, "OpenGL 2 (%d.%d) context init ok.", major, minor);
  if (const GLubyte *s = glGetString(GL_VERSION)) WriteLog(&g_appLog, "OpenGL version: %s", s);
  if (const GLubyte *s = glGetString(GL_VENDOR)) WriteLog(&g_appLog, "OpenGL vendor: %s", s);
  if (const GLubyte *s = glGetString(GL_RENDERER)) WriteLog(&g_appLog, "OpenGL renderer: %s", s);
  g_systemInfo.msaaSamples = NYX5_RenderWindow::getNumSamples();

  hudMatrix = FurHudMatrix();
  if (g_runOptions.render_post_fx) {
    renderTarget = new cRenderTarget();
    if (renderTarget->createColorTargetOpenGL(width, height)) {
      radialBlurProgram = BuildFurProgram(kGL2RadialBlurProgram, nullptr);
      if (radialBlurProgram) {
        radialBlurProgram->bind();
        radialBlurProgram->setUniform1i("radial_blur_samples", g_app.radialBlurSamples);
        radialBlurProgram->setUniform1f("radial_blur_scale_mul", g_app.radialBlurScale);
        radialBlurProgram->setUniform1i("sceneBuffer", 0);
        radialBlurProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
        radialBlurProgram->setUniform1i("tileTex", 1);
        radialBlurProgram->unbind();
      }
    }
    if (!radialBlurProgram) {
      // Without the target (or its program) the run goes on without
      // post-processing.
      renderTarget->release();
      delete renderTarget;
      renderTarget = nullptr;
    }
  }
  postFxActive = g_runOptions.render_post_fx && radialBlurProgram ? 1 : 0;

  furShellProgram = BuildFurProgram(kGL2FurShellProgram, nullptr);
  baseMeshProgram = furShellProgram ? BuildFurProgram(kGL2BaseMeshProgram, nullptr) : nullptr;
  texturedQuadProgram = baseMeshProgram ? BuildFurProgram(kGL2TexturedQuadProgram, nullptr) : nullptr;
  colorProgram = texturedQuadProgram ? BuildFurProgram(kGL2ColorProgram, nullptr) : nullptr;
  if (!colorProgram) {
    terminate();
    return false;
  }
  furShellProgram->bind();
  furShellProgram->setUniform1f("UVScale", 2.1f);
  furShellProgram->setUniform1i("t0", 0);
  furShellProgram->setUniform1i("t1", 1);
  furShellProgram->setUniformMatrix4fv("projectionMatrix", projection.m);
  furShellProgram->setUniformMatrix4fv("viewMatrix", view.m);
  baseMeshProgram->bind();
  baseMeshProgram->setUniform1f("UVScale", 1.0f);
  baseMeshProgram->setUniform1i("colorMap", 0);
  baseMeshProgram->setUniformMatrix4fv("projectionMatrix", projection.m);
  baseMeshProgram->setUniformMatrix4fv("viewMatrix", view.m);
  texturedQuadProgram->bind();
  texturedQuadProgram->setUniform1i("colorMap", 0);
  texturedQuadProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  colorProgram->bind();
  colorProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  colorProgram->unbind();

  if (!backgroundTexture->createOpenGL(false, true, FurTextureAnisotropy(4.0f)) || !backgroundTexture->glTexture) {
    ShowErrorBox("Bkg texture loading failed (see the log file for more details).");
    terminate();
    return false;
  }
  if (!furColorTexture->createOpenGL(false, true, FurTextureAnisotropy(16.0f)) || !furColorTexture->glTexture) {
    ShowErrorBox("Fur texture loading failed (see the log file for more details).");
    terminate();
    return false;
  }
  uploadFurLayers();
  for (cTexture *logo : {vendorLogoTexture, productLogoTexture, gpuLogoTexture, openGLLogoTexture})
    if (logo) logo->createOpenGL(false, true, FurTextureAnisotropy(4.0f));

  CreateFurFonts(*this);

  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  NYX5_InitMeshDrawSettings(&drawSettings);
  return true;
}

void cNyx5Demo_OpenGL_2::terminate() {
  if (!renderWindow) return;
  renderWindow->makeCurrent(true);
  releaseFurLayers();
  for (cTexture *t : {backgroundTexture, furColorTexture, vendorLogoTexture, productLogoTexture})
    if (t) t->releaseOpenGL();
  DeleteProgram(furShellProgram);
  DeleteProgram(baseMeshProgram);
  DeleteProgram(texturedQuadProgram);
  DeleteProgram(colorProgram);
  DeleteProgram(radialBlurProgram);
  if (renderTarget) renderTarget->release();
  delete renderTarget;
  renderTarget = nullptr;
  cNyx5Demo::terminate();
}

// ---------------------------------------------------------- small operations

void cNyx5Demo_OpenGL_2::clearFrame() { ClearFrameOpenGL(*this); }

void cNyx5Demo_OpenGL_2::swapBuffers() {
  if (renderWindow) renderWindow->swapBuffers();
}

bool cNyx5Demo_OpenGL_2::uploadFurLayers() { return UploadFurLayersOpenGL(); }

bool cNyx5Demo_OpenGL_2::releaseFurLayers() { return ReleaseFurLayersOpenGL(); }

void cNyx5Demo_OpenGL_2::begin2D(int width, int height, float zNear, float zFar) {
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_DEPTH_TEST);
  BindTextureUnit(1, 0, false);
  BindTextureUnit(0, 0, false);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  g_nyx5GLEntryPoints.UseProgram(0);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  const float w = static_cast<float>(width) * 0.5f, h = static_cast<float>(height) * 0.5f;
  renderWindow->setOrthoOpenGL(-w, w, -h, h, zNear, zFar);
  glTranslatef(0.0f, 0.0f, -1.0f);
}

void cNyx5Demo_OpenGL_2::end2D() {
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  glEnable(GL_DEPTH_TEST);
}

void cNyx5Demo_OpenGL_2::drawLineStrip(int count) {
  if (!graphPolyline) return;
  graphPolyline->setColor(0.0f, 1.0f, 0.2f, 1.0f);
  graphPolyline->drawOpenGL(0, count);
}

void cNyx5Demo_OpenGL_2::drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1,
                                  float width, int stippleFactor, unsigned short stipplePattern) {
  if (stipplePattern != 0xFFFF) glEnable(GL_LINE_STIPPLE);
  renderWindow->drawLineOpenGL(&p0, &c0, &p1, &c1, width, stippleFactor, stipplePattern);
  glDisable(GL_LINE_STIPPLE);
}

void cNyx5Demo_OpenGL_2::drawGraphText(int x, int y, const char *text) {
  if (fonts[0]) fonts[0]->drawTextOpenGL(x, y, 1.0f, 1.0f, 1.0f, 1.0f, "%s", text);
}

// ------------------------------------------------------------------ frame

void cNyx5Demo_OpenGL_2::drawFurryObject() {
  const float t = sceneTime;
  const int kind = g_runOptions.furry_object;
  const float extraX = (kind == kFurryVexa || kind == kFurryHd6970) ? 0.0f : 90.0f;
  model.Mat44RotationEuler(20.0f * std::cos(t) + extraX, 15.0f * std::sin(t), 0.0f);
  model.m[12] = 0.0f;
  model.m[13] = 0.0f;
  view.Mat44Multiply(modelView, model);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(projection.m);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(modelView.m);

  BindTextureUnit(0, furColorTexture ? furColorTexture->glTexture : 0, false);
  glEnable(GL_LIGHT0);
  glEnable(GL_LIGHT1);
  glLightfv(GL_LIGHT0, GL_AMBIENT, kLight0Ambient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, kLight0Diffuse);
  glLightfv(GL_LIGHT1, GL_AMBIENT, kLight1Ambient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, kLight1Diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, kMaterialAmbient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kMaterialDiffuse);

  // Base surface.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  drawSettings.useNormals = 1;
  drawSettings.useTexcoords = 1;
  baseMeshProgram->bind();
  baseMeshProgram->setUniformMatrix4fv("modelMatrix", model.m);
  baseMeshProgram->setUniform1f("UVScale", 1.0f);
  furryMesh2->renderOpenGL(&drawSettings);

  // Shells: the mesh is bound once, each shell sets two uniforms and, when
  // its layer differs from the last one, the layer texture.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  furryMesh->bindOpenGL(&drawSettings);
  furShellProgram->bind();
  furShellProgram->setUniformMatrix4fv("modelMatrix", model.m);
  furShellProgram->setUniform1f("elapsedTime", t);
  furShellProgram->setUniform1f("UVScale", 1.0f);
  const int shells = g_app.furShellCount;
  const int layers = ActiveFurLayerCount();
  GLuint bound = 0;
  for (int i = 0; i < shells; ++i) {
    const float f = static_cast<float>(i + 1) / static_cast<float>(shells);
    furShellProgram->setUniform1f("FurLength", f * g_app.furLength);
    furShellProgram->setUniform1f("Layer", f);
    const int index = FurLayerForShell(i, shells, layers);
    cTexture *layer = (g_app.furLayersActive && index < layers) ? g_app.furLayersActive[index] : nullptr;
    if (layer && layer->glTexture != bound) {
      bound = layer->glTexture;
      g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE1);
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, bound);
      g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
    }
    furryMesh->drawOpenGL(&drawSettings);
  }
  furryMesh->unbindOpenGL(&drawSettings);
  furShellProgram->unbind();
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  BindTextureUnit(1, 0, false);
  glDisable(GL_LIGHT0);
  glDisable(GL_LIGHT1);
}

void cNyx5Demo_OpenGL_2::frame(float frameDt) {
  const int w = clientWidth, h = clientHeight;
  sceneTime += frameDt;
  renderWindow->makeCurrent(true);
  const int msaa = g_msaaRequestedSamples;
  if (msaa > 1) glEnable(GL_MULTISAMPLE);

  if (LoadFlag(g_runOptions.fur_custom_diffuse_map_reload))
    ReloadCustomMap(furColorTexture, g_runOptions.fur_custom_diffuse_map,
                    g_runOptions.fur_custom_diffuse_map_reload, "GL2", true);
  if (LoadFlag(g_runOptions.fur_custom_bkg_map_reload))
    ReloadCustomMap(backgroundTexture, g_runOptions.fur_custom_bkg_map,
                    g_runOptions.fur_custom_bkg_map_reload, "GL2", false);

  const bool postPass = postFxActive && renderTarget;
  if (postPass) renderTarget->bind();

  glViewport(0, 0, w, h);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (backgroundTexture && texturedQuadProgram) {
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    BindTextureUnit(0, backgroundTexture->glTexture, false);
    texturedQuadProgram->bind();
    cMeshDrawSettings quad;
    NYX5_InitMeshDrawSettings(&quad);
    quad.useNormals = 0;
    quadMesh->renderOpenGL(&quad);
    texturedQuadProgram->unbind();
    BindTextureUnit(0, 0, false);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }

  if (isFurryObjectVisible() && furShellProgram) drawFurryObject();

  if (postPass) {
    renderTarget->unbind();
    radialBlurProgram->bind();
    radialBlurProgram->setUniform1f("elapsedTime", sceneTime);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    BindTextureUnit(0, renderTarget->getColorTextureId(), false);
    cMeshDrawSettings quad;
    NYX5_InitMeshDrawSettings(&quad);
    quad.useNormals = 0;
    quadMesh->renderOpenGL(&quad);
    radialBlurProgram->unbind();
    BindTextureUnit(0, 0, false);
    BindTextureUnit(1, 0, false);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }

  GLOverlayPainter painter(*this, false, false);
  DrawFurOverlays(*this, painter, frameDt, msaa);

  if (g_runOptions.enable_vt_osd_fix) glViewport(0, 0, w, h);
  frameReady();
  renderWindow->swapBuffers();
}
