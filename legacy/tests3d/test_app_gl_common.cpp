/*
 * Gives the OpenGL tests their common ground: it makes the context, sets default states and
 * sampler objects, loads the overlay's logos, quads and font, and draws the on-screen display.
 * createContext comes first, because the version it stores in glMajor and glMinor decides whether
 * sampler objects are made and deleted, and whether fixed-function states are switched off before
 * text. drawOsd runs the display for a frame: DecideOsdParts picks the parts, and the helpers
 * below draw gauges, graphs, GPU list and text. The text blocks share textCursorY, each starting
 * where the one before it ended. Release methods delete GL objects, so they need the context to be
 * current still.
 */
#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "builtin_images.h"
#include "demo_data.h"
#include "font.h"
#include "gpu_shader.h"
#include "gpu_info.h"
#include "message_boxes.h"
#include "mesh.h"
#include "nyx5_gl.h"
#include "option_flags.h"
#include "polyline.h"
#include "gpu_probe_api.h"
#include "render_window.h"
#include "run_options.h"
#include "test3d_rules.h"
#include "test_app_gl.h"
#include "texture.h"

namespace {

const float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
const float kOrange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
const float kWarmup[4] = {1.0f, 0.4f, 0.1f, 1.0f};
const float kHelp[4] = {0.8f, 0.8f, 0.1f, 1.0f};

// Logos are uploaded without mipmaps, linear, anisotropy 4.
bool UploadLogo(cTexture *texture) { return texture->createOpenGL(false, true, 4.0f); }

// Lets a failed step show its box and leave in one return statement. The format must hold exactly
// one %s, which takes the test's name.
bool Fail(const char *format, const char *name) {
  ShowErrorBox(format, name);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- context

bool cVexa_3DTestApp_GL_Common::createContext() {
  // create takes the address of a window handle. Passing a local copy keeps the member window as
  // it is, whatever is written through that pointer.
  HWND target = window;
  // A null render window counts as a failed creation: the || stops before create is called on it.
  if (!renderWindow || !renderWindow->create(0, &target, clientWidth, clientHeight, apiCode,
                                             g_runOptions.aa_mode, false, fullscreen != 0,
                                             LoadFlag(g_runOptions.render_post_fx) != 0)) {
    ShowErrorBox("%s: render window creation failed!", name);
    return false;
  }
  // Without a swap interval the frame rate is not tied to the display's refresh, which a test that
  // measures speed needs.
  renderWindow->setSwapInterval(false);
  // Start from 1.0, so that a query which fills in nothing leaves a low version: SamplersAvailable
  // then says no, and the version checks of the OpenGL 3 and 4 tests refuse the context.
  glMajor = 1;
  glMinor = 0;
  NYX5_RenderWindow::getOpenGLVersion(glMajor, glMinor);
  return true;
}

// glGetString gives null when it fails, and the line in question is then left out of the log. The
// sample count read here is what finishInit and drawOsd go by, so this has to run before them.
bool cVexa_3DTestApp_GL_Common::logContextInfo() {
  if (const GLubyte *s = glGetString(GL_VERSION)) WriteLog(&g_appLog, "%s - OpenGL version: %s", name, s);
  if (const GLubyte *s = glGetString(GL_VENDOR)) WriteLog(&g_appLog, "%s - OpenGL vendor: %s", name, s);
  if (const GLubyte *s = glGetString(GL_RENDERER)) WriteLog(&g_appLog, "%s - OpenGL renderer: %s", name, s);
  msaaSamples = NYX5_RenderWindow::getNumSamples();
  WriteLog(&g_appLog, "%s - MSAA samples: %d", name, msaaSamples);
  return true;
}

// Empty defaults. drawOsd calls drawGui after its own parts, and releaseOverlayResources calls
// terminateGui before it deletes anything.
bool cVexa_3DTestApp_GL_Common::postContextInit() { return true; }
void cVexa_3DTestApp_GL_Common::terminateGui() {}
void cVexa_3DTestApp_GL_Common::drawGui() {}

bool cVexa_3DTestApp_GL_Common::setDefaultStates() {
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glDisable(GL_CULL_FACE);
  glShadeModel(GL_SMOOTH);
  glEnable(GL_DITHER);
  // The result is ignored on purpose: below OpenGL 3.3 there are no sampler objects, and each
  // texture's own filter settings apply instead.
  createSamplers();
  return true;
}

void cVexa_3DTestApp_GL_Common::releaseDefaultStates() { releaseSamplers(); }

namespace {
// Sampler objects are core from OpenGL 3.3 on. The version and the entry points must both be
// there: 3.2 fails even with all pointers loaded, while 4.0 passes through the first comparison.
// releaseSamplers asks the same question, so glMajor and glMinor must not change between creation
// and release.
bool SamplersAvailable(int major, int minor) {
  const auto &gl = g_nyx5GLEntryPoints;
  return (major > 3 || (major == 3 && minor >= 3)) && gl.GenSamplers && gl.DeleteSamplers &&
         gl.BindSampler && gl.SamplerParameteri && gl.SamplerParameterf;
}

// While a sampler is bound to a unit, its wrap and filter settings replace those of whatever
// texture is bound there. Changing a texture's own parameters then has no effect on drawing.
void SetSampler(GLuint sampler, GLint minFilter, float anisotropy) {
  const auto &gl = g_nyx5GLEntryPoints;
  gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
  gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
  gl.SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
  gl.SamplerParameteri(sampler, GL_TEXTURE_COMPARE_MODE, GL_NONE);
  gl.SamplerParameteri(sampler, GL_TEXTURE_COMPARE_FUNC, GL_NEVER);
}
}  // namespace

bool cVexa_3DTestApp_GL_Common::createSamplers() {
  if (!SamplersAvailable(glMajor, glMinor)) return false;
  const auto &gl = g_nyx5GLEntryPoints;
  gl.GenSamplers(1, &overlaySampler);
  // Unit 0 gets a filter that needs no mipmaps. The logos are uploaded without them, and a
  // mipmapped filter would make such a texture incomplete, so that it could not be sampled
  // properly.
  SetSampler(overlaySampler, GL_LINEAR, 1.0f);
  gl.BindSampler(0, overlaySampler);
  // The array is indexed by texture unit, hence the start at 1. These units filter between mipmap
  // levels, so a texture used there needs its mipmaps or another sampler bound for the draw.
  for (int unit = 1; unit <= 3; ++unit) {
    gl.GenSamplers(1, &samplers[unit]);
    SetSampler(samplers[unit], GL_LINEAR_MIPMAP_LINEAR, 16.0f);
    gl.BindSampler(static_cast<GLuint>(unit), samplers[unit]);
  }
  // A GL error from a parameter the context refuses (the depth-texture mode
  // is not a sampler state everywhere) is not worth failing for.
  while (glGetError() != GL_NO_ERROR) {
  }
  return true;
}

void cVexa_3DTestApp_GL_Common::releaseSamplers() {
  if (!SamplersAvailable(glMajor, glMinor)) return;
  const auto &gl = g_nyx5GLEntryPoints;
  // Deleting a bound sampler also takes it off its unit. The names are set to 0 so that a second
  // release finds nothing to delete.
  if (overlaySampler) gl.DeleteSamplers(1, &overlaySampler);
  overlaySampler = 0;
  for (uint32_t &s : samplers) {
    if (s) gl.DeleteSamplers(1, &s);
    s = 0;
  }
}

bool cVexa_3DTestApp_GL_Common::swapBuffers(float) {
  if (!renderWindow) return false;
  renderWindow->swapBuffers();
  return true;
}

// ---------------------------------------------------------------- overlay resources

bool cVexa_3DTestApp_GL_Common::createOverlayResources() {
  // Column by column, as OpenGL reads it, this maps the unit square to clip space: x becomes 2x -
  // 1, y becomes 2y - 1 and z changes sign. The point (0, 0) lands on (-1, -1), (0.5, 0.5) on the
  // centre (0, 0) and (1, 1) on (1, 1).
  static const float kOverlay[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
  std::memcpy(overlayMatrix.m, kOverlay, sizeof kOverlay);
  quadMesh = new cMesh();
  quadMesh->createQuad();
  texturedQuadMesh = new cMesh();
  texturedQuadMesh->createQuad();

  // Each texture is stored in its member before it is loaded, so after a failure
  // releaseOverlayResources still finds it and deletes it.
  openglLogo = new cTexture();
  if (!LoadBuiltInImage(IDR_IMAGE_OPENGL_LOGO, openglLogo) || !UploadLogo(openglLogo))
    return Fail("%s - OpenGL logo loading failed", name);

  vendorLogo = new cTexture();
  // Null and 0 to begin with, so that a lookup which finds nothing is caught by the check below
  // and not handed to loadFromMemory.
  const unsigned char *blob = nullptr;
  int size = 0;
  GetDemoBlob("VEXA_LOGO_03", &blob, &size);
  if (!blob || size <= 0 || !vendorLogo->loadFromMemory(blob, size))
    return Fail("%s - Vexa logo loading failed", name);
  // Both steps change the image in memory, so they come before the upload. The conversion to RGBA
  // goes first because the alpha values need a fourth channel to be written to.
  vendorLogo->rgbToRgba(nullptr, 0);
  vendorLogo->setAlphaFromLuminance(60);
  if (!UploadLogo(vendorLogo)) return Fail("%s - Vexa logo loading failed", name);

  gpuLogo = new cTexture();
  if (!LoadBuiltInImage(IDR_IMAGE_GPU_LOGO, gpuLogo) || !UploadLogo(gpuLogo))
    return Fail("%s - GPU logo loading failed", name);

  font = new cFont();
  // The font is made from the render window's device context, so createContext must have succeeded
  // before this runs.
  font->createOpenGL(renderWindow->getDC(), 12, "Arial");
  font->setViewport(0, 0, clientWidth, clientHeight);
  // Built once and then only printed by drawInfoLines. A later change to the run's size or AA mode
  // does not show until the overlay resources are made again.
  std::snprintf(titleLine, sizeof titleLine, "%s - %s, %dx%d (AA: %s)", "Vexa Emberon", name,
                g_runParams.width, g_runParams.height, g_runOptions.aa_mode);
  return true;
}

void cVexa_3DTestApp_GL_Common::releaseOverlayResources() {
  terminateGui();
  DeleteOwned(quadMesh);
  DeleteOwned(texturedQuadMesh);
  DeleteOwned(backgroundMesh);
  DeleteOwned(gpuLogo);
  DeleteOwned(openglLogo);
  DeleteOwned(vendorLogo);
  DeleteOwned(font);
  // The graph line is made again at the next run's first graph, for that
  // run's client size; its GL objects belong to this context.
  DeleteOwned(graphLine);
}

// Vertices 0 and 3 share the lighter colour and 1 and 2 the darker one, which gives a smooth
// gradient between the two pairs. The loop also stops at vertexCount, so a mesh with fewer than
// four vertices is not written past its end.
bool cVexa_3DTestApp_GL_Common::createBackground() {
  static const float kColors[4][4] = {
      {0.5f, 0.5f, 0.6f, 1}, {0.0f, 0.1f, 0.15f, 1}, {0.0f, 0.1f, 0.15f, 1}, {0.5f, 0.5f, 0.6f, 1}};
  backgroundMesh = new cMesh();
  backgroundMesh->createQuad();
  for (int i = 0; i < 4 && i < static_cast<int>(backgroundMesh->vertexCount); ++i)
    backgroundMesh->colors[i] = vec4{kColors[i][0], kColors[i][1], kColors[i][2], kColors[i][3]};
  return true;
}

void cVexa_3DTestApp_GL_Common::releaseBackground() { DeleteOwned(backgroundMesh); }

bool cVexa_3DTestApp_GL_Common::finishInit() {
  // Needs msaaSamples from logContextInfo. One sample or none means there is no multisampling to
  // switch on.
  if (msaaSamples > 1) glEnable(GL_MULTISAMPLE);
  WriteLog(&g_appLog, "%s - initialization done.", name);
  return true;
}

// ---------------------------------------------------------------- on-screen display

void cVexa_3DTestApp_GL_Common::drawOsd(float dt) {
  const bool benchmark = g_runParams.runMode == kRunModeBenchmark;
  const bool warmupDone = g_runResults.warmupDone != 0;
  // The progress bar and the temperature sampling come before the check on parts.indicators, so
  // the history goes on growing while the display is hidden and the graphs have no gap when it
  // returns.
  if (benchmark && warmupDone) drawProgressBar(dt);
  sampleTemperatures(dt);
  // The values are matched to OsdInputs by position. Most of them are bools, so two in the wrong
  // order would still compile and show the wrong part.
  const OsdParts parts = DecideOsdParts(OsdInputs{
      testId, benchmark, warmupDone, gpuCount > 0,
      LoadFlag(g_runOptions.visual_indicators) != 0, LoadFlag(g_runOptions.gpu_load_meter) != 0,
      LoadFlag(g_runOptions.gpu_thermometer) != 0, LoadFlag(g_runOptions.render_temp_graphs) != 0,
      LoadFlag(g_runOptions.render_gpu_monitor) != 0,
      LoadFlag(g_runOptions.render_general_indicators) != 0});
  if (!parts.indicators) return;
  // The overlay is drawn without multisampling, which comes back on at the end. The early return
  // sits above this line, so no path leaves it off.
  if (msaaSamples > 1) glDisable(GL_MULTISAMPLE);
  if (parts.loadMeter) {
    drawLoadMeter();
    drawLoadMeterLabels();
  }
  if (parts.thermometer) {
    drawThermometer();
    drawThermometerLabels();
  }
  if (parts.tempGraphs) {
    glViewport(0, 0, clientWidth, clientHeight);
    // drawTemperatureGraph works with the members graphMin and graphMax, while each GPU has a
    // range of its own. The lambda loads the GPU's range into the members, draws, and stores the
    // result, so that one GPU's scale does not spill into the next.
    DrawTemperatureGraphs(temperatureHistory, graphRange, gpuCount,
                          [this](int gpu, const std::vector<TemperatureSample> &history,
                                 float yOffset, TemperatureRange &range) {
                            graphMin = range.min;
                            graphMax = range.max;
                            drawTemperatureGraph(gpu, history, yOffset);
                            range.min = graphMin;
                            range.max = graphMax;
                          });
  }
  if (parts.gpuList) {
    glEnable(GL_SCISSOR_TEST);
    for (uint32_t i = 0; i < gpuCount; ++i) {
      // GL counts y from the bottom. In a window of 1280 x 720 the first box is at x 1120 and
      // covers y 600 to 700, 20 pixels below the top edge; the second starts at 450, which leaves
      // a gap of 50 pixels.
      const int y = clientHeight - 120 - 150 * static_cast<int>(i);
      glScissor(clientWidth - 160, y, 150, 100);
      drawTexturedQuad(clientWidth - 160, y, 150, 100);
    }
    // Must be off before the list is drawn, or its text would be clipped to the last box.
    glDisable(GL_SCISSOR_TEST);
    drawGpuList();
  }
  if (parts.infoBlock) drawInfoLines();
  drawGui();
  if (msaaSamples > 1) glEnable(GL_MULTISAMPLE);
}

// Made afresh for each use, so it picks up the present client size, shaders and font. The same
// quad fills both mesh slots and the same font both font slots. The two flags are true for the
// OpenGL 3 and 4 tests and false for a lower apiCode.
GLOverlayPainter cVexa_3DTestApp_GL_Common::overlayPainter() {
  return GLOverlayPainter(GLOverlayResources{texturedShader, flatColorShader, quadMesh, quadMesh,
                                             {font, font}, clientWidth, clientHeight},
                          apiCode >= 3, apiCode >= 3);
}

void cVexa_3DTestApp_GL_Common::drawGpuList() {
  // Lighting and the texture switch belong to the fixed-function pipeline. A core profile context
  // would answer these calls with a GL error, so they are kept to versions below 3.
  if (glMajor < 3) {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
  }
  glDisable(GL_BLEND);
  GLOverlayPainter painter = overlayPainter();
  // gpuRecords and gpuTexts must hold at least gpuCount entries here and in both label methods,
  // since only that count is passed along with the bare pointers.
  DrawGpuInfoList(painter, kOpenGLOverlayStyle, gpuRecords.data(), static_cast<int>(gpuCount),
                  clientWidth, clientHeight, nullptr, gpuTexts.data());
  // The painter uses this same font, so its viewport is set again for the text that follows.
  if (font) font->setViewport(0, 0, clientWidth, clientHeight);
}

void cVexa_3DTestApp_GL_Common::drawLoadMeterLabels() {
  GLOverlayPainter painter = overlayPainter();
  DrawGpuGaugeLabels(painter, LoadMeterGauge(clientHeight, 0), gpuRecords.data(),
                     static_cast<int>(gpuCount), clientWidth, clientHeight, gpuTexts.data());
}

void cVexa_3DTestApp_GL_Common::drawThermometerLabels() {
  GLOverlayPainter painter = overlayPainter();
  DrawGpuGaugeLabels(painter, ThermometerGauge(clientHeight, 0), gpuRecords.data(),
                     static_cast<int>(gpuCount), clientWidth, clientHeight, gpuTexts.data());
}

void cVexa_3DTestApp_GL_Common::drawInfoLines() {
  if (!font) return;
  if (glMajor < 3) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
  }
  glDisable(GL_DEPTH_TEST);
  font->setViewport(0, 0, clientWidth, clientHeight);
  const bool benchmark = g_runParams.runMode == kRunModeBenchmark;
  const bool warmupDone = g_runResults.warmupDone != 0;
  // The 20 pixels are left for the progress bar once the warm-up is over. During the warm-up the
  // notice takes y 10 and moves the title to 30, so the title stays in place when measuring
  // starts. In other modes it sits at 10.
  int y = benchmark && warmupDone ? 30 : 10;
  if (benchmark && !warmupDone) {
    font->drawTextOpenGL(10, y, kWarmup[0], kWarmup[1], kWarmup[2], kWarmup[3], "%s",
                         "Benchmarking - WARMING-UP...");
    y += 20;
  }
  font->drawTextOpenGL(10, y, kYellow[0], kYellow[1], kYellow[2], kYellow[3], "%s", titleLine);
  char text[256];
  FormatTestFramesLine(text, sizeof text, static_cast<uint32_t>(frames.load()), elapsedMs, fps,
                       avgFps);
  font->drawTextOpenGL(10, y + 20, kWhite[0], kWhite[1], kWhite[2], kWhite[3], "%s", text);
  GpuProbeApi *probe = ProgramGpuProbe();
  const char *renderer = probe ? probe->getGLRenderer() : nullptr;
  // The renderer name may be null, which %s must not be given, so an empty text takes its place.
  font->drawTextOpenGL(10, y + 40, kOrange[0], kOrange[1], kOrange[2], kOrange[3],
                       "OpenGL renderer: %s", renderer ? renderer : "");
  // The next free line, 90 in a benchmark and 70 otherwise. drawTestInfo may move it on by the
  // lines it prints, and drawHelp starts from what it leaves, so the order of these calls matters.
  textCursorY = y + 60;
  drawTestInfo();
  if (!benchmark) {
    drawHelp();
  } else if (warmupDone) {
    // Shown only after the warm-up.
    font->drawTextOpenGL(clientWidth / 2 - 10, 10, 1.0f, 1.0f, 1.0f, 1.0f, "%d %%",
                         TestBenchmarkPercent(elapsedMs, g_runParams.maxTimeMs));
  }
  // Set without looking at the earlier state: whatever is drawn next finds depth testing on.
  glEnable(GL_DEPTH_TEST);
}

void cVexa_3DTestApp_GL_Common::drawHelp() {
  if (!font) return;
  font->drawTextOpenGL(10, textCursorY, kHelp[0], kHelp[1], kHelp[2], kHelp[3], "%s",
                       "> F1: toggle help");
  // The help text also rules the gauges' place and size. All four settings are written on each
  // call, from fixed values while help is open and from the saved ones otherwise, so a lasting
  // change has to go into the saved members. drawOsd draws the gauges before this text, so a new
  // layout shows from the next frame.
  if (showHelp.load()) {
    g_runOptions.gpu_load_meter_y = 280;
    g_runOptions.gpu_thermometer_y = 280;
    g_runOptions.gpu_load_meter_height = 0.3f;
    g_runOptions.gpu_thermometer_height = 0.3f;
    static const char *const kLines[] = {
        "> ESC: quit",
        "> O: toggle OSI (On Screen Information)",
        "> I: toggle top-left block of information",
        "> F5: toggle GPU loadmeter",
        "> F6: toggle GPU thermometer",
        "> T: toggle temp. graphs",
        "> G: toggle GPU list",
        "> R: reset timer/FPS counters",
        "> SPACE: toggle payload rendering",
        "> K: toggle wireframe mode"};
    // Lines are 12 pixels apart. With textCursorY at 70 the ten lines run from 82 to 190.
    int y = textCursorY + 12;
    for (const char *line : kLines) {
      font->drawTextOpenGL(10, y, kHelp[0], kHelp[1], kHelp[2], kHelp[3], "%s", line);
      y += 12;
    }
  } else {
    g_runOptions.gpu_load_meter_y = savedLoadMeterY;
    g_runOptions.gpu_thermometer_y = savedThermometerY;
    g_runOptions.gpu_load_meter_height = savedLoadMeterHeight;
    g_runOptions.gpu_thermometer_height = savedThermometerHeight;
  }
}

// ---------------------------------------------------------------- 2D helpers

void cVexa_3DTestApp_GL_Common::begin2D(int width, int height, float zNear, float zFar) {
  // Opens a 2D section that end2D closes, so the two calls belong in pairs.
  Begin2DCompatOpenGL(renderWindow, width, height, zNear, zFar);
}

void cVexa_3DTestApp_GL_Common::end2D() { End2DCompatOpenGL(); }

void cVexa_3DTestApp_GL_Common::drawGraphLine(int pointCount) {
  DrawLineStripOpenGL(graphLine, pointCount);
}

void cVexa_3DTestApp_GL_Common::drawLine(const vec4 &from, const vec4 &fromColor, const vec4 &to,
                                         const vec4 &toColor, float width, int factor,
                                         unsigned short pattern) {
  DrawLineOpenGL(renderWindow, false, from, fromColor, to, toColor, width, factor, pattern);
}

void cVexa_3DTestApp_GL_Common::drawGraphText(int x, int y, const char *text) {
  if (font) font->setViewport(0, 0, clientWidth, clientHeight);
  DrawGraphTextOpenGL(font, x, y, text);
}

// Builds a program from the stages whose source is not null, so passing only vertex and fragment
// gives a plain two-stage program. The caller owns the result. On failure the box has already been
// shown, the half-built program is deleted and null comes back.
cGpuShader *cVexa_3DTestApp_GL_Common::createShaderProgram(const char *programName,
                                                           const char *vertex,
                                                           const char *tessControl,
                                                           const char *tessEvaluation,
                                                           const char *geometry,
                                                           const char *fragment) {
  struct Stage {
    const char *source;
    int stage;
    const char *error;
  };
  // Each row pairs a source with its stage and its error text, which takes the program's name and
  // then the error log.
  const Stage stages[] = {
      {vertex, cGpuShader::kStageVertex, "[%s] - vertex shader creation failed: %s"},
      {tessControl, cGpuShader::kStageTessControl, "[%s] - control shader creation failed: %s"},
      {tessEvaluation, cGpuShader::kStageTessEvaluation, "[%s] - evaluation shader creation failed: %s"},
      {geometry, cGpuShader::kStageGeometry, "[%s] - geometry shader creation failed: %s"},
      {fragment, cGpuShader::kStagePixel, "[%s] - pixel shader creation failed: %s"},
  };
  cGpuShader *program = new cGpuShader();
  for (const Stage &s : stages) {
    if (!s.source) continue;
    // The length includes the closing zero byte: a source of 100 characters is passed as 101.
    if (!program->loadShaderStageFromMemory(s.stage, s.source,
                                            static_cast<int>(std::strlen(s.source)) + 1)) {
      ShowErrorBox(s.error, programName, program->getErrorLog() ? program->getErrorLog() : "");
      DeleteOwned(program);
      return nullptr;
    }
  }
  // Stages that load one by one can still fail to work together, so the program is bound once as a
  // trial. It is unbound afterwards to leave no program current for the caller.
  if (!program->bind()) {
    ShowErrorBox("[%s] - shader program creation failed: %s", programName,
                 program->getErrorLog() ? program->getErrorLog() : "");
    DeleteOwned(program);
    return nullptr;
  }
  program->unbind();
  return program;
}
