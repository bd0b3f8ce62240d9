// VexaEmberon.exe started without its GUI for fur burn-in runs, each in a
// program folder of its own (the program writes its log, score file and
// temperature log there). Simulated GPUs come from a sensor profile named by
// VEXA_GPU_PROFILE. The oracle is the exit code, the log and the files.
#include <windows.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support/legacy_program.h"

namespace {

// The burn-in window of another process, once it exists.
HWND WaitForBurnInWindow(const Program &program) { return WaitForWindowOfClass("Tuftor3DWindow", program); }

TEST(BurnInProgram, StabilityRunWithTwoSimulatedGpusLogsTemperatures) {
  char profile[MAX_PATH];
  GetFullPathNameA("testdata\\two_gpus.profile", MAX_PATH, profile, nullptr);
  ASSERT_TRUE(Exists(profile)) << profile;
  Program program("burn_in_e2e_stability");
  ASSERT_TRUE(program.start("/display_gui=0 /test3d=2003 /run_mode=2 /width=400 /height=400 "
                            "/log_temperature /render_gpu_monitor=1 /render_temp_graph=1",
                            profile));
  HWND window = WaitForBurnInWindow(program);
  ASSERT_NE(nullptr, window) << program.log();
  // Three seconds of samples of both GPUs.
  const std::string xmlPath = program.folder + "gpu-temperature.xml";
  EXPECT_TRUE(test_support::WaitUntil(
      "six temperature samples", [&] { return CountElements(ReadFile(xmlPath), "<temperature ") >= 6; },
      [&] { return test_support::FileSize(xmlPath) + ProgramProgress(program); }, 200));
  SaveWindowPng(window, "burn_in_two_gpus.png");
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(0, program.wait()) << program.log();
  EXPECT_FALSE(Exists(program.folder + "Emberon_Scores.csv"));

  tinyxml2::XMLDocument doc;
  ASSERT_EQ(tinyxml2::XML_SUCCESS, doc.LoadFile(xmlPath.c_str())) << ReadFile(xmlPath);
  const tinyxml2::XMLElement *root = doc.RootElement();
  ASSERT_NE(nullptr, root);
  EXPECT_STREQ("gpuTemperature", root->Name());
  EXPECT_STRNE("", root->Attribute("graphics_card"));
  int count = 0;
  for (const tinyxml2::XMLElement *e = root->FirstChildElement("temperature"); e;
       e = e->NextSiblingElement("temperature"), ++count) {
    EXPECT_EQ(count % 2, e->IntAttribute("gpu"));
    EXPECT_GT(e->FloatAttribute("celcius"), 30.0f);
    EXPECT_NEAR(e->FloatAttribute("celcius") * 1.8f + 32.0f, e->FloatAttribute("fahrenheit"), 0.02f);
    EXPECT_GT(e->IntAttribute("width"), 0) << "the client width";
    EXPECT_LT(e->IntAttribute("width"), 400) << "the client width, inside the frame";
  }
  EXPECT_GE(count, 6) << ReadFile(xmlPath);
  const std::string text = ReadFile(xmlPath);
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"Windows-1252\" standalone=\"yes\"?>\r\n"));
  EXPECT_NE(std::string::npos, text.find("</gpuTemperature>\r\n"));
}

TEST(BurnInProgram, BenchmarkWritesNoTemperatureLog) {
  Program program("burn_in_e2e_benchmark");
  EXPECT_EQ(0, program.run("/display_gui=0 /test3d=2102 /run_mode=1 /width=160 /height=120 "
                           "/max_time=1000 /log_temperature /noscore"))
      << program.log();
  EXPECT_NE(std::string::npos, program.log().find("benchmark finished - exit ok.")) << program.log();
  EXPECT_FALSE(Exists(program.folder + "gpu-temperature.xml"));
}

TEST(BurnInProgram, CoreProfileStabilityRunEndsByEscape) {
  Program program("burn_in_e2e_core");
  ASSERT_TRUE(program.start("/display_gui=0 /test3d=2102 /run_mode=2 /width=200 /height=150 "
                            "/gl3_core_profile"));
  HWND window = WaitForBurnInWindow(program);
  ASSERT_NE(nullptr, window);
  SaveWindowPng(window, "burn_in_gl3_core_program.png");
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(0, program.wait());
  const std::string log = program.log();
  EXPECT_NE(std::string::npos, log.find("context with core profile init ok.")) << log;
  EXPECT_NE(std::string::npos, log.find("demo finished - exit ok.")) << log;
}

TEST(BurnInProgram, FullscreenAtASizeThisDisplayLacksEndsWithTheMessage) {
  Program program("burn_in_e2e_fullscreen");
  EXPECT_EQ(2, program.run("/display_gui=0 /test3d=2003 /run_mode=1 /fullscreen=1 /width=1000 "
                           "/height=700 /max_time=1000 /log_score /noscore"))
      << program.log();
  EXPECT_NE(std::string::npos,
            program.log().find(">> Could not switch to fullscreen mode."))
      << program.log();
  EXPECT_FALSE(Exists(program.folder + "Emberon_Scores.csv")) << "no completed benchmark, no row";
}

// The Direct3D fur benchmarks without the GUI: each scores and writes its
// row; two-sample antialiasing (no such mode here) ends the init.
struct Direct3DCase {
  int test3d;
  const char *testName;
  const char *windowFailure;  // the log line of a render window that cannot be made
};

void PrintTo(const Direct3DCase &c, std::ostream *os) { *os << c.testName; }

class BurnInDirect3D : public ::testing::TestWithParam<Direct3DCase> {};

TEST_P(BurnInDirect3D, GuiLessBenchmarkScoresAndWritesItsRow) {
  const Direct3DCase &c = GetParam();
  Program program(("d3d_bench_" + std::to_string(c.test3d)).c_str());
  EXPECT_EQ(0, program.run("/display_gui=0 /test3d=" + std::to_string(c.test3d) +
                           " /run_mode=1 /width=160 /height=120 /max_time=1500 /log_score /noscore"))
      << program.log();
  std::stringstream csv(ReadFile(program.folder + "Emberon_Scores.csv"));
  std::string header, row, extra;
  std::getline(csv, header);
  std::getline(csv, row);
  ASSERT_FALSE(row.empty()) << program.log();
  EXPECT_FALSE(std::getline(csv, extra) && !extra.empty() && extra != "\r") << "one row";
  EXPECT_EQ(0u, row.find(c.testName)) << row;
  EXPECT_GT(std::atoi(Column(header, row, "Max frames").c_str()), 0) << header << "\n" << row;
}

TEST_P(BurnInDirect3D, TwoSampleAntialiasingEndsTheInitWithoutARow) {
  const Direct3DCase &c = GetParam();
  Program program(("d3d_msaa_" + std::to_string(c.test3d)).c_str());
  EXPECT_EQ(2, program.run("/display_gui=0 /test3d=" + std::to_string(c.test3d) +
                           " /run_mode=1 /width=160 /height=120 /msaa=2 /max_time=1000 /log_score /noscore"))
      << program.log();
  EXPECT_NE(std::string::npos, program.log().find(c.windowFailure)) << program.log();
  EXPECT_FALSE(Exists(program.folder + "Emberon_Scores.csv")) << "no completed benchmark, no row";
}

INSTANTIATE_TEST_SUITE_P(Apis, BurnInDirect3D,
                         ::testing::Values(Direct3DCase{2006, "Furry Vexa D3D9", "D3D9 window creation failed!"},
                                           Direct3DCase{2010, "Furry Vexa D3D10", "Direct3D 10 window creation failed!"},
                                           Direct3DCase{2015, "Furry Vexa D3D11", "Direct3D 11 window creation failed!"}),
                         [](const ::testing::TestParamInfo<Direct3DCase> &info) {
                           return "Test" + std::to_string(info.param.test3d);
                         });

// Without Graphics/flag01.jpg beside the program, Zelbench's init fails
// with that image's message and the run without the GUI exits non-zero.
TEST(BurnInProgram, ZelbenchWithoutItsFlagImageFailsInit) {
  Program program("burn_in_e2e_zelbench_no_flags", false);
  ASSERT_TRUE(program.start("/display_gui=0 /test3d=2206 /run_mode=1 /width=320 /height=240"));
  EXPECT_NE(0, program.wait());
  const std::string log = program.log();
  EXPECT_NE(std::string::npos, log.find("Vexa tex01 texture loading failed")) << log;
  EXPECT_EQ(std::string::npos, log.find("demo finished - exit ok.")) << log;
}

}  // namespace

// The 3D windows' large and small icons are in the program's resources.
TEST(BurnInProgram, CarriesTheWindowIcons) {
  HMODULE program = LoadLibraryExA((OwnFolder() + "VexaEmberon.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, program);
  for (int id : {109, 158})
    EXPECT_NE(nullptr, FindResourceA(program, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(14))) << id;
  FreeLibrary(program);
}

// A benchmark that ends before its first full second has no FPS sample:
// its row holds 0 for the minimum and the maximum, not the start values.
TEST(BurnInProgram, HalfSecondBenchmarkRowHasZeroMinAndMaxFps) {
  Program program("gl2_half_second");
  EXPECT_EQ(0, program.run("/display_gui=0 /test3d=2003 /run_mode=1 /width=160 /height=120 /max_time=500 "
                           "/log_score /noscore"))
      << program.log();
  std::stringstream csv(ReadFile(program.folder + "Emberon_Scores.csv"));
  std::string header, row;
  std::getline(csv, header);
  std::getline(csv, row);
  ASSERT_FALSE(row.empty()) << program.log();
  if (!row.empty() && row.back() == '\r') row.pop_back();
  if (!header.empty() && header.back() == '\r') header.pop_back();
  EXPECT_EQ("0", Column(header, row, "MIN FPS")) << row;
  EXPECT_EQ("0", Column(header, row, "MAX FPS")) << row;
  EXPECT_EQ("0", Column(header, row, "AVG FPS")) << row;
}

// The Zelbench benchmark without the GUI, on the CPU path (test id 2206),
// ended by Escape during its warm-up: no result, exit code 0.
TEST(BurnInProgram, ZelbenchCpuPhysxStartsAndEndsByEscape) {
  Program program("zelbench_2206");
  ASSERT_TRUE(program.start("/display_gui=0 /test3d=2206 /run_mode=1 /width=320 /height=240 "
                            "/log_score"));
  HWND window = WaitForBurnInWindow(program);
  ASSERT_NE(nullptr, window);
  EXPECT_TRUE(WaitUntilVisible(window, program));
  const WindowCapture capture = CaptureWindow(window, 0.5);
  capture.savePng("zelbench_2206_program.png");
  PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(0, program.wait()) << program.log();
  // The scene behind its texts fills the client area below the menu.
  EXPECT_GE(capture.drawnShare(), 0.5) << "drawn share of the client area";
  const std::string log = program.log();
  EXPECT_NE(std::string::npos, log.find("OpenGL 4 (")) << log;
  EXPECT_NE(std::string::npos, log.find("context with compatibility profile init ok.")) << log;
  EXPECT_NE(std::string::npos, log.find("demo finished - exit ok.")) << log;
  EXPECT_EQ(std::string::npos, log.find("ZelScore")) << "no score without a finished benchmark";
  EXPECT_FALSE(Exists(program.folder + "Emberon_Scores.csv")) << "Escape leaves no score row";
}

// Stack memory as a failed read would find it: rectangles of 1000 x 1000
// wherever a RECT lies in it.
__attribute__((noinline)) void FillStackWithRectangles() {
  volatile int stack[1024];
  for (int i = 0; i < 1024; ++i) stack[i] = 500 * i;
  (void)stack[0];
}
__attribute__((noinline)) WindowCapture ReadScreenUnderNow(HWND window) { return ReadScreenUnder(window); }

// Another program's window can go while a wait reads or places it (an init
// box closes): a window that is gone reads as nothing and is not placed,
// whatever the memory of the failed read held.
TEST(WindowCapturePlace, AWindowThatIsGoneReadsAsNothing) {
  HWND window = CreateWindowExA(0, "STATIC", "gone", WS_POPUP | WS_VISIBLE, 10, 10, 50, 40, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ReadScreenUnderNow(window).width, 50);
  DestroyWindow(window);
  FillStackWithRectangles();
  const WindowCapture capture = ReadScreenUnderNow(window);
  EXPECT_EQ(capture.width, 0);
  EXPECT_EQ(capture.height, 0);
  EXPECT_TRUE(capture.rgba.empty());
  FillStackWithRectangles();
  test_support::PlaceOnTopAlone(window);  // returns at once
}

// Where a capture puts its window among the others on a 1280x1024 screen.
TEST(WindowCapturePlace, FirstFreeSpotElseLeastCovered) {
  struct Row {
    const char *what;
    std::vector<RECT> others;
    POINT expected;
  };
  const Row rows[] = {
      {"empty screen: the bottom-right corner", {}, {954, 759}},
      {"a centred window: still the corner", {{480, 380, 806, 645}}, {954, 759}},
      {"the corner taken: left of it, on the 16-pixel grid", {{900, 700, 1280, 1024}}, {570, 759}},
      {"the lower part taken: up along the right edge", {{0, 300, 1280, 1024}}, {954, 23}},
      {"no free spot: the least overlap (36 columns of the lower window)",
       {{0, 0, 1280, 700}, {300, 700, 1280, 1024}},
       {10, 759}},
  };
  for (const Row &row : rows) {
    const POINT spot = LeastCoveredSpot(326, 265, 1280, 1024, row.others);
    EXPECT_EQ(row.expected.x, spot.x) << row.what;
    EXPECT_EQ(row.expected.y, spot.y) << row.what;
  }
}
