// Burn-in runs in this test program: the real window, render thread and fur
// demos on Mesa under Wine, in small windows. The oracle is what a run
// leaves (results, flags, files) and pixels read back on the render thread.
#include "app_state.h"
#include "app_log.h"
#include "burn_in.h"
#include "d3d_device_fault.h"
#include "demo_data.h"
#include "demo_render_thread.h"
#include "gpu_info.h"
#include "gpu_records.h"
#include "nyx5_demo.h"
#include "nyx5_demo_gl.h"
#include "nyx5_log.h"
#include "option_flags.h"
#include "readback.h"
#include "render_window.h"
#include "nyx5_demo_gl4.h"
#include "zelbench_results.h"
#include "run_options.h"
#include "texture.h"
#include "tweakbar.h"

#include <windows.h>
#include <d3d10.h>
#include <d3d9.h>

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "test_support/progress_wait.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <cstring>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A run's progress: its frames and milliseconds, the 3D window's title (the
// render thread sets it once a second) and the log's length.
uint64_t RunProgress() {
  uint64_t progress = test_support::FileSize("emberon_log.txt") + g_benchmarkFrames.load() +
                      g_benchmarkElapsedMs.load();
  if (HWND window = g_burnInWindow.load()) {
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    progress += std::hash<std::string>()(title);
  }
  return progress;
}

// Runs this thread's message loop until WM_QUIT (its code in *exitCode), or
// for `sliceMs` when that is not 0 (true only when the quit came). `at` (ms
// after the start) and `action` run once from inside the loop. Without a
// slice it waits while the run makes progress (see progress_wait.h).
::testing::AssertionResult PumpMessages(DWORD sliceMs, int *exitCode, DWORD at, void (*action)()) {
  test_support::Patience patience("the run's end (WM_QUIT)");
  bool acted = false;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        if (exitCode) *exitCode = static_cast<int>(msg.wParam);
        return ::testing::AssertionSuccess();
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    const DWORD elapsed = patience.elapsedMs();
    if (action && !acted && elapsed >= at) {
      acted = true;
      action();
    }
    if (sliceMs != 0 && elapsed > sliceMs) return ::testing::AssertionFailure() << "no quit in the slice";
    if (sliceMs == 0 && !patience.goOn(RunProgress())) return ::testing::AssertionFailure() << patience.why();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

::testing::AssertionResult PumpUntilQuit(int *exitCode = nullptr, DWORD at = 0, void (*action)() = nullptr) {
  return PumpMessages(0, exitCode, at, action);
}

// Handles this thread's messages for a moment.
void PumpFor(DWORD sliceMs) { PumpMessages(sliceMs, nullptr, 0, nullptr); }

struct Capture {
  std::mutex mutex;
  uint32_t atFrame = 0;      // capture when this frame was drawn
  uint32_t hideAtFrame = 0;  // then hide the furry object here
  uint32_t secondAtFrame = 0;
  int w = 0, h = 0;
  std::vector<uint8_t> first, second;
};
Capture g_capture;

// The finished picture, bottom row first, RGBA (as OpenGL reads it back).
std::vector<uint8_t> ReadFront(cNyx5Demo &demo, int w, int h) {
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  if (demo.apiCode >= 9 && demo.renderWindow) {
    NYX5_RenderWindow &rw = *demo.renderWindow;
    d3dx::Image image;
    const bool ok = demo.apiCode == 9    ? d3dx::ReadBackD3D9(rw.device9, &image)
                    : demo.apiCode == 10 ? d3dx::ReadBackD3D10(rw.device10, rw.renderTargetView10, &image)
                                         : d3dx::ReadBackD3D11(rw.device11, rw.renderTargetView11, &image);
    if (!ok) return {};
    for (int y = 0; y < h && y < image.height; ++y)
      for (int x = 0; x < w && x < image.width; ++x)
        for (int c = 0; c < 4; ++c) pixels[4 * ((h - 1 - y) * w + x) + c] = c < 3 ? image.at(x, y, c) : 255;
    return pixels;
  }
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

void CaptureFrames(cNyx5Demo &demo, uint32_t frame) {
  std::lock_guard<std::mutex> lock(g_capture.mutex);
  g_capture.w = demo.clientWidth;
  g_capture.h = demo.clientHeight;
  if (frame == g_capture.atFrame) g_capture.first = ReadFront(demo, g_capture.w, g_capture.h);
  if (frame == g_capture.hideAtFrame) demo.toggleFurryObject();
  if (frame == g_capture.secondAtFrame) g_capture.second = ReadFront(demo, g_capture.w, g_capture.h);
}

// Pumps this thread's messages until the second picture was taken or the
// run stopped making progress.
void WaitForBothCaptures() {
  test_support::Patience patience("the two captures");
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g_capture.mutex);
      if (!g_capture.second.empty()) return;
    }
    if (!patience.goOn(RunProgress())) return;
    PumpFor(50);
  }
}

struct Rgb {
  int r, g, b;
};
Rgb PixelAt(const std::vector<uint8_t> &image, int w, int x, int yFromTop, int h) {
  const uint8_t *p = image.data() + 4 * ((h - 1 - yFromTop) * w + x);
  return Rgb{p[0], p[1], p[2]};
}

// Saves a read-back (bottom row first) as a PNG for a person to look at,
// opaque: the alpha the fur shells leave in an OpenGL back buffer is not
// shown on screen, and a viewer would blend the picture with its own
// background.
void SavePng(const std::string &path, const std::vector<uint8_t> &image, int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (size_t i = 0; i < rgb.size() / 3 && 4 * i + 2 < image.size(); ++i)
    for (int c = 0; c < 3; ++c) rgb[3 * i + c] = image[4 * i + c];
  stbi_flip_vertically_on_write(1);
  stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3);
}

void PostEscape() {
  HWND window = g_burnInWindow.load();
  if (window) PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
}

class BurnInRun : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingsToDefaults(g_options);
    g_options.display_gui = 0;
    g_options.display_score = 0;
    g_options.display_tweak_bar = 0;
    g_runParams = RunParameters{};
    g_runParams.width = 160;
    g_runParams.height = 160;
    g_runParams.fullscreen = 0;
    g_runParams.timeBased = 1;
    g_runResults = RunResults{};
    g_maxViewportSize = 4096;
    g_quitRenderThread.store(0);
    g_app.gpuInfo = nullptr;
    g_app.gpuCount = 0;
    // The program folder (Zelbench's flags under Graphics/) is this test
    // program's.
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (char *slash = std::strrchr(path, '\\')) slash[1] = '\0';
    std::snprintf(g_app.programDir, sizeof g_app.programDir, "%s", path);
    std::remove("gpu-temperature.xml");
  }
  void TearDown() override {
    SetDemoFrameObserverForTesting(nullptr);
    SetDemoFactoryForTesting(nullptr);
    SetRunEndHandler(nullptr);
    StopBurnIn();  // a test that failed half-way leaves nothing running
    delete[] gpus;
    g_app.gpuInfo = nullptr;
    g_app.gpuCount = 0;
  }
  void UseTwoGpus() {
    gpus = new GpuInfo[2];
    std::snprintf(gpus[0].name, sizeof gpus[0].name, "%s", "Vexa Test Board A");
    gpus[0].nameLength = 17;
    gpus[0].temperature = 61.0f;
    gpus[0].load = 99.0f;
    gpus[0].coreClock = 900.0f;
    std::snprintf(gpus[1].name, sizeof gpus[1].name, "%s", "Vexa Test Board B");
    gpus[1].nameLength = 17;
    gpus[1].temperature = 47.5f;
    gpus[1].load = 40.0f;
    g_app.gpuInfo = gpus;
    g_app.gpuCount = 2;
  }
  void ExpectNothingLeft() {
    EXPECT_EQ(nullptr, g_renderThread);
    EXPECT_EQ(nullptr, g_burnInWindow.load());
    EXPECT_EQ(nullptr, g_currentDemo.load());
    EXPECT_EQ(0, g_displayModeChanged.load());
  }
  // Starts the run set up in the options, takes a picture at frame `at`,
  // hides the furry object there and takes the second picture at frame
  // `second` (through observer, which calls CaptureFrames), then ends the
  // run by Escape. False when the run did not start or did not end.
  bool RunAndCapture(DemoFrameObserver observer, uint32_t at, uint32_t second) {
    {
      std::lock_guard<std::mutex> lock(g_capture.mutex);
      g_capture.atFrame = at;
      g_capture.hideAtFrame = at;
      g_capture.secondAtFrame = second;
      g_capture.first.clear();
      g_capture.second.clear();
    }
    SetDemoFrameObserverForTesting(observer);
    if (!StartBurnIn()) return false;
    WaitForBothCaptures();
    PostEscape();
    if (!PumpUntilQuit()) return false;
    ExpectNothingLeft();
    return true;
  }
  GpuInfo *gpus = nullptr;
};

TEST_F(BurnInRun, Gl2BenchmarkEndsWithAScore) {
  g_options.test3d = 2003;
  g_runParams.runMode = kRunModeBenchmark;
  g_runParams.maxTimeMs = 2500;  // two full seconds of statistics
  ASSERT_TRUE(StartBurnIn());
  int code = -1;
  ASSERT_TRUE(PumpUntilQuit(&code)) << "the benchmark did not end";
  EXPECT_EQ(0, code);
  EXPECT_GT(g_runResults.score, 0);
  EXPECT_EQ(1, g_runResults.benchmarkCompleted);
  EXPECT_EQ(1, g_runResults.warmupDone);
  EXPECT_GT(g_runResults.minFpsShown, 0);
  EXPECT_LE(g_runResults.minFpsShown, g_runResults.avgFpsShown);
  EXPECT_LE(g_runResults.avgFpsShown, g_runResults.maxFpsShown);
  EXPECT_EQ("Furry Vexa GL2", g_app.testName);
  EXPECT_EQ(kFurryVexa, g_runOptions.furry_object);
  EXPECT_EQ(nullptr, std::fopen("gpu-temperature.xml", "r")) << "a benchmark logs no temperatures";
  ExpectNothingLeft();
}

// A benchmark forces its own object, logos and indicators and turns the
// temperature log off; the settings file written afterwards keeps what the
// user chose.
TEST_F(BurnInRun, RunOverridesStayOutOfTheSettingsFile) {
  g_options.test3d = 2003;
  g_options.furry_object = kFurryTorus;
  g_options.render_vexa_logo = 0;
  g_options.render_e_logo = 0;
  g_options.visual_indicators = 0;
  g_options.log_temperature = 1;
  g_options.gpu_thermometer_x = 321;
  g_options.gpu_load_meter_y = 123;
  g_options.gpu_load_meter_height = 0.7f;
  const StartupOptions user = g_options;
  g_runParams.runMode = kRunModeBenchmark;
  g_runParams.maxTimeMs = 1500;
  ASSERT_TRUE(StartBurnIn());
  ASSERT_TRUE(PumpUntilQuit()) << "the benchmark did not end";
  ASSERT_EQ(1, g_runResults.benchmarkCompleted);
  // The run worked with its overrides...
  EXPECT_EQ(kFurryVexa, g_runOptions.furry_object);
  EXPECT_EQ(1, g_runOptions.render_vexa_logo);
  EXPECT_EQ(1, g_runOptions.visual_indicators);
  EXPECT_EQ(0, g_runOptions.log_temperature);
  EXPECT_EQ(150, g_runOptions.gpu_thermometer_x);

  // ...and the file holds the user's values.
  const char *path = "run_overrides_startup_options.xml";
  ASSERT_TRUE(WriteStartupOptions(path, g_options));
  StartupOptions saved;
  ResetSettingsToDefaults(saved);
  ASSERT_NE(0, ReadStartupOptions(path, saved));
  EXPECT_EQ(FormatStartupOptions(user), FormatStartupOptions(saved));
  EXPECT_EQ(kFurryTorus, saved.furry_object);
  EXPECT_EQ(0, saved.render_vexa_logo);
  EXPECT_EQ(0, saved.render_e_logo);
  EXPECT_EQ(1, saved.log_temperature);
  // Options the file does not hold are the user's in the record too.
  EXPECT_EQ(0, g_options.visual_indicators);
  EXPECT_EQ(321, g_options.gpu_thermometer_x);
  EXPECT_EQ(123, g_options.gpu_load_meter_y);
  EXPECT_EQ(0.7f, g_options.gpu_load_meter_height);
  std::remove(path);
  std::remove("gpu-temperature.xml");
  ExpectNothingLeft();
}

TEST_F(BurnInRun, EscapeEndsABenchmarkInItsWarmupWithoutResults) {
  g_options.test3d = 2102;
  g_runParams.runMode = kRunModeBenchmark;
  g_runParams.maxTimeMs = 1000;
  ASSERT_TRUE(StartBurnIn());
  int code = -1;
  ASSERT_TRUE(PumpUntilQuit(&code, 1500, PostEscape));
  EXPECT_EQ(0, code);
  EXPECT_EQ(0, g_runResults.benchmarkCompleted);
  EXPECT_EQ(0, g_runResults.benchmarkDone);
  EXPECT_EQ(0, g_runResults.score);
  ExpectNothingLeft();
}

void PostMenuExit() {
  HWND window = g_burnInWindow.load();
  if (window) PostMessageA(window, WM_COMMAND, IDM_BURN_IN_EXIT, 0);
}

TEST_F(BurnInRun, MenuExitEndsAStabilityRun) {
  g_options.test3d = 2003;
  g_options.display_menu_bar = 1;
  g_runParams.runMode = kRunModeStability;
  ASSERT_TRUE(StartBurnIn());
  HWND window = g_burnInWindow.load();
  ASSERT_NE(nullptr, window);
  EXPECT_NE(nullptr, GetMenu(window)) << "menu 109 of the resources";
  int code = -1;
  ASSERT_TRUE(PumpUntilQuit(&code, 1500, PostMenuExit));
  EXPECT_EQ(0, code);
  EXPECT_EQ(0, g_runResults.benchmarkCompleted);
  ExpectNothingLeft();
}

struct DrawCase {
  int test3d;
  int coreProfile;
  const char *name;
  const char *file;
  bool postFx = false;  // the radial-blur pass through the off-screen target
};

void PrintTo(const DrawCase &c, std::ostream *os) { *os << c.name; }

class BurnInDraws : public BurnInRun, public ::testing::WithParamInterface<DrawCase> {};

// A stability run draws the background, the fur, the logos and the HUD:
// hiding the object changes the middle of the window, the HUD's first line
// (yellow) sits at the top left, and the background is not black.
TEST_P(BurnInDraws, SceneAndHud) {
  const DrawCase &c = GetParam();
  g_options.test3d = c.test3d;
  g_options.gl3_core_profile = static_cast<OptionFlag>(c.coreProfile);
  g_options.render_post_fx = c.postFx ? 1 : 0;
  g_options.render_gpu_monitor = 1;
  g_options.render_temp_graphs = 1;
  g_runParams.runMode = kRunModeStability;
  g_runParams.width = 320;
  g_runParams.height = 240;
  UseTwoGpus();
  ASSERT_TRUE(RunAndCapture(CaptureFrames, 2, 3));

  std::lock_guard<std::mutex> lock(g_capture.mutex);
  ASSERT_FALSE(g_capture.first.empty()) << c.name;
  ASSERT_FALSE(g_capture.second.empty()) << c.name;
  const int w = g_capture.w, h = g_capture.h;
  SavePng(std::string("burn_in_") + c.file + ".png", g_capture.first, w, h);
  SavePng(std::string("burn_in_") + c.file + "_hidden.png", g_capture.second, w, h);
  // The furry object covers the middle: hiding it changes those pixels.
  int changed = 0;
  for (int y = h / 3; y < 2 * h / 3; ++y)
    for (int x = w / 3; x < 2 * w / 3; ++x) {
      Rgb a = PixelAt(g_capture.first, w, x, y, h), b = PixelAt(g_capture.second, w, x, y, h);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 30) ++changed;
    }
  EXPECT_GT(changed, (w / 3) * (h / 3) / 4) << c.name << ": the fur did not show";
  // HUD title line in yellow, 10 pixels from the left and the top.
  int yellow = 0;
  for (int y = 8; y < 26; ++y)
    for (int x = 8; x < 200; ++x) {
      Rgb p = PixelAt(g_capture.second, w, x, y, h);
      if (p.r > 200 && p.g > 200 && p.b < 90) ++yellow;
    }
  EXPECT_GT(yellow, 20) << c.name << ": no HUD text";
  // The background picture, not the clear colour, behind a hidden object.
  Rgb middle = PixelAt(g_capture.second, w, w / 2, h / 2, h);
  EXPECT_GT(middle.r + middle.g + middle.b, 15) << c.name << ": black background";
}

INSTANTIATE_TEST_SUITE_P(Apis, BurnInDraws,
                         ::testing::Values(DrawCase{2003, 0, "OpenGL 2", "gl2"},
                                           DrawCase{2102, 1, "OpenGL 3 core", "gl3_core"},
                                           DrawCase{2102, 0, "OpenGL 3 compatibility", "gl3_compat"},
                                           DrawCase{2006, 0, "Direct3D 9", "d3d9"},
                                           DrawCase{2010, 0, "Direct3D 10", "d3d10"},
                                           DrawCase{2015, 0, "Direct3D 11", "d3d11"},
                                           DrawCase{2003, 0, "OpenGL 2 post effect", "gl2_post", true},
                                           DrawCase{2102, 1, "OpenGL 3 core post effect", "gl3_core_post", true},
                                           DrawCase{2006, 0, "Direct3D 9 post effect", "d3d9_post", true},
                                           DrawCase{2010, 0, "Direct3D 10 post effect", "d3d10_post", true},
                                           DrawCase{2015, 0, "Direct3D 11 post effect", "d3d11_post", true}),
                         [](const ::testing::TestParamInfo<DrawCase> &info) {
                           return std::string(info.param.coreProfile ? "Core" : "Compat") +
                                  std::to_string(info.param.test3d) + (info.param.postFx ? "PostFx" : "");
                         });

// Two pictures of a run with the furry object hidden: one once the first
// temperature sample is in (graphs on), one two frames after the graphs
// were switched off. Render thread.
struct GraphCapture {
  std::mutex mutex;
  uint32_t secondAt = 0;
  int w = 0, h = 0;
  std::vector<uint8_t> withGraph, withoutGraph;
};
GraphCapture g_graphCapture;

void CaptureGraphOnAndOff(cNyx5Demo &demo, uint32_t frame) {
  std::lock_guard<std::mutex> lock(g_graphCapture.mutex);
  GraphCapture &c = g_graphCapture;
  if (frame == 1 && demo.isFurryObjectVisible()) demo.toggleFurryObject();
  const bool sampled = !demo.temperatureHistory.empty() && !demo.temperatureHistory[0].empty();
  if (c.withGraph.empty() && sampled && frame > 2) {
    c.w = demo.clientWidth;
    c.h = demo.clientHeight;
    c.withGraph = ReadFront(demo, c.w, c.h);
    StoreFlag(g_runOptions.render_temp_graphs, 0);
    c.secondAt = frame + 2;
  } else if (!c.withGraph.empty() && c.withoutGraph.empty() && frame >= c.secondAt) {
    c.withoutGraph = ReadFront(demo, c.w, c.h);
  }
}

class BurnInGraphCaption : public BurnInRun, public ::testing::WithParamInterface<DrawCase> {};

// The temperature graph's caption ("GPU 1: 61°C ...", white) shows beside
// the curve: white pixels that go when the graphs are switched off. Every
// other overlay is off and the object hidden, so nothing else changes.
TEST_P(BurnInGraphCaption, CaptionIsDrawn) {
  const DrawCase &c = GetParam();
  g_options.test3d = c.test3d;
  g_options.render_temp_graphs = 1;
  g_options.gpu_load_meter = 0;
  g_options.gpu_thermometer = 0;
  g_options.render_gpu_monitor = 0;
  g_options.render_general_indicators = 0;
  g_runParams.runMode = kRunModeStability;
  g_runParams.width = 400;
  g_runParams.height = 300;
  UseTwoGpus();
  {
    std::lock_guard<std::mutex> lock(g_graphCapture.mutex);
    g_graphCapture.withGraph.clear();
    g_graphCapture.withoutGraph.clear();
  }
  SetDemoFrameObserverForTesting(CaptureGraphOnAndOff);
  ASSERT_TRUE(StartBurnIn());
  test_support::Patience patience("the two captures");
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(g_graphCapture.mutex);
      if (!g_graphCapture.withoutGraph.empty()) break;
    }
    if (!patience.goOn(RunProgress())) break;
    PumpFor(50);
  }
  PostEscape();
  ASSERT_TRUE(PumpUntilQuit());
  ExpectNothingLeft();

  std::lock_guard<std::mutex> lock(g_graphCapture.mutex);
  ASSERT_FALSE(g_graphCapture.withoutGraph.empty()) << c.name;
  const int w = g_graphCapture.w, h = g_graphCapture.h;
  SavePng(std::string("burn_in_graph_") + c.file + ".png", g_graphCapture.withGraph, w, h);
  int caption = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgb on = PixelAt(g_graphCapture.withGraph, w, x, y, h);
      const Rgb off = PixelAt(g_graphCapture.withoutGraph, w, x, y, h);
      const bool white = on.r > 200 && on.g > 200 && on.b > 200;
      if (white && on.r + on.g + on.b > off.r + off.g + off.b + 120) ++caption;
    }
  EXPECT_GT(caption, 40) << c.name << ": no caption beside the graph";
}

INSTANTIATE_TEST_SUITE_P(Apis, BurnInGraphCaption,
                         ::testing::Values(DrawCase{2006, 0, "Direct3D 9", "d3d9"},
                                           DrawCase{2010, 0, "Direct3D 10", "d3d10"},
                                           DrawCase{2015, 0, "Direct3D 11", "d3d11"}),
                         [](const ::testing::TestParamInfo<DrawCase> &info) {
                           return std::string(info.param.file);
                         });

struct KindCase {
  int api;   // test id 0: the demo of this API, the object kind kept
  int kind;  // furry_object
  int runMode;
  bool genericLayers;  // the fur set the kind selects
  uint32_t faces;      // of the shells' mesh: which object was made
  const char *name;
  const char *file;
};

void PrintTo(const KindCase &c, std::ostream *os) { *os << c.name; }

struct KindProbe {
  bool genericLayers = false;
  uint32_t faces = 0;
};
KindProbe g_kindProbe;

void CaptureKindFrames(cNyx5Demo &demo, uint32_t frame) {
  if (frame == 1) {
    std::lock_guard<std::mutex> lock(g_capture.mutex);
    g_kindProbe.genericLayers = g_app.furLayersActive && g_app.furLayersActive == g_app.furLayersGeneric;
    g_kindProbe.faces = demo.furryMesh ? demo.furryMesh->faceCount : 0;
  }
  CaptureFrames(demo, frame);
}

class BurnInKinds : public BurnInRun, public ::testing::WithParamInterface<KindCase> {};

// Each furry object, and the generic fur set (a kind outside 1-5 in a
// benchmark: its parameters and layers on the vendor logo), draws its fur.
// Looked at in the band across the window between the product logo at the
// top and the logos at the bottom, where nothing else is drawn: hiding the
// object changes much of it, and what the object covered there is fur, not
// black.
TEST_P(BurnInKinds, ObjectAndItsFurDraw) {
  const KindCase &c = GetParam();
  g_options.test3d = 0;
  g_options.api3d = c.api;
  g_options.furry_object = c.kind;
  g_runParams.runMode = c.runMode;
  g_runParams.maxTimeMs = 60000;  // ended by Escape
  g_runParams.width = 480;
  g_runParams.height = 360;
  {
    std::lock_guard<std::mutex> lock(g_capture.mutex);
    g_kindProbe = KindProbe{};
  }
  ASSERT_TRUE(RunAndCapture(CaptureKindFrames, 2, 3));

  std::lock_guard<std::mutex> lock(g_capture.mutex);
  ASSERT_FALSE(g_capture.second.empty()) << c.name << ": no frames";
  EXPECT_EQ(c.genericLayers, g_kindProbe.genericLayers) << c.name << ": fur set";
  EXPECT_EQ(c.faces, g_kindProbe.faces) << c.name << ": not the object of this kind";
  const int w = g_capture.w, h = g_capture.h;
  SavePng(std::string("burn_in_kind_") + c.file + ".png", g_capture.first, w, h);
  SavePng(std::string("burn_in_kind_") + c.file + "_hidden.png", g_capture.second, w, h);
  // Rows below the 128-pixel product logo and the HUD, above the logos in
  // the bottom 80 rows; columns clear of the edges.
  const int top = 135, bottom = h - 85, left = 20, right = w - 20;
  ASSERT_GT(bottom - top, 40) << "client area " << w << " x " << h;
  int changed = 0;
  long long brightness = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      Rgb a = PixelAt(g_capture.first, w, x, y, h), b = PixelAt(g_capture.second, w, x, y, h);
      if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 30) continue;
      ++changed;
      brightness += a.r + a.g + a.b;
    }
  const int band = (bottom - top) * (right - left);
  EXPECT_GT(changed, band * 3 / 10) << c.name << ": the object covers " << changed << " of " << band
                                    << " pixels of the band";
  ASSERT_GT(changed, 0) << c.name;
  EXPECT_GT(brightness / changed, 20) << c.name << ": mean R+G+B of the object's pixels (black fur)";
}

// Faces of the shells' mesh: torus 2 x 200 x 200, box 4 x 4 x 4 cells on
// six sides, sphere 2 x 50 x 50, the board and the vendor logo as the data
// library holds them.
INSTANTIATE_TEST_SUITE_P(
    Objects, BurnInKinds,
    ::testing::Values(KindCase{2, kFurryTorus, kRunModeStability, false, 80000, "OpenGL 2 torus", "gl2_torus"},
                      KindCase{2, kFurryBox, kRunModeStability, false, 192, "OpenGL 2 box", "gl2_box"},
                      KindCase{2, kFurrySphere, kRunModeStability, false, 5000, "OpenGL 2 sphere", "gl2_sphere"},
                      KindCase{2, kFurryHd6970, kRunModeStability, false, 9464, "OpenGL 2 board", "gl2_board"},
                      KindCase{2, 0, kRunModeBenchmark, true, 3848, "OpenGL 2 generic fur", "gl2_generic"},
                      KindCase{11, kFurryTorus, kRunModeStability, false, 80000, "Direct3D 11 torus", "d3d11_torus"},
                      KindCase{11, kFurryBox, kRunModeStability, false, 192, "Direct3D 11 box", "d3d11_box"},
                      KindCase{11, kFurrySphere, kRunModeStability, false, 5000, "Direct3D 11 sphere",
                               "d3d11_sphere"},
                      KindCase{11, kFurryHd6970, kRunModeStability, false, 9464, "Direct3D 11 board", "d3d11_board"},
                      KindCase{11, 0, kRunModeBenchmark, true, 3848, "Direct3D 11 generic fur", "d3d11_generic"}),
    [](const ::testing::TestParamInfo<KindCase> &info) { return std::string(info.param.file); });

// The radial blur samples the picture drawn off-screen: the middle of the
// frame shows the fur (not black) and differs from the same frame drawn
// without the pass.
TEST_F(BurnInRun, OpenGLPostPassBlursTheScene) {
  std::vector<uint8_t> frames[2];
  int w = 0, h = 0;
  for (int postFx = 0; postFx < 2; ++postFx) {
    ResetSettingsToDefaults(g_options);
    g_options.display_gui = 0;
    g_options.display_score = 0;
    g_options.test3d = 2003;
    g_options.render_post_fx = static_cast<OptionFlag>(postFx);
    g_runParams.runMode = kRunModeStability;
    g_runParams.width = 320;
    g_runParams.height = 240;
    g_quitRenderThread.store(0);
    {
      std::lock_guard<std::mutex> lock(g_capture.mutex);
      g_capture.atFrame = 2;
      g_capture.hideAtFrame = 0;
      g_capture.secondAtFrame = 3;
      g_capture.first.clear();
      g_capture.second.clear();
    }
    SetDemoFrameObserverForTesting(CaptureFrames);
    ASSERT_TRUE(StartBurnIn());
    WaitForBothCaptures();
    PostEscape();
    ASSERT_TRUE(PumpUntilQuit());
    ExpectNothingLeft();
    std::lock_guard<std::mutex> lock(g_capture.mutex);
    ASSERT_FALSE(g_capture.first.empty());
    frames[postFx] = g_capture.first;
    w = g_capture.w;
    h = g_capture.h;
    SavePng(postFx ? "burn_in_gl2_post_pass.png" : "burn_in_gl2_no_post_pass.png", frames[postFx], w, h);
  }
  int lit = 0, differing = 0, count = 0;
  for (int y = h / 3; y < 2 * h / 3; ++y)
    for (int x = w / 3; x < 2 * w / 3; ++x, ++count) {
      const Rgb plain = PixelAt(frames[0], w, x, y, h), blurred = PixelAt(frames[1], w, x, y, h);
      if (blurred.r + blurred.g + blurred.b > 45) ++lit;
      if (std::abs(plain.r - blurred.r) + std::abs(plain.g - blurred.g) + std::abs(plain.b - blurred.b) > 12)
        ++differing;
    }
  EXPECT_GT(lit, count * 3 / 4) << "the middle of the blurred frame is black";
  EXPECT_GT(differing, count / 10) << "the post pass left the picture as it was";
}

// The OpenGL 3 overlay pass gives back the depth-test state it found
// (checked on the render thread, whose context is current, for both
// states and both profiles).
std::atomic<int> g_depthAfter2D[2] = {{-1}, {-1}};

void CheckDepthStateAround2D(cNyx5Demo &demo, uint32_t frame) {
  if (frame != 3) return;
  for (int on = 0; on < 2; ++on) {
    if (on)
      glEnable(GL_DEPTH_TEST);
    else
      glDisable(GL_DEPTH_TEST);
    demo.begin2D(demo.clientWidth, demo.clientHeight, 0.1f, 10.0f);
    demo.end2D();
    g_depthAfter2D[on] = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE ? 1 : 0;
  }
  PostEscape();
}

TEST_F(BurnInRun, Gl3OverlayPassRestoresTheDepthTest) {
  for (int core = 0; core < 2; ++core) {
    SCOPED_TRACE(core ? "core profile" : "compatibility profile");
    g_options.test3d = 2102;
    g_options.gl3_core_profile = static_cast<OptionFlag>(core);
    g_runParams.runMode = kRunModeStability;
    g_depthAfter2D[0] = g_depthAfter2D[1] = -1;
    SetDemoFrameObserverForTesting(CheckDepthStateAround2D);
    ASSERT_TRUE(StartBurnIn());
    ASSERT_TRUE(PumpUntilQuit());
    ExpectNothingLeft();
    EXPECT_EQ(0, g_depthAfter2D[0].load()) << "depth test was off before the overlay pass";
    EXPECT_EQ(1, g_depthAfter2D[1].load()) << "depth test was on before the overlay pass";
  }
}

// The 3D windows' icons, large (109) and small (158), are resources of
// every program that runs a demo.
TEST(BurnInResources, WindowIconsExist) {
  for (int id : {109, 158}) {
    SCOPED_TRACE(id);
    EXPECT_NE(nullptr, FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(14)));
    EXPECT_NE(nullptr, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(id)));
  }
}

// Stands in for the launcher's road: two burn-in runs in one process, the
// first ended by Escape while its help (F1, sent through the live window
// procedure) is shown. The second run starts, draws and finds the gauges
// where the options put them, not where the help moved them.
struct TwoRuns {
  std::atomic<int> run{0};
  std::atomic<uint32_t> frames[2] = {{0}, {0}};
  std::atomic<int> meterYAtFirstFrame[2] = {{-1}, {-1}};
  std::atomic<int> meterYWithHelp{-1};
  std::atomic<int> ended{0};
};
TwoRuns g_twoRuns;

void WatchTwoRuns(cNyx5Demo &demo, uint32_t frame) {
  const int run = g_twoRuns.run.load();
  g_twoRuns.frames[run] = frame;
  if (frame == 1) g_twoRuns.meterYAtFirstFrame[run] = LoadOptionInt(g_runOptions.gpu_load_meter_y);
  if (run == 0 && demo.isHelpVisible()) g_twoRuns.meterYWithHelp = LoadOptionInt(g_runOptions.gpu_load_meter_y);
}

void CountRunEnd(bool) { ++g_twoRuns.ended; }

// Pumps messages until `done`, while the run makes progress.
::testing::AssertionResult PumpUntil(const char *what, bool (*done)()) {
  test_support::Patience patience(what);
  while (!done()) {
    if (!patience.goOn(RunProgress())) return ::testing::AssertionFailure() << patience.why();
    PumpFor(20);
  }
  return ::testing::AssertionSuccess();
}

TEST_F(BurnInRun, TwoRunsInOneProcessSecondAtDefaults) {
  g_options.test3d = 2003;
  g_runParams.runMode = kRunModeStability;
  const int defaultMeterY = g_options.gpu_load_meter_y;
  SetRunEndHandler(CountRunEnd);
  SetDemoFrameObserverForTesting(WatchTwoRuns);

  ASSERT_TRUE(StartBurnIn());
  ASSERT_TRUE(PumpUntil("three frames of the first run", [] { return g_twoRuns.frames[0].load() >= 3; }));
  PostMessageA(g_burnInWindow.load(), WM_KEYDOWN, VK_F1, 0);
  ASSERT_TRUE(PumpUntil("the help's meter position", [] { return g_twoRuns.meterYWithHelp.load() != -1; }))
      << "F1 showed no help";
  EXPECT_NE(defaultMeterY, g_twoRuns.meterYWithHelp.load()) << "the help moves the load meter";
  PostEscape();
  ASSERT_TRUE(PumpUntil("the first run's end", [] { return g_twoRuns.ended.load() == 1; }));
  ExpectNothingLeft();

  // The launcher starts the next run from g_options as the user left them.
  g_twoRuns.run = 1;
  ASSERT_TRUE(StartBurnIn());
  const bool drew = !!PumpUntil("five frames of the second run",
                                [] { return g_twoRuns.frames[1].load() >= 5 || g_twoRuns.ended.load() > 1; });
  EXPECT_TRUE(drew);
  EXPECT_GE(g_twoRuns.frames[1].load(), 5u) << "the second run quit at once";
  EXPECT_EQ(1, g_twoRuns.ended.load()) << "the second run ended by itself";
  EXPECT_EQ(defaultMeterY, g_twoRuns.meterYAtFirstFrame[1].load());
  PostEscape();
  EXPECT_TRUE(PumpUntil("the second run's end", [] { return g_twoRuns.ended.load() == 2; }));
  SetRunEndHandler(nullptr);
  ExpectNothingLeft();
}

// Escapes once three samples a GPU were taken (runs on the render thread,
// which owns the history).
void EscapeAfterThreeSamples(cNyx5Demo &demo, uint32_t frame) {
  static bool posted = false;
  if (frame == 1) posted = false;
  if (!posted && !demo.temperatureHistory.empty() && demo.temperatureHistory[0].size() >= 3) {
    posted = true;
    PostEscape();
  }
}

TEST_F(BurnInRun, StabilityRunLogsTemperaturesOfTwoGpus) {
  g_options.test3d = 2003;
  g_options.log_temperature = 1;
  g_runParams.runMode = kRunModeStability;
  UseTwoGpus();
  SetDemoFrameObserverForTesting(EscapeAfterThreeSamples);
  ASSERT_TRUE(StartBurnIn());
  ASSERT_TRUE(PumpUntilQuit());
  ExpectNothingLeft();
  EXPECT_EQ(0, g_runResults.benchmarkCompleted);
  EXPECT_FLOAT_EQ(61.0f, g_runResults.maxGpuTemperature);

  tinyxml2::XMLDocument doc;
  ASSERT_EQ(tinyxml2::XML_SUCCESS, doc.LoadFile("gpu-temperature.xml"));
  const tinyxml2::XMLElement *root = doc.RootElement();
  ASSERT_NE(nullptr, root);
  EXPECT_STREQ("gpuTemperature", root->Name());
  ASSERT_NE(nullptr, root->Attribute("graphics_card"));
  EXPECT_STRNE("", root->Attribute("graphics_card"));
  int count = 0;
  for (const tinyxml2::XMLElement *e = root->FirstChildElement("temperature"); e;
       e = e->NextSiblingElement("temperature"), ++count) {
    EXPECT_EQ(count % 2, e->IntAttribute("gpu")) << "GPU 0 then GPU 1 each second";
    EXPECT_FLOAT_EQ(count % 2 ? 47.5f : 61.0f, e->FloatAttribute("celcius"));
    EXPECT_FLOAT_EQ(count % 2 ? 117.5f : 141.8f, e->FloatAttribute("fahrenheit"));
    EXPECT_GT(e->IntAttribute("width"), 0);
  }
  EXPECT_GE(count, 6) << "three samples of two GPUs";
  EXPECT_EQ(0, count % 2);
}

// A demo whose init is slow and sets the window title from the render
// thread while the UI thread is stopping the run.
class SlowInitDemo : public cNyx5Demo_OpenGL_2 {
public:
  bool init(HWND window, int width, int height) override {
    initBegun.store(true);
    Sleep(1500);
    SetWindowTextA(window, "slow init");
    return cNyx5Demo_OpenGL_2::init(window, width, height);
  }
  static inline std::atomic<bool> initBegun{false};
};

cNyx5Demo *MakeSlowDemo(DemoClass) { return new SlowInitDemo(); }

TEST_F(BurnInRun, StopDuringASlowInitWaitsForTheThread) {
  g_options.test3d = 2003;
  g_runParams.runMode = kRunModeStability;
  SetDemoFactoryForTesting(MakeSlowDemo);
  SlowInitDemo::initBegun = false;
  ASSERT_TRUE(StartBurnIn());
  // Messages the render thread sends this thread are answered meanwhile.
  ASSERT_TRUE(test_support::WaitUntil("the demo's init", [] {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    return SlowInitDemo::initBegun.load();
  }, RunProgress));
  const DWORD start = GetTickCount();
  EXPECT_TRUE(CloseBurnIn());
  EXPECT_GE(GetTickCount() - start, 1000u) << "the stop must wait for the init to end";
  ExpectNothingLeft();
  int code = -1;
  EXPECT_TRUE(PumpUntilQuit(&code));
  EXPECT_EQ(0, code);
}

TEST_F(BurnInRun, UnknownTestIdEndsTheRunAsFailed) {
  g_options.test3d = 2001;  // a 3D test, not a burn-in
  g_runParams.runMode = kRunModeBenchmark;
  ASSERT_TRUE(StartBurnIn());
  int code = -1;
  ASSERT_TRUE(PumpUntilQuit(&code));
  EXPECT_EQ(2, code);
  EXPECT_EQ(0, g_runResults.benchmarkCompleted);
  ExpectNothingLeft();
}

TEST_F(BurnInRun, SizesAreDefaultedAndClamped) {
  g_options.test3d = 2001;  // no demo: only the window matters here
  g_runParams.width = 0;
  g_runParams.height = -5;
  g_maxViewportSize = 4096;
  ASSERT_TRUE(StartBurnIn());
  EXPECT_EQ(640, g_runParams.width);
  EXPECT_EQ(480, g_runParams.height);
  EXPECT_LT(g_runParams.clientWidth, 640) << "the size is the outer size";
  EXPECT_GT(g_runParams.clientWidth, 600);
  PumpUntilQuit();
  g_runParams.width = 5000;
  g_runParams.height = 300;
  g_maxViewportSize = 512;
  ASSERT_TRUE(StartBurnIn());
  EXPECT_EQ(512, g_runParams.width);
  EXPECT_EQ(300, g_runParams.height);
  PumpUntilQuit();
  ExpectNothingLeft();
}

TEST_F(BurnInRun, FullscreenAtAnUnavailableSizeFailsCleanly) {
  g_options.test3d = 2003;
  g_runParams.fullscreen = 1;
  g_runParams.width = 1000;  // plain Xvfb offers only its own size
  g_runParams.height = 700;
  EXPECT_FALSE(StartBurnIn());
  ExpectNothingLeft();
}

// A data library that has nothing: the vendor logo cannot load, so the
// base init fails after it made some of its objects.
int WINAPI NoBlobSize(const char *) { return 0; }
const void *WINAPI NoBlob(const char *) { return nullptr; }
int WINAPI NoCount(const char *) { return 0; }
const MeshVertex *WINAPI NoVertices(const char *) { return nullptr; }
const MeshFace *WINAPI NoFaces(const char *) { return nullptr; }

TEST_F(BurnInRun, FailedInitEndsTheRunAndTerminateRunsTwiceSafely) {
  DataLibraryBinding empty;
  empty.blobSize = NoBlobSize;
  empty.blobData = NoBlob;
  empty.meshVertexCount = NoCount;
  empty.meshFaceCount = NoCount;
  empty.meshVertices = NoVertices;
  empty.meshFaces = NoFaces;
  SetDemoDataForTesting(&empty);
  for (int test3d : {2003, 2102}) {
    g_options.test3d = test3d;
    g_runParams.runMode = kRunModeBenchmark;
    ASSERT_TRUE(StartBurnIn());
    int code = -1;
    EXPECT_TRUE(PumpUntilQuit(&code)) << test3d;
    EXPECT_EQ(2, code) << test3d << ": a run that could not start";
    EXPECT_EQ(0, g_runResults.benchmarkCompleted);
    ExpectNothingLeft();
  }
  SetDemoDataForTesting(nullptr);
}

std::string ReadText(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces one entry of a COM class's function table for every object of
// that class in the process, while the patch lives: Wine's devices do not
// fail on demand, and a demo makes its device inside its init.
class SharedVtablePatch {
public:
  SharedVtablePatch(void *object, int index, void *function)
      : entry_(&(*static_cast<void ***>(object))[index]) {
    VirtualProtect(entry_, sizeof(void *), PAGE_EXECUTE_READWRITE, &protection_);
    original_ = *entry_;
    *entry_ = function;
  }
  ~SharedVtablePatch() {
    *entry_ = original_;
    DWORD unused = 0;
    VirtualProtect(entry_, sizeof(void *), protection_, &unused);
  }

private:
  void **entry_;
  void *original_ = nullptr;
  DWORD protection_ = 0;
};

HRESULT STDMETHODCALLTYPE NoVertexDeclaration(IDirect3DDevice9 *, const D3DVERTEXELEMENT9 *,
                                              IDirect3DVertexDeclaration9 **declaration) {
  if (declaration) *declaration = nullptr;
  return E_OUTOFMEMORY;
}

HRESULT STDMETHODCALLTYPE NoInputLayout(ID3D10Device *, const D3D10_INPUT_ELEMENT_DESC *, UINT, const void *, SIZE_T,
                                        ID3D10InputLayout **layout) {
  if (layout) *layout = nullptr;
  return E_OUTOFMEMORY;
}

// A device of the API, only for its function table.
IUnknown *ProbeDevice(int api, HWND window) {
  if (api == 10) {
    ID3D10Device *device = nullptr;
    D3D10CreateDevice(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0, D3D10_SDK_VERSION, &device);
    return device;
  }
  IDirect3D9 *d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return nullptr;
  D3DPRESENT_PARAMETERS present = {};
  present.Windowed = TRUE;
  present.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present.hDeviceWindow = window;
  IDirect3DDevice9 *device = nullptr;
  d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &present,
                    &device);
  d3d->Release();
  return device;
}

struct LayoutFailure {
  int test3d;
  int api;
  int entry;  // CreateVertexDeclaration of IDirect3DDevice9, CreateInputLayout of ID3D10Device
  void *function;
  const char *step;
  const char *box;
};

// Without the vertex declaration (Direct3D 9) or the mesh input layout
// (Direct3D 10) nothing the fur demo draws would reach the screen: init
// fails with the API's box and the run ends as one that could not start.
TEST_F(BurnInRun, MissingVertexLayoutFailsTheInit) {
  const LayoutFailure cases[] = {
      {2006, 9, 86, reinterpret_cast<void *>(&NoVertexDeclaration),
       "Direct3D 9: vertex declaration creation failed (0x8007000E)!", "D3D9 initialization failed!"},
      {2010, 10, 78, reinterpret_cast<void *>(&NoInputLayout), "Direct3D 10: input layout creation failed!",
       "D3D10 initialization failed!"},
  };
  HWND window = CreateWindowA("STATIC", "probe", WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  for (const LayoutFailure &c : cases) {
    IUnknown *probe = ProbeDevice(c.api, window);
    ASSERT_NE(nullptr, probe) << c.step;
    {
      SharedVtablePatch patch(probe, c.entry, c.function);
      g_options.test3d = c.test3d;
      g_runParams.runMode = kRunModeBenchmark;
      g_runParams.maxTimeMs = 1000;  // a run that starts anyway soon ends as a completed one
      const size_t logBefore = ReadText("emberon_log.txt").size();
      ASSERT_TRUE(StartBurnIn()) << c.step;
      int code = -1;
      EXPECT_TRUE(PumpUntilQuit(&code)) << c.step;
      EXPECT_EQ(2, code) << c.step << ": a run that could not start";
      EXPECT_EQ(0, g_runResults.benchmarkCompleted) << c.step;
      ExpectNothingLeft();
      const std::string log = ReadText("emberon_log.txt").substr(logBefore);
      const size_t step = log.find(c.step);
      EXPECT_NE(std::string::npos, step) << log;
      EXPECT_NE(std::string::npos, log.find(c.box, step == std::string::npos ? 0 : step)) << log;
    }
    probe->Release();
  }
  DestroyWindow(window);
}

int Occurrences(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A Direct3D 10 or 11 device that refuses a state object: the render window
// is not made (the library log names the step), the demo's init ends with
// its window message, and the run ends as one that could not start.
TEST_F(BurnInRun, RefusedDirect3DStateObjectEndsTheInit) {
  const struct {
    int api, test3d, slot;
    const char *step, *message;
  } cases[] = {
      {10, 2010, d3dtest::kCreateBlendState10, "Direct3D 10 - CreateBlendState() failed (blendAlpha).",
       "Direct3D 10 window creation failed!"},
      {11, 2015, d3dtest::kCreateBlendState11, "Direct3D 11 - CreateBlendState() failed (blendAlpha).",
       "Direct3D 11 window creation failed!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    const int before = Occurrences(ReadText("emberon_log.txt"), c.message);
    ASSERT_TRUE(g_nyx5Log.open("burn_in_gfx_log.txt"));
    {
      d3dtest::DeviceFault fault(c.api, c.slot, 2);
      g_options.test3d = c.test3d;
      g_runParams.runMode = kRunModeBenchmark;
      g_runParams.maxTimeMs = 1000;  // a window made without the state would end it scored
      ASSERT_TRUE(StartBurnIn());
      int code = -1;
      EXPECT_TRUE(PumpUntilQuit(&code));
      EXPECT_EQ(2, code) << "a run that could not start";
      EXPECT_EQ(2, fault.calls());
    }
    g_nyx5Log.close();
    EXPECT_EQ(1, Occurrences(ReadText("burn_in_gfx_log.txt"), c.step)) << ReadText("burn_in_gfx_log.txt");
    EXPECT_EQ(before + 1, Occurrences(ReadText("emberon_log.txt"), c.message));
    EXPECT_EQ(0, g_runResults.benchmarkCompleted);
    ExpectNothingLeft();
  }
  std::remove("burn_in_gfx_log.txt");
}

// JPEG files of a given size in the test's folder.
std::string WriteJpeg(const char *name, int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3, 200);
  stbi_write_jpg(name, w, h, 3, rgb.data(), 90);
  char full[MAX_PATH];
  GetFullPathNameA(name, MAX_PATH, full, nullptr);
  return full;
}

struct ReloadProbe {
  std::string furPath, widePath;
  uint32_t furWidth = 0, furHeight = 0, backgroundWidth = 0, backgroundWidthAfter = 0;
  bool done = false;
};
ReloadProbe g_reload;

// Frame 2: ask for a 300 x 300 fur map. Frame 4: see it, ask for a
// 2048 x 512 background. Frame 6: the background must be the old one.
void ReloadMaps(cNyx5Demo &demo, uint32_t frame) {
  if (frame == 2) {
    std::snprintf(g_runOptions.fur_custom_diffuse_map, kFurMapPathSize, "%s", g_reload.furPath.c_str());
    g_runOptions.fur_custom_diffuse_map_reload = 1;
    g_reload.backgroundWidth = demo.backgroundTexture->width;
  } else if (frame == 4) {
    g_reload.furWidth = demo.furColorTexture->width;
    g_reload.furHeight = demo.furColorTexture->height;
    std::snprintf(g_runOptions.fur_custom_bkg_map, kFurMapPathSize, "%s", g_reload.widePath.c_str());
    g_runOptions.fur_custom_bkg_map_reload = 1;
  } else if (frame == 6) {
    g_reload.backgroundWidthAfter = demo.backgroundTexture->width;
    g_reload.done = true;
    PostEscape();
  }
}

TEST_F(BurnInRun, CustomMapsAreReloadedBetweenFrames) {
  g_reload = ReloadProbe{};
  g_reload.furPath = WriteJpeg("custom_fur_300.jpg", 300, 300);
  g_reload.widePath = WriteJpeg("custom_bkg_2048x512.jpg", 2048, 512);
  const std::string range = "Custom bkg texture size must be in the range [256px to 1024px]";
  const int before = Occurrences(ReadText("emberon_log.txt"), range);
  g_options.test3d = 2102;
  g_runParams.runMode = kRunModeStability;
  SetDemoFrameObserverForTesting(ReloadMaps);
  ASSERT_TRUE(StartBurnIn());
  ASSERT_TRUE(PumpUntilQuit());
  ASSERT_TRUE(g_reload.done);
  EXPECT_EQ(300u, g_reload.furWidth);
  EXPECT_EQ(300u, g_reload.furHeight);
  EXPECT_EQ(1024u, g_reload.backgroundWidth) << "the built-in background";
  EXPECT_EQ(1024u, g_reload.backgroundWidthAfter) << "a refused map keeps the previous picture";
  EXPECT_EQ(before + 1, Occurrences(ReadText("emberon_log.txt"), range))
      << "one line: only the width is out of range";
  EXPECT_EQ(0, g_runOptions.fur_custom_bkg_map_reload);
}


// The Zelbench demo with sub-tests of a fraction of a second, so that a
// whole benchmark fits in a test.
class ShortZelbench : public cNyx5Demo_OpenGL_4 {
public:
  ShortZelbench() {
    for (ZelbenchSubTest &t : subTests) t.durationSeconds = t.kind == 4 ? 1.0f : 0.5f;
  }
};

cNyx5Demo *MakeShortZelbench(DemoClass) { return new ShortZelbench(); }

TEST_F(BurnInRun, ZelbenchBenchmarkEndsWithTheZelScore) {
  g_options.test3d = 2206;
  g_options.enable_zelbench_music = 0;
  g_runParams.runMode = kRunModeBenchmark;
  g_runParams.width = 200;
  g_runParams.height = 150;
  g_runResults.score = 777777;  // an earlier run's score must not survive
  g_zelbenchResults = ZelbenchResults{};
  SetDemoFactoryForTesting(MakeShortZelbench);
  ASSERT_TRUE(StartBurnIn());
  int code = -1;
  ASSERT_TRUE(PumpUntilQuit(&code)) << "the benchmark did not end";
  EXPECT_EQ(0, code);
  ExpectNothingLeft();
  EXPECT_EQ(1, g_runResults.benchmarkCompleted);
  EXPECT_EQ("Zelbench GL4 CPU PhysX", g_app.testName);
  // The run's own options carry the row's changes; the user's stay.
  EXPECT_EQ(kApiOpenGL4, g_runOptions.api3d);
  EXPECT_STREQ("Off", g_runOptions.aa_mode);
  EXPECT_EQ(0, g_runOptions.enable_gpu_physx);
  EXPECT_EQ(0, g_runOptions.physx_own_threads);
  EXPECT_EQ(1, g_options.physx_own_threads);
  EXPECT_EQ(3000, g_runParams.maxTimeMs) << "the sum of the shortened records";
  // Without physics every partial score but the PhysX one comes from frames.
  const ZelbenchResults &r = g_zelbenchResults;
  EXPECT_GT(r.graphicsScore, 0.0f);
  EXPECT_GT(r.combinedScore, 0.0f);
  float inverse = 0.6f / r.graphicsScore + 0.25f / r.combinedScore;
  if (r.physxScore > 0.0f) inverse += 0.15f / r.physxScore;
  EXPECT_EQ(static_cast<int>(1.0f / inverse), g_runResults.score);
  const std::string log = ReadText("emberon_log.txt");
  // Each sub-test's start, in record order, before the results.
  size_t at = 0;
  for (const char *name : {"GRAPHICS TEST 1 (fur rendering)", "GRAPHICS TEST 2 (tessellation)",
                           "PHYSX TEST (particles + clothes)", "GRAPHICS TEST 3 (geometry instancing)",
                           "COMBINED TEST"}) {
    at = log.find(std::string("Zelbench sub-test started: ") + name + ".", at);
    EXPECT_NE(std::string::npos, at) << name << "\n" << log;
    if (at == std::string::npos) break;
  }
  EXPECT_LT(at, log.find("GRAPHICS TEST 1 (fur rendering) - ")) << log;
  EXPECT_NE(std::string::npos, log.find("GRAPHICS TEST 1 (fur rendering) - ")) << log;
  EXPECT_NE(std::string::npos, log.find("PhysX total simulations: ")) << log;
  EXPECT_NE(std::string::npos, log.find("ZelScore: ")) << log;
}

std::atomic<uint32_t> g_panelFrames{0};
void CountPanelFrames(cNyx5Demo &, uint32_t frame) { g_panelFrames = frame; }

// A stability run of Zelbench with its panel: a left click posted to the
// 3D window on the "PostFX (key P)" row goes through the window procedure
// to the panel and flips the run's post-processing byte; a second click
// flips it back.
TEST_F(BurnInRun, ZelbenchPanelClickPostedToTheWindowTogglesPostFx) {
  g_options.test3d = 2206;
  g_options.enable_zelbench_music = 0;
  g_options.display_tweak_bar = 1;
  g_runParams.runMode = kRunModeStability;
  g_runParams.width = 320;
  g_runParams.height = 240;
  g_panelFrames = 0;
  SetDemoFrameObserverForTesting(CountPanelFrames);
  ASSERT_TRUE(StartBurnIn());
  HWND window = g_burnInWindow.load();
  ASSERT_NE(nullptr, window);
  ASSERT_TRUE(PumpUntil("two frames with the panel", [] { return g_panelFrames.load() >= 2; })) << "no frames";
  POINT row;
  ASSERT_EQ(1, TwGetRowCentre("VexaEmberon", "PostFX (key P)", &row));
  const unsigned char before = LoadFlag(g_runOptions.render_post_fx);
  for (unsigned char expected : {static_cast<unsigned char>(!before), before}) {
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(row.x, row.y));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(row.x, row.y));
    PumpFor(300);
    EXPECT_EQ(expected, LoadFlag(g_runOptions.render_post_fx));
  }
  int code = -1;
  ASSERT_TRUE(PumpUntilQuit(&code, 0, PostEscape));
  EXPECT_EQ(0, code);
  ExpectNothingLeft();
}

}  // namespace
