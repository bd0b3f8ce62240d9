// 3D test runs in this test program: the real test objects, window and
// render thread on Mesa under Wine, in small windows, driven through the
// shell's calls (SelectTestById, StartSelectedTest, CloseCurrentTest). The
// oracle is what a run leaves (flags, files) and pixels read back on the
// render thread.
#include <windows.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "app_state.h"
#include "gpu_info.h"
#include "run_options.h"
#include "test_app_gl.h"
#include "test_framework.h"
#include "test_support/progress_wait.h"

namespace {

// The tests' frames drawn and the log's length: a run's progress.
uint64_t RunProgress() {
  uint64_t progress = test_support::FileSize("emberon_log.txt");
  for (const cVexa_3DTestApp *t : g_testApps) progress += static_cast<uint64_t>(t->frames.load());
  return progress;
}

// Runs this thread's message loop until WM_QUIT, while the run makes
// progress (see progress_wait.h). `onAppMessage` handles WM_APP thread
// messages.
::testing::AssertionResult PumpUntilQuit(void (*onAppMessage)() = nullptr) {
  test_support::Patience patience("the run's end (WM_QUIT)");
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return ::testing::AssertionSuccess();
      if (msg.message == WM_APP && msg.hwnd == nullptr) {
        if (onAppMessage) onAppMessage();
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (!patience.goOn(RunProgress())) return ::testing::AssertionFailure() << patience.why();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

struct Rgb {
  int r, g, b;
};

// A read-back of the back buffer (bottom row first) and its size.
struct Image {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
  Rgb at(int x, int yFromTop) const {
    const uint8_t *p = rgba.data() + 4 * ((h - 1 - yFromTop) * w + x);
    return Rgb{p[0], p[1], p[2]};
  }
  // Opaque, as the window shows it (blending leaves other alphas behind).
  void savePng(const char *path) const {
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < rgb.size() / 3; ++i) std::memcpy(&rgb[3 * i], &rgba[4 * i], 3);
    stbi_flip_vertically_on_write(1);
    stbi_write_png(path, w, h, 3, rgb.data(), w * 3);
  }
};

// A test that posts ESC to its window once each GPU has `samplesWanted`
// temperature samples and the run is past `minElapsedMs`, and reads back
// the frame before the first such swap. Render thread.
template <class Base>
class Observed : public Base {
public:
  bool swapBuffers(float dt) override {
    if (!captured && escapePosted) {
      image.w = this->clientWidth;
      image.h = this->clientHeight;
      image.rgba.resize(static_cast<size_t>(image.w) * image.h * 4);
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, image.w, image.h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
      captured = true;
      glError = glGetError();
    }
    return Base::swapBuffers(dt);
  }
  void sampleTemperatures(float dt) override {
    Base::sampleTemperatures(dt);
    const bool enough = this->gpuCount == 0 ||
                        (!this->temperatureHistory.empty() &&
                         this->temperatureHistory[0].size() >= historyBefore + samplesWanted);
    if (enough && !escapePosted && this->elapsedMs >= minElapsedMs) {
      escapePosted = true;
      PostMessageA(this->window, WM_KEYDOWN, VK_ESCAPE, 0);
    }
  }
  size_t historyBefore = 0;
  size_t samplesWanted = 2;
  uint32_t minElapsedMs = 301;
  bool escapePosted = false;
  bool captured = false;
  GLenum glError = GL_NO_ERROR;  // the first error left by the captured frame
  Image image;
};

// The triangle with a slow init that sets its window's title from the
// render thread while the UI thread is already waiting in a stop. It times
// the window's destruction: Wine on an X server without a window manager
// waits up to 2 s in DestroyWindow for the window's withdrawn state, which
// is no part of the stop's own time.
class SlowTriangle : public cVexa_3DTestApp_GL2_Triangle {
public:
  bool init() override {
    initBegun.store(true);
    Sleep(700);
    SetWindowTextA(window, "slow init");
    Sleep(800);
    const bool ok = cVexa_3DTestApp_GL2_Triangle::init();
    initEnd.store(GetTickCount());
    return ok;
  }
  void destroyWindow() override {
    const DWORD start = GetTickCount();
    cVexa_3DTestApp_GL2_Triangle::destroyWindow();
    destroyMs += GetTickCount() - start;
  }
  std::atomic<bool> initBegun{false};
  std::atomic<DWORD> initEnd{0};
  DWORD destroyMs = 0;  // UI thread
};

// Puts `test` in place of the list's test with the same id.
template <class T>
T *Install(T *test) {
  for (auto &entry : g_testApps) {
    if (entry->testId == test->testId) {
      delete entry;
      entry = test;
      return test;
    }
  }
  delete test;
  return nullptr;
}

class TestRun : public ::testing::Test {
protected:
  void SetUp() override {
    ResetSettingsToDefaults(g_options);
    g_options.display_gui = 0;
    g_options.display_score = 0;
    g_runParams = RunParameters{};
    g_runParams.width = 160;
    g_runParams.height = 120;
    g_runParams.fullscreen = 0;
    g_runParams.runMode = kRunModeStability;
    g_runResults = RunResults{};
    g_app.instance = GetModuleHandleA(nullptr);
    g_app.mainDialog = nullptr;
    g_app.monitorPeriodMs = 200;
    gpus[0] = GpuInfo{};
    gpus[1] = GpuInfo{};
    std::snprintf(gpus[0].name, sizeof gpus[0].name, "%s", "Vexa Test Board A");
    gpus[0].nameLength = 17;
    gpus[0].temperature = 61.0f;
    gpus[0].load = 99.0f;
    std::snprintf(gpus[1].name, sizeof gpus[1].name, "%s", "Vexa Test Board B");
    gpus[1].nameLength = 17;
    gpus[1].temperature = 47.5f;
    gpus[1].load = 40.0f;
    g_app.gpuInfo = gpus;
    g_app.gpuCount = 2;
    std::remove("gpu-temperature.xml");
    ASSERT_EQ(7, CreateTestApps());
  }
  void TearDown() override {
    CloseCurrentTest();  // a case that failed half-way leaves nothing running
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    DestroyTestApps();
    g_app.gpuInfo = nullptr;
    g_app.gpuCount = 0;
  }
  GpuInfo gpus[2];
};

bool IsYellowText(const Rgb &p) { return p.r > 180 && p.g > 180 && p.b < 120; }

TEST_F(TestRun, TriangleRunsThroughSelectAndStartWithoutIndicators) {
  auto *test = Install(new Observed<cVexa_3DTestApp_GL2_Triangle>());
  ASSERT_NE(nullptr, test);
  ASSERT_TRUE(SelectTestById(2001));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  EXPECT_EQ(nullptr, g_currentTest.load());
  EXPECT_EQ(nullptr, test->window);
  EXPECT_EQ(nullptr, test->renderThread);
  EXPECT_EQ(1, test->threadDone.load());
  EXPECT_EQ(0, g_testRunFailed.load());
  EXPECT_EQ(0, g_runResults.benchmarkDone);
  ASSERT_TRUE(test->captured);
  const Image &img = test->image;
  img.savePng("test3d_triangle.png");
  ASSERT_GT(img.w, 0);
  // Above the vendor logo, on the triangle's axis a quarter down the window:
  // (0, 0.577) in the scene, mostly the green top corner's colour (0.11,
  // 0.79, 0.11).
  const Rgb upper = img.at(img.w / 2, img.h / 4);
  EXPECT_NEAR(27, upper.r, 20);
  EXPECT_NEAR(201, upper.g, 20);
  EXPECT_NEAR(27, upper.b, 20);
  // Near the top corners the background's dark teal shows.
  const Rgb corner = img.at(2, 2);
  EXPECT_LT(corner.r, 40);
  EXPECT_GT(corner.b, corner.r);
  // No information block: nothing yellow where its first line would be.
  int yellow = 0;
  for (int y = 8; y < 26; ++y)
    for (int x = 8; x < img.w / 3; ++x) yellow += IsYellowText(img.at(x, y)) ? 1 : 0;
  EXPECT_EQ(0, yellow);
}

TEST_F(TestRun, WavyPlaneStabilityShowsItsDisplay) {
  g_options.render_gpu_monitor = 1;
  g_options.render_temp_graphs = 1;
  g_runParams.width = 320;
  g_runParams.height = 240;
  auto *test = Install(new Observed<cVexa_3DTestApp_GL2_WavyPlane>());
  test->samplesWanted = 0;  // the first frame shows the display
  test->minElapsedMs = 0;
  ASSERT_TRUE(SelectTestById(2002));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  ASSERT_TRUE(test->captured);
  const Image &img = test->image;
  img.savePng("test3d_wavy_plane.png");
  int yellow = 0;
  for (int y = 8; y < 26; ++y)
    for (int x = 8; x < 200; ++x) yellow += IsYellowText(img.at(x, y)) ? 1 : 0;
  EXPECT_GT(yellow, 10) << "the first line of the information block";
  EXPECT_EQ(2250000 * 2, test->planeFaces);
  EXPECT_EQ(1501 * 1501, test->planeVertices);
}

// Started as from the command line (no particle-count dialog), with a
// smaller count than the default so that a frame stays short on Mesa.
TEST_F(TestRun, FractalFlameDrawsItsParticles) {
  g_app.startedFromCommandLine = 1;
  g_runParams.width = 320;
  g_runParams.height = 240;
  auto *test = Install(new Observed<cVexa_3DTestApp_GL3_FractalFlame>());
  ASSERT_NE(nullptr, test);
  test->requestedCount = 500000;
  ASSERT_TRUE(SelectTestById(2101));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  g_app.startedFromCommandLine = 0;
  EXPECT_EQ(0, g_testRunFailed.load());
  ASSERT_TRUE(test->captured);
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), test->glError);
  EXPECT_EQ(500000u, test->particleCount);
  EXPECT_EQ(nullptr, test->particleData) << "freed with the scene";
  const Image &img = test->image;
  img.savePng("test3d_fractal_flame.png");
  // The flame lies around the window's centre: bright, warm pixels there,
  // none of them in the plain background's colours.
  int warm = 0;
  for (int y = img.h / 4; y < img.h * 3 / 4; ++y)
    for (int x = img.w / 4; x < img.w * 3 / 4; ++x) {
      const Rgb p = img.at(x, y);
      warm += p.r > 90 && p.r > p.b ? 1 : 0;
    }
  EXPECT_GT(warm, 200) << "flame pixels in the middle half";
}

// A tessellation test whose first `wanted` frames are read back after the
// scene and before the logos and the display, over a background of one
// plain colour (kBackdrop); ESC follows the last one. Render thread.
const Rgb kBackdrop{0, 255, 0};

template <class Base>
class SceneFrames : public Base {
public:
  bool createScene() override {
    if (!Base::createScene()) return false;
    for (auto &corner : this->backgroundColors) {
      corner[0] = kBackdrop.r / 255.0f;
      corner[1] = kBackdrop.g / 255.0f;
      corner[2] = kBackdrop.b / 255.0f;
      corner[3] = 1.0f;
    }
    this->backgroundDirty.store(1);
    return true;
  }
  void drawLogos(float dt) override {
    if (frames.size() < wanted) {
      Image image;
      image.w = this->clientWidth;
      image.h = this->clientHeight;
      image.rgba.resize(static_cast<size_t>(image.w) * image.h * 4);
      glReadBuffer(GL_BACK);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glReadPixels(0, 0, image.w, image.h, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
      if (glError == GL_NO_ERROR) glError = glGetError();
      frames.push_back(std::move(image));
      if (frames.size() == wanted) PostMessageA(this->window, WM_KEYDOWN, VK_ESCAPE, 0);
    }
    Base::drawLogos(dt);
  }
  size_t wanted = 1;
  std::vector<Image> frames;
  GLenum glError = GL_NO_ERROR;
};

bool IsBackdrop(const Rgb &p) {
  return std::abs(p.r - kBackdrop.r) + std::abs(p.g - kBackdrop.g) + std::abs(p.b - kBackdrop.b) < 8;
}

// Rec. 601 weights.
double Luminance(const Rgb &p) { return 0.299 * p.r + 0.587 * p.g + 0.114 * p.b; }

// Window position (x right, y down) of a world point seen by the test's
// camera.
bool ProjectToWindow(const cVexa_3DTestApp &t, const float world[3], int *x, int *y) {
  Mat44 viewProjection;
  t.projectionMatrix.Mat44Multiply(viewProjection, t.viewMatrix);
  const float *m = viewProjection.m;
  float clip[4];
  for (int r = 0; r < 4; ++r) clip[r] = m[r] * world[0] + m[4 + r] * world[1] + m[8 + r] * world[2] + m[12 + r];
  if (clip[3] <= 0.0f) return false;
  *x = static_cast<int>((clip[0] / clip[3] + 1.0f) * 0.5f * static_cast<float>(t.clientWidth));
  *y = static_cast<int>((1.0f - clip[1] / clip[3]) * 0.5f * static_cast<float>(t.clientHeight));
  return true;
}

// GF OC Test at its level 32: the whole sphere shows, lit from the front.
// The displacement only lifts the surface, so every pixel inside the
// undisplaced sphere's outline belongs to it; the light sits just above the
// camera, so the middle of the sphere is lit and its rim falls off to the
// ambient term. A sphere drawn inside out shows the inside of its far half
// (ambient only, from the middle to the rim); patches lost by the
// rasteriser leave the backdrop between bands.
TEST_F(TestRun, GfOcSphereIsWholeAndLitFromTheFront) {
  g_options.visual_indicators = 0;
  auto *test = Install(new SceneFrames<cVexa_3DTestApp_GL4_TessySphere>());
  ASSERT_NE(nullptr, test);
  ASSERT_TRUE(SelectTestById(2201));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  EXPECT_EQ(0, g_testRunFailed.load());
  ASSERT_EQ(1u, test->frames.size());
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), test->glError);
  EXPECT_EQ(nullptr, test->sphereMesh) << "released with the scene";
  char params[64];
  ASSERT_TRUE(test->getScoreParams(params, sizeof params));
  EXPECT_NE(nullptr, std::strstr(params, "_32_32")) << params;
  const Image &img = test->frames[0];
  img.savePng("test3d_gf_oc.png");

  const float centre[3] = {0, 0, 0};
  int cx = 0, cy = 0;
  ASSERT_TRUE(ProjectToWindow(*test, centre, &cx, &cy));
  // The outline of a sphere of radius 10 seen from |eye| away.
  const double distance = std::sqrt(10.0 * 10.0 + 25.0 * 25.0);
  const double radius = std::tan(std::asin(10.0 / distance)) * test->projectionMatrix.m[5] * img.h / 2;
  int inside = 0, covered = 0, middleCount = 0, rimCount = 0;
  double middle = 0, rim = 0;
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) {
      const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      if (r >= 0.95) continue;
      const Rgb p = img.at(x, y);
      ++inside;
      covered += IsBackdrop(p) ? 0 : 1;
      if (r < 0.4) {
        middle += Luminance(p);
        ++middleCount;
      } else if (r >= 0.8) {
        rim += Luminance(p);
        ++rimCount;
      }
    }
  ASSERT_GT(middleCount, 0);
  ASSERT_GT(rimCount, 0);
  middle /= middleCount;
  rim /= rimCount;
  EXPECT_GE(covered, inside * 99 / 100) << covered << " of " << inside << " pixels inside the outline";
  EXPECT_GT(middle, 1.3 * rim) << "middle " << middle << ", rim " << rim;
}

// Furry and Tessy, turned where it starts, drawn once without its shells
// and once with them: the shells in front of the inner torus cover most of
// it with translucent fur. Shells drawn inside out keep only their far
// halves, which the inner torus hides.
template <class Base>
class CoreThenShells : public SceneFrames<Base> {
public:
  // Enough shells to cover the torus; each is a tessellated torus whose
  // vertices the software rasteriser shades on the render thread, which
  // keeps to the first processor.
  static constexpr int kShells = 24;
  void renderScene(float dt) override {
    const uint32_t run = this->elapsedMs;
    this->elapsedMs = 0;
    this->furPasses = this->frames.empty() ? 0 : kShells;
    Base::renderScene(dt);
    this->elapsedMs = run;
  }
};

TEST_F(TestRun, FurryTessyShellsCoverTheInnerTorus) {
  g_options.visual_indicators = 0;
  g_runParams.width = 320;
  g_runParams.height = 240;
  auto *test = Install(new CoreThenShells<cVexa_3DTestApp_GL4_FurryTessyTest>());
  ASSERT_NE(nullptr, test);
  test->wanted = 2;
  ASSERT_TRUE(SelectTestById(2204));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  EXPECT_EQ(0, g_testRunFailed.load());
  ASSERT_EQ(2u, test->frames.size());
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), test->glError);
  EXPECT_EQ(nullptr, test->furLayers) << "released with the scene";
  EXPECT_EQ(nullptr, test->furMesh);
  char params[64];
  ASSERT_TRUE(test->getScoreParams(params, sizeof params));
  EXPECT_NE(nullptr, std::strstr(params, "_12_8")) << params;
  const Image &core = test->frames[0], &fur = test->frames[1];
  core.savePng("test3d_furry_tessy_core.png");
  fur.savePng("test3d_furry_tessy.png");
  int corePixels = 0, changed = 0, fringe = 0;
  for (int y = 0; y < core.h; ++y)
    for (int x = 0; x < core.w; ++x) {
      const Rgb a = core.at(x, y), b = fur.at(x, y);
      if (IsBackdrop(a)) {
        fringe += IsBackdrop(b) ? 0 : 1;
        continue;
      }
      ++corePixels;
      changed += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24 ? 1 : 0;
    }
  EXPECT_GT(corePixels, core.w * core.h / 6) << "the inner torus in the middle";
  EXPECT_GT(changed, corePixels / 3) << changed << " of " << corePixels << " inner-torus pixels under fur";
  EXPECT_GT(fringe, 0) << "fur beyond the inner torus's outline";
}

// The sphere tests with their camera held where it starts (the scene sees
// elapsedMs 0), so that the shadows lie where the test looks for them. The
// first frame is the one read back: every frame of these scenes tessellates
// all its meshes five times on the render thread.
template <class Base>
class StillCamera : public Observed<Base> {
public:
  StillCamera() {
    this->samplesWanted = 0;
    this->minElapsedMs = 0;
  }
  void renderScene(float dt) override {
    const uint32_t run = this->elapsedMs;
    this->elapsedMs = 0;
    Base::renderScene(dt);
    this->elapsedMs = run;
  }
};

// Mean luminance of the (2r+1)^2 pixels around (x, y).
double MeanLuminance(const Image &img, int x, int y, int r) {
  double sum = 0;
  int n = 0;
  for (int yy = y - r; yy <= y + r; ++yy)
    for (int xx = x - r; xx <= x + r; ++xx) {
      if (xx < 0 || yy < 0 || xx >= img.w || yy >= img.h) continue;
      sum += Luminance(img.at(xx, yy));
      ++n;
    }
  return n ? sum / n : 0.0;
}

TEST_F(TestRun, TessySpheresCastShadowsOnThePlane) {
  g_options.visual_indicators = 0;  // nothing over the plane
  g_runParams.width = 320;
  g_runParams.height = 240;
  auto *test = Install(new StillCamera<cVexa_3DTestApp_GL4_TessySpheresOnPlane>());
  ASSERT_NE(nullptr, test);
  ASSERT_TRUE(SelectTestById(2202));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  EXPECT_EQ(0, g_testRunFailed.load());
  ASSERT_TRUE(test->captured);
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), test->glError);
  EXPECT_EQ(nullptr, test->spheres) << "released with the scene";
  EXPECT_EQ(nullptr, test->shadowTarget);
  EXPECT_STREQ("Tessy Spheres on Plane (GL4) - Tess level: X8 (inner), X8 (outer), 1k shadow-map",
               test->getInfoLine());
  const Image &img = test->image;
  img.savePng("test3d_tessy_spheres.png");
  // Seen from (60, 20, 0): the big sphere at (10, 8.5, -10) shades the
  // plane around (7, 0, -2.5) from the first light at (50, 100, -50); the
  // lit patches see both lights past every sphere, at about the same
  // distances from them (attenuation 0.5 to 0.65).
  const float shadowed[3] = {7, 0, -2.5f};
  const float lit[][3] = {{17, 0, -3.5f}, {-20, 0, 25}, {-35, 0, -38}};
  int x = 0, y = 0;
  ASSERT_TRUE(ProjectToWindow(*test, shadowed, &x, &y));
  const double shadow = MeanLuminance(img, x, y, 3);
  double litSum = 0;
  for (const auto &p : lit) {
    ASSERT_TRUE(ProjectToWindow(*test, p, &x, &y));
    litSum += MeanLuminance(img, x, y, 3);
  }
  const double litMean = litSum / 3;
  EXPECT_GT(litMean, 40.0) << "a lit plane";
  EXPECT_LT(shadow, 0.6 * litMean) << "shadowed " << shadow << ", lit " << litMean;
}

// The v2 scene: a tessellated, displaced plane under a head-light. Its
// first frame draws without a GL error and the plane, lit by the first
// light, fills the bottom of the window. Back faces are culled: a plane
// whose patches came out wound the wrong way would leave it black.
TEST_F(TestRun, TessySpheresV2DrawsItsTessellatedPlane) {
  g_options.visual_indicators = 0;
  g_runParams.width = 320;
  g_runParams.height = 240;
  auto *test = Install(new StillCamera<cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2>());
  ASSERT_NE(nullptr, test);
  ASSERT_TRUE(SelectTestById(2203));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  EXPECT_EQ(0, g_testRunFailed.load());
  ASSERT_TRUE(test->captured);
  EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), test->glError);
  EXPECT_EQ(nullptr, test->groundMesh) << "released with the scene";
  const Image &img = test->image;
  img.savePng("test3d_tessy_spheres_v2.png");
  // Seen from (70, 40, 0) the plane fills the bottom between the logos; the
  // first light (dim orange, 110 to 150 units away) lights it. Unlit, it
  // would show the ambient term alone (luminance about 1).
  EXPECT_GT(MeanLuminance(img, 177, 205, 12), 6.0) << "the lit plane below the spheres";
}

// A shader stage that does not compile, put in through the context's
// function table: the first stage of `type` whose text holds `marker`
// (any, when null) gets a text with an undeclared name instead. Render
// thread, between the table's load and the scene's programs.
struct BrokenStage {
  GLenum type;
  const char *marker;
  const char *expected;  // the box's text up to the compiler's log
};
BrokenStage g_brokenStage;
bool g_stageBroken = false;
decltype(NYX5_GLEntryPoints::ShaderSource) g_realShaderSource = nullptr;

void APIENTRY BreakingShaderSource(GLuint shader, GLsizei count, const GLchar *const *texts, const GLint *lengths) {
  GLint type = 0;
  g_nyx5GLEntryPoints.GetShaderiv(shader, GL_SHADER_TYPE, &type);
  const bool marked = !g_brokenStage.marker || (count > 0 && std::strstr(texts[0], g_brokenStage.marker));
  if (!g_stageBroken && static_cast<GLenum>(type) == g_brokenStage.type && marked) {
    g_stageBroken = true;
    static const GLchar *const kBroken[1] = {"#version 400\nvoid main() { undeclaredValue = 1.0; }\n"};
    g_realShaderSource(shader, 1, kBroken, nullptr);
    return;
  }
  g_realShaderSource(shader, count, texts, lengths);
}

class BrokenSpheres : public cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2 {
public:
  bool createScene() override {
    g_realShaderSource = g_nyx5GLEntryPoints.ShaderSource;
    g_nyx5GLEntryPoints.ShaderSource = BreakingShaderSource;
    const bool ok = cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2::createScene();
    g_nyx5GLEntryPoints.ShaderSource = g_realShaderSource;
    return ok;
  }
};

std::string ReadText(const char *path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The sphere tests build their programs by name: a stage that fails shows
// the program's name, the stage and the compiler's log, and the run ends
// without a frame.
TEST_F(TestRun, SphereProgramFailuresNameTheProgramAndTheStage) {
  const BrokenStage cases[] = {
      {GL_TESS_EVALUATION_SHADER, nullptr, "[AmbientPass_Tess_Shader] - evaluation shader creation failed: "},
      {GL_TESS_CONTROL_SHADER, nullptr, "[AmbientPass_Tess_Shader] - control shader creation failed: "},
      {GL_FRAGMENT_SHADER, "shadowFactor", "[ShadowMapping_Tess_Shader] - pixel shader creation failed: "},
  };
  for (const BrokenStage &c : cases) {
    g_brokenStage = c;
    g_stageBroken = false;
    auto *test = Install(new BrokenSpheres());
    ASSERT_NE(nullptr, test);
    const size_t logBefore = ReadText("emberon_log.txt").size();
    ASSERT_TRUE(SelectTestById(2203));
    ASSERT_TRUE(StartSelectedTest(false));
    ASSERT_TRUE(PumpUntilQuit()) << c.expected;
    EXPECT_TRUE(g_stageBroken) << c.expected;
    EXPECT_EQ(1, g_testRunFailed.load()) << c.expected;
    EXPECT_EQ(0, test->frames.load()) << c.expected;
    const std::string log = ReadText("emberon_log.txt").substr(logBefore);
    const size_t at = log.find(c.expected);
    ASSERT_NE(std::string::npos, at) << log;
    EXPECT_NE(std::string::npos, log.find("undeclaredValue", at)) << "the compiler's log follows: " << log;
  }
}

// The second test is the Fractal Flame with a small particle count (as
// from the command line: no dialog), the lightest scene after the triangle.
TEST_F(TestRun, TwoTestsInARowLeaveAWellFormedTemperatureLog) {
  g_options.log_temperature = 1;
  g_app.startedFromCommandLine = 1;
  auto *triangle = Install(new Observed<cVexa_3DTestApp_GL2_Triangle>());
  auto *flame = Install(new Observed<cVexa_3DTestApp_GL3_FractalFlame>());
  ASSERT_NE(nullptr, flame);
  flame->requestedCount = 10000;
  ASSERT_TRUE(SelectTestById(2001));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  ASSERT_TRUE(triangle->escapePosted);
  ASSERT_TRUE(SelectTestById(2101));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  g_app.startedFromCommandLine = 0;
  ASSERT_TRUE(flame->escapePosted);

  tinyxml2::XMLDocument doc;
  ASSERT_EQ(tinyxml2::XML_SUCCESS, doc.LoadFile("gpu-temperature.xml"));
  const tinyxml2::XMLElement *root = doc.RootElement();
  ASSERT_NE(nullptr, root);
  EXPECT_STREQ("gpuTemperature", root->Name());
  int count = 0;
  for (const tinyxml2::XMLElement *e = root->FirstChildElement("temperature"); e;
       e = e->NextSiblingElement("temperature"), ++count) {
    EXPECT_EQ(count % 2, e->IntAttribute("gpu"));
    EXPECT_FLOAT_EQ(count % 2 ? 47.5f : 61.0f, e->FloatAttribute("celcius"));
    EXPECT_EQ(160, e->IntAttribute("width"));
    EXPECT_EQ(120, e->IntAttribute("height"));
  }
  EXPECT_GE(count, 4) << "two samples of two GPUs in the second run";
  EXPECT_FLOAT_EQ(61.0f, g_runResults.maxGpuTemperature);
}

template <class F>
F GlEntry(const char *name) {
  return reinterpret_cast<F>(reinterpret_cast<void *>(wglGetProcAddress(name)));
}

// A test that asks for its stop (ESC) in its first frame and holds that
// frame until the UI thread has taken the request; then it draws the
// frame's scene counting the primitives the pipeline makes (tessellated
// triangles included). Render thread.
template <class Base>
class StoppedMidFrame : public Base {
public:
  void renderScene(float dt) override {
    if (stopAsked) {
      Base::renderScene(dt);
      return;
    }
    stopAsked = true;
    PostMessageA(this->window, WM_KEYDOWN, VK_ESCAPE, 0);
    heldUntilStop = test_support::WaitUntil(
        "the UI thread's stop request", [&] { return this->quitRequested.load() != 0; }, RunProgress, 5);
    framesAtStop = this->frames.load();
    auto genQueries = GlEntry<PFNGLGENQUERIESPROC>("glGenQueries");
    auto beginQuery = GlEntry<PFNGLBEGINQUERYPROC>("glBeginQuery");
    auto endQuery = GlEntry<PFNGLENDQUERYPROC>("glEndQuery");
    auto queryResult = GlEntry<PFNGLGETQUERYOBJECTUIVPROC>("glGetQueryObjectuiv");
    auto deleteQueries = GlEntry<PFNGLDELETEQUERIESPROC>("glDeleteQueries");
    if (!genQueries || !beginQuery || !endQuery || !queryResult || !deleteQueries) {
      Base::renderScene(dt);
      return;
    }
    GLuint query = 0;
    genQueries(1, &query);
    beginQuery(GL_PRIMITIVES_GENERATED, query);
    Base::renderScene(dt);
    endQuery(GL_PRIMITIVES_GENERATED);
    GLuint count = 0;
    queryResult(query, GL_QUERY_RESULT, &count);
    deleteQueries(1, &query);
    primitivesAfterStop = static_cast<long long>(count);
  }
  bool swapBuffers(float dt) override {
    if (stopAsked) ++swapsAfterStop;
    return Base::swapBuffers(dt);
  }
  bool stopAsked = false;
  ::testing::AssertionResult heldUntilStop = ::testing::AssertionFailure() << "never held";
  int framesAtStop = -1;
  long long primitivesAfterStop = -1;
  int swapsAfterStop = 0;
};

// Runs test `id` as StoppedMidFrame<Base>: the frame ends with fewer than
// `maxPrimitives` drawn after the request.
template <class Base>
void StopMidFrame(int id, long long maxPrimitives) {
  auto *test = Install(new StoppedMidFrame<Base>());
  ASSERT_NE(nullptr, test);
  ASSERT_TRUE(SelectTestById(id));
  ASSERT_TRUE(StartSelectedTest(false));
  ASSERT_TRUE(PumpUntilQuit());
  ASSERT_TRUE(test->stopAsked);
  EXPECT_TRUE(test->heldUntilStop);
  EXPECT_EQ(1, test->threadDone.load());
  ASSERT_GE(test->primitivesAfterStop, 0) << "no primitives query on this context";
  EXPECT_LT(test->primitivesAfterStop, maxPrimitives) << "primitives drawn after the stop request";
  EXPECT_EQ(0, test->swapsAfterStop);
  EXPECT_EQ(test->framesAtStop, test->frames.load()) << "the given-up frame is not counted";
}

// A frame of millions of vertices takes tens of seconds when several runs
// share the processor the render thread keeps to; a stop that came during
// it ends the frame instead of waiting for the rest of the scene, the logos,
// the display and the swap. Each test stops in its first frame, before its
// first band of the plane or batch of patches (GF OC's sphere alone makes
// 1.8 million triangles at level 32); Furry and Tessy draws only its
// untessellated inner torus.
TEST_F(TestRun, StopDuringAFrameEndsThatFrame) {
  const struct {
    const char *name;
    void (*run)(int, long long);
    int id;
    long long maxPrimitives;
  } cases[] = {
      {"Wavy Plane", StopMidFrame<cVexa_3DTestApp_GL2_WavyPlane>, 2002, kWavyPlaneBandFaces},
      {"GF OC", StopMidFrame<cVexa_3DTestApp_GL4_TessySphere>, 2201, 1},
      {"Furry and Tessy", StopMidFrame<cVexa_3DTestApp_GL4_FurryTessyTest>, 2204, 1000},
      {"Tessy Spheres on Plane v2", StopMidFrame<cVexa_3DTestApp_GL4_TessySpheresOnPlane_v2>, 2203, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    c.run(c.id, c.maxPrimitives);
  }
}

// Stops posted to the UI thread while the triangle's init runs.
struct StopRecord {
  std::vector<DWORD> returnedAt;
  std::vector<bool> results;
} g_stops;

void StopOnce() {
  const bool result = CloseCurrentTest();
  g_stops.returnedAt.push_back(GetTickCount());
  g_stops.results.push_back(result);
}

TEST_F(TestRun, TwentyStopsDuringInitEachReturnSoonAfterIt) {
  g_stops = StopRecord{};
  auto *test = Install(new SlowTriangle());
  ASSERT_TRUE(SelectTestById(2001));
  ASSERT_TRUE(StartSelectedTest(false));
  // Messages the render thread sends this thread are answered meanwhile.
  ASSERT_TRUE(test_support::WaitUntil("the test's init", [&] {
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    return test->initBegun.load();
  }, RunProgress));
  for (int i = 0; i < 20; ++i) PostThreadMessageA(GetCurrentThreadId(), WM_APP, 0, 0);
  ASSERT_TRUE(PumpUntilQuit(StopOnce));
  ASSERT_EQ(20u, g_stops.returnedAt.size());
  const DWORD initEnd = test->initEnd.load();
  ASSERT_NE(0u, initEnd) << "init ran to its end";
  for (size_t i = 0; i < g_stops.returnedAt.size(); ++i) {
    EXPECT_LE(static_cast<long>(g_stops.returnedAt[i] - initEnd - test->destroyMs), 1000L)
        << "stop " << i << ", of which " << test->destroyMs << " ms in DestroyWindow";
    EXPECT_EQ(i == 0, g_stops.results[i]) << "only the first stop finds a test";
  }
  EXPECT_EQ(1, test->threadDone.load());
  EXPECT_EQ(0, test->frames.load()) << "the run ends before its first frame";
  EXPECT_EQ(nullptr, test->renderThread);
  EXPECT_EQ(nullptr, g_currentTest.load());
}

TEST_F(TestRun, FailedWindowClearsTheTestAndReportsIt) {
  // A fullscreen size no display offers: the switch fails.
  g_runParams.width = 123;
  g_runParams.height = 45;
  g_runParams.fullscreen = 1;
  ASSERT_TRUE(SelectTestById(2001));
  EXPECT_FALSE(StartSelectedTest(false));
  EXPECT_EQ(nullptr, g_currentTest.load());
  EXPECT_EQ(1, g_testRunFailed.load());
  for (const cVexa_3DTestApp *t : g_testApps) {
    EXPECT_EQ(nullptr, t->window);
    EXPECT_EQ(0, t->fullscreen);
  }
}

}  // namespace
