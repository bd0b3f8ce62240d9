/*
 * Builds the GLSL programs of the tests and implements the OpenGL 2 base with its two scenes, a
 * triangle and a wavy plane. The base checks the context version, makes the overlay and background
 * programs, and starts a frame by clearing depth and drawing the background quad; the scene and
 * then the overlay quads go on top. Scene code fills in programs, meshes and matrices in
 * createScene, draws them in renderScene and deletes them in releaseScene. GL calls need the
 * context that beginFrame makes current. Later API levels reuse the same steps by overriding the
 * program-text hooks and renderBackgroundMesh.
 */
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "builtin_images.h"
#include "font.h"
#include "gl_overlay_painter.h"
#include "gpu_shader.h"
#include "message_boxes.h"
#include "nyx5_gl.h"
#include "option_flags.h"
#include "render_window.h"
#include "run_options.h"
#include "test_app_gl.h"
#include "test_shaders_gl2.h"
#include "texture.h"

// These formats are passed to ShowErrorBox with the test name first and the shader log second, so
// a replacement set must keep two %s in that order.
const TestProgramErrors kTestProgramErrors = {"%s - Vertex shader creation failed: %s",
                                              "%s - Pixel shader creation failed: %s",
                                              "%s - Shader program creation failed: %s"};

// The two tessellation slots are null here, and the stage loop skips null sources, so just a
// vertex and a pixel stage are loaded.
cGpuShader *BuildTestProgram(const char *testName, const char *vertex, const char *pixel,
                             const TestProgramErrors &errors) {
  return BuildTestProgram(testName, GlslStageTexts{vertex, nullptr, nullptr, pixel}, errors);
}

// Loads the given stages in pipeline order and stops at the first that fails, then links by
// binding once. The program comes back unbound and belongs to the caller, who frees it with
// DeleteOwned; on null the user has already been shown the error, so callers simply return false.
cGpuShader *BuildTestProgram(const char *testName, const GlslStageTexts &stages,
                             const TestProgramErrors &errors) {
  const struct {
    int stage;
    const char *source;
    const char *error;
  } list[] = {{cGpuShader::kStageVertex, stages.vertex, errors.vertex},
              {cGpuShader::kStageTessControl, stages.tessControl, errors.vertex},
              {cGpuShader::kStageTessEvaluation, stages.tessEvaluation, errors.vertex},
              {cGpuShader::kStagePixel, stages.fragment, errors.pixel}};
  cGpuShader *program = new cGpuShader();
  const char *failed = nullptr;
  for (const auto &l : list) {
    if (!l.source) continue;
    // The length passed includes the terminating zero, hence the + 1.
    if (!program->loadShaderStageFromMemory(l.stage, l.source, static_cast<int>(std::strlen(l.source)) + 1)) {
      failed = l.error;
      break;
    }
  }
  // Linking is tried only when the stages loaded, so a compile error is not covered up by the link
  // error that would follow from it.
  if (!failed && !program->bind()) failed = errors.link;
  if (failed) {
    // The log belongs to the program, so it has to be shown before the program is deleted. A
    // missing log becomes an empty string because the format expects a valid pointer.
    ShowErrorBox(failed, testName, program->getErrorLog() ? program->getErrorLog() : "");
    DeleteOwned(program);
    return nullptr;
  }
  program->unbind();
  return program;
}

namespace {

// Projection of both OpenGL 2 scenes: 60 degrees vertically, near 1, far 500.
Mat44 SceneProjection(int width, int height) {
  // The cast comes before the division to keep the fraction: 1920 by 1080 gives 1.78, where
  // integers would give 1. A zero height, as with a minimised window, falls back to a square
  // aspect instead of dividing by zero.
  Mat44 p;
  p.Mat44Perspective(60.0f, height > 0 ? static_cast<float>(width) / height : 1.0f, 1.0f, 500.0f,
                     0.0f);
  return p;
}

Mat44 Identity() {
  Mat44 m = {};
  m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
  return m;
}

// Returns m with an offset added, leaving m untouched. The offset sits in elements 12 to 14, the
// translation column of OpenGL's column-major layout. It is the right-hand factor, as the model
// matrix is in view times model, so it acts in m's own space.
Mat44 Translated(const Mat44 &m, float x, float y, float z) {
  Mat44 t = Identity(), out;
  t.m[12] = x;
  t.m[13] = y;
  t.m[14] = z;
  m.Mat44Multiply(out, t);
  return out;
}

// The up vector is fixed at +y, so eye and target must not lie straight above one another; the
// view would then have no defined sideways axis.
void LookAt(Mat44 &view, const float eye[4], const float target[4]) {
  static const float kUp[3] = {0.0f, 1.0f, 0.0f};
  view.Mat44LookAt(eye, target, kUp);
}

}  // namespace

// ---------------------------------------------------------------- OpenGL 2 base

cVexa_3DTestApp_GL2::cVexa_3DTestApp_GL2() {
  apiCode = 2;
  // Derived constructors run after this one and replace the id and texts with their own.
  testId = 2000;
  setTexts("OpenGL 2 Test", "OpenGL 2 skeleton test. Does nothing...");
}

bool cVexa_3DTestApp_GL2::createContext() {
  if (!cVexa_3DTestApp_GL_Common::createContext()) return false;
  // A 1.5 context is refused here and 2.0 is accepted. Later versions pass too.
  if (glMajor > 1) {
    WriteLog(&g_appLog, "%s - OpenGL 2 (%d.%d) context initialization ok.", name, glMajor, glMinor);
    return true;
  }
  ShowErrorBox("%s - this test requires an OpenGL 2.0 support.", name);
  return false;
}

// The program texts come from virtual hooks, so a later API level gets its own GLSL through this
// same code. On a failure the programs already built stay in their members for
// releaseOverlayResources.
bool cVexa_3DTestApp_GL2::createOverlayResources() {
  if (!cVexa_3DTestApp_GL_Common::createOverlayResources()) return false;
  const GlslProgramText &flat = flatColorProgramText(), &textured = texturedProgramText();
  flatColorShader = BuildTestProgram(name, flat.vertex, flat.pixel);
  if (!flatColorShader) return false;
  texturedShader = BuildTestProgram(name, textured.vertex, textured.pixel);
  if (!texturedShader) return false;
  for (cGpuShader *program : {flatColorShader, texturedShader}) {
    program->bind();
    // The matrix is uploaded once, so overlayMatrix must already hold its final value when this
    // runs.
    program->setUniformMatrix4fv("WorldViewProjectionMatrix", overlayMatrix.m);
    program->setUniform1i("colorMap", 0);
    // UVScale is set only from API level 3 up; this base has apiCode 2 and skips it.
    if (apiCode >= 3) program->setUniform1f("UVScale", 1.0f);
    program->unbind();
  }
  return true;
}

const GlslProgramText &cVexa_3DTestApp_GL2::flatColorProgramText() const { return kGL2ColorProgram; }
const GlslProgramText &cVexa_3DTestApp_GL2::texturedProgramText() const { return kGL2TexturedQuadProgram; }
const GlslProgramText &cVexa_3DTestApp_GL2::backgroundProgramText() const { return kTestVertexColorProgram; }

void cVexa_3DTestApp_GL2::renderBackgroundMesh() { backgroundMesh->renderOpenGL(&drawSettings); }

void cVexa_3DTestApp_GL2::releaseOverlayResources() {
  DeleteOwned(flatColorShader);
  DeleteOwned(texturedShader);
  cVexa_3DTestApp_GL_Common::releaseOverlayResources();
}

bool cVexa_3DTestApp_GL2::createBackground() {
  if (!cVexa_3DTestApp_GL_Common::createBackground()) return false;
  const GlslProgramText &text = backgroundProgramText();
  colorShader = BuildTestProgram(name, text.vertex, text.pixel);
  if (!colorShader) return false;
  colorShader->bind();
  colorShader->setUniformMatrix4fv("WorldViewProjectionMatrix", overlayMatrix.m);
  colorShader->unbind();
  return true;
}

void cVexa_3DTestApp_GL2::releaseBackground() {
  DeleteOwned(colorShader);
  cVexa_3DTestApp_GL_Common::releaseBackground();
}

bool cVexa_3DTestApp_GL2::createScene() { return true; }
void cVexa_3DTestApp_GL2::releaseScene() {}
void cVexa_3DTestApp_GL2::renderScene(float) {}
bool cVexa_3DTestApp_GL2::resolvePostFx() { return true; }

// Prepares the depth buffer and paints the background. Colour is not cleared: the background quad
// is what overwrites the previous frame. Returns false, with nothing drawn, when the context
// cannot be made current.
bool cVexa_3DTestApp_GL2::beginFrame(float) {
  if (!renderWindow || !renderWindow->makeCurrent(true)) return false;
  glViewport(0, 0, clientWidth, clientHeight);
  glEnable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
  // With the depth test off the quad neither tests nor writes depth, so the scene drawn afterwards
  // cannot be hidden by it.
  glDisable(GL_DEPTH_TEST);
  // The dirty flag is taken only inside this block, so a recolouring asked for before the quad or
  // its program exists stays pending.
  if (backgroundMesh && colorShader) {
    // A recolouring by K is uploaded once: the dirty flag is taken here.
    const bool dirty = backgroundDirty.exchange(0) != 0;
    if (dirty) {
      for (int i = 0; i < 4 && i < static_cast<int>(backgroundMesh->vertexCount); ++i) {
        const float *c = backgroundColors[i];
        backgroundMesh->colors[i] = vec4{c[0], c[1], c[2], c[3]};
      }
    }
    drawSettings.dirtyColors = dirty ? 1 : 0;
    drawSettings.useColors = 1;
    drawSettings.useNormals = 0;
    drawSettings.useTexcoords = 0;
    drawSettings.useTangents = 0;
    drawSettings.vboUsage = GL_STATIC_DRAW;
    colorShader->bind();
    renderBackgroundMesh();
    colorShader->unbind();
    // drawSettings outlives the frame, so the upload request is withdrawn as soon as the quad is
    // drawn.
    drawSettings.dirtyColors = 0;
  }
  glEnable(GL_DEPTH_TEST);
  return true;
}

void cVexa_3DTestApp_GL2::drawLogos(float) {
  GLOverlayPainter painter = overlayPainter();
  if (vendorLogo) painter.quad(vendorLogo, nullptr, 5, 20, 160, 43, OverlayBlend::Alpha, false);
  if (openglLogo)
    painter.quad(openglLogo, nullptr, clientWidth - 128, 15, 128, 64, OverlayBlend::InvGlow, false);
}

void cVexa_3DTestApp_GL2::drawTexturedQuad(int x, int y, int w, int h) {
  if (!gpuLogo) return;
  overlayPainter().quad(gpuLogo, nullptr, x, y, w, h, OverlayBlend::Additive, false);
}

// The width grows by the share of the run that dt seconds make up: at 1280 pixels and a limit of
// 60000 ms that is 21.3 pixels a second, or about 0.34 for a 16 ms frame. It is kept as a float
// because such steps would vanish in an integer. Without a time limit the bar does not advance.
void cVexa_3DTestApp_GL2::drawProgressBar(float dt) {
  if (g_runParams.maxTimeMs > 0)
    progressWidth += dt * static_cast<float>(clientWidth) /
                     (static_cast<float>(g_runParams.maxTimeMs) * 0.001f);
  static const float kBack[4] = {0.3f, 0.2f, 0.0f, 1.0f};
  static const float kBar[4] = {0.25f, 0.0f, 0.0f, 1.0f};
  GLOverlayPainter painter = overlayPainter();
  painter.quad(nullptr, kBack, 0, clientHeight - 30, clientWidth, 20, OverlayBlend::Additive, false);
  // The bar is 12 pixels high inside a 20 pixel strip, starting 4 pixels lower, which leaves an
  // even margin of 4 above and below.
  painter.quad(nullptr, kBar, 0, clientHeight - 26, static_cast<int>(progressWidth), 12,
               OverlayBlend::Additive, false);
}

void cVexa_3DTestApp_GL2::drawLoadMeter() {
  GLOverlayPainter painter = overlayPainter();
  DrawGpuGaugeBars(painter, LoadMeterGauge(clientHeight, 0), gpuRecords.data(),
                   static_cast<int>(gpuCount), clientHeight);
}

void cVexa_3DTestApp_GL2::drawThermometer() {
  // Unlike the load meter, this gauge is optional: it needs its option set and at least one GPU
  // record.
  if (gpuCount == 0 || !LoadFlag(g_runOptions.gpu_thermometer)) return;
  GLOverlayPainter painter = overlayPainter();
  DrawGpuGaugeBars(painter, ThermometerGauge(clientHeight, 0), gpuRecords.data(),
                   static_cast<int>(gpuCount), clientHeight);
}

// ---------------------------------------------------------------- Triangle (2001)

cVexa_3DTestApp_GL2_Triangle::cVexa_3DTestApp_GL2_Triangle() {
  testId = 2001;
  setTexts("Triangle of Death (GL2)",
           "%s: this OpenGL 2 test draws a simple triangle. Online score: N.A.");
  std::snprintf(infoUrl, sizeof infoUrl, "%s", "https://www.vexa-emberon.example/3d-tests/triangle/");
  onlineScore = 0;
  std::snprintf(presetMsaa, sizeof presetMsaa, "%s", "Off");
}

// Camera and model stay still, so the combined matrix is worked out and uploaded once here, and
// renderScene only has to bind the program. The eye is 2 units from the triangle, where the 60
// degree view reaches about 1.15 up and down, so corners at 1 and -1 fit.
bool cVexa_3DTestApp_GL2_Triangle::createScene() {
  projectionMatrix = SceneProjection(clientWidth, clientHeight);
  const float eye[4] = {0, 0, 2, 1}, target[4] = {0, 0, 0, 1};
  std::memcpy(cameraPosition, eye, sizeof eye);
  std::memcpy(cameraTarget, target, sizeof target);
  LookAt(viewMatrix, cameraPosition, cameraTarget);
  modelMatrix = Identity();
  triangleProgram = BuildTestProgram(name, kTestVertexColorProgram.vertex, kTestVertexColorProgram.pixel);
  if (!triangleProgram) return false;
  Mat44 viewModel, wvp;
  // The order matters: view times model first, then projection on the left, so that a vertex meets
  // model, view and projection in turn.
  viewMatrix.Mat44Multiply(viewModel, modelMatrix);
  projectionMatrix.Mat44Multiply(wvp, viewModel);
  triangleProgram->bind();
  triangleProgram->setUniformMatrix4fv("WorldViewProjectionMatrix", wvp.m);
  triangleProgram->unbind();
  return true;
}

void cVexa_3DTestApp_GL2_Triangle::releaseScene() { DeleteOwned(triangleProgram); }

void cVexa_3DTestApp_GL2_Triangle::renderScene(float) {
  if (!renderPayload.load() || !triangleProgram) return;
  glPolygonMode(GL_FRONT_AND_BACK, wireframe.load() ? GL_LINE : GL_FILL);
  triangleProgram->bind();
  glBegin(GL_TRIANGLES);
  glColor4f(1, 0, 0, 1);
  glVertex4f(-1, -1, 0, 1);
  glColor4f(0, 1, 0, 1);
  glVertex4f(0, 1, 0, 1);
  glColor4f(0, 0, 1, 1);
  glVertex4f(1, -1, 0, 1);
  glEnd();
  triangleProgram->unbind();
  // Polygon mode is global GL state; left on lines it would turn the overlay quads drawn later
  // into outlines as well.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// ---------------------------------------------------------------- Wavy Plane (2002)

int WavyPlaneSegments(int preset) { return preset == 1 ? 2000 : 1500; }

cVexa_3DTestApp_GL2_WavyPlane::cVexa_3DTestApp_GL2_WavyPlane() {
  testId = 2002;
  setTexts("Wavy Plane (GL2)",
           "%s: this OpenGL 2 test renders a wavy surface made up of millions faces and vertices. "
           "It requires a lot of vertex processing power. Online score: available.");
  std::snprintf(infoUrl, sizeof infoUrl, "%s", "https://www.vexa-emberon.example/3d-tests/wavy-plane/");
  onlineScore = 1;
}

// Uniforms that stay constant, such as lights, material and projection, are set once here; time,
// view and model matrices are only starting values that renderScene replaces each frame. A failure
// returns at once and leaves what was already made in the members for releaseScene.
bool cVexa_3DTestApp_GL2_WavyPlane::createScene() {
  static const TestProgramErrors kWaveErrors = {"%s - %s", "%s - %s",
                                                "%s - Shader program creation failed: %s"};
  projectionMatrix = SceneProjection(clientWidth, clientHeight);
  const float eye[4] = {0, 10, 15, 1}, target[4] = {0, 0, 0, 1};
  std::memcpy(cameraPosition, eye, sizeof eye);
  std::memcpy(cameraTarget, target, sizeof target);
  LookAt(viewMatrix, cameraPosition, cameraTarget);
  modelMatrix = Identity();

  waveProgram = BuildTestProgram(name, kTestWaveProgram.vertex, kTestWaveProgram.pixel, kWaveErrors);
  if (!waveProgram) return false;
  waveProgram->bind();
  waveProgram->setUniformMatrix4fv("ProjectionMatrix", projectionMatrix.m);
  waveProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  waveProgram->setUniformMatrix4fv("ModelMatrix", modelMatrix.m);
  waveProgram->setUniform4f("centerPosition", 0, 0, 0, 1);
  waveProgram->setUniform1f("time", 0.0f);
  waveProgram->setUniform1f("freq", 3.0f);
  waveProgram->setUniform4f("Light1Position", -20, 20, -20, 1);
  waveProgram->setUniform4f("Light1Diffuse", 0.6f, 0.6f, 0.6f, 1);
  waveProgram->setUniform4f("Light1Specular", 0.7f, 0.7f, 0.7f, 1);
  waveProgram->setUniform4f("Light2Position", 20, 20, 20, 1);
  waveProgram->setUniform4f("Light2Diffuse", 0.6f, 0.6f, 0.6f, 1);
  waveProgram->setUniform4f("Light2Specular", 0.7f, 0.7f, 0.7f, 1);
  waveProgram->setUniform4f("MaterialDiffuse", 0.4f, 0.6f, 0.8f, 1);
  waveProgram->setUniform4f("MaterialSpecular", 0.9f, 0.9f, 0.9f, 1);
  waveProgram->setUniform1f("MaterialShininess", 100.0f);
  waveProgram->unbind();

  const int n = WavyPlaneSegments(preset);
  planeMesh = new cMesh();
  planeMesh->createPlane(20.0f, 20.0f, n, n, false);
  planeFaces = static_cast<int32_t>(planeMesh->faceCount);
  planeVertices = static_cast<int32_t>(planeMesh->vertexCount);
  // An empty mesh is taken as a failed allocation; stopping here keeps the test from running and
  // scoring with nothing to draw.
  if (planeVertices == 0) {
    ShowErrorBox("%s - plane mesh of %dx%d cells could not be allocated", name, n, n);
    return false;
  }

  groundProgram = BuildTestProgram(name, kTestGroundProgram.vertex, kTestGroundProgram.pixel, kWaveErrors);
  if (!groundProgram) return false;
  groundProgram->bind();
  groundProgram->setUniform1i("colorMap", 0);
  groundProgram->setUniformMatrix4fv("ProjectionMatrix", projectionMatrix.m);
  groundProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  groundProgram->unbind();

  groundMesh = new cMesh();
  groundMesh->createPlane(20.0f, 20.0f, 4, 4, false);

  groundTexture = new cTexture();
  if (!LoadBuiltInImage(IDR_IMAGE_BACKGROUND, groundTexture)) {
    ShowErrorBox("%s - Ground texture loading failed", name);
    return false;
  }
  groundTexture->createOpenGL(false, true, FurTextureAnisotropy(4.0f));
  // Formatted once after the counts are known, so drawTestInfo only prints it.
  std::snprintf(infoLine, sizeof infoLine, "%s - %df / %dv", name, planeFaces, planeVertices);
  return true;
}

void cVexa_3DTestApp_GL2_WavyPlane::releaseScene() {
  DeleteOwned(planeMesh);
  DeleteOwned(waveProgram);
  DeleteOwned(groundMesh);
  DeleteOwned(groundProgram);
  DeleteOwned(groundTexture);
}

// Draws the textured ground first and the wave over it, since the wave is blended with what is
// already in the frame. Wireframe, blending and texture state are put back at the end for the
// overlay.
void cVexa_3DTestApp_GL2_WavyPlane::renderScene(float) {
  if (!renderPayload.load() || !waveProgram || !planeMesh) return;
  glPolygonMode(GL_FRONT_AND_BACK, wireframe.load() ? GL_LINE : GL_FILL);
  const float t = static_cast<float>(elapsedMs);
  // The camera circles the y axis at radius 15, one turn in about 31.4 seconds, while its height
  // swings between 8 and 16. At t = 0 it stands at (15, 12, 0), not at the eye set in createScene.
  // The fixed radius keeps the view from ever being vertical, as LookAt requires.
  cameraPosition[0] = 15.0f * std::cos(0.0002f * t);
  cameraPosition[1] = 4.0f * std::sin(0.0005f * t) + 12.0f;
  cameraPosition[2] = 15.0f * std::sin(0.0002f * t);
  cameraPosition[3] = 1.0f;
  LookAt(viewMatrix, cameraPosition, cameraTarget);

  cMeshDrawSettings settings;
  NYX5_InitMeshDrawSettings(&settings);
  if (groundTexture && groundProgram && groundMesh) {
    // Unit 0 has to match the 0 given to colorMap in createScene.
    g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, groundTexture->getGLTexture());
    // The ground lies 1 below the origin and the wave's plane 2 above it, so their base levels are
    // 3 units apart.
    const Mat44 groundModel = Translated(modelMatrix, 0.0f, -1.0f, 0.0f);
    groundProgram->bind();
    groundProgram->setUniformMatrix4fv("ModelMatrix", groundModel.m);
    groundProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
    settings.useNormals = 0;
    settings.useTexcoords = 1;
    groundMesh->renderOpenGL(&settings);
    groundProgram->unbind();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const Mat44 planeModel = Translated(modelMatrix, 0.0f, 2.0f, 0.0f);
  waveProgram->bind();
  // The shader gets seconds: 2500 ms becomes 2.5.
  waveProgram->setUniform1f("time", static_cast<float>(elapsedMs) * 0.001f);
  waveProgram->setUniformMatrix4fv("ViewMatrix", viewMatrix.m);
  waveProgram->setUniformMatrix4fv("ModelMatrix", planeModel.m);
  // The same settings object served the ground, so its normal and texcoord switches have to be
  // turned round before the wave is bound.
  settings.useNormals = 1;
  settings.useTexcoords = 0;
  settings.useColors = 0;
  // Millions of vertices are shaded on this thread by the software
  // rasteriser, which keeps to one processor: with a few runs side by side
  // one frame takes tens of seconds. Drawn in bands, a stop request waits
  // for one band, not for the frame.
  if (planeMesh->bindOpenGL(&settings)) {
    // With 4.5 million faces this makes 69 draws, the last starting at face 4456448. A stop
    // request ends the loop between bands and leaves the wave incomplete, but the unbinding and
    // state resets below still run.
    for (uint32_t first = 0; first < planeMesh->faceCount && !quitRequested.load(); first += kWavyPlaneBandFaces)
      planeMesh->drawFacesOpenGL(first, kWavyPlaneBandFaces);
    planeMesh->unbindOpenGL(&settings);
  }
  waveProgram->unbind();
  glDisable(GL_BLEND);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

bool cVexa_3DTestApp_GL2_WavyPlane::getScoreParams(char *text, size_t size) {
  if (!text || size == 0) return false;
  // The fields are average, minimum and maximum frame rate, then faces and vertices, joined by
  // underscores. Text that does not fit is cut off and the result is still true.
  std::snprintf(text, size, "%d_%d_%d_%d_%d", avgFps, minFps, maxFps, planeFaces, planeVertices);
  return true;
}

bool cVexa_3DTestApp_GL2_WavyPlane::getExtraInfo(char *text, size_t size) {
  if (!text || size == 0) return false;
  // Integer division drops the fraction, so 4500000 faces are reported as 4M.
  std::snprintf(text, size, "\n\r- Mesh plane: %dM faces, %dM vertices", planeFaces / 1000000,
                planeVertices / 1000000);
  return true;
}

void cVexa_3DTestApp_GL2_WavyPlane::drawTestInfo() {
  if (!font) return;
  font->drawTextOpenGL(10, textCursorY, 1.0f, 0.5f, 0.0f, 1.0f, "%s", infoLine);
  // Moves the shared cursor down one line so that the next text does not land on this one.
  textCursorY += 20;
}
