// The Zelbench demo driven directly on this thread in a 320x240 window:
// init in a benchmark run, long synthetic frame times that walk the
// sequencer through every sub-test, GL errors checked after every frame,
// a read-back of each sub-test for a person to look at, and terminate.
#include "app_state.h"
#include "gpu_info.h"
#include "live_objects.h"
#include "nx_standin.h"
#include "demo_render_thread.h"
#include "nyx5_demo_gl4.h"
#include "render_target.h"
#include "render_window.h"
#include "tweakbar.h"
#include "run_options.h"
#include "zelbench_results.h"
#include "gpu_shader.h"
#include "message_boxes.h"
#include "zelbench_glsl.h"
#include "zelbench_programs.h"
#include "test_support/progress_wait.h"

#include <windows.h>

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A window whose client area is exactly width x height.
HWND MakeWindow(int width, int height) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = PlainProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ZelbenchTestWindow";
    registered = RegisterClassA(&wc) != 0;
  }
  RECT r{0, 0, width, height};
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  AdjustWindowRect(&r, style, FALSE);
  return CreateWindowExA(0, "ZelbenchTestWindow", "Zelbench test", style, 0, 0, r.right - r.left,
                         r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Back buffer of the frame the observer sees, and the sub-test it showed.
struct Shot {
  int index;
  std::vector<uint8_t> pixels;
};
std::vector<Shot> g_shots;
int g_lastShotIndex = -1;

void CaptureFirstFrameOfEachSubTest(cNyx5Demo &demo, uint32_t) {
  const int index = demo.currentSubTest.load();
  if (index == g_lastShotIndex) return;
  g_lastShotIndex = index;
  Shot shot{index, std::vector<uint8_t>(static_cast<size_t>(demo.clientWidth) * demo.clientHeight * 4)};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, demo.clientWidth, demo.clientHeight, GL_RGBA, GL_UNSIGNED_BYTE,
               shot.pixels.data());
  g_shots.push_back(std::move(shot));
}

// Bright pixels in the HUD's text rows (10 pixels from the left, 60 to
// 180 from the top).
int HudPixels(const std::vector<uint8_t> &image, int w, int h) {
  int bright = 0;
  for (int y = 55; y < 180 && y < h; ++y)
    for (int x = 8; x < 300 && x < w; ++x) {
      const uint8_t *p = image.data() + 4 * ((h - 1 - y) * w + x);
      if (p[0] + p[1] + p[2] > 450) ++bright;
    }
  return bright;
}

// The program folder (flags under Graphics/) is this test program's.
void SetProgramDirToTestFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (char *slash = std::strrchr(path, '\\')) slash[1] = '\0';
  std::snprintf(g_app.programDir, sizeof g_app.programDir, "%s", path);
}

// Share of the picture that is not (near) black.
double LitShare(const std::vector<uint8_t> &image) {
  size_t lit = 0;
  for (size_t i = 0; i + 3 < image.size(); i += 4)
    if (image[i] + image[i + 1] + image[i + 2] > 45) ++lit;
  return static_cast<double>(lit) / static_cast<double>(image.size() / 4);
}

class ZelbenchDemo : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingsToDefaults(g_options);
    g_options.display_gui = 0;
    g_options.display_tweak_bar = 0;
    g_options.enable_zelbench_music = 0;
    g_options.physx_own_threads = 0;
    g_runParams = RunParameters{};
    g_runParams.width = kWidth;
    g_runParams.height = kHeight;
    g_runParams.clientWidth = kWidth;
    g_runParams.clientHeight = kHeight;
    g_runParams.fullscreen = 0;
    g_runResults = RunResults{};
    g_zelbenchPreset = kZelbenchPresetStress;
    g_app.gpuInfo = nullptr;
    g_app.gpuCount = 0;
    SetProgramDirToTestFolder();
    g_runOptions = g_options;  // as StartBurnIn takes them
    window = MakeWindow(kWidth, kHeight);
    ASSERT_NE(nullptr, window);
  }
  void TearDown() override {
    SetDemoFrameObserverForTesting(nullptr);
    SetSimulationThreadCreatorForTesting(nullptr);
    if (demo) {
      demo->terminate();
      delete demo;
    }
    if (window) DestroyWindow(window);
    Pump();
    g_app.gpuInfo = nullptr;
    g_app.gpuCount = 0;
    ResetSettingsToDefaults(g_options);
    g_runOptions = g_options;
  }
  // One frame of dt seconds as the render thread calls it.
  void Frame(float dt) {
    demo->dt = dt;
    demo->frame(dt);
    Pump();
  }
  // One simulated GPU for the overlays (before init: the demo sizes its
  // copy of the table then).
  void UseOneGpu(float load, float temperature) {
    gpu = GpuInfo{};
    std::snprintf(gpu.name, sizeof gpu.name, "%s", "Vexa Test Board");
    gpu.nameLength = 15;
    gpu.load = load;
    gpu.temperature = temperature;
    gpu.hasBoostInfo = 1;
    gpu.powerPercent = 97.0f;
    gpu.coreClock = 900.0f;
    gpu.memoryClock = 1250.0f;
    gpu.voltage = 1.05f;
    g_app.gpuInfo = &gpu;
    g_app.gpuCount = 1;
  }
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;
  GpuInfo gpu;
  HWND window = nullptr;
  cNyx5Demo_OpenGL_4 *demo = nullptr;
};

TEST_F(ZelbenchDemo, BenchmarkEntersEachSubTestInTurnWithoutGlErrorAndStepsInline) {
  g_runParams.runMode = kRunModeBenchmark;
  g_runResults.warmupDone = 1;  // the sequencer runs from the first frame
  UseOneGpu(80.0f, 72.0f);  // the pictures show the meters and the GPU list
  g_shots.clear();
  g_lastShotIndex = -1;
  SetDemoFrameObserverForTesting(CaptureFirstFrameOfEachSubTest);
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  EXPECT_EQ(130000, g_runParams.maxTimeMs);
  EXPECT_STREQ("Zelbench demo mode", g_runParams.presetName);
  EXPECT_EQ(40000, g_runParams.asteroidCount);
  EXPECT_EQ(0, demo->currentSubTest.load());
  EXPECT_EQ(1, demo->drawFurryObject);
  EXPECT_EQ(0, demo->drawCubeField);
  EXPECT_EQ(GL_NO_ERROR, glGetError()) << "after init";

  // 10 s frames (each draws the whole scene): the first record counts the
  // frames at 0 and 10 s; each later one loses its switching frame.
  std::vector<int> order;
  int frames = 0;
  while (!demo->finished.load() && frames < 100) {
    Frame(10.0f);
    ++frames;
    const GLenum error = glGetError();
    EXPECT_EQ(GL_NO_ERROR, error) << "frame " << frames << " in sub-test "
                                  << demo->currentSubTest.load();
    const int index = demo->currentSubTest.load();
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 5);
    if (!demo->finished.load() && (order.empty() || order.back() != index)) order.push_back(index);
  }
  ASSERT_TRUE(demo->finished.load());
  EXPECT_EQ(0, demo->currentSubTest.load());
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4}), order);
  const int expected[] = {2, 1, 1, 1, 4};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(expected[i], demo->subTests[i].frames) << i;
    EXPECT_FLOAT_EQ(20.0f * i, demo->subTests[i].startTime) << i;
  }
  // Inline (the fixture's choice), each frame that shows a part steps it
  // once: the PhysX and the combined sub-tests count one step per frame plus
  // the step of the frame that switched to them (which counts for no frame
  // record); the others none.
  const ZelbenchSubTest *t = demo->subTests;
  for (int i : {0, 1, 3}) {
    EXPECT_EQ(0, t[i].clothSimulations) << i;
    EXPECT_EQ(0, t[i].fluidSimulations) << i;
  }
  for (int i : {2, 4}) {
    EXPECT_EQ(t[i].frames + 1, t[i].clothSimulations) << i;
    EXPECT_EQ(t[i].frames + 1, t[i].fluidSimulations) << i;
  }
  EXPECT_EQ(t[2].clothSimulations + t[4].clothSimulations, demo->totalClothSimulations);
  EXPECT_EQ(t[2].fluidSimulations + t[4].fluidSimulations, demo->totalFluidSimulations);
  EXPECT_EQ(nullptr, demo->clothThread);
  EXPECT_EQ(nullptr, demo->fluidThread);
  EXPECT_GT(demo->fluidParticleCount(), 0) << "the emitters have made particles";
  EXPECT_EQ(1, g_runOptions.render_post_fx) << "the combined test leaves post-processing on";
  EXPECT_EQ(1, demo->drawCubeField);

  ASSERT_EQ(5u, g_shots.size());
  for (const Shot &shot : g_shots) {
    SCOPED_TRACE(shot.index);
    stbi_flip_vertically_on_write(1);
    const std::string file = "zelbench_subtest" + std::to_string(shot.index) + ".png";
    stbi_write_png(file.c_str(), kWidth, kHeight, 4, shot.pixels.data(), kWidth * 4);
    EXPECT_GT(HudPixels(shot.pixels, kWidth, kHeight), 100) << "no HUD text in " << file;
    EXPECT_GT(LitShare(shot.pixels), 0.4) << "the scene is not drawn in " << file;
  }

  demo->terminate();
  EXPECT_EQ(nullptr, demo->renderWindow);
  demo->terminate();  // a second terminate does nothing
}

// The camera and the sequencer come before the scene passes: the frames
// draw no part of the scene (the combined sub-test draws them all).
void HideTheScene(cNyx5Demo_OpenGL_4 &demo) {
  demo.drawCubeField = demo.drawPhysXParticles = demo.drawFurryObject = 0;
  demo.drawTessSpheres = demo.drawTessGround = demo.drawPhysXClothes = 0;
}

TEST_F(ZelbenchDemo, StressRunCirclesAtRadius150AndNeverFinishes) {
  g_runParams.runMode = kRunModeStability;
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  HideTheScene(*demo);
  for (int i = 0; i < 4; ++i) {
    Frame(0.5f);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
  }
  EXPECT_EQ(0, demo->finished.load());
  EXPECT_EQ(0, demo->subTests[0].frames) << "no sequencer in a stress run";
  EXPECT_FLOAT_EQ(2.0f, demo->sceneTime);
  const float radius = std::sqrt(demo->cameraPosition.x * demo->cameraPosition.x +
                                 demo->cameraPosition.z * demo->cameraPosition.z);
  EXPECT_NEAR(150.0f, radius, 1e-3);
  EXPECT_EQ(0, demo->msaaSamples) << "aa_mode Off";
}

TEST_F(ZelbenchDemo, WarmUpHoldsTheSceneClockAndTheSequencer) {
  g_runParams.runMode = kRunModeBenchmark;
  g_runResults.warmupDone = 0;
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  Frame(1.0f);
  Frame(1.0f);
  EXPECT_EQ(0.0f, demo->sceneTime);
  EXPECT_EQ(0, demo->subTests[0].frames);
  g_runResults.warmupDone = 1;
  Frame(1.0f);
  Frame(1.0f);
  EXPECT_EQ(2, demo->subTests[0].frames);
  EXPECT_FLOAT_EQ(2.0f, demo->sceneTime);
}

TEST_F(ZelbenchDemo, CompetitionPresetAtHeight720) {
  g_runParams.runMode = kRunModeBenchmark;
  g_zelbenchPreset = kZelbenchPresetP;
  demo = new cNyx5Demo_OpenGL_4();
  // The preset goes by the height given to init, not the window's.
  ASSERT_TRUE(demo->init(window, kWidth, 720));
  EXPECT_STREQ("Vexa Emberon Competition Dec 2011 preset", g_runParams.presetName);
  EXPECT_EQ(50, g_runParams.clothResolution);
  EXPECT_EQ(3000, g_runParams.fluidEmitterRate);
}


// Lines of the program log written since `from` (the log is shared by the
// cases of this program).
std::string LogSince(size_t from) {
  std::ifstream in("emberon_log.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  return from < all.size() ? all.substr(from) : std::string();
}

size_t LogSize() { return LogSince(0).size(); }

int Count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

struct PhysicsCase {
  int hardwareUnits;
  int enableGpu;
  bool gpuPath;
  const char *line;
  bool failHardwareScenes = false;
};

class ZelbenchPhysics : public ZelbenchDemo, public ::testing::WithParamInterface<PhysicsCase> {
protected:
  void TearDown() override {
    ZelbenchDemo::TearDown();
    physics::ResetNxStandIn();
  }
};

// The code path by option and hardware: the log line, the choice in
// AppState, the scenes' type and the cloth's and fluid's hardware bits,
// which follow the scene actually made (a failed hardware scene gives a
// software one, whose cloth and fluid must not ask for hardware).
TEST_P(ZelbenchPhysics, CodePathByOptionAndHardware) {
  const PhysicsCase &c = GetParam();
  physics::NxStandInSettings settings;
  settings.hardwareUnits = c.hardwareUnits;
  settings.failHardwareScenes = c.failHardwareScenes;
  physics::SetNxStandIn(settings);
  g_runOptions.enable_gpu_physx = static_cast<OptionFlag>(c.enableGpu);
  g_runParams.runMode = kRunModeStability;
  g_zelbenchPreset = kZelbenchPresetP;
  const size_t before = LogSize();
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, 720));
  const std::string log = LogSince(before);
  EXPECT_NE(std::string::npos, log.find(c.line)) << log;
  EXPECT_NE(std::string::npos, log.find("NVIDIA PhysX engine version 2.8.4 successfully started."));
  EXPECT_NE(std::string::npos, log.find("NVIDIA PhysX startup ok."));
  EXPECT_EQ(c.gpuPath ? 1 : 0, g_app.physxOnGpu);
  ASSERT_NE(nullptr, demo->clothScene);
  ASSERT_NE(nullptr, demo->fluidScene);
  const NxSimulationType type = c.gpuPath ? NX_SIMULATION_HW : NX_SIMULATION_SW;
  EXPECT_EQ(type, demo->clothScene->getSimType());
  EXPECT_EQ(type, demo->fluidScene->getSimType());
  EXPECT_EQ(0x4Cu, demo->clothScene->getFlags()) << "SDK threads (the option's default)";
  ASSERT_NE(nullptr, demo->flag1);
  ASSERT_NE(nullptr, demo->flag2);
  EXPECT_EQ(c.gpuPath, (demo->flag1->cloth->getFlags() & NX_CLF_HARDWARE) != 0);
  EXPECT_EQ(c.gpuPath, (demo->fluid->fluid->getFlags() & NX_FF_HARDWARE) != 0);
  // Resolution 50 at height 720: a 51 x 51 plane, receive buffers of 7803.
  EXPECT_EQ(7803u, demo->flag1->clothMesh->vertexCount);
  EXPECT_EQ(7803u, demo->flag1->meshData.maxVertices);
  demo->terminate();
  EXPECT_NE(std::string::npos, LogSince(before).find("NVIDIA PhysX shutdown ok."));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ZelbenchPhysics,
    ::testing::Values(
        PhysicsCase{0, 0, false, "NVIDIA PhysX engine - PhysX CPU codepath selected."},
        PhysicsCase{2, 0, false, "NVIDIA PhysX engine - PhysX CPU codepath selected."},
        PhysicsCase{0, 1, false,
                    "NVIDIA PhysX: PhysX hardware not detected. PhysX CPU codepath will be used."},
        PhysicsCase{2, 1, true, "NVIDIA PhysX engine - # of GPUs/PPUs detected: 2."},
        PhysicsCase{1, 1, false,
                    "NVIDIA PhysX: no hardware scene could be created. PhysX CPU codepath will be used.",
                    true}),
    [](const ::testing::TestParamInfo<PhysicsCase> &info) {
      return "Units" + std::to_string(info.param.hardwareUnits) + "Gpu" +
             std::to_string(info.param.enableGpu) + (info.param.failHardwareScenes ? "HwSceneFails" : "");
    });

// With the program's own threads, both start at the first frame of the
// PhysX sub-test, once, and count their steps into it; terminate ends them
// before anything is released.
TEST_F(ZelbenchDemo, OwnThreadsStartOnceAtThePhysxSubTest) {
  g_runOptions.physx_own_threads = 1;
  g_runOptions.physx_sdk_threads = 0;
  g_runParams.runMode = kRunModeBenchmark;
  g_runResults.warmupDone = 1;
  const size_t before = LogSize();
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  // Frames of 20 s: one in each sub-test before it.
  while (demo->currentSubTest.load() < kZelbenchPhysX) {
    EXPECT_EQ(nullptr, demo->clothThread) << "not before the PhysX sub-test";
    Frame(20.0f);
  }
  ASSERT_NE(nullptr, demo->clothThread);
  ASSERT_NE(nullptr, demo->fluidThread);
  const HANDLE cloth = demo->clothThread, fluid = demo->fluidThread;
  for (int i = 0; i < 3; ++i) Frame(0.5f);
  auto steps = [&] {
    return static_cast<uint64_t>(demo->subTests[kZelbenchPhysX].clothSimulations) +
           demo->subTests[kZelbenchPhysX].fluidSimulations;
  };
  EXPECT_TRUE(test_support::WaitUntil(
      "steps of both threads",
      [&] {
        return demo->subTests[kZelbenchPhysX].clothSimulations > 0 &&
               demo->subTests[kZelbenchPhysX].fluidSimulations > 0;
      },
      steps, 10));
  EXPECT_EQ(cloth, demo->clothThread);
  EXPECT_EQ(fluid, demo->fluidThread);
  EXPECT_GT(demo->subTests[kZelbenchPhysX].clothSimulations, 0);
  EXPECT_GT(demo->subTests[kZelbenchPhysX].fluidSimulations, 0);
  // The run's end (here right after the PhysX sub-test): the threads have
  // stopped counting before the render thread takes the score from the
  // counts.
  for (int i = kZelbenchPhysX + 1; i < kZelbenchSubTestCount; ++i) demo->subTests[i].enabled = 0;
  while (!demo->finished.load()) Frame(5.0f);
  EXPECT_EQ(nullptr, demo->clothThread);
  EXPECT_EQ(nullptr, demo->fluidThread);
  const int totalCloth = demo->totalClothSimulations, totalFluid = demo->totalFluidSimulations;
  Sleep(100);
  EXPECT_EQ(totalCloth, demo->totalClothSimulations);
  EXPECT_EQ(totalFluid, demo->totalFluidSimulations);
  demo->terminate();
  EXPECT_EQ(nullptr, demo->clothThread);
  EXPECT_EQ(nullptr, demo->fluidThread);
  const std::string log = LogSince(before);
  EXPECT_EQ(1, Count(log, "PhysX simulation thread - Start ok."));
  EXPECT_EQ(1, Count(log, "PhysX simulation thread - Exit ok."));
  EXPECT_EQ(1, Count(log, "PhysX fluids simulation thread - Start ok."));
  EXPECT_EQ(1, Count(log, "PhysX fluids simulation thread - Exit ok."));
  EXPECT_LT(log.find("PhysX simulation thread - Exit ok."), log.find("NVIDIA PhysX shutdown ok."))
      << "the threads end before the SDK goes";
}

// A simulation thread that cannot be made is asked for once and logged,
// not again at every frame.
int g_threadStarts = 0;
HANDLE FailToStartThread(LPTHREAD_START_ROUTINE, void *) {
  ++g_threadStarts;
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

TEST_F(ZelbenchDemo, AThreadThatCannotStartIsAskedForOnceAndLogged) {
  g_runOptions.physx_own_threads = 1;
  g_runOptions.physx_sdk_threads = 0;
  g_runParams.runMode = kRunModeStability;
  g_threadStarts = 0;
  SetSimulationThreadCreatorForTesting(FailToStartThread);
  const size_t before = LogSize();
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  for (int i = 0; i < 4; ++i) Frame(0.05f);
  SetSimulationThreadCreatorForTesting(nullptr);
  EXPECT_EQ(2, g_threadStarts) << "one start each for the cloth and the fluid";
  EXPECT_EQ(nullptr, demo->clothThread);
  EXPECT_EQ(nullptr, demo->fluidThread);
  const std::string log = LogSince(before);
  EXPECT_EQ(1, Count(log, "PhysX simulation thread - Start failed (error 8): the cloth is not simulated.")) << log;
  EXPECT_EQ(1, Count(log, "PhysX fluids simulation thread - Start failed (error 8): the fluid is not simulated."));
}

// Inline stepping: the panel hides the cloth and the particles while a
// frame is drawn (after its steps began): each step begun before drawing
// is still ended after the present, so no scene is left mid-step.
void HidePhysicsMidFrame(cNyx5Demo &demo, uint32_t) {
  cNyx5Demo_OpenGL_4 &zel = static_cast<cNyx5Demo_OpenGL_4 &>(demo);
  zel.drawPhysXClothes = 0;
  zel.drawPhysXParticles = 0;
}

TEST_F(ZelbenchDemo, InlineStepBegunBeforeDrawingIsEndedWhenThePanelHidesThePart) {
  g_runOptions.physx_own_threads = 0;
  g_runParams.runMode = kRunModeStability;
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  ASSERT_NE(nullptr, demo->clothScene);
  Frame(0.05f);
  SetDemoFrameObserverForTesting(HidePhysicsMidFrame);
  Frame(0.05f);
  SetDemoFrameObserverForTesting(nullptr);
  EXPECT_FALSE(demo->clothScene->checkResults(NX_RIGID_BODY_FINISHED, false)) << "cloth step left pending";
  EXPECT_FALSE(demo->fluidScene->checkResults(NX_RIGID_BODY_FINISHED, false)) << "fluid step left pending";
  EXPECT_EQ(2, demo->subTests[0].clothSimulations);
}

// The fluid's vertex buffers are freed in the demo's own context, even when
// terminate finds it not current: a second context that shares the
// demo's objects sees them gone.
TEST_F(ZelbenchDemo, TerminateFreesTheParticleBuffersInTheDemosContext) {
  g_runOptions.physx_own_threads = 0;
  g_runParams.runMode = kRunModeStability;
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  for (int i = 0; i < 20 && demo->fluid->positionBuffer == 0; ++i) Frame(0.05f);
  const GLuint buffer = demo->fluid->positionBuffer;
  ASSERT_NE(0u, buffer) << "the particle pass made its buffers";
  HDC dc = demo->renderWindow->getDC();
  HGLRC sharing = wglCreateContext(dc);
  ASSERT_NE(nullptr, sharing);
  ASSERT_TRUE(wglShareLists(demo->renderWindow->glContext, sharing));
  demo->renderWindow->makeCurrent(false);
  demo->terminate();
  delete demo;
  demo = nullptr;
  ASSERT_TRUE(wglMakeCurrent(dc, sharing));
  using IsBufferFn = GLboolean(APIENTRY *)(GLuint);
  const auto isBuffer = reinterpret_cast<IsBufferFn>(reinterpret_cast<void *>(wglGetProcAddress("glIsBuffer")));
  ASSERT_NE(nullptr, isBuffer);
  EXPECT_FALSE(isBuffer(buffer)) << "the particle buffer outlived the demo";
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(sharing);
}

// The last frame's back buffer.
std::vector<uint8_t> g_lastFrame;
void CaptureEveryFrame(cNyx5Demo &demo, uint32_t) {
  g_lastFrame.assign(static_cast<size_t>(demo.clientWidth) * demo.clientHeight * 4, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, demo.clientWidth, demo.clientHeight, GL_RGBA, GL_UNSIGNED_BYTE,
               g_lastFrame.data());
}

// Pixels that differ between two frames (by more than a little), inside and
// outside the box from (x0, y0) up to (x1, y1), exclusive (rows from the
// bottom, as GL reads them); without x1 and y1 the box reaches the edges.
struct FrameDiff {
  int inside, outside;
};
FrameDiff DiffFrames(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int w, int h,
                     int x0, int y0, int x1 = INT_MAX, int y1 = INT_MAX) {
  FrameDiff diff{0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = 4 * (static_cast<size_t>(y) * w + x);
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(a[i + c] - b[i + c]);
      if (d <= 30) continue;
      if (x >= x0 && x < x1 && y >= y0 && y < y1) ++diff.inside;
      else ++diff.outside;
    }
  return diff;
}

// The PhysX sub-test of the test driver on the CPU path: its log lines,
// then the same frame (no time passes) with and without the flags and
// particles.
TEST_F(ZelbenchDemo, PhysxSubTestLogsTheCpuPathAndDrawsFlagsAndParticles) {
  g_runOptions.physx_own_threads = 0;
  g_runOptions.enable_gpu_physx = 0;
  g_runParams.runMode = kRunModeBenchmark;
  g_runResults.warmupDone = 1;
  const size_t before = LogSize();
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  while (demo->currentSubTest.load() < kZelbenchPhysX) Frame(5.0f);
  for (int i = 0; i < 20; ++i) Frame(0.05f);
  SetDemoFrameObserverForTesting(CaptureEveryFrame);
  Frame(0.0f);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  const std::vector<uint8_t> withPhysics = g_lastFrame;
  const int particles = demo->fluidParticleCount();
  demo->drawPhysXClothes = 0;
  demo->drawPhysXParticles = 0;
  Frame(0.0f);
  const std::vector<uint8_t> without = g_lastFrame;
  ASSERT_EQ(withPhysics.size(), without.size());
  stbi_flip_vertically_on_write(1);
  stbi_write_png("zelbench_physx_subtest.png", kWidth, kHeight, 4, withPhysics.data(), kWidth * 4);

  const int changed = DiffFrames(withPhysics, without, kWidth, kHeight, 0, 0).inside;
  EXPECT_GT(changed, kWidth * kHeight / 20) << "flags and particles cover part of the picture";
  EXPECT_GT(particles, 100);

  const std::string log = LogSince(before);
  for (const char *line : {"NVIDIA PhysX engine version 2.8.4 successfully started.",
                           "NVIDIA PhysX engine - PhysX CPU codepath selected.",
                           "NVIDIA PhysX startup ok."})
    EXPECT_NE(std::string::npos, log.find(line)) << line;
  EXPECT_EQ(0, g_app.physxOnGpu);
}

// A stress run takes the shadow map's size from dmsize; display_dm shows it
// in its box at (20, 20) over the scene.
TEST_F(ZelbenchDemo, StressRunShadowMapOfDmsizeShownInItsBox) {
  g_runParams.runMode = kRunModeStability;
  g_runOptions.dmsize = 256;
  g_runOptions.display_dm = 1;
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  ASSERT_NE(nullptr, demo->shadowMapTarget);
  EXPECT_EQ(256, demo->shadowMapTarget->getWidth());
  EXPECT_EQ(256, demo->shadowMapTarget->getHeight());
  // A still scene: no cloth or fluid moves between the two frames.
  demo->drawPhysXClothes = 0;
  demo->drawPhysXParticles = 0;
  SetDemoFrameObserverForTesting(CaptureEveryFrame);
  Frame(0.5f);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  const std::vector<uint8_t> shown = g_lastFrame;
  g_runOptions.display_dm = 0;
  Frame(0.0f);
  const FrameDiff diff = DiffFrames(shown, g_lastFrame, kWidth, kHeight, 20, 20);
  EXPECT_GT(diff.inside, 1000) << "the depth map covers its box";
  EXPECT_EQ(0, diff.outside) << "and nothing else";
}

// In a benchmark each meter's bar follows its option while its labels stay;
// the bar stands x pixels from the left, its top 210 below the window's top
// and half the window tall (here mostly below the window: rows 0 to 29 of
// it show). The bars do not ask for the indicators, which are off here (a
// benchmark's temperature graph would start with a later frame). Readings
// below zero draw no fill and raise no GL error.
TEST_F(ZelbenchDemo, BenchmarkMeterBarsFollowTheirOptionsInTheirPlace) {
  g_runParams.runMode = kRunModeBenchmark;
  g_runResults.warmupDone = 0;  // a still scene, no progress bar
  UseOneGpu(100.0f, 100.0f);
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  g_runOptions.visual_indicators = 0;  // init turns them on
  demo->drawPhysXClothes = 0;
  demo->drawPhysXParticles = 0;
  SetDemoFrameObserverForTesting(CaptureEveryFrame);
  const int troughTop = kHeight - 210;  // rows from the bottom
  struct Case {
    const char *name;
    unsigned char *option;
    int x;
  } cases[] = {{"load", &g_runOptions.gpu_load_meter, g_runOptions.gpu_load_meter_x},
               {"temperature", &g_runOptions.gpu_thermometer, g_runOptions.gpu_thermometer_x}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    *c.option = 1;
    Frame(0.0f);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    const std::vector<uint8_t> shown = g_lastFrame;
    *c.option = 0;
    Frame(0.0f);
    *c.option = 1;
    const FrameDiff diff = DiffFrames(shown, g_lastFrame, kWidth, kHeight, c.x, 0, c.x + 24, troughTop);
    EXPECT_GT(diff.inside, 24 * troughTop * 8 / 10) << "the bar covers its visible part";
    EXPECT_EQ(0, diff.outside) << "and nothing else changes";
  }
  gpu.load = -5.0f;
  gpu.temperature = -5.0f;
  Frame(0.0f);
  EXPECT_EQ(GL_NO_ERROR, glGetError()) << "a negative fill would be an invalid viewport";
}

// Orange pixels of the progress bar's fill in a row 20 pixels below the
// window's top, over an empty (black) scene.
int ProgressFillPixels(const std::vector<uint8_t> &image, int w, int h) {
  int n = 0;
  const uint8_t *row = image.data() + 4 * static_cast<size_t>(h - 20) * w;
  for (int x = 0; x < w; ++x) {
    const uint8_t *p = row + 4 * x;
    if (p[0] > 110 && p[1] > 50 && p[1] < 100 && p[2] < 45) ++n;
  }
  return n;
}

// After the warm-up the progress bar grows by width / (maximum time in s)
// x dt per frame in a time-based run, by width / maximum frames in a
// frame-limited one; its fill is drawn orange under the top edge.
TEST_F(ZelbenchDemo, ProgressBarGrowsByTimeOrByFrames) {
  struct Case {
    const char *name;
    bool timeBased;
    int frames;
    float dt;
    float width;  // pixels after the frames
  } cases[] = {{"time-based, 130 s", true, 1, 13.0f, 32.0f},
               {"8 frames", false, 2, 1.0f, 80.0f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    g_runParams.runMode = kRunModeBenchmark;
    g_runResults.warmupDone = 1;
    demo = new cNyx5Demo_OpenGL_4();
    ASSERT_TRUE(demo->init(window, kWidth, kHeight));
    g_runParams.timeBased = c.timeBased ? 1 : 0;
    g_runParams.maxFrames = 8;
    HideTheScene(*demo);  // the bar shows over black
    SetDemoFrameObserverForTesting(CaptureEveryFrame);
    for (int i = 0; i < c.frames; ++i) Frame(c.dt);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    EXPECT_NEAR(c.width, demo->benchmarkProgress, 0.01f);
    EXPECT_NEAR(c.width, ProgressFillPixels(g_lastFrame, kWidth, kHeight), 1.0);
    SetDemoFrameObserverForTesting(nullptr);
    demo->terminate();
    delete demo;
    demo = nullptr;
  }
}

// Without OpenAL32.dll (none beside this program, none in Wine) the run
// says so in the log and goes on without music.
TEST_F(ZelbenchDemo, WithoutOpenAlTheRunLogsItAndGoesOnSilently) {
  g_runOptions.enable_zelbench_music = 1;
  g_runParams.runMode = kRunModeStability;
  ASSERT_EQ(nullptr, GetModuleHandleA("OpenAL32.dll"));
  const size_t before = LogSize();
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  EXPECT_NE(std::string::npos,
            LogSince(before).find("Init OpenAL error - OpenAL32.dll could not be loaded: no music."));
  EXPECT_EQ(nullptr, demo->musicPlayer);
  HideTheScene(*demo);
  for (int i = 0; i < 3; ++i) Frame(0.1f);
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  EXPECT_FLOAT_EQ(0.3f, demo->sceneTime);
}

// The panel: drawn over a stress run (kept inside the 320x240 window, so
// from x = 20 on), never in a benchmark; a click on its "PostFX (key P)"
// row flips the option byte.
TEST_F(ZelbenchDemo, TweakBarDrawnInAStressRunOnlyAndItsClickFlipsPostFx) {
  g_runOptions.display_tweak_bar = 1;
  struct Case {
    int runMode;
    bool drawn;
  } cases[] = {{kRunModeStability, true}, {kRunModeBenchmark, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.runMode);
    g_runParams.runMode = c.runMode;
    g_runResults.warmupDone = 0;  // a benchmark's scene clock holds still
    demo = new cNyx5Demo_OpenGL_4();
    ASSERT_TRUE(demo->init(window, kWidth, kHeight));
    ASSERT_EQ(1, TwGetBarCount());
    demo->drawPhysXClothes = 0;
    demo->drawPhysXParticles = 0;
    SetDemoFrameObserverForTesting(CaptureEveryFrame);
    Frame(0.0f);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    const std::vector<uint8_t> withBar = g_lastFrame;
    if (c.drawn) {
      const std::string file = "zelbench_tweakbar_stress.png";
      stbi_flip_vertically_on_write(1);
      stbi_write_png(file.c_str(), kWidth, kHeight, 4, withBar.data(), kWidth * 4);
      stbi_flip_vertically_on_write(0);
    }
    g_runOptions.display_tweak_bar = 0;
    Frame(0.0f);
    g_runOptions.display_tweak_bar = 1;
    const FrameDiff diff = DiffFrames(withBar, g_lastFrame, kWidth, kHeight, 20, 0);
    if (c.drawn) EXPECT_GT(diff.inside, 20000) << "the panel covers its rectangle";
    else EXPECT_EQ(0, diff.inside);
    EXPECT_EQ(0, diff.outside) << "and nothing else";

    POINT row;
    ASSERT_EQ(1, TwGetRowCentre("VexaEmberon", "PostFX (key P)", &row));
    const unsigned char before = g_runOptions.render_post_fx;
    EXPECT_EQ(1, TwEventWin(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.x, row.y)));
    EXPECT_EQ(before ? 0 : 1, g_runOptions.render_post_fx);
    g_runOptions.render_post_fx = before;

    SetDemoFrameObserverForTesting(nullptr);
    demo->terminate();
    delete demo;
    demo = nullptr;
    EXPECT_EQ(0, TwGetBarCount()) << "terminate ends the bar";
  }
}

// A hash of what the renderer reads of a hand-off copy.
uint64_t Checksum(const void *data, size_t bytes) {
  const uint8_t *p = static_cast<const uint8_t *>(data);
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

uint64_t FlagChecksum(const ZelbenchFlag &flag) {
  const size_t n = flag.clothMesh->vertexCount * sizeof(vec4);
  return Checksum(flag.clothMesh->positions, n) ^ (Checksum(flag.clothMesh->normals, n) << 1);
}

uint64_t FluidChecksum(const ZelbenchFluid &fluid) {
  const size_t n = static_cast<size_t>(fluid.copyCount.load()) * sizeof(vec4);
  return Checksum(fluid.drawPositions.data(), n) ^ (Checksum(fluid.drawColors.data(), n) << 1);
}

// With the simulation threads running, this thread plays the renderer:
// while it holds a copy (the byte is 1), the copy does not change; the
// cloth thread copies again only once both flags' copies were taken.
TEST_F(ZelbenchDemo, HandOffCopiesNeverChangeWhileTheRendererHoldsThem) {
  g_runOptions.physx_own_threads = 1;
  g_runOptions.physx_sdk_threads = 0;
  g_runParams.runMode = kRunModeStability;
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  ASSERT_NE(nullptr, demo->flag1);
  ASSERT_NE(nullptr, demo->flag2);
  ASSERT_NE(nullptr, demo->fluid);
  ZelbenchFlag &flag1 = *demo->flag1, &flag2 = *demo->flag2;
  ZelbenchFluid &fluid = *demo->fluid;
  demo->startClothThread();
  demo->startFluidThread();
  ASSERT_NE(nullptr, demo->clothThread);
  ASSERT_NE(nullptr, demo->fluidThread);

  // The threads' steps are the progress; five copies of each are awaited.
  auto steps = [&] {
    return static_cast<uint64_t>(demo->subTests[0].clothSimulations) + demo->subTests[0].fluidSimulations;
  };
  int clothCopies = 0, fluidCopies = 0;
  test_support::Patience patience("five copies of the flags and of the fluid");
  while ((clothCopies < 5 || fluidCopies < 5) && patience.goOn(steps())) {
    if (flag1.copied.load(std::memory_order_acquire) == 1 &&
        flag2.copied.load(std::memory_order_acquire) == 1) {
      const uint64_t a = FlagChecksum(flag1), b = FlagChecksum(flag2);
      Sleep(15);
      EXPECT_EQ(a, FlagChecksum(flag1)) << "flag 1 written while held";
      EXPECT_EQ(b, FlagChecksum(flag2)) << "flag 2 written while held";
      flag1.copied.store(0, std::memory_order_release);
      flag2.copied.store(0, std::memory_order_release);
      ++clothCopies;
    }
    if (fluid.ready.load(std::memory_order_acquire) == 1) {
      const int count = fluid.copyCount.load();
      const uint64_t c = FluidChecksum(fluid);
      Sleep(15);
      EXPECT_EQ(count, fluid.copyCount.load());
      EXPECT_EQ(c, FluidChecksum(fluid)) << "particles written while held";
      EXPECT_LE(count, fluid.maxParticles);
      fluid.ready.store(0, std::memory_order_release);
      ++fluidCopies;
    }
    Sleep(1);
  }
  EXPECT_GE(clothCopies, 5) << patience.why();
  EXPECT_GE(fluidCopies, 5) << patience.why();

  // Flag 1 taken, flag 2 held: no new copy of either while the cloth takes
  // a few more steps.
  ASSERT_TRUE(test_support::WaitUntil(
      "both flags copied", [&] { return flag1.copied.load() == 1 && flag2.copied.load() == 1; }, steps, 1));
  ASSERT_EQ(1, flag2.copied.load());
  const uint64_t held1 = FlagChecksum(flag1);
  flag1.copied.store(0, std::memory_order_release);
  const int clothSteps = demo->subTests[0].clothSimulations;
  ASSERT_TRUE(test_support::WaitUntil(
      "three more cloth steps", [&] { return demo->subTests[0].clothSimulations >= clothSteps + 3; }, steps, 1));
  EXPECT_EQ(0, flag1.copied.load()) << "both flags gate the cloth copy";
  EXPECT_EQ(held1, FlagChecksum(flag1));
  EXPECT_GT(demo->subTests[0].clothSimulations, 0) << "steps go on meanwhile";
}

// Steps of 3 s: terminate comes while each thread is inside one (the fluid
// thread has just begun its first), waits past the first 1000 ms until the
// threads have ended, and only then releases the scenes; every physics
// object is gone afterwards.
class ZelbenchSlowPhysics : public ZelbenchDemo {
protected:
  void TearDown() override {
    ZelbenchDemo::TearDown();
    physics::ResetNxStandIn();
  }
};

TEST_F(ZelbenchSlowPhysics, TerminateDuringASlowStepWaitsForTheThreads) {
  // The fluid's steps take much longer than the cloth's: the cloth thread
  // ends within its 2 s step, and the fluid thread, started last, is then
  // still seconds into its first 8 s step, whatever the machine's load.
  // (Equal delays put both threads' steps in phase, and whether the fluid
  // thread had begun another step when its turn came was a race.)
  physics::NxStandInSettings settings;
  settings.stepDelayMs = 2000;
  settings.fluidStepDelayMs = 8000;
  physics::SetNxStandIn(settings);
  g_runOptions.physx_own_threads = 1;
  g_runOptions.physx_sdk_threads = 0;
  g_runParams.runMode = kRunModeStability;
  const int liveBefore = physics::LiveObjectCount();
  const size_t before = LogSize();
  demo = new cNyx5Demo_OpenGL_4();
  ASSERT_TRUE(demo->init(window, kWidth, kHeight));
  Frame(0.1f);  // starts both threads (each after one step on this thread)
  ASSERT_NE(nullptr, demo->clothThread);
  ASSERT_NE(nullptr, demo->fluidThread);
  Sleep(200);
  demo->terminate();
  EXPECT_EQ(nullptr, demo->clothThread);
  EXPECT_EQ(nullptr, demo->fluidThread);
  EXPECT_EQ(liveBefore, physics::LiveObjectCount()) << "everything released, after the threads";
  const std::string log = LogSince(before);
  EXPECT_NE(std::string::npos,
            log.find("PhysX fluids simulation thread did not end within 1000 ms - waiting for it."))
      << log;
  const size_t shutdown = log.find("NVIDIA PhysX shutdown ok.");
  ASSERT_NE(std::string::npos, shutdown);
  for (const char *exit : {"PhysX simulation thread - Exit ok.", "PhysX fluids simulation thread - Exit ok."}) {
    EXPECT_EQ(1, Count(log, exit)) << exit;
    EXPECT_LT(log.find(exit), shutdown) << exit << " before the release";
  }
}

// ------------------------------------------------------------ programs

class ZelbenchPrograms : public ::testing::Test {
protected:
  void SetUp() override {
    RouteUnattendedReportsToLog();
    window = MakeWindow(64, 64);
    ASSERT_NE(nullptr, window);
    ASSERT_TRUE(renderWindow.create(0, &window, 64, 64, kApiOpenGL4, "Off", false, false, false));
  }
  void TearDown() override {
    renderWindow.destroy();
    if (window) DestroyWindow(window);
    Pump();
  }
  HWND window = nullptr;
  NYX5_RenderWindow renderWindow;
};

TEST_F(ZelbenchPrograms, EveryProgramLinksInAnOpenGL4Context) {
  int count = 0;
  const ZelbenchGlslText *texts = ZelbenchGlslTexts(&count);
  ASSERT_EQ(14, count);
  const size_t before = LogSize();
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(texts[i].name);
    cGpuShader *program = CreateZelbenchProgram(texts[i].name);
    ASSERT_NE(nullptr, program);
    EXPECT_TRUE(program->isLinked());
    EXPECT_EQ((texts[i].control != nullptr), program->stageShaders[cGpuShader::kStageTessControl] != 0);
    program->release();
    delete program;
  }
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  EXPECT_EQ(std::string::npos, LogSince(before).find("creation failed")) << LogSince(before);
  EXPECT_EQ(nullptr, CreateZelbenchProgram("NoSuchProgram"));
}

// The first failing stage or the link names the program in its box; no
// program comes back.
TEST_F(ZelbenchPrograms, ABrokenSourceShowsItsBox) {
  const ZelbenchGlslText *tess = FindZelbenchGlslText("ZPass_Tessellation_Shader");
  ASSERT_NE(nullptr, tess);
  const char *broken = "#version 400\nvoid main() { this is not GLSL }\n";
  const char *noMain = "#version 400\nout vec4 c;\nvoid notMain() { c = vec4(1.0); }\n";
  const struct {
    const char *vertex, *pixel, *control, *evaluation;
    const char *box;
  } cases[] = {
      {broken, tess->pixel, tess->control, tess->evaluation,
       "[Broken] - vertex shader creation failed: "},
      {tess->vertex, broken, tess->control, tess->evaluation,
       "[Broken] - pixel shader creation failed: "},
      {tess->vertex, tess->pixel, broken, tess->evaluation,
       "[Broken] - control shader creation failed: "},
      {tess->vertex, tess->pixel, tess->control, broken,
       "[Broken] - evaluation shader creation failed: "},
      {tess->vertex, noMain, tess->control, tess->evaluation,
       "[Broken] - shader program creation failed: "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.box);
    const size_t before = LogSize();
    EXPECT_EQ(nullptr, CreateGlslProgram("Broken", c.vertex, c.pixel, c.control, c.evaluation));
    const std::string log = LogSince(before);
    const size_t at = log.find(c.box);
    ASSERT_NE(std::string::npos, at) << log;
    EXPECT_GT(log.size(), at + std::strlen(c.box) + 4) << "the compiler's log follows";
  }
  // Without tessellation stages the same texts make a plain program.
  const ZelbenchGlslText *plain = FindZelbenchGlslText("ZPass_Shader");
  cGpuShader *program = CreateGlslProgram("Plain", plain->vertex, plain->pixel, nullptr, nullptr);
  ASSERT_NE(nullptr, program);
  EXPECT_EQ(0u, program->stageShaders[cGpuShader::kStageTessControl]);
  program->release();
  delete program;
}

}  // namespace
