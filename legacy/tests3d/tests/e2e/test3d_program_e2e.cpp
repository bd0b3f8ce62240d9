// VexaEmberon.exe started without its GUI for 3D test runs, each in a
// program folder of its own. Simulated GPUs come from a sensor profile named
// by VEXA_GPU_PROFILE. The oracle is the exit code, the log, the files and
// the screen under the test window.
#include <windows.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The PNG writer's one implementation in this program comes with the helpers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "test_support/legacy_program.h"
#pragma GCC diagnostic pop

namespace {

std::vector<std::string> Split(const std::string &line, char separator) {
  std::vector<std::string> fields(1);
  for (char c : line) {
    if (c == separator)
      fields.emplace_back();
    else
      fields.back() += c;
  }
  return fields;
}

struct Rgba {
  int r, g, b;
};
Rgba At(const std::vector<unsigned char> &image, int w, int x, int y) {
  const unsigned char *p = image.data() + 4 * (static_cast<size_t>(y) * w + x);
  return Rgba{p[0], p[1], p[2]};
}

int Count(const std::vector<unsigned char> &image, int w, int x0, int y0, int x1, int y1,
          bool (*match)(const Rgba &)) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += match(At(image, w, x, y)) ? 1 : 0;
  return n;
}

// A benchmark without the GUI: fixed 60 s after a 4 s warm-up (the suite's
// only full-length benchmarks). The score row is checked field by field.
void CheckBenchmarkRow(int id, const char *name) {
  Program program(("tests3d_e2e_benchmark_" + std::to_string(id)).c_str());
  DeleteFileA((program.folder + "Emberon_Scores.csv").c_str());
  EXPECT_EQ(0, program.run("/display_gui=0 /test3d=" + std::to_string(id) +
                           " /run_mode=1 /width=320 /height=240 /log_score /noscore"))
      << program.log();
  const std::string log = program.log();
  EXPECT_NE(std::string::npos, log.find(std::string(name) + " - benchmark completed, exit render thread ok."))
      << log;
  const std::string csv = ReadFile(program.folder + "Emberon_Scores.csv");
  const size_t rowStart = csv.find("\r\n");
  ASSERT_NE(std::string::npos, rowStart) << csv;
  const std::string row = csv.substr(rowStart + 2, csv.find("\r\n", rowStart + 2) - rowStart - 2);
  EXPECT_EQ(0u, row.find(std::string(name) + ",")) << row;
  const std::vector<std::string> fields = Split(row, ',');
  ASSERT_GE(fields.size(), 12u) << row;
  // From the end: client width and height, fullscreen, time-based, max
  // time, score, three temperatures, average, min and max FPS.
  EXPECT_EQ("320", fields[fields.size() - 12]) << row;
  EXPECT_EQ("240", fields[fields.size() - 11]) << row;
  EXPECT_EQ("60000", fields[fields.size() - 8]) << row;
  EXPECT_GT(std::atoi(fields[fields.size() - 7].c_str()), 0) << row;
}

TEST(Test3DProgram, WavyPlaneBenchmarkScoresAndWritesItsRow) { CheckBenchmarkRow(2002, "Wavy Plane (GL2)"); }

TEST(Test3DProgram, GfOcBenchmarkScoresAndWritesItsRow) { CheckBenchmarkRow(2201, "GF OC Test (GL4)"); }

bool IsGaugeGreen(const Rgba &p) { return p.g > 120 && p.r < 90 && p.b < 110; }
bool IsGaugeRed(const Rgba &p) { return p.r > 120 && p.g < 70 && p.b < 70; }
bool IsYellow(const Rgba &p) { return p.r > 180 && p.g > 180 && p.b < 120; }

TEST(Test3DProgram, WavyPlaneStabilityRunShowsItsDisplayWithTwoGpus) {
  char profile[MAX_PATH];
  GetFullPathNameA("testdata\\two_gpus.profile", MAX_PATH, profile, nullptr);
  ASSERT_TRUE(Exists(profile)) << profile;
  // The capture reads the screen: it must be in its own mode (an earlier
  // case of the session may have left a smaller one).
  ChangeDisplaySettingsA(nullptr, 0);
  Program program("tests3d_e2e_stability");
  ASSERT_TRUE(program.start("/display_gui=0 /test3d=2002 /run_mode=2 /width=640 /height=480 "
                            "/render_gpu_monitor=1 /render_temp_graph=1 /log_temperature",
                            profile));
  HWND window = WaitForWindowOfClass("Vexa3DApp", program);
  ASSERT_NE(nullptr, window) << program.log();
  // Two samples of each GPU make the graphs (a sample is taken in a frame,
  // and each frame shades the plane's 4.5 million triangles).
  const std::string xmlPath = program.folder + "gpu-temperature.xml";
  EXPECT_TRUE(test_support::WaitUntil(
      "four temperature samples", [&] { return CountElements(ReadFile(xmlPath), "<temperature ") >= 4; },
      [&] { return test_support::FileSize(xmlPath) + ProgramProgress(program); }, 200));
  const WindowCapture capture = CaptureWindow(window);
  capture.savePng("test3d_wavy_plane_two_gpus.png");
  const std::vector<unsigned char> &image = capture.rgba;
  const int w = capture.width, h = capture.height;
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(0, program.wait()) << program.log();
  ASSERT_FALSE(image.empty());
  EXPECT_GT(Count(image, w, 0, 0, w / 2, h / 8, IsYellow), 20) << "information block";
  EXPECT_GT(Count(image, w, 0, h / 4, 140, h, IsGaugeGreen), 50) << "load meter";
  EXPECT_GT(Count(image, w, 140, h / 4, 260, h, IsGaugeRed), 50) << "thermometer";
  EXPECT_GT(Count(image, w, w - 150, 0, w, h / 2, IsYellow), 10) << "GPU list";
  const std::string log = program.log();
  EXPECT_NE(std::string::npos, log.find("Wavy Plane (GL2) - exit render thread ok.")) << log;
  tinyxml2::XMLDocument doc;
  EXPECT_EQ(tinyxml2::XML_SUCCESS, doc.LoadFile(xmlPath.c_str())) << ReadFile(xmlPath);
  EXPECT_FALSE(Exists(program.folder + "Emberon_Scores.csv"));
}

// The tests of OpenGL 3 and 4 without the GUI: a stability run ended by
// ESC after its first frames (320x240; the tessellation tests 160x120: a
// frame of Furry and Tessy's hundred shells takes the software rasteriser
// a minute at 320x240 on a busy machine), and the same start on a context
// whose version Mesa reports lower. Mesa reads MESA_GL_VERSION_OVERRIDE
// from the process's Unix environment, which a variable set here does not
// reach: CTest sets it (3.2COMPAT) for the whole test program of that case.
// An OpenGL 4 test asks the render window for a 4.x context, and the
// render window refuses one whose major version is lower before the test
// can check the version itself: its message is the render window's.
struct SceneCase {
  int id;
  const char *name;
  const char *versionMessage;
  const char *size;  // the run's switches
};
const SceneCase kSceneCases[] = {
    {2101, "Fractal Flame (GL3)", "Fractal Flame (GL3) - this test requires an OpenGL 3.3 support.",
     "/width=320 /height=240"},
    {2201, "GF OC Test (GL4)", "GF OC Test (GL4): render window creation failed!", "/width=160 /height=120"},
    {2204, "Furry and Tessy Test (GL4)", "Furry and Tessy Test (GL4): render window creation failed!",
     "/width=160 /height=120"},
    {2202, "Tessy Spheres on Plane (GL4)", "Tessy Spheres on Plane (GL4): render window creation failed!",
     "/width=160 /height=120"},
    {2203, "Tessy Spheres on Plane v2 (GL4)", "Tessy Spheres on Plane v2 (GL4): render window creation failed!",
     "/width=160 /height=120"},
};

class Test3DScenes : public ::testing::TestWithParam<SceneCase> {};

TEST_P(Test3DScenes, StabilityRunsEndedByEscape) {
  const SceneCase &c = GetParam();
  Program program(("tests3d_e2e_scene_" + std::to_string(c.id)).c_str());
  ASSERT_TRUE(program.start("/display_gui=0 /test3d=" + std::to_string(c.id) + " /run_mode=2 " + c.size));
  HWND window = WaitForWindowOfClass("Vexa3DApp", program);
  ASSERT_NE(nullptr, window) << program.log();
  const std::string initDone = std::string(c.name) + " - initialization done.";
  EXPECT_TRUE(test_support::WaitUntil(
      initDone, [&] { return program.log().find(initDone) != std::string::npos || program.ended(); },
      [&] { return ProgramProgress(program); }, 200));
  const WindowCapture capture = CaptureWindow(window, 0.5);
  capture.savePng("test3d_scene_" + std::to_string(c.id) + ".png");
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(0, program.wait()) << program.log();
  // Each scene fills its window (an image or a gradient behind it).
  EXPECT_GE(capture.drawnShare(), 0.5) << "drawn share of the client area";
  // The running title names the test (a window procedure of the wrong
  // character set keeps only its first letter).
  EXPECT_NE(nullptr, std::strstr(title, c.name)) << title;
  const std::string log = program.log();
  EXPECT_NE(std::string::npos, log.find(initDone)) << log;
  EXPECT_NE(std::string::npos, log.find(std::string(c.name) + " - exit render thread ok.")) << log;
}

TEST_P(Test3DScenes, OlderOpenGLGivesTheVersionMessage) {
  const SceneCase &c = GetParam();
  char version[32] = "";
  GetEnvironmentVariableA("MESA_GL_VERSION_OVERRIDE", version, sizeof version);
  ASSERT_STREQ("3.2COMPAT", version) << "runs under CTest's tests3d.program_old_opengl";
  Program program(("tests3d_e2e_version_" + std::to_string(c.id)).c_str());
  const int code = program.run("/display_gui=0 /test3d=" + std::to_string(c.id) +
                               " /run_mode=2 /width=320 /height=240");
  EXPECT_NE(0, code) << program.log();
  EXPECT_NE(-1, code) << "ended in time";
  EXPECT_NE(std::string::npos, program.log().find(c.versionMessage)) << program.log();
}

INSTANTIATE_TEST_SUITE_P(Ids, Test3DScenes, ::testing::ValuesIn(kSceneCases),
                         [](const ::testing::TestParamInfo<SceneCase> &info) {
                           return "Test" + std::to_string(info.param.id);
                         });

}  // namespace
