// What the OpenGL 2 and OpenGL 3 fur demos share: the cNyx5Demo_OpenGL
// base, program building, the HUD matrix, custom map reloads, fonts and the
// overlay painter's resources.
#include "nyx5_demo_gl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "custom_map.h"
#include "app_state.h"
#include "fur_layer_pixels.h"
#include "fur_layers.h"
#include "fur_overlays.h"
#include "font.h"
#include "fur_shaders_gl.h"
#include "gpu_shader.h"
#include "message_boxes.h"
#include "msaa_request.h"
#include "option_flags.h"
#include "polyline.h"
#include "render_target.h"
#include "render_window.h"
#include "run_options.h"
#include "texture.h"

// Compiles both stages, sets the attribute locations and proves the program with one bind. The
// caller owns the result. On failure a message box has already been shown, the program is deleted
// and null is returned, so callers need no message of their own.
cGpuShader *BuildFurProgram(const GlslProgramText &text, const AttribBinding *bindings) {
  cGpuShader *program = new cGpuShader();
  // The length passed includes the terminating zero, hence the + 1.
  if (!program->loadVertexShaderFromMemory(text.vertex, static_cast<int>(std::strlen(text.vertex)) + 1)) {
    // The log may be null, and passing null to %s is undefined, so an empty string takes its
    // place. The log belongs to the program and has to be read before the delete.
    ShowErrorBox("Vertex shader creation failed: %s", program->getErrorLog() ? program->getErrorLog() : "");
    delete program;
    return nullptr;
  }
  if (!program->loadPixelShaderFromMemory(text.pixel, static_cast<int>(std::strlen(text.pixel)) + 1)) {
    ShowErrorBox("Pixel shader creation failed: %s", program->getErrorLog() ? program->getErrorLog() : "");
    delete program;
    return nullptr;
  }
  // Attribute locations take effect when a program is linked, so they are set before the first
  // bind. The list ends at an entry with a null name, and a null list means no bindings at all.
  for (const AttribBinding *b = bindings; b && b->name; ++b)
    program->bindAttribLocation(b->name, static_cast<GLuint>(b->location));
  // A trial bind brings a broken program to light here, during setup, instead of in the first
  // frame. The unbind afterwards leaves no program in use.
  if (!program->bind()) {
    ShowErrorBox("Shader program creation failed: %s", program->getErrorLog() ? program->getErrorLog() : "");
    delete program;
    return nullptr;
  }
  program->unbind();
  return program;
}

// Shows one empty dark blue frame. GL calls go to whichever context is current, so the window's
// own is made current first; without a window nothing happens.
void ClearFrameOpenGL(cNyx5Demo &demo) {
  if (!demo.renderWindow) return;
  demo.renderWindow->makeCurrent(true);
  glViewport(0, 0, demo.clientWidth, demo.clientHeight);
  glClearColor(0.0f, 0.0f, 0.1f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  demo.renderWindow->swapBuffers();
}

// Returns false when there is no layer array. True means the array was walked: null slots are
// skipped and the result of each upload is not looked at. The context must be current.
bool UploadFurLayersOpenGL() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i)
    if (cTexture *layer = g_app.furLayersActive[i]) layer->createOpenGL(false, true, FurTextureAnisotropy(16.0f));
  return true;
}

// Counterpart of UploadFurLayersOpenGL. It drops the GL side of each layer but keeps the cTexture
// objects and the array, so the layers can be uploaded again.
bool ReleaseFurLayersOpenGL() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i)
    if (cTexture *layer = g_app.furLayersActive[i]) layer->releaseOpenGL();
  return true;
}

// Maps the unit square to clip space, column-major: x becomes 2x - 1, y becomes 2y - 1 and z
// changes sign. The point (0.5, 0.25) lands at (0, -0.5), and (1, 1) at the corner (1, 1). A quad
// drawn from 0 to 1 therefore fills the viewport.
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
  ReloadCustomMap(texture, path, request, label, fur, true,
                  [](cTexture &t, void *) {
                    // Counts as a success only if the call reports one and a GL texture name
                    // really exists. The lambda captures nothing, which is why the context
                    // argument after it is null.
                    return t.createOpenGL(false, true, FurTextureAnisotropy(4.0f)) && t.glTexture != 0;
                  },
                  nullptr);
}

void CreateFurFonts(cNyx5Demo &demo) {
  // Without a window the device context is null, and the fonts are still visited with it.
  HDC dc = demo.renderWindow ? demo.renderWindow->getDC() : nullptr;
  for (cFont *font : demo.fonts) {
    if (!font) continue;
    font->createOpenGL(dc, 12, "Arial");
    font->setViewport(0, 0, demo.clientWidth, demo.clientHeight);
  }
}

// Bundles pointers that the demo still owns, along with the current client size. frame() builds a
// new bundle for each frame, so a replaced object or a new size is picked up.
GLOverlayResources FurOverlayResources(const cNyx5Demo &d) {
  return GLOverlayResources{d.texturedQuadProgram, d.colorProgram, d.quadMesh, d.quadMesh2,
                            {d.fonts[0], d.fonts[1]}, d.clientWidth, d.clientHeight};
}

// ------------------------------------------------------------ uniforms

FurUniforms ReadFurUniforms(cGpuShader *program) {
  FurUniforms u;
  // With no program the default-constructed struct is returned and nothing is queried.
  if (!program) return u;
  u.modelMatrix = program->getUniformLocation("modelMatrix");
  u.modelViewMatrix = program->getUniformLocation("ModelViewMatrix");
  u.worldViewProjectionMatrix = program->getUniformLocation("WorldViewProjectionMatrix");
  u.uvScale = program->getUniformLocation("UVScale");
  u.elapsedTime = program->getUniformLocation("elapsedTime");
  u.furLength = program->getUniformLocation("FurLength");
  u.layer = program->getUniformLocation("Layer");
  return u;
}

void SetUniform1f(int location, float value) {
  // OpenGL reports -1 for a uniform that the program lacks or the compiler removed. Skipping it
  // lets one setter serve programs with different uniforms. The value goes to the program now
  // bound, so the right one must be bound first.
  if (location >= 0) g_nyx5GLEntryPoints.Uniform1f(location, value);
}

void SetUniformMatrix4(int location, const float *values) {
  // GL_FALSE means the 16 floats are sent as stored, already in column-major order.
  if (location >= 0) g_nyx5GLEntryPoints.UniformMatrix4fv(location, 1, GL_FALSE, values);
}

// ------------------------------------------------------ cNyx5Demo_OpenGL

cNyx5Demo_OpenGL::cNyx5Demo_OpenGL(int api, const char *initApiLabel, const char *mapApiLabel)
    : cNyx5Demo(api),
      coreProfile(false),
      blurElapsedTimeLocation(-1),
      initLabel(initApiLabel),
      mapLabel(mapApiLabel) {
  NYX5_InitMeshDrawSettings(&drawSettings);
}

// The steps depend on one another: the base sets up the window side, createContext provides the GL
// context, and programs and textures can be made only after that. A false return may leave some of
// them already created.
bool cNyx5Demo_OpenGL::init(HWND window, int width, int height) {
  std::snprintf(apiLabel, sizeof apiLabel, "%s", initLabel);
  if (!cNyx5Demo::init(window, width, height)) {
    ShowErrorBox("OpenGL initialization failed!");
    return false;
  }
  if (!createContext(window, width, height)) return false;
  // Has to be ready before buildPrograms, because setUpPostFx uploads this matrix into the blur
  // program.
  hudMatrix = FurHudMatrix();
  if (!buildPrograms(width, height) || !createSceneTextures()) return false;
  setInitialState();
  NYX5_InitMeshDrawSettings(&drawSettings);
  return true;
}

// Optional setup that cannot fail the run: the outcome is left in postFxActive. It needs a current
// context and a filled hudMatrix.
void cNyx5Demo_OpenGL::setUpPostFx(int width, int height, const GlslProgramText &blurText,
                                   const AttribBinding *bindings) {
  if (g_runOptions.render_post_fx) {
    renderTarget = new cRenderTarget();
    if (renderTarget->createColorTargetOpenGL(width, height)) {
      radialBlurProgram = BuildFurProgram(blurText, bindings);
      if (radialBlurProgram) {
        radialBlurProgram->bind();
        radialBlurProgram->setUniform1i("radial_blur_samples", g_app.radialBlurSamples);
        radialBlurProgram->setUniform1f("radial_blur_scale_mul", g_app.radialBlurScale);
        // Sampler uniforms take texture unit numbers, not texture names. The scene is read from
        // unit 0, where drawTexturedPass binds it, and tileTex from unit 1.
        radialBlurProgram->setUniform1i("sceneBuffer", 0);
        radialBlurProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", hudMatrix.m);
        radialBlurProgram->setUniform1i("tileTex", 1);
        // Looked up once and kept, since frame() writes the time through this location on every
        // blurred frame.
        blurElapsedTimeLocation = radialBlurProgram->getUniformLocation("elapsedTime");
        radialBlurProgram->unbind();
      }
    }
    if (!radialBlurProgram) {
      // Without the target (or its program) the run goes on without
      // post-processing.
      DeleteOwned(renderTarget);
    }
  }
  // Both the option and a working program are needed. With the option on but the target refused,
  // the program stays null and this becomes 0.
  postFxActive = g_runOptions.render_post_fx && radialBlurProgram ? 1 : 0;
}

// Needs furShellProgram to be built already and leaves it bound. Unit 1 for t1 matches setUpShell,
// which binds the layer textures there.
void cNyx5Demo_OpenGL::setUpShellProgram() {
  furShellProgram->bind();
  furShellProgram->setUniform1f("UVScale", 2.1f);
  furShellProgram->setUniform1i("t0", 0);
  furShellProgram->setUniform1i("t1", 1);
  furShellUniforms = ReadFurUniforms(furShellProgram);
}

bool cNyx5Demo_OpenGL::createSceneTextures() {
  // Background and fur are required: each must already hold its image, and a failed upload or a
  // zero texture name ends init. The logos further down are optional, so null ones are skipped and
  // their results ignored.
  if (!backgroundTexture->createOpenGL(false, true, FurTextureAnisotropy(4.0f)) || !backgroundTexture->glTexture) {
    ShowErrorBox("Bkg texture loading failed (see the log file for more details).");
    return false;
  }
  if (!furColorTexture->createOpenGL(false, true, FurTextureAnisotropy(16.0f)) || !furColorTexture->glTexture) {
    ShowErrorBox("Fur texture loading failed (see the log file for more details).");
    return false;
  }
  uploadFurLayers();
  for (cTexture *logo : {vendorLogoTexture, productLogoTexture, gpuLogoTexture, openGLLogoTexture})
    if (logo) logo->createOpenGL(false, true, FurTextureAnisotropy(4.0f));
  CreateFurFonts(*this);
  return true;
}

void cNyx5Demo_OpenGL::terminate() {
  if (!renderWindow) return;
  // The layer textures are reached through g_app and not through this demo, so their GL side is
  // dropped separately, before the base goes on to tear things down.
  renderWindow->makeCurrent(true);
  // The textures', meshes' and programs' GL objects belong to this context:
  // it stays current while the base deletes them.
  releaseFurLayers();
  cNyx5Demo::terminate();
}

void cNyx5Demo_OpenGL::clearFrame() { ClearFrameOpenGL(*this); }

void cNyx5Demo_OpenGL::swapBuffers() {
  if (renderWindow) renderWindow->swapBuffers();
}

bool cNyx5Demo_OpenGL::uploadFurLayers() { return UploadFurLayersOpenGL(); }

bool cNyx5Demo_OpenGL::releaseFurLayers() { return ReleaseFurLayersOpenGL(); }

void cNyx5Demo_OpenGL::drawLineStrip(int count) { DrawLineStripOpenGL(graphPolyline, count); }

void cNyx5Demo_OpenGL::drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1,
                                float width, int stippleFactor, unsigned short stipplePattern) {
  DrawLineOpenGL(renderWindow, coreProfile, p0, c0, p1, c1, width, stippleFactor, stipplePattern);
}

void cNyx5Demo_OpenGL::drawGraphText(int x, int y, const char *text) {
  DrawGraphTextOpenGL(fonts[0], x, y, text);
}

void cNyx5Demo_OpenGL::placeFurryObject() {
  const float t = sceneTime;
  const int kind = g_runOptions.furry_object;
  const float extraX = (kind == kFurryVexa || kind == kFurryHd6970) ? 0.0f : 90.0f;
  // The object swings by up to 20 degrees around x and 15 around y, repeating when t grows by 2π.
  // At t = 0 the angles are 20 and 0, or 110 and 0 for the kinds that get the extra 90.
  model.Mat44RotationEuler(20.0f * std::cos(t) + extraX, 15.0f * std::sin(t), 0.0f);
  model.m[12] = 0.0f;
  model.m[13] = 0.0f;
  // Computed last, so that the product includes this frame's rotation and the cleared x and y
  // offsets.
  view.Mat44Multiply(modelView, model);
}

// Sets every state the solid surface relies on instead of trusting what the previous pass left
// behind: nearer pixels win and are written to depth, both sides are drawn and nothing is blended.
void cNyx5Demo_OpenGL::setBaseSurfaceState() {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
}

void cNyx5Demo_OpenGL::setUpShell(int shell, int shells, int layers, GLuint &bound) {
  // Runs from 1/shells up to exactly 1, so shells must be above zero. With 20 shells, shell 0 gets
  // 0.05 of the fur length and shell 19 the full length. The shell program must be bound for the
  // two uniforms that follow.
  const float f = static_cast<float>(shell + 1) / static_cast<float>(shells);
  SetUniform1f(furShellUniforms.furLength, f * g_app.furLength);
  SetUniform1f(furShellUniforms.layer, f);
  const int index = FurLayerForShell(shell, shells, layers);
  cTexture *layer = (g_app.furLayersActive && index < layers) ? g_app.furLayersActive[index] : nullptr;
  // Neighbouring shells can share a layer, so the caller's bound value saves a repeated bind. With
  // no layer for this shell the texture from the previous one stays in place.
  if (!layer || layer->glTexture == bound) return;
  bound = layer->glTexture;
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE1);
  // The fixed-function path of OpenGL 2 also needs the unit switched on.
  if (apiCode == 2) glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, bound);
  // Unit 0 is made active again because plain glBindTexture calls elsewhere act on the active
  // unit.
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
}

void cNyx5Demo_OpenGL::beginFrame(int /*msaaSamples*/) {}

// Draws a full-screen quad with depth testing and writing off, so it covers the colour image
// without blocking what is drawn later. Depth state is restored at the end; culling and blending
// stay off, and so does OpenGL 2 lighting after a blur.
void cNyx5Demo_OpenGL::drawTexturedPass(GLuint texture, cGpuShader *program, bool blur) {
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  if (blur && apiCode == 2) glDisable(GL_LIGHTING);
  BindTextureUnit(0, texture, coreProfile);
  drawScreenQuad(program, blur);
  program->unbind();
  BindTextureUnit(0, 0, coreProfile);
  if (blur) BindTextureUnit(1, 0, coreProfile);
  glEnable(GL_DEPTH_TEST);
  // glClear obeys the depth mask. If writing stayed off, the depth clear of the next frame would
  // have no effect.
  glDepthMask(GL_TRUE);
}

void cNyx5Demo_OpenGL::frame(float frameDt) {
  const int w = clientWidth, h = clientHeight;
  sceneTime += frameDt;
  renderWindow->makeCurrent(true);
  // Read once, so beginFrame and the overlays work with the same sample count for the whole frame.
  const int msaa = g_msaaRequestedSamples;
  beginFrame(msaa);

  // Reloads are done here because they create GL textures and need this thread's current context.
  // They come before any drawing, so this frame already shows the new map.
  if (LoadFlag(g_runOptions.fur_custom_diffuse_map_reload))
    ReloadCustomMap(furColorTexture, g_runOptions.fur_custom_diffuse_map,
                    g_runOptions.fur_custom_diffuse_map_reload, mapLabel, true);
  if (LoadFlag(g_runOptions.fur_custom_bkg_map_reload))
    ReloadCustomMap(backgroundTexture, g_runOptions.fur_custom_bkg_map,
                    g_runOptions.fur_custom_bkg_map_reload, mapLabel, false);

  // Into the target only when the blur pass can show it (a failed blur
  // program leaves post-processing off instead of a black window).
  const bool postPass = postFxActive && renderTarget && radialBlurProgram;
  if (postPass) renderTarget->bind();
  glViewport(0, 0, w, h);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  if (backgroundTexture && texturedQuadProgram)
    drawTexturedPass(backgroundTexture->glTexture, texturedQuadProgram, false);

  if (isFurryObjectVisible() && furShellProgram) drawFurryObject();

  if (postPass) {
    // Drawing returns to the window before the blur, since the target's texture is about to be
    // read. The viewport is then set again for the window.
    renderTarget->unbind();
    glViewport(0, 0, w, h);
    // The program must be bound before its time uniform is written. drawTexturedPass unbinds it
    // when the quad is done.
    radialBlurProgram->bind();
    SetUniform1f(blurElapsedTimeLocation, sceneTime);
    // A colour target keeps its texture in colour texture 0; its
    // getColorTextureId() belongs to colour-and-depth targets and stays 0.
    drawTexturedPass(renderTarget->getColorTexture(0)->glTexture, radialBlurProgram, true);
  }

  // The overlays come after the blur pass and go straight to the window, so their text and graphs
  // stay sharp.
  GLOverlayPainter painter(FurOverlayResources(*this), apiCode != 2, coreProfile);
  DrawFurOverlays(*this, painter, kOpenGLOverlayStyle, frameDt, msaa);

  if (g_runOptions.enable_vt_osd_fix) glViewport(0, 0, w, h);
  frameReady();
  renderWindow->swapBuffers();
}
