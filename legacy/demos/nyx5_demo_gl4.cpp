// The Zelbench benchmark's life on an OpenGL 4 context: init in its fixed
// order, the frame with the sub-test sequencer, camera path, light
// animation and text HUD, and terminate.
#include "nyx5_demo_gl4.h"

#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "burn_in.h"
#include "demo_render_thread.h"
#include "font.h"
#include "gpu_info.h"
#include "gpu_shader.h"
#include "graphics_card_name.h"
#include "light.h"
#include "message_boxes.h"
#include "music_player.h"
#include "nyx5_demo_gl.h"
#include "option_flags.h"
#include "render_target.h"
#include "render_window.h"
#include "run_options.h"
#include "texture.h"
#include "zelbench_results.h"
#include "zelbench_sequencer.h"

namespace {

bool IsBenchmark() { return g_runParams.runMode == kRunModeBenchmark; }

// Logs what the GL error queue holds (at most a few entries: a context that
// lost its device repeats its error forever).
void LogGLErrors() {
  // Each glGetError call takes one entry out of the queue, and GL_NO_ERROR means it is empty.
  // Entries beyond the eighth wait for the next call.
  for (int i = 0; i < 8; ++i) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) return;
    WriteLog(&g_appLog, "OpenGL 4 - GL error 0x%04X.", static_cast<unsigned>(error));
  }
}

}  // namespace

// All six draw flags start at 1, so a run that isn't a benchmark shows the whole scene until the
// panel changes something. In a benchmark enterSubTest overwrites them. The asteroid arrays get
// their full size here, whatever count the preset chooses later.
cNyx5Demo_OpenGL_4::cNyx5Demo_OpenGL_4()
    : cNyx5Demo(kApiOpenGL4),
      msaaEnabled(false),
      msaaSamples(0),
      hudQuad(nullptr),
      groundMesh(nullptr),
      tessSphereMesh(nullptr),
      tessSphereMesh2(nullptr),
      asteroidMesh(nullptr),
      sceneLight1(nullptr),
      sceneLight2(nullptr),
      shadowMapTarget(nullptr),
      sceneTarget(nullptr),
      blurTargetA(nullptr),
      blurTargetB(nullptr),
      drawCubeField(1),
      drawPhysXParticles(1),
      drawFurryObject(1),
      drawTessSpheres(1),
      drawTessGround(1),
      drawPhysXClothes(1),
      dofFocus(kZelbenchInitialDofFocus),
      dofRange(kZelbenchInitialDofRange),
      asteroidPositions(kMaxAsteroids, vec4{0.0f, 0.0f, 0.0f, 1.0f}),
      asteroidOrientations(kMaxAsteroids, vec4{0.0f, 0.0f, 0.0f, 1.0f}),
      asteroidScales(kMaxAsteroids, vec4{0.0f, 0.0f, 0.0f, 1.0f}),
      furProgram(nullptr),
      zPassProgram(nullptr),
      zPassTessProgram(nullptr),
      shadowProgram(nullptr),
      shadowTessProgram(nullptr),
      asteroidProgram(nullptr),
      asteroidZPassProgram(nullptr),
      particleProgram(nullptr),
      particleShadowProgram(nullptr),
      blurVerticalProgram(nullptr),
      blurHorizontalProgram(nullptr),
      dofProgram(nullptr),
      hudProgram(nullptr),
      simpleColorProgram(nullptr),
      groundDiffuse(nullptr),
      groundDiffuse2(nullptr),
      groundBump(nullptr),
      groundNormal(nullptr),
      dbnSets{},
      flagSupportTexture(nullptr),
      flag1Texture(nullptr),
      flag2Texture(nullptr),
      particleTexture(nullptr),
      noiseTexture(nullptr),
      physxSdk(nullptr),
      clothScene(nullptr),
      clothGround(nullptr),
      fluidScene(nullptr),
      fluidGround(nullptr),
      physxOnGpu(0),
      flag1(nullptr),
      flag2(nullptr),
      fluid(nullptr),
      clothThread(nullptr),
      fluidThread(nullptr),
      clothThreadRun(0),
      fluidThreadRun(0),
      clothThreadStarted(false),
      fluidThreadStarted(false),
      clothStepBegun(false),
      fluidStepBegun(false),
      frameGpuCount(0),
      hudPreset{},
      hudSubTest{},
      hudGpu{},
      hudFps{},
      hudFrames{},
      hudFluid{},
      hudProgress{},
      window3d(nullptr) {
  // The defaults are filled in first, since doing it later would wipe the three fields set below.
  NYX5_InitMeshDrawSettings(&drawSettings);
  drawSettings.useNormals = 1;
  drawSettings.useTexcoords = 1;
  drawSettings.instanceCount = kMaxAsteroids;
}

cNyx5Demo_OpenGL_4::~cNyx5Demo_OpenGL_4() {}

// ------------------------------------------------------------------ init

bool cNyx5Demo_OpenGL_4::failInit(const char *message) {
  // A null message means the failing step has already told the user. The result is false in every
  // case, so callers can return this call directly. Passing the text through %s keeps a percent
  // sign in it from being read as a format.
  if (message) ShowErrorBox("%s", message);
  return false;
}

// The order matters: GL objects need the context, and the preset values have to be stored before
// the sub-test is entered. A failing step returns at once and releases nothing itself, so
// terminate has to cope with a half-built demo.
bool cNyx5Demo_OpenGL_4::init(HWND window, int width, int height) {
  window3d = window;
  // 1. The context.
  std::snprintf(apiLabel, sizeof apiLabel, "%s", "OpenGL 4");
  if (!cNyx5Demo::init(window, width, height)) return failInit("OpenGL initialization failed!");
  HWND target = window;
  if (!renderWindow->create(0, &target, width, height, kApiOpenGL4, g_runOptions.aa_mode,
                            g_runOptions.gl3_core_profile != 0, g_runParams.fullscreen != 0,
                            LoadFlag(g_runOptions.render_post_fx) != 0))
    return failInit("OpenGL 4 window creation failed!");
  // The version starts at 1.0, so a query that leaves it untouched is refused by the check below.
  int major = 1, minor = 0;
  NYX5_RenderWindow::getOpenGLVersion(major, minor);
  if (major < 4) return failInit("This test requires at least an OpenGL 4.0 support.");
  contextMajor = major;
  contextMinor = minor;
  std::snprintf(apiLabel, sizeof apiLabel, "OpenGL %d.%d", major, minor);
  WriteLog(&g_appLog, "OpenGL 4 (%d.%d) context with %s profile init ok.", major, minor,
           renderWindow->isCoreProfileOpenGL() ? "core" : "compatibility");
  // msaaEnabled comes from the option the user chose, while the sample count comes from the
  // context that was really created.
  msaaEnabled = ZelbenchMsaaEnabled(g_runOptions.aa_mode);
  g_systemInfo.msaaSamples = NYX5_RenderWindow::getNumSamples();
  renderWindow->setSwapInterval(false);

  // 2. The preset.
  const ZelbenchPresetValues preset = SelectZelbenchPreset(g_zelbenchPreset, height);
  std::snprintf(g_runParams.presetName, sizeof g_runParams.presetName, "%s", preset.name);
  g_runParams.tessLevelGround = preset.tessLevelGround;
  g_runParams.tessLevelSphere = preset.tessLevelSphere;
  g_runParams.tessLevelSphere2 = preset.tessLevelSphere2;
  g_runParams.asteroidCount = preset.asteroidCount;
  g_runParams.clothResolution = preset.clothResolution;
  g_runParams.fluidParticleLifetime = preset.fluidParticleLifetime;
  g_runParams.fluidEmitterRate = preset.fluidEmitterRate;
  g_runParams.zelbenchFurShells = preset.zelbenchFurShells;
  g_runParams.zelbenchFurLength = preset.zelbenchFurLength;

  // 3. The panel (a core context has no fixed-function state it could draw
  // with).
  if (!g_runOptions.gl3_core_profile) buildTweakBar(width, height);

  // 4. The overlay matrix: the unit square onto the whole viewport.
  std::memset(&hudMatrix, 0, sizeof hudMatrix);
  // The matrix is stored by columns and computes x' = 2x - 1, and the same for y. So 0 goes to -1,
  // 0.5 to the centre and 1 to the right or top edge.
  hudMatrix.m[0] = 2.0f;
  hudMatrix.m[5] = 2.0f;
  hudMatrix.m[10] = -1.0f;
  hudMatrix.m[15] = 1.0f;
  hudMatrix.m[12] = -1.0f;
  hudMatrix.m[13] = -1.0f;

  // 5.-8. Scene objects, programs, shadow map, textures, physics, the
  // asteroid field, particles, post-processing and fonts. Each step has
  // shown its own message when it fails.
  if (!createSceneObjects() || !createScenePrograms() || !createShadowMap() ||
      !loadSceneTextures() || !createPhysXObjects() || !createAsteroidField() ||
      !createParticlePrograms() || !createPostProcessing())
    return failInit(nullptr);
  // No result is checked: without a font drawTextHud simply returns, and the run goes on.
  createFonts();

  // 9. The logos again, without mipmaps.
  for (cTexture *logo : {vendorLogoTexture, gpuLogoTexture})
    if (logo) logo->createOpenGL(false, true, FurTextureAnisotropy(4.0f));

  // 10. The first sub-test of a benchmark.
  if (IsBenchmark()) {
    // The search starts at index 0. A result at or past the number of sub-tests means none is
    // enabled.
    const int first = ZelbenchNextEnabled(subTests, 0);
    if (first >= kZelbenchSubTestCount) {
      // With nothing to run, the index is still set to a valid record, because sceneKind and the
      // HUD read through it, and the run counts as finished from the start.
      currentSubTest.store(0);
      finished.store(1);
    } else {
      currentSubTest.store(first);
      // The first sub-test can start at 0 because frame holds the scene time still during the
      // warm-up.
      subTests[first].startTime = 0.0f;
      // Where a sub-test begins in the log: a person (or a script) that
      // looks at one sub-test finds its place without timing the run.
      WriteLog(&g_appLog, "Zelbench sub-test started: %s.", subTests[first].name);
      enterSubTest(subTests[first].kind);
      // The total length of the sub-tests is the base for the progress percentage in the HUD.
      g_runParams.maxTimeMs = ZelbenchTotalMs(subTests);
    }
  }

  // 11. The launcher's "Initializing Zelbench..." box.
  closeInitBox();

  // 12.-13. Display mode or placement, then show and focus the window.
  if (!enterFullscreenOrCentre(window)) return false;
  UpdateWindow(window);
  ShowWindow(window, SW_SHOW);
  // Nothing moves or changes size here. SWP_FRAMECHANGED makes Windows work out the window frame
  // anew.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  SetFocus(window);

  // 14. Music; a run without it stays silent.
  if (g_runOptions.enable_zelbench_music) startMusic();
  return true;
}

namespace {
void AudioToAppLog(const char *line) { WriteLog(&g_appLog, "%s", line); }
}  // namespace

// The log callback is installed before OpenAL starts, so messages from a failed start can reach
// the log too. If a step fails, musicPlayer stays as it was and frame finds no player to update.
void cNyx5Demo_OpenGL_4::startMusic() {
  SetAudioLog(AudioToAppLog);
  if (!InitOpenAL()) return;
  OggStreamPlayer *player = new OggStreamPlayer();
  char path[1200];
  // The folder name is joined without a separator, so programDir has to end in one.
  std::snprintf(path, sizeof path, "%sAudio/zik.ogg", g_app.programDir);
  if (!player->open(path)) {
    // A failed open undoes both earlier steps, the player and the OpenAL start.
    delete player;
    ShutdownOpenAL();
    return;
  }
  player->setVolume(255);
  // The demo owns the player from here until stopMusic deletes it.
  musicPlayer = player;
}

void cNyx5Demo_OpenGL_4::stopMusic() {
  OggStreamPlayer *player = static_cast<OggStreamPlayer *>(musicPlayer);
  // The member is cleared before the player is deleted, so a second call finds nothing to close
  // and no dangling pointer is left behind.
  musicPlayer = nullptr;
  if (player) {
    player->close();
    delete player;
  }
  // Harmless when OpenAL never started.
  ShutdownOpenAL();
}

void cNyx5Demo_OpenGL_4::closeInitBox() {
  if (g_app.initBoxWindow) {
    // The message is posted, not sent, so this doesn't wait for the box's own thread. Clearing the
    // handle lets terminate call this again without effect.
    PostMessageA(g_app.initBoxWindow, WM_CLOSE, 0, 0);
    g_app.initBoxWindow = nullptr;
  }
}

bool cNyx5Demo_OpenGL_4::enterFullscreenOrCentre(HWND window) {
  DEVMODEA mode;
  std::memset(&mode, 0, sizeof mode);
  mode.dmSize = sizeof mode;
  // Full screen starts from the current display mode and replaces only its size. dmFields tells
  // Windows to look at width and height, so colour depth and refresh rate are not requested.
  if (g_runOptions.fullscreen) {
    bool ok = EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) != 0;
    if (ok) {
      mode.dmPelsWidth = static_cast<DWORD>(g_runParams.width);
      mode.dmPelsHeight = static_cast<DWORD>(g_runParams.height);
      mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
      // CDS_FULLSCREEN marks the change as temporary: it isn't saved as the user's setting.
      ok = ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
    }
    if (!ok) {
      UnregisterClassA("Tuftor3DWindow", g_instance);
      g_app.burnInWindowClassRegistered = 0;
      g_displayModeChanged.store(0);
      return false;
    }
    // The flag records that the display mode really was switched, which is why the failure branch
    // clears it.
    g_displayModeChanged.store(1);
    return true;
  }
  // If the display size can't be read, the window stays where it is and the method still succeeds.
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
    RECT r;
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // The window is centred by its outer size, borders included. On a display 1920 wide a window
    // of 1280 gets x = 960 - 640 = 320.
    SetWindowPos(window, nullptr, static_cast<int>(mode.dmPelsWidth) / 2 - w / 2,
                 static_cast<int>(mode.dmPelsHeight) / 2 - h / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  return true;
}

// --------------------------------------------------------------- terminate

void cNyx5Demo_OpenGL_4::terminate() {
  closeInitBox();
  // The simulation threads use the physics objects and draw buffers: they
  // end before anything is released.
  stopSimulationThreads();
  // The fluid's GL buffers go with the physics objects: the context is
  // made current first.
  const bool context = renderWindow && renderWindow->isCreated();
  if (context) renderWindow->makeCurrent(true);
  releasePhysXObjects();
  if (context) {
    releaseFurLayers();
    for (cTexture *logo : {vendorLogoTexture, gpuLogoTexture})
      if (logo) logo->releaseOpenGL();
  }
  releaseSceneResources();
  shutdownTweakBar();
  stopMusic();
  // The base class comes last, since the steps above still use the render window and the logo
  // textures.
  cNyx5Demo::terminate();
}

// ---------------------------------------------------------- small operations

void cNyx5Demo_OpenGL_4::clearFrame() { ClearFrameOpenGL(*this); }

void cNyx5Demo_OpenGL_4::swapBuffers() {
  if (!renderWindow) return;
  // Errors are read before the swap, so they belong to the frame just drawn.
  if (g_runOptions.log_gl_errors) LogGLErrors();
  renderWindow->swapBuffers();
}

bool cNyx5Demo_OpenGL_4::uploadFurLayers() { return UploadFurLayersOpenGL(); }

bool cNyx5Demo_OpenGL_4::releaseFurLayers() { return ReleaseFurLayersOpenGL(); }

void cNyx5Demo_OpenGL_4::begin2D(int width, int height, float zNear, float zFar) {
  Begin2DCompatOpenGL(renderWindow, width, height, zNear, zFar);
}

void cNyx5Demo_OpenGL_4::end2D() { End2DCompatOpenGL(); }

void cNyx5Demo_OpenGL_4::drawLineStrip(int count) { DrawLineStripOpenGL(graphPolyline, count); }

void cNyx5Demo_OpenGL_4::drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1,
                                  float width, int stippleFactor, unsigned short stipplePattern) {
  DrawLineOpenGL(renderWindow, false, p0, c0, p1, c1, width, stippleFactor, stipplePattern);
}

void cNyx5Demo_OpenGL_4::drawGraphText(int x, int y, const char *text) {
  DrawGraphTextOpenGL(fonts[0], x, y, text);
}

// ---------------------------------------------------------------- sub-tests

void cNyx5Demo_OpenGL_4::enterSubTest(int kind) {
  // This turns a kind of sub-test into settings: light colour, ground parameters, draw flags and
  // depth of field. It runs once when a sub-test begins, and the frames that follow read the
  // results. The null tests let it run when a scene object is absent.
  const ZelbenchSubTestLook look = ZelbenchLookOfKind(kind);
  if (sceneLight1) sceneLight1->diffuse = look.light1Color;
  // A level of 1 leaves each patch undivided, so an untessellated ground uses the same mesh and
  // shader inputs as a tessellated one.
  const float levels = look.tessellatedGround ? g_runParams.tessLevelGround : 1.0f;
  if (groundMesh) {
    // The slots are fixed: 0 is the texture scale, 1 the bump scale, and 2 and 3 take the same
    // tessellation level.
    groundMesh->drawParams[0] = look.groundUVScale;
    groundMesh->drawParams[1] = look.groundBumpScale;
    groundMesh->drawParams[2] = levels;
    groundMesh->drawParams[3] = levels;
  }
  // The run's option byte: the choice shows in the panel; the user's own
  // setting (g_options, the settings file) stays as it was.
  StoreFlag(g_runOptions.render_post_fx, look.postFx ? 1 : 0);
  StoreFlag(drawCubeField, look.drawCubeField ? 1 : 0);
  StoreFlag(drawPhysXParticles, look.drawPhysXParticles ? 1 : 0);
  StoreFlag(drawFurryObject, look.drawFurryObject ? 1 : 0);
  StoreFlag(drawTessSpheres, look.drawTessSpheres ? 1 : 0);
  StoreFlag(drawTessGround, look.drawTessGround ? 1 : 0);
  StoreFlag(drawPhysXClothes, look.drawPhysXClothes ? 1 : 0);
  dofFocus = look.dofFocus;
  dofRange = look.dofRange;
}

int cNyx5Demo_OpenGL_4::sceneKind() const {
  // Outside a benchmark there is no running sub-test, so the combined scene supplies the camera
  // and lights.
  if (!IsBenchmark()) return kZelbenchCombined;
  // The index is used unchecked. That works because init and frame store only indexes that lie
  // inside the table.
  return subTests[currentSubTest.load()].kind;
}

void cNyx5Demo_OpenGL_4::applyCamera(int kind, float t) {
  // The camera depends on the kind and the time alone, not on the previous frame. So a slow and a
  // fast machine travel the same path, with fewer or more steps along it.
  const ZelbenchCamera camera = ZelbenchCameraOfKind(kind, t);
  cameraPosition = camera.eye;
  cameraTarget = camera.target;
  const float eye[3] = {camera.eye.x, camera.eye.y, camera.eye.z};
  const float target[3] = {camera.target.x, camera.target.y, camera.target.z};
  const float up[3] = {0.0f, 1.0f, 0.0f};
  view.Mat44LookAt(eye, target, up);
  // The aspect ratio comes from the current client size, so the projection is rebuilt for every
  // frame.
  ZelbenchProjection(camera.fovY, clientWidth, clientHeight, projection.m);

  const ZelbenchLightMove lights = ZelbenchLightsOfKind(kind, t, camera.eye);
  // Light 1 moves only in the kinds that ask for it. Otherwise it keeps its last position.
  if (lights.moveLight1 && sceneLight1) sceneLight1->position = lights.light1Position;
  if (sceneLight2) {
    sceneLight2->position = lights.light2Position;
    sceneLight2->target = lights.light2Target;
  }
}

// ------------------------------------------------------------------ frame

void cNyx5Demo_OpenGL_4::frame(float frameDt) {
  const bool benchmark = IsBenchmark();
  // Outside the benchmark and during its warm-up the sequencer stands still.
  const bool measuring = benchmark && g_runResults.warmupDone;

  // The music's buffers; a stream that ran dry starts again.
  if (OggStreamPlayer *player = static_cast<OggStreamPlayer *>(musicPlayer)) {
    if (player->update() && !player->isPlaying()) player->play();
  }

  // The sequencer. The index is computed here and published once, always
  // in range, so a simulation thread never counts into a record past the
  // last.
  if (measuring) {
    // The decision uses the scene time reached by the previous frame, because this frame's share
    // is added further down.
    const ZelbenchAdvance step = ZelbenchSequencerStep(subTests, currentSubTest.load(), sceneTime);
    if (step.step == ZelbenchStep::Finished) {
      // The score is taken from the counts once the run is finished: the
      // simulation threads stop counting first.
      stopSimulationThreads();
      currentSubTest.store(0);
      finished.store(1);
      // The last call returns before anything is drawn or swapped, so the previous picture stays
      // on screen.
      return;
    }
    if (step.step == ZelbenchStep::Switched) {
      currentSubTest.store(step.next);
      WriteLog(&g_appLog, "Zelbench sub-test started: %s.", subTests[step.next].name);
      enterSubTest(subTests[step.next].kind);
    }
  }

  if (!renderWindow || !renderWindow->isCreated()) return;
  // The time stands still during the warm-up, which keeps the camera at the start of its path and
  // gives the first sub-test its full length. Other modes advance from the first frame.
  if (!(benchmark && !g_runResults.warmupDone)) sceneTime += frameDt;
  renderWindow->makeCurrent(true);
  // The option is read after the sequencer, because a switch of sub-test may just have changed it.
  const bool postFx = LoadFlag(g_runOptions.render_post_fx) != 0;
  if (postFx && sceneTarget) {
    if (sceneTarget->isMultisample())
      sceneTarget->bindMultisample();
    else
      sceneTarget->bind();
  }
  // The count is 0 unless multisampling is on. The HUD's GPU line and its key both use this value.
  msaaSamples = 0;
  if (msaaEnabled) {
    if (postFx)
      glDisable(GL_MULTISAMPLE);
    else
      glEnable(GL_MULTISAMPLE);
    msaaSamples = NYX5_RenderWindow::getNumSamples();
  }
  glViewport(0, 0, clientWidth, clientHeight);
  const bool wireframe = LoadFlag(g_runOptions.wireframe) != 0;
  if (wireframe)
    glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
  else
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glEnable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  moveCameraByKeys(frameDt);

  applyCamera(sceneKind(), sceneTime);

  // Physics before drawing.
  if (LoadFlag(g_runOptions.physx_own_threads)) {
    startClothThread();
    startFluidThread();
  } else {
    // The inline steps take a fixed 0.005, not the frame time. What they begin here is finished
    // after the buffer swap, so the simulation can run while the frame is being drawn.
    stepClothInline(0.005f);
    stepFluidInline(0.005f);
  }

  // With all six parts off the scene passes are skipped, but post-processing and the overlays
  // still run.
  if (LoadFlag(drawCubeField) || LoadFlag(drawPhysXParticles) || LoadFlag(drawFurryObject) ||
      LoadFlag(drawTessSpheres) || LoadFlag(drawTessGround) || LoadFlag(drawPhysXClothes)) {
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
    drawScenePasses();
    // Filled polygons are restored at once, so wireframe mode does not reach the overlays.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  drawPostProcessing();
  if (g_runOptions.display_dm && shadowMapTarget) drawDepthMap();

  // This frame's copy of the GPU records, before anything reads it.
  frameGpuCount = refreshGpuRecords();
  sampleTemperatures(dt);
  // The overlays' unit quad winds clockwise; the scene passes leave
  // culling on without post-processing (each pass sets its own again).
  glDisable(GL_CULL_FACE);

  drawProgressBar(frameDt);
  drawGpuLogos();
  if (msaaEnabled && !LoadFlag(g_runOptions.render_post_fx)) glDisable(GL_MULTISAMPLE);
  if (frameGpuCount > 0) {
    drawLoadMeter();
    drawLoadMeterLabels();
    drawThermometer();
    drawThermometerLabels();
  }
  drawVendorLogo();
  drawGpuList();
  drawTemperatureGraphs();

  const bool core = g_runOptions.gl3_core_profile != 0;
  // The text needs fixed-function drawing, so a core context has none. A benchmark shows it
  // whenever the indicators are on, while other modes need the general indicators option too.
  if (LoadFlag(g_runOptions.visual_indicators) && !core &&
      (benchmark || g_runOptions.render_general_indicators)) {
    // The text goes through the fixed-function pipeline, which works only when no program is
    // bound.
    g_nyx5GLEntryPoints.UseProgram(0);
    drawTextHud();
  }
  if (!benchmark && LoadFlag(g_runOptions.visual_indicators) && g_runOptions.display_tweak_bar && !core)
    drawTweakBar();
  if (g_runOptions.enable_vt_osd_fix) glViewport(0, 0, clientWidth, clientHeight);

  frameReady();
  swapBuffers();

  if (!LoadFlag(g_runOptions.physx_own_threads)) {
    // Each inline step begun before drawing is completed here, so the next frame starts with none
    // open.
    finishClothInline();
    finishFluidInline();
  }
}

// Each line keeps its text together with a key made from the values it shows. The text is
// formatted again only when the key changes, which saves most of the string work per frame. A
// value added to a line must therefore also go into its key.
void cNyx5Demo_OpenGL_4::drawTextHud() {
  cFont *font = fonts[0];
  if (!font) return;
  const bool benchmark = IsBenchmark();
  const bool warmingUp = benchmark && !g_runResults.warmupDone;
  // y moves down by 20 per line. The warm-up notice takes the place at 60 and pushes the rest down
  // to 80.
  int y = 60;
  if (warmingUp) {
    font->drawTextOpenGL(10, y, 1.0f, 0.4f, 0.1f, 1.0f, "%s", "Benchmarking - WARMING-UP...");
    y = 80;
  }

  const int preset = g_zelbenchPreset;
  const bool onGpu = g_app.physxOnGpu != 0;
  // The preset is doubled and the last bit tells GPU from CPU physics: preset 3 gives 7 on the GPU
  // and 6 otherwise.
  font->drawTextOpenGL(10, y, 1, 1, 1, 1, "%s", HudText(hudPreset.text, hudPreset.key,
                                                          preset * 2 + (onGpu ? 1 : 0), [&] {
    FormatZelbenchPresetLine(hudPreset.text, sizeof hudPreset.text, preset,
                             g_runParams.presetName, onGpu);
  }));
  y += 20;

  if (benchmark && g_runOptions.api3d == kApiOpenGL4) {
    const ZelbenchSubTest &record = subTests[currentSubTest.load()];
    // Tenths of a percent and the record decide the text.
    const float share = record.durationSeconds > 0.0f
                            ? (sceneTime - record.startTime) / record.durationSeconds
                            : 0.0f;
    // The record index fills the upper digits and the tenths of a percent the lower ones. Record 2
    // at a share of 0.4567 gives 200000456. A record of zero length gets a share of 0, which
    // avoids the division.
    const int64_t key = currentSubTest.load() * 100000000LL + static_cast<int64_t>(share * 1000.0f);
    font->drawTextOpenGL(10, y, 1.0f, 0.5f, 0.1f, 1.0f, "%s",
                         HudText(hudSubTest.text, hudSubTest.key, key, [&] {
                           FormatZelbenchSubTestLine(hudSubTest.text, sizeof hudSubTest.text,
                                                     record, sceneTime);
                         }));
    y += 20;
  }

  // Width, height and samples sit in separate bit ranges, so they don't mix as long as height and
  // sample count stay below 2 to the power of 20.
  const int64_t gpuKey = (static_cast<int64_t>(g_runParams.width) << 40) ^
                         (static_cast<int64_t>(g_runParams.height) << 20) ^ msaaSamples;
  font->drawTextOpenGL(10, y, 1, 1, 1, 1, "%s", HudText(hudGpu.text, hudGpu.key, gpuKey, [&] {
    FormatZelbenchGpuLine(hudGpu.text, sizeof hudGpu.text, PrimaryGpuNameForHud(),
                          g_runParams.width, g_runParams.height, msaaSamples);
  }));
  y += 20;

  const int last = g_runResults.lastFps, lo = g_runResults.minFps, hi = g_runResults.maxFps,
            avg = g_runResults.avgFps;
  // The four rates are packed like digits in base 40009, so different sets get different keys
  // while each rate is below that number. The result then stays under the limit of 64 signed bits.
  const int64_t fpsKey = ((static_cast<int64_t>(last) * 40009 + lo) * 40009 + hi) * 40009 + avg;
  font->drawTextOpenGL(10, y, 1, 1, 1, 1, "%s", HudText(hudFps.text, hudFps.key, fpsKey, [&] {
    std::snprintf(hudFps.text, sizeof hudFps.text, "FPS: %d (min:%d, max:%d, avg:%d)", last, lo,
                  hi, avg);
  }));
  y += 20;

  const uint32_t frames = g_benchmarkFrames.load(), elapsed = g_benchmarkElapsedMs.load();
  // The lower 24 bits hold whole seconds. A 32-bit millisecond count gives at most 4294967
  // seconds, which fits, so the frame count above is not disturbed.
  const int64_t framesKey = (static_cast<int64_t>(frames) << 24) ^ (elapsed / 1000);
  font->drawTextOpenGL(10, y, 1, 1, 1, 1, "%s",
                       HudText(hudFrames.text, hudFrames.key, framesKey, [&] {
                         FormatZelbenchFramesLine(hudFrames.text, sizeof hudFrames.text, frames,
                                                  elapsed);
                       }));
  y += 20;

  const int particles = fluidParticleCount();
  if (particles != 0) {
    font->drawTextOpenGL(10, y, 1, 1, 1, 1, "%s",
                         HudText(hudFluid.text, hudFluid.key, particles, [&] {
                           FormatZelbenchFluidLine(hudFluid.text, sizeof hudFluid.text, particles);
                         }));
  }

  if (benchmark && g_runResults.warmupDone) {
    // A limit of zero or less becomes 0, and the key below then skips the division.
    const uint32_t maxMs = g_runParams.maxTimeMs > 0 ? static_cast<uint32_t>(g_runParams.maxTimeMs) : 0;
    // The key is the whole percentage: 30000 ms of 120000 gives 25. The product is computed in 64
    // bits because in 32 it would overflow after about 42.9 million ms.
    const int64_t key = maxMs ? static_cast<int64_t>(uint64_t{elapsed} * 100u / maxMs) : 0;
    // The progress stands near the middle of the top edge. The shift of 10 pixels to the left
    // allows roughly for half the width of the text.
    font->drawTextOpenGL(clientWidth / 2 - 10, 10, 1, 1, 1, 1, "%s",
                         HudText(hudProgress.text, hudProgress.key, key, [&] {
                           FormatZelbenchProgress(hudProgress.text, sizeof hudProgress.text,
                                                  elapsed, maxMs);
                         }));
  }
}
