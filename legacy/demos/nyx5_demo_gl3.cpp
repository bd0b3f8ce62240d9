// The fur burn-in on an OpenGL 3.3 context (API code 3), core or
// compatibility profile: the scene of the OpenGL 2 demo with generic
// attributes, uniforms and shader constants instead of fixed-function state.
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

// The quad programs take In_Position and In_UV at fixed locations.
const AttribBinding kQuadBindings[] = {{"In_Position", 0}, {"In_UV", 2}, {nullptr, 0}};

}  // namespace

cNyx5Demo_OpenGL_3::cNyx5Demo_OpenGL_3()
    : cNyx5Demo(3),
      coreProfile(false),
      furPositionLocation(-1),
      furNormalLocation(-1),
      furUVLocation(-1),
      blurPositionLocation(-1),
      blurUVLocation(-1),
      colorPositionLocation(-1),
      saved2D{} {
  NYX5_InitMeshDrawSettings(&drawSettings);
}

cNyx5Demo_OpenGL_3::~cNyx5Demo_OpenGL_3() {}

// ------------------------------------------------------------------ init

bool cNyx5Demo_OpenGL_3::init(HWND window, int width, int height) {
  std::snprintf(apiLabel, sizeof apiLabel, "%s", "OpenGL 3");
  if (!cNyx5Demo::init(window, width, height)) {
    ShowErrorBox("OpenGL initialization failed!");
    terminate();
    return false;
  }
  HWND target = window;
  if (!renderWindow->create(0, &target, width, height, 3, g_runOptions.aa_mode,
                            g_runOptions.gl3_core_profile != 0, g_runParams.fullscreen != 0,
                            g_runOptions.render_post_fx != 0)) {
    ShowErrorBox("OpenGL 3 window creation failed!");
    terminate();
    return false;
  }
  renderWindow->setSwapInterval(false);

  int major = 1, minor = 0;
  NYX5_RenderWindow::getOpenGLVersion(major, minor);
  if (major < 3 || (major == 3 && minor < 3)) {
    ShowErrorBox("This test requires at least an OpenGL 3.3 support.");
    terminate();
    return false;
  }
  contextMajor = major;
  contextMinor = minor;
  coreProfile = renderWindow->isCoreProfileOpenGL();
  std::snprintf(apiLabel, sizeof apiLabel, "OpenGL %d.%d", major, minor);
  WriteLog(&g_appLog, "OpenGL 3 (%d.%d) context with %s profile init ok.", major, minor,
           coreProfile ? "core" : "compatibility");
  if (cMesh::isVaoSupported())
    WriteLog(&g_appLog, "OpenGL 3 VAO (Vertex Array Objects) supported. VAO will be used for furry mesh rendering.");
  g_systemInfo.msaaSamples = NYX5_RenderWindow::getNumSamples();
  hudMatrix = FurHudMatrix();

  // 3.2 and later take the "#version 150" quads, older contexts "#version 130".
  const int quadVariant = (major > 3 || minor >= 2) ? 0 : 1;
  if (g_runOptions.render_post_fx) {
    renderTarget = new cRenderTarget();
    if (renderTarget->createColorTargetOpenGL(width, height)) {
      radialBlurProgram = BuildFurProgram(kGL3RadialBlurProgram[quadVariant], kQuadBindings);
      if (radialBlurProgram) {
        radialBlurProgram->bind();
        radialBlurProgram->setUniform1i("radial_blur_samples", g_app.radialBlurSamples);
        radialBlurProgram->setUniform1f("radial_blur_scale_mul", g_app.radialBlurScale);
        radialBlurProgram->setUniform1i("sceneBuffer", 0);
        radialBlurProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
        radialBlurProgram->setUniform1i("tileTex", 1);
        blurPositionLocation = radialBlurProgram->getAttribLocation("In_Position");
        blurUVLocation = radialBlurProgram->getAttribLocation("In_UV");
        radialBlurProgram->unbind();
      }
    }
    if (!radialBlurProgram) {
      renderTarget->release();
      delete renderTarget;
      renderTarget = nullptr;
    }
  }
  postFxActive = g_runOptions.render_post_fx && radialBlurProgram ? 1 : 0;

  furShellProgram = BuildFurProgram(kGL3FurShellProgram, nullptr);
  texturedQuadProgram =
      furShellProgram ? BuildFurProgram(kGL3TexturedQuadProgram[quadVariant], kQuadBindings) : nullptr;
  colorProgram =
      texturedQuadProgram ? BuildFurProgram(kGL3ColorProgram[quadVariant], kQuadBindings) : nullptr;
  baseMeshProgram = colorProgram ? BuildFurProgram(kGL3BaseMeshProgram, nullptr) : nullptr;
  if (!baseMeshProgram) {
    terminate();
    return false;
  }
  furShellProgram->bind();
  furShellProgram->setUniform1f("UVScale", 2.1f);
  furShellProgram->setUniform1i("t0", 0);
  furShellProgram->setUniform1i("t1", 1);
  furShellProgram->setUniformMatrix4fv("ViewMatrix", view.m);
  furPositionLocation = furShellProgram->getAttribLocation("In_Position");
  furNormalLocation = furShellProgram->getAttribLocation("In_Normal");
  furUVLocation = furShellProgram->getAttribLocation("In_UV");
  texturedQuadProgram->bind();
  texturedQuadProgram->setUniform1f("UVScale", 1.0f);
  texturedQuadProgram->setUniform1i("colorMap", 0);
  texturedQuadProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  colorProgram->bind();
  colorProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
  colorPositionLocation = colorProgram->getAttribLocation("In_Position");
  baseMeshProgram->bind();
  baseMeshProgram->setUniform1f("UVScale", 1.0f);
  baseMeshProgram->setUniformMatrix4fv("ViewMatrix", view.m);
  baseMeshProgram->setUniform1i("t0", 0);
  baseMeshProgram->unbind();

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

  glDisable(GL_CULL_FACE);
  if (!coreProfile) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glShadeModel(GL_SMOOTH);
  }
  NYX5_InitMeshDrawSettings(&drawSettings);
  return true;
}

void cNyx5Demo_OpenGL_3::terminate() {
  if (!renderWindow) return;
  renderWindow->makeCurrent(true);
  releaseFurLayers();
  for (cTexture *t : {backgroundTexture, furColorTexture, vendorLogoTexture, productLogoTexture})
    if (t) t->releaseOpenGL();
  // The meshes' buffers and array objects belong to this context.
  for (cMesh *mesh : {furryMesh, furryMesh2, quadMesh, quadMesh2})
    if (mesh) mesh->releaseOpenGL();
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

void cNyx5Demo_OpenGL_3::clearFrame() { ClearFrameOpenGL(*this); }

void cNyx5Demo_OpenGL_3::swapBuffers() {
  if (renderWindow) renderWindow->swapBuffers();
}

bool cNyx5Demo_OpenGL_3::uploadFurLayers() { return UploadFurLayersOpenGL(); }

bool cNyx5Demo_OpenGL_3::releaseFurLayers() { return ReleaseFurLayersOpenGL(); }

void cNyx5Demo_OpenGL_3::begin2D(int width, int height, float zNear, float zFar) {
  GLint value = 0;
  saved2D.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
  saved2D.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
  glGetIntegerv(GL_CURRENT_PROGRAM, &value);
  saved2D.program = value;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
  saved2D.activeTexture = value;
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE1);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  saved2D.texture1 = value;
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  saved2D.texture0 = value;

  glDisable(GL_DEPTH_TEST);
  BindTextureUnit(1, 0, coreProfile);
  BindTextureUnit(0, 0, coreProfile);
  glDisable(GL_BLEND);
  g_nyx5GLEntryPoints.UseProgram(0);

  const float w = static_cast<float>(width) * 0.5f, h = static_cast<float>(height) * 0.5f;
  if (!coreProfile) {
    // The compatibility helpers draw through the fixed-function matrices.
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
  }
  renderWindow->setOrthoOpenGL(-w, w, -h, h, zNear, zFar);
  if (coreProfile) {
    // What glTranslatef(0, 0, -1) does in the compatibility profile.
    Mat44 moved = renderWindow->getOrthoMatrixOpenGL();
    for (int r = 0; r < 4; ++r) moved.m[12 + r] -= moved.m[8 + r];
    renderWindow->setOrthoMatrixOpenGL(moved);
  } else {
    glTranslatef(0.0f, 0.0f, -1.0f);
  }
}

void cNyx5Demo_OpenGL_3::end2D() {
  if (!coreProfile) {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
  }
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved2D.texture1));
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(saved2D.texture0));
  g_nyx5GLEntryPoints.ActiveTexture(static_cast<GLenum>(saved2D.activeTexture));
  g_nyx5GLEntryPoints.UseProgram(static_cast<GLuint>(saved2D.program));
  if (saved2D.blend)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void cNyx5Demo_OpenGL_3::drawLineStrip(int count) {
  if (!graphPolyline) return;
  graphPolyline->setColor(0.0f, 1.0f, 0.2f, 1.0f);
  graphPolyline->drawOpenGL(0, count);
}

void cNyx5Demo_OpenGL_3::drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1,
                                  float width, int stippleFactor, unsigned short stipplePattern) {
  // A core context has no stipple switch: the render window's line applies
  // the pattern itself there.
  if (!coreProfile && stipplePattern != 0xFFFF) glEnable(GL_LINE_STIPPLE);
  renderWindow->drawLineOpenGL(&p0, &c0, &p1, &c1, width, stippleFactor, stipplePattern);
  if (!coreProfile) glDisable(GL_LINE_STIPPLE);
}

void cNyx5Demo_OpenGL_3::drawGraphText(int x, int y, const char *text) {
  if (fonts[0]) fonts[0]->drawTextOpenGL(x, y, 1.0f, 1.0f, 1.0f, 1.0f, "%s", text);
}

// ------------------------------------------------------------------ frame

namespace {

// Draws a quad mesh through the generic attributes of `program`.
void DrawQuadGeneric(cMesh *mesh, cGpuShader *program, int positionLocation, int uvLocation) {
  cMeshDrawSettings quad;
  NYX5_InitMeshDrawSettings(&quad);
  quad.useNormals = 0;
  mesh->positionLocation = positionLocation;
  mesh->texcoordLocation = uvLocation;
  mesh->normalLocation = -1;
  program->bind();
  mesh->renderAttribsOpenGL(&quad);
}

}  // namespace

void cNyx5Demo_OpenGL_3::drawFurryObject() {
  const float t = sceneTime;
  const int kind = g_runOptions.furry_object;
  const float extraX = (kind == kFurryVexa || kind == kFurryHd6970) ? 0.0f : 90.0f;
  model.Mat44RotationEuler(20.0f * std::cos(t) + extraX, 15.0f * std::sin(t), 0.0f);
  model.m[12] = 0.0f;
  model.m[13] = 0.0f;
  view.Mat44Multiply(modelView, model);
  projection.Mat44Multiply(modelViewProjection, modelView);
  BindTextureUnit(0, furColorTexture ? furColorTexture->glTexture : 0, coreProfile);

  // Base surface.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  baseMeshProgram->bind();
  baseMeshProgram->setUniform1f("UVScale", 1.0f);
  baseMeshProgram->setUniformMatrix4fv("ModelViewMatrix", modelView.m);
  baseMeshProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", modelViewProjection.m);
  furryMesh2->positionLocation = baseMeshProgram->getAttribLocation("In_Position");
  furryMesh2->normalLocation = baseMeshProgram->getAttribLocation("In_Normal");
  furryMesh2->texcoordLocation = baseMeshProgram->getAttribLocation("In_UV");
  drawSettings.useNormals = 1;
  drawSettings.useTexcoords = 1;
  drawSettings.instanceCount = 1;
  drawSettings.patches = 0;
  const bool vao = cMesh::isVaoSupported();
  if (vao) {
    furryMesh2->bindVAO(&drawSettings);
    furryMesh2->drawVAO(&drawSettings);
    furryMesh2->unbindVAO();
  } else {
    furryMesh2->renderAttribsOpenGL(&drawSettings);
  }

  // Shells.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  furryMesh->positionLocation = furPositionLocation;
  furryMesh->normalLocation = furNormalLocation;
  furryMesh->texcoordLocation = furUVLocation;
  furShellProgram->bind();
  furShellProgram->setUniform1f("UVScale", 1.0f);
  furShellProgram->setUniformMatrix4fv("ModelViewMatrix", modelView.m);
  furShellProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", modelViewProjection.m);
  furShellProgram->setUniform1f("elapsedTime", t);
  if (vao)
    furryMesh->bindVAO(&drawSettings);
  else
    furryMesh->bindAttribsOpenGL(&drawSettings);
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
      glBindTexture(GL_TEXTURE_2D, bound);
      g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
    }
    if (vao)
      furryMesh->drawVAO(&drawSettings);
    else
      furryMesh->drawAttribsOpenGL(&drawSettings);
  }
  if (vao)
    furryMesh->unbindVAO();
  else
    furryMesh->unbindAttribsOpenGL(&drawSettings);
  furShellProgram->unbind();
  glDisable(GL_BLEND);
  BindTextureUnit(1, 0, coreProfile);
}

void cNyx5Demo_OpenGL_3::frame(float frameDt) {
  const int w = clientWidth, h = clientHeight;
  sceneTime += frameDt;
  renderWindow->makeCurrent(true);
  const int msaa = g_msaaRequestedSamples;

  if (LoadFlag(g_runOptions.fur_custom_diffuse_map_reload))
    ReloadCustomMap(furColorTexture, g_runOptions.fur_custom_diffuse_map,
                    g_runOptions.fur_custom_diffuse_map_reload, "GL3", true);
  if (LoadFlag(g_runOptions.fur_custom_bkg_map_reload))
    ReloadCustomMap(backgroundTexture, g_runOptions.fur_custom_bkg_map,
                    g_runOptions.fur_custom_bkg_map_reload, "GL3", false);

  // Into the target only when the blur pass can show it (a failed blur
  // program leaves post-processing off instead of a black window).
  const bool postPass = renderTarget && radialBlurProgram;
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
    BindTextureUnit(0, backgroundTexture->glTexture, coreProfile);
    DrawQuadGeneric(quadMesh, texturedQuadProgram,
                    texturedQuadProgram->getAttribLocation("In_Position"),
                    texturedQuadProgram->getAttribLocation("In_UV"));
    texturedQuadProgram->unbind();
    BindTextureUnit(0, 0, coreProfile);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
  }

  if (isFurryObjectVisible() && furShellProgram) drawFurryObject();

  if (postPass) {
    renderTarget->unbind();
    {
      glViewport(0, 0, w, h);
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glDisable(GL_CULL_FACE);
      glDisable(GL_BLEND);
      BindTextureUnit(0, renderTarget->getColorTextureId(), coreProfile);
      radialBlurProgram->bind();
      radialBlurProgram->setUniform1f("elapsedTime", sceneTime);
      DrawQuadGeneric(quadMesh, radialBlurProgram, blurPositionLocation, blurUVLocation);
      radialBlurProgram->unbind();
      BindTextureUnit(0, 0, coreProfile);
      BindTextureUnit(1, 0, coreProfile);
      glEnable(GL_DEPTH_TEST);
      glDepthMask(GL_TRUE);
    }
  }

  GLOverlayPainter painter(*this, true, coreProfile);
  DrawFurOverlays(*this, painter, frameDt, msaa);

  if (g_runOptions.enable_vt_osd_fix) glViewport(0, 0, w, h);
  frameReady();
  renderWindow->swapBuffers();
}
