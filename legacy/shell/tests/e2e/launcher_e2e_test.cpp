// VexaEmberon.exe with its launcher, driven from outside as a person would:
// tabs switched with the arrow key, buttons clicked and the launcher closed
// by posted messages. Each case runs the program in a folder of its own; the
// screenshots of the pages are left in the test's working directory
// (launcher_page_<n>.png).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "test_support/legacy_program.h"

#include "resource_ids.h"

#include <commctrl.h>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The launcher of the program, once it shows.
HWND WaitForLauncher(const Program &program) {
  HWND launcher = WaitForWindowOfClass("#32770", program);
  if (launcher) {
    EXPECT_TRUE(WaitUntilVisible(launcher, program));
  }
  return launcher;
}

// The page of the launcher's tab control that holds the control `id`.
HWND PageWith(HWND launcher, int id) {
  HWND tabs = GetDlgItem(launcher, IDC_LAUNCHER_TABS);
  for (HWND page = FindWindowExA(tabs, nullptr, "#32770", nullptr); page;
       page = FindWindowExA(tabs, page, "#32770", nullptr))
    if (GetDlgItem(page, id) != nullptr)
      return page;
  return nullptr;
}

// Waits while the program makes progress (see progress_wait.h).
::testing::AssertionResult WaitUntil(bool (*condition)(HWND), HWND window, const Program &program) {
  return test_support::WaitUntil(
      "a window's state", [&] { return condition(window); }, [&] { return ProgramProgress(program); }, 100);
}
bool Visible(HWND window) { return IsWindowVisible(window) != FALSE; }
bool Hidden(HWND window) { return IsWindowVisible(window) == FALSE; }

// Pixels of the capture below `fromRow` that are light enough to be text or
// a button face.
int LightPixels(const std::vector<unsigned char> &rgba, int width, int height, int fromRow) {
  int light = 0;
  for (int y = fromRow; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char *p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      if (p[0] > 180 && p[1] > 180 && p[2] > 180)
        ++light;
    }
  return light;
}

TEST(Launcher, EachTabPageIsDrawnOnTheSkin) {
  // Two simulated GPUs fill the bars and the names.
  char profile[MAX_PATH];
  GetFullPathNameA("testdata\\two_gpus.profile", MAX_PATH, profile, nullptr);
  ASSERT_TRUE(Exists(profile)) << profile;
  Program program("launcher_pages");
  ASSERT_TRUE(program.start("", profile));
  HWND launcher = WaitForLauncher(program);
  ASSERT_NE(launcher, nullptr) << program.log();
  HWND tabs = GetDlgItem(launcher, IDC_LAUNCHER_TABS);
  char name[128] = "";
  EXPECT_TRUE(test_support::WaitUntil(
      "GPU 1's name",
      [&] {
        GetDlgItemTextA(launcher, IDC_GPU1_NAME, name, sizeof name);
        return std::strncmp(name, "GPU 1: ", 7) == 0;
      },
      [&] { return ProgramProgress(program); }, 100));
  EXPECT_STRNE(name, "GPU 1: unknown");
  EXPECT_STRNE(name, "GPU 1: N/A") << "the monitor thread's records reach the launcher";
  // The profile's boards reach full load after two seconds; the monitor
  // thread's polls move the bars.
  HWND loadBar = GetDlgItem(launcher, IDC_GPU2_LOAD_BAR);
  LRESULT load = 0;
  EXPECT_TRUE(test_support::WaitUntil(
      "GPU 2's load bar at 90",
      [&] {
        load = SendMessageA(loadBar, PBM_GETPOS, 0, 0);
        return load >= 90;
      },
      [&] { return load; }, 200));
  EXPECT_GE(load, 90);
  // In tab order: 3D Tests, GPU Burn-in, Zelbench, Settings.
  const int pageControls[4] = {IDC_TESTS3D_COMBO, IDC_BURN_IN_BENCHMARK, IDC_ZELBENCH_PHYSX_GPU,
                               IDC_SETTINGS_RESOLUTION};
  std::vector<std::vector<unsigned char>> captures;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (i > 0)
      PostMessageA(tabs, WM_KEYDOWN, VK_RIGHT, 0);
    HWND page = PageWith(launcher, pageControls[i]);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitUntil(Visible, page, program)) << "the tab shows its page";
    for (int other = 0; other < 4; ++other)
      if (other != i) {
        EXPECT_FALSE(IsWindowVisible(PageWith(launcher, pageControls[other]))) << other;
      }
    const std::string png = "launcher_page_" + std::to_string(i + 1) + ".png";
    // The page's controls paint after the skin; on a loaded machine that
    // can take a moment after the window was placed for the capture.
    // The skin's header band (a pixel in the middle, a twentieth down) and
    // the page's texts and buttons below 60 %.
    auto painted = [](const WindowCapture &c) {
      if (c.rgba.empty()) return false;
      const unsigned char *header = &c.rgba[(static_cast<size_t>(c.height / 20) * c.width + c.width / 2) * 4];
      return header[0] + header[1] + header[2] > 30 && LightPixels(c.rgba, c.width, c.height, c.height * 6 / 10) > 200;
    };
    WindowCapture capture = CaptureWindow(launcher);
    test_support::Patience patience("the skin and the page's controls");
    while (!painted(capture) && patience.goOn(ProgramProgress(program))) {
      Sleep(200);
      capture = ReadScreenUnder(launcher);
    }
    capture.savePng(png);
    const int w = capture.width, h = capture.height;
    captures.push_back(capture.rgba);
    ASSERT_FALSE(captures.back().empty());
    // The skin's size, not the template's frame: no caption.
    EXPECT_EQ(GetWindowLongPtrA(launcher, GWL_STYLE) & WS_CAPTION, 0) << png;
    EXPECT_GT(LightPixels(captures.back(), w, h, h * 6 / 10), 200) << png << ": the page shows text and buttons";
    // The skin's header band is drawn, not black.
    const unsigned char *header = &captures.back()[(static_cast<size_t>(h / 20) * w + w / 2) * 4];
    EXPECT_GT(header[0] + header[1] + header[2], 30) << png;
    for (size_t before = 0; before + 1 < captures.size(); ++before)
      EXPECT_NE(captures[before], captures.back()) << "page " << before + 1 << " and " << png << " look alike";
  }
  PostMessageA(launcher, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.wait(), 0) << program.log();
}

TEST(Launcher, BenchmarkClickStartsARunThatClosingTheLauncherStops) {
  Program program("launcher_benchmark");
  // A small window: the size is not in the list, so the page reads it from
  // its custom edits.
  ASSERT_TRUE(program.start("/width=320 /height=200 /fullscreen=0 /max_time=3000"));
  HWND launcher = WaitForLauncher(program);
  ASSERT_NE(launcher, nullptr) << program.log();
  HWND page = PageWith(launcher, IDC_BURN_IN_BENCHMARK);
  ASSERT_NE(page, nullptr);
  PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_BURN_IN_BENCHMARK, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_BURN_IN_BENCHMARK)));
  HWND run = WaitForWindowOfClass("Tuftor3DWindow", program);
  ASSERT_NE(run, nullptr) << program.log();
  EXPECT_TRUE(WaitUntil(Hidden, launcher, program)) << "the launcher hides while the run shows";

  PostMessageA(launcher, WM_CLOSE, 0, 0);
  ASSERT_EQ(program.wait(), 0) << program.log();
  const std::string log = program.log();
  EXPECT_NE(log.find("Render thread killed ok."), std::string::npos) << log;
  EXPECT_EQ(log.find("benchmark finished"), std::string::npos) << "stopped long before its 60 s";
  EXPECT_FALSE(Exists(program.folder + "Emberon_Scores.csv"));

  // The settings file: well-formed, with what the pages left in the options.
  tinyxml2::XMLDocument document;
  ASSERT_EQ(document.LoadFile((program.folder + "startup_options.xml").c_str()), tinyxml2::XML_SUCCESS)
      << document.ErrorStr();
  const tinyxml2::XMLElement *settings = document.FirstChildElement("emberon");
  ASSERT_NE(settings, nullptr);
  settings = settings->FirstChildElement("settings");
  ASSERT_NE(settings, nullptr);
  // The benchmark set 60000 ms; closing reads the pages back, which ask for
  // stability runs.
  EXPECT_STREQ(settings->Attribute("run_mode"), "STABILITY_TEST");
  EXPECT_EQ(settings->IntAttribute("max_time"), 60000);
  EXPECT_EQ(settings->IntAttribute("width"), 320);
  EXPECT_EQ(settings->IntAttribute("height"), 200);
  EXPECT_EQ(settings->IntAttribute("display_gui"), 1);
}

// A 3D test started from its page runs in a window of its own; closing that
// window brings the launcher back, and a second test can then start.
TEST(Launcher, TestStartedFromItsPageReturnsToTheLauncher) {
  Program program("launcher_test3d");
  ASSERT_TRUE(program.start("/width=320 /height=200 /fullscreen=0"));
  HWND launcher = WaitForLauncher(program);
  ASSERT_NE(launcher, nullptr) << program.log();
  HWND page = PageWith(launcher, IDC_TESTS3D_COMBO);
  ASSERT_NE(page, nullptr);
  HWND combo = GetDlgItem(page, IDC_TESTS3D_COMBO);
  HWND stress = GetDlgItem(page, IDC_TESTS3D_STRESS);
  // The quickest test to draw: the round trip is the launcher's, not the
  // scene's.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_NE(SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("Triangle of Death (GL2)")),
              CB_ERR);
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_TESTS3D_STRESS, BN_CLICKED), reinterpret_cast<LPARAM>(stress));
    HWND test = WaitForWindowOfClass("Vexa3DApp", program);
    ASSERT_NE(test, nullptr) << program.log();
    EXPECT_TRUE(WaitUntil(Hidden, launcher, program));
    PostMessageA(test, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil(Visible, launcher, program)) << "back to the launcher";
    EXPECT_TRUE(WaitUntil([](HWND w) { return IsWindow(w) == FALSE; }, test, program));
  }
  PostMessageA(launcher, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.wait(), 0) << program.log();
  EXPECT_NE(program.log().find("Triangle of Death (GL2) - exit render thread ok."), std::string::npos);
}

// Closing the launcher (its "X", Escape or a posted WM_CLOSE) while a 3D test
// draws: the test's thread is stopped and awaited before the program frees
// the test, and the program ends by itself.
TEST(Launcher, ClosingItWhileATestRunsStopsTheTestFirstAndEnds) {
  struct Route {
    const char *name;
    UINT message;
    WPARAM wp;
  } const routes[] = {
      {"posted WM_CLOSE", WM_CLOSE, 0},
      {"its X button", WM_COMMAND, MAKEWPARAM(IDC_LAUNCHER_CLOSE, BN_CLICKED)},
      {"Escape", WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
  };
  for (const Route &route : routes) {
    SCOPED_TRACE(route.name);
    Program program("launcher_close_mid_test");
    ASSERT_TRUE(program.start("/width=320 /height=200 /fullscreen=0"));
    HWND launcher = WaitForLauncher(program);
    ASSERT_NE(launcher, nullptr) << program.log();
    HWND page = PageWith(launcher, IDC_TESTS3D_COMBO);
    ASSERT_NE(page, nullptr);
    // The quickest test to set up.
    ASSERT_NE(SendMessageA(GetDlgItem(page, IDC_TESTS3D_COMBO), CB_SELECTSTRING, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>("Triangle of Death (GL2)")),
              CB_ERR);
    PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_TESTS3D_STRESS, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_TESTS3D_STRESS)));
    // Its frames are being drawn once the loop has begun.
    const std::string loop = "Triangle of Death (GL2) - entering in render thread infinite loop";
    ASSERT_TRUE(test_support::WaitUntil(
        "the test's render loop", [&] { return program.log().find(loop) != std::string::npos || program.ended(); },
        [&] { return ProgramProgress(program); }, 100));
    ASSERT_NE(program.log().find(loop), std::string::npos) << program.log();

    PostMessageA(launcher, route.message, route.wp, 0);
    ASSERT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    const size_t stopped = log.find("Triangle of Death (GL2) - exit render thread ok.");
    ASSERT_NE(stopped, std::string::npos) << log;
    EXPECT_LT(stopped, log.find("Triangle of Death (GL2) - run stopped, the program ends.")) << log;
    EXPECT_NE(log.find("Exit from Vexa Emberon."), std::string::npos) << log;
  }
}

// A visible top-level dialog of the program other than `except`.
HWND OtherDialog(const Program &program, HWND except) {
  for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", nullptr); window;
       window = FindWindowExA(nullptr, window, "#32770", nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == program.process.id() && window != except && IsWindowVisible(window))
      return window;
  }
  return nullptr;
}

// "Run stress test" of the Zelbench page: the init box shows while Zelbench
// starts and is gone once its window shows; closing that window brings the
// launcher back.
TEST(Launcher, ZelbenchStressRunShowsTheInitBoxUntilItsWindowShows) {
  Program program("launcher_zelbench");
  ASSERT_TRUE(program.start("/width=320 /height=240 /fullscreen=0"));
  HWND launcher = WaitForLauncher(program);
  ASSERT_NE(launcher, nullptr) << program.log();
  HWND page = PageWith(launcher, IDC_ZELBENCH_STRESS);
  ASSERT_NE(page, nullptr);
  PostMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_ZELBENCH_STRESS, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_ZELBENCH_STRESS)));
  HWND box = nullptr;
  EXPECT_TRUE(test_support::WaitUntil(
      "the init box", [&] { return (box = OtherDialog(program, launcher)) != nullptr || program.ended(); },
      [&] { return ProgramProgress(program); }, 20));
  ASSERT_NE(box, nullptr) << program.log();
  char text[64] = "";
  GetDlgItemTextA(box, IDC_INIT_BOX_TEXT, text, sizeof text);
  EXPECT_STREQ(text, "Initializing Zelbench...");
  SaveWindowPng(box, "launcher_init_box.png");

  HWND run = WaitForWindowOfClass("Tuftor3DWindow", program);
  ASSERT_NE(run, nullptr) << program.log();
  ASSERT_TRUE(WaitUntil(Visible, run, program)) << "Zelbench shows its window when its init is done";
  EXPECT_TRUE(WaitUntil([](HWND w) { return IsWindow(w) == FALSE; }, box, program)) << "the init box is gone";
  EXPECT_FALSE(IsWindowVisible(launcher));
  PostMessageA(run, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil(Visible, launcher, program)) << "back to the launcher";
  PostMessageA(launcher, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.wait(), 0) << program.log();
  EXPECT_NE(program.log().find("demo finished - exit ok."), std::string::npos) << program.log();
}

// Menu command 104 of the burn-in window opens the About box over it.
TEST(Launcher, AboutBoxFromTheBurnInWindowsMenu) {
  // On screen until the case closes it (a loaded machine may take long for
  // the screenshot); the program's own setting is put back for the programs
  // started later.
  char unattendedMs[32] = "1";
  GetEnvironmentVariableA("VEXA_EMBERON_UNATTENDED", unattendedMs, sizeof unattendedMs);
  SetEnvironmentVariableA("VEXA_EMBERON_UNATTENDED", "600000");
  Program program("launcher_about");
  const bool started = program.start("/display_gui=0 /test3d=2003 /run_mode=2 /width=320 /height=200");
  SetEnvironmentVariableA("VEXA_EMBERON_UNATTENDED", unattendedMs);
  ASSERT_TRUE(started);
  HWND run = WaitForWindowOfClass("Tuftor3DWindow", program);
  ASSERT_NE(run, nullptr) << program.log();
  PostMessageA(run, WM_COMMAND, 104, 0);
  HWND about = WaitForLauncher(program);  // the program's only dialog
  ASSERT_NE(about, nullptr) << program.log();
  char title[64] = "", version[256] = "";
  GetWindowTextA(about, title, sizeof title);
  GetDlgItemTextA(about, IDC_ABOUT_VERSION, version, sizeof version);
  EXPECT_STREQ(title, "About Vexa Emberon");
  EXPECT_EQ(std::strncmp(version, "Vexa Emberon 2.5.6 - Build: [", 29), 0) << version;
  EXPECT_EQ(GetWindow(about, GW_OWNER), run) << "modal over the 3D window";
  const WindowCapture capture = CaptureWindow(about);
  capture.savePng("about_box.png");
  EXPECT_GT(LightPixels(capture.rgba, capture.width, capture.height, capture.height / 8), 300)
      << "white texts on the dark background";
  PostMessageA(about, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(WaitUntil([](HWND w) { return IsWindow(w) == FALSE; }, about, program)) << "Escape closes it";
  PostMessageA(run, WM_CLOSE, 0, 0);
  EXPECT_EQ(program.wait(), 0) << program.log();
  EXPECT_NE(program.log().find("About - Vexa Emberon 2.5.6"), std::string::npos);
}

}  // namespace
