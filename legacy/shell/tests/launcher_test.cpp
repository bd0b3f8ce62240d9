// The launcher's pages: the tables behind their combos, and the pages
// themselves made from the program's resources (hidden, under a plain parent
// window) so that what they show and write back is checked through their
// controls.

#include "launcher.h"
#include "log_watch.h"
#include "launcher_choices.h"

#include "app_state.h"
#include "gpu_info.h"
#include "msaa_request.h"
#include "resource_ids.h"
#include "result_text.h"
#include "run_options.h"
#include "test_app.h"
#include "test_framework.h"
#include "unattended.h"
#include "zelbench_results.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(LauncherChoices, ApiTextsAndCodes) {
  struct Case {
    const char *text;
    int code, line;
  } const cases[] = {
      {"OpenGL 2", 2, 0}, {"OpenGL 3", 3, 1}, {"Direct3D 9", 9, 2}, {"Direct3D 10", 10, 3}, {"Direct3D 11", 11, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ApiCodeOfText(c.text), c.code);
    EXPECT_EQ(BurnInApiLine(c.code), c.line);
    EXPECT_STREQ(kBurnInApiTexts[c.line], c.text);
  }
  // Any other text is OpenGL 2, and so is any other code's line (Zelbench's
  // 4 included).
  for (const char *text : {"", "OpenGL 4", "opengl 2", "Direct3D 12"})
    EXPECT_EQ(ApiCodeOfText(text), 2) << text;
  for (int code : {0, 4, 5, 12, -1})
    EXPECT_EQ(BurnInApiLine(code), 0) << code;
}

TEST(LauncherChoices, FurryObjectTextsAndValues) {
  struct Case {
    int object, line;
    const char *shown;
    int readBack;
  } const cases[] = {
      {kFurryVexa, 0, "VEXA", kFurryVexa},   {kFurryTorus, 1, "Torus", kFurryTorus},
      {kFurrySphere, 2, "Sphere", kFurrySphere}, {kFurryBox, 3, "Box", kFurryBox},
      {kFurryHd6970, 0, "VEXA", kFurryVexa},  // shown as VEXA, so it reads back as 1
      {0, 0, "VEXA", kFurryVexa},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.object);
    EXPECT_EQ(FurryObjectLine(c.object), c.line);
    EXPECT_STREQ(kFurryObjectTexts[c.line], c.shown);
    EXPECT_EQ(FurryObjectOfText(kFurryObjectTexts[FurryObjectLine(c.object)]), c.readBack);
  }
  // The text is still understood although no line of the combo shows it; a text that is not known
  // at all, such as "Teapot", gives kFurryVexa.
  EXPECT_EQ(FurryObjectOfText("HD6970"), kFurryHd6970);
  EXPECT_EQ(FurryObjectOfText("Teapot"), kFurryVexa);
}

// The factor is the DPI divided by 96, held at 1 from below: 120 gives 1.25, while 72 would give
// 0.75 and stays at 1.
TEST(LauncherChoices, SkinScalesOnlyAbove96Dpi) {
  struct Case {
    int dpi;
    float factor;
  } const cases[] = {{72, 1.0f}, {96, 1.0f}, {120, 1.25f}, {144, 1.5f}, {192, 2.0f}};
  for (const Case &c : cases)
    EXPECT_FLOAT_EQ(LauncherScaleFactor(c.dpi), c.factor) << c.dpi;
}

// Only the three listed names count. "16X MSAA" gives 0 rather than 16, so a name outside the list
// means no antialiasing and not an unsupported sample count.
TEST(LauncherChoices, MsaaSamplesOfName) {
  struct Case {
    const char *name;
    int samples;
  } const cases[] = {{"2X MSAA", 2}, {"4X MSAA", 4}, {"8X MSAA", 8}, {"Off", 0}, {"16X MSAA", 0}, {"", 0}};
  for (const Case &c : cases)
    EXPECT_EQ(MsaaSamplesOfName(c.name), c.samples) << c.name;
}

TEST(LauncherChoices, ResolutionListHoldsThirtyOneSizesUnderThreeHeadings) {
  EXPECT_STREQ(kResolutionLines[kCustomResolutionLine], "Custom");
  int sizes = 0, headings = 0, empty = 0;
  std::vector<std::string> order;
  for (int i = 0; i < kResolutionLineCount; ++i) {
    const char *line = kResolutionLines[i];
    int w = 0, h = 0;
    // The order of the tests matters little, but the size test comes last: "Custom" matches none
    // of the three branches and is left out of the counts.
    if (line[0] == '\0') {
      ++empty;
    } else if (std::strncmp(line, "--------", 8) == 0) {
      ++headings;
      order.push_back(line);
    } else if (std::sscanf(line, "%dx%d", &w, &h) == 2) {
      ++sizes;
      // Looking the size up must lead back to this very line, which also shows that no size is
      // listed twice: of two equal lines, one would get the other's index.
      EXPECT_EQ(ResolutionLineOf(w, h), i) << line;
    }
  }
  EXPECT_EQ(sizes, 31);
  EXPECT_EQ(headings, 3);
  EXPECT_EQ(empty, 3);
  EXPECT_EQ(order, (std::vector<std::string>{"-------- [ 16/10 ]-", "-------- [ 16/9 ]-", "-------- [ 4/3 ]-"}));
  // A size that is not in the list maps to the "Custom" line, so the settings page can show any
  // saved size.
  EXPECT_EQ(ResolutionLineOf(1000, 700), kCustomResolutionLine);
  EXPECT_STREQ(kResolutionLines[ResolutionLineOf(7680, 1440)], "7680x1440");
}

// "12ab" shows that the whole edit text has to be a number, since reading only its leading digits
// would accept 12. "99999" shows that there is an upper limit besides the lower one.
TEST(LauncherChoices, OnlySizeLinesAndValidCustomValuesGiveASize) {
  struct Case {
    const char *line, *customWidth, *customHeight;
    bool read;
    int width, height;
  } const cases[] = {
      {"1280x720", "", "", true, 1280, 720},
      {"2560x1920", "9", "9", true, 2560, 1920},  // the edits count only for "Custom"
      {"Custom", "1000", "700", true, 1000, 700},
      {"Custom", "64", "48", true, 64, 48},
      // Heading and empty lines and custom values that are no size.
      {"", "1000", "700", false, 0, 0},
      {"-------- [ 16/9 ]-", "1000", "700", false, 0, 0},
      {"Custom", "0", "700", false, 0, 0},
      {"Custom", "1000", "0", false, 0, 0},
      {"Custom", "", "", false, 0, 0},
      {"Custom", "-5", "700", false, 0, 0},
      {"Custom", "12ab", "700", false, 0, 0},
      {"Custom", "99999", "700", false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + c.customWidth + " x " + c.customHeight);
    // Values that no case expects, so a write on a refused choice would be noticed. Callers can
    // therefore keep their last size in the variables they pass in.
    int w = -1, h = -1;
    EXPECT_EQ(ReadSizeChoice(c.line, c.customWidth, c.customHeight, &w, &h), c.read);
    if (c.read) {
      EXPECT_EQ(w, c.width);
      EXPECT_EQ(h, c.height);
    } else {
      EXPECT_EQ(w, -1) << "untouched";
      EXPECT_EQ(h, -1);
    }
  }
}

// The rows drop one fact after another. Without a driver version the brackets hold the branch
// alone; without a GPU record the name and ids come from the primary fields, and the sub ids and
// the memory line are left out; without a description the driver line goes too.
TEST(LauncherChoices, GpuFactsText) {
  GpuInfo gpu;
  std::snprintf(gpu.name, sizeof gpu.name, "%s", "Board A");
  gpu.vendorId = 0x10DE;
  gpu.deviceId = 0x1180;
  gpu.subVendorId = 0x1F5E;
  // Fewer than four hex digits, to show the padding: the text has to read 002A.
  gpu.subSystemId = 0x2A;
  gpu.memorySizeMb = 2048;
  struct Case {
    const GpuInfo *gpu;
    bool nvidia;
    const char *driverVersion, *description, *expected;
  } const cases[] = {
      {&gpu, true, "9.18.13.3523", "",
       "- Primary graphics card: Board A\n\r- Device ID: 10DE-1180, sub: 1F5E-002A\n\r- Memory size: 2048MB"
       "\n\r- Driver: R335.23 (9.18.13.3523 - r334_89)\n\r- OpenGL: 4.5 test"},
      {&gpu, true, "", "",
       "- Primary graphics card: Board A\n\r- Device ID: 10DE-1180, sub: 1F5E-002A\n\r- Memory size: 2048MB"
       "\n\r- Driver: R335.23 (r334_89)\n\r- OpenGL: 4.5 test"},
      {nullptr, false, "", "Generic driver 1.0",
       "- Primary graphics card: Primary\n\r- Device ID: 8086-0162\n\r- Driver: Generic driver 1.0"
       "\n\r- OpenGL: 4.5 test"},
      {nullptr, false, "", "", "- Primary graphics card: Primary\n\r- Device ID: 8086-0162\n\r- OpenGL: 4.5 test"},
  };
  for (const Case &c : cases) {
    ResultSystemFacts s;
    s.gpu0 = c.gpu;
    s.primaryGpuName = "Primary";
    s.primaryVendorId = 0x8086;
    s.primaryDeviceId = 0x0162;
    s.primaryIsNvidia = c.nvidia;
    s.driverVersion = c.driverVersion;
    // The last two digits are the part after the point: 33523 is shown as R335.23.
    s.nvDriverVersion = 33523;
    s.nvDriverBranch = "r334_89";
    s.driverDescription = c.description;
    s.glVersion = "4.5 test";
    char text[512];
    BuildLauncherGpuFacts(s, text, sizeof text);
    EXPECT_STREQ(text, c.expected);
  }
  ResultSystemFacts s;
  s.gpu0 = &gpu;
  // Room for 19 characters and the terminator, which is just what "- Primary graphics " takes,
  // trailing space included.
  char small[20];
  BuildLauncherGpuFacts(s, small, sizeof small);
  EXPECT_STREQ(small, "- Primary graphics ") << "cut, still terminated";
}

// The four pages under a hidden parent, registered in g_app as the launcher
// registers them; the options back at their defaults.
class LauncherPages : public ::testing::Test {
protected:
  // The options, run parameters and registered pages are globals shared by the whole test program,
  // so each test starts by putting them into a known state before a page is created from them.
  void SetUp() override {
    ResetSettingsToDefaults(g_options);
    g_options.api3d = kApiOpenGL2;  // a fixed antialiasing list, no device needed
    g_runParams = RunParameters();
    // High enough for the complete list of tests; the cases about older contexts lower it
    // themselves.
    g_app.probeGLMajor = 4;
    // Created without WS_VISIBLE, so nothing appears on the screen. The pages belong to this
    // window and go with it in TearDown.
    parent_ = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
    HINSTANCE module = GetModuleHandleA(nullptr);
    g_app.settingsPage = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_SETTINGS_PAGE), parent_, SettingsPageProc, 0);
    g_app.burnInPage = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_BURN_IN_PAGE), parent_, BurnInPageProc, 0);
    g_app.zelbenchPage =
        CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_ZELBENCH_PAGE), parent_, ZelbenchPageProc, 0);
    g_app.tests3DPage = CreateDialogParamA(module, MAKEINTRESOURCEA(IDD_TESTS3D_PAGE), parent_, Tests3DPageProc, 0);
    for (HWND page : {g_app.settingsPage, g_app.burnInPage, g_app.zelbenchPage, g_app.tests3DPage})
      ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    DestroyWindow(parent_);
    // The windows are gone by now, so the handles are cleared before another test can take one of
    // them for a living page.
    g_app.settingsPage = g_app.burnInPage = g_app.zelbenchPage = g_app.tests3DPage = nullptr;
    // Runs after every test of the fixture, also after those that never called CreateTestApps, so
    // it must accept that there is nothing to destroy.
    DestroyTestApps();
    // An assignment with nothing after the equals sign removes the variable, so a PhysX setting
    // does not reach the tests that follow.
    _putenv("VEXA_PHYSX_HARDWARE=");
    ResetSettingsToDefaults(g_options);
  }

  static std::string Text(HWND page, int id) {
    char text[256] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
  }
  // A combo sends no CBN_SELCHANGE when a program selects a line, so the notification a user's
  // click would cause is sent by hand. The search starts at the top (-1) and matches beginnings of
  // lines, so the text must be long enough to fit only the wanted one.
  static void Select(HWND page, int comboId, const char *text) {
    SendDlgItemMessageA(page, comboId, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, comboId)));
  }
  // Selects by index, which reaches the empty and heading lines that a search by text could not
  // tell apart. The change is announced by hand here too.
  static void SelectLine(HWND page, int comboId, int line) {
    SendDlgItemMessageA(page, comboId, CB_SETCURSEL, line, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(page, comboId)));
  }
  // Returns the lines in the order they are shown, so one comparison checks texts, order and count
  // together.
  static std::vector<std::string> ComboLines(HWND page, int comboId) {
    std::vector<std::string> lines;
    const int n = static_cast<int>(SendDlgItemMessageA(page, comboId, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      char text[256] = "";
      SendDlgItemMessageA(page, comboId, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      lines.push_back(text);
    }
    return lines;
  }
  static bool Enabled(HWND page, int id) { return IsWindowEnabled(GetDlgItem(page, id)) != FALSE; }

  HWND parent_ = nullptr;
};

// A saved size that the list lacks must not be lost when the page opens: 1000x700 selects
// "Custom", and the two edits carry the numbers and can be changed.
TEST_F(LauncherPages, SavedSizeOutsideTheListSelectsCustom) {
  g_options.width = 1000;
  g_options.height = 700;
  HWND page = g_app.settingsPage;
  FillSettingsPage(page);
  EXPECT_EQ(Text(page, IDC_SETTINGS_RESOLUTION), "Custom");
  EXPECT_EQ(ComboLines(page, IDC_SETTINGS_RESOLUTION).size(), static_cast<size_t>(kResolutionLineCount));
  EXPECT_EQ(Text(page, IDC_SETTINGS_CUSTOM_WIDTH), "1000");
  EXPECT_EQ(Text(page, IDC_SETTINGS_CUSTOM_HEIGHT), "700");
  EXPECT_TRUE(Enabled(page, IDC_SETTINGS_CUSTOM_WIDTH));
  EXPECT_TRUE(Enabled(page, IDC_SETTINGS_CUSTOM_HEIGHT));

  // A listed size selects its line and turns the edits off; choosing
  // "Custom" turns them on again.
  g_options.width = 1920;
  g_options.height = 1080;
  FillSettingsPage(page);
  EXPECT_EQ(Text(page, IDC_SETTINGS_RESOLUTION), "1920x1080");
  EXPECT_FALSE(Enabled(page, IDC_SETTINGS_CUSTOM_WIDTH));
  SelectLine(page, IDC_SETTINGS_RESOLUTION, kCustomResolutionLine);
  EXPECT_TRUE(Enabled(page, IDC_SETTINGS_CUSTOM_WIDTH));
}

// A choice that gives no size leaves the last good one in force, both in the options and in the
// parameters of the next run.
TEST_F(LauncherPages, HeadingEmptyLineOrZeroCustomValueKeepsTheLastSize) {
  g_options.width = 1280;
  g_options.height = 720;
  HWND page = g_app.settingsPage;
  FillSettingsPage(page);
  struct Case {
    int line;
    const char *customWidth, *customHeight;
  } const cases[] = {{1, "", ""}, {2, "", ""}, {12, "", ""}, {kCustomResolutionLine, "0", "600"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    SelectLine(page, IDC_SETTINGS_RESOLUTION, c.line);
    SetDlgItemTextA(page, IDC_SETTINGS_CUSTOM_WIDTH, c.customWidth);
    SetDlgItemTextA(page, IDC_SETTINGS_CUSTOM_HEIGHT, c.customHeight);
    ReadSettingsPage(page);
    EXPECT_EQ(g_runParams.width, 1280);
    EXPECT_EQ(g_runParams.height, 720);
    EXPECT_EQ(g_options.width, 1280);
    EXPECT_EQ(g_options.height, 720);
  }
  // After the refused choices a valid custom size still gets through, so the earlier refusals
  // leave nothing behind. Reading the page also selects the stability run mode.
  SelectLine(page, IDC_SETTINGS_RESOLUTION, kCustomResolutionLine);
  SetDlgItemTextA(page, IDC_SETTINGS_CUSTOM_WIDTH, "320");
  SetDlgItemTextA(page, IDC_SETTINGS_CUSTOM_HEIGHT, "200");
  ReadSettingsPage(page);
  EXPECT_EQ(g_runParams.width, 320);
  EXPECT_EQ(g_options.height, 200);
  EXPECT_EQ(g_runParams.runMode, kRunModeStability);
  EXPECT_EQ(g_options.run_mode, kRunModeStability);
}

TEST_F(LauncherPages, SettingsPageWritesFullscreenAndAntialiasing) {
  g_options.fullscreen = 0;
  // Goes in as 1 and comes out as 0: reading the page overwrites this option instead of keeping
  // its saved value.
  g_options.log_temperature = 1;
  std::snprintf(g_options.aa_mode, sizeof g_options.aa_mode, "%s", "4X MSAA");
  HWND page = g_app.settingsPage;
  FillSettingsPage(page);
  EXPECT_EQ(Text(page, IDC_SETTINGS_MSAA), "4X MSAA") << "preselected from the option";
  // The tick changes only the control. The options follow when the page is read, which then sets
  // the option, the run parameters and the results' record together.
  CheckDlgButton(page, IDC_SETTINGS_FULLSCREEN, BST_CHECKED);
  ReadSettingsPage(page);
  EXPECT_EQ(g_runParams.fullscreen, 1);
  EXPECT_EQ(g_runResults.fullscreenUsed, 1);
  EXPECT_EQ(g_options.fullscreen, 1);
  EXPECT_EQ(g_options.log_temperature, 0);
  EXPECT_STREQ(g_options.aa_mode, "4X MSAA");
  // The name chosen in the combo also sets the sample count of the next context: "4X MSAA"
  // requests 4.
  EXPECT_EQ(g_msaaRequestedSamples, 4);
}

TEST_F(LauncherPages, BurnInPageShowsAndReadsItsChoices) {
  // This object has no line of its own, so it is shown as "VEXA" and comes back as kFurryVexa:
  // showing and reading the page is enough to replace the stored choice.
  g_options.furry_object = kFurryHd6970;
  g_options.render_post_fx = 1;
  g_options.xtreme_burn_in = 1;
  HWND page = g_app.burnInPage;
  FillSettingsPage(g_app.settingsPage);
  FillBurnInPage(page);
  EXPECT_EQ(ComboLines(page, IDC_BURN_IN_API),
            (std::vector<std::string>{"OpenGL 2", "OpenGL 3", "Direct3D 9", "Direct3D 10", "Direct3D 11"}));
  EXPECT_EQ(ComboLines(page, IDC_BURN_IN_OBJECT), (std::vector<std::string>{"VEXA", "Torus", "Sphere", "Box"}));
  EXPECT_EQ(Text(page, IDC_BURN_IN_OBJECT), "VEXA");
  // Looks at the control's own style bit. IsWindowVisible would say no for every control here,
  // because the parent window is hidden.
  EXPECT_EQ(GetWindowLongPtrA(GetDlgItem(page, IDC_BURN_IN_XTREME), GWL_STYLE) & WS_VISIBLE, 0);
  Select(page, IDC_BURN_IN_API, "OpenGL 3");
  EXPECT_EQ(g_options.api3d, kApiOpenGL3) << "a new API choice is taken at once";
  ReadBurnInPage(page);
  EXPECT_EQ(g_options.furry_object, kFurryVexa);
  EXPECT_EQ(g_options.render_post_fx, 1);
  EXPECT_EQ(g_options.xtreme_burn_in, 0) << "the hidden check is never ticked";
  EXPECT_EQ(g_options.run_mode, kRunModeStability);
}

// With major version 3 the four GL4 tests drop out and the other three keep their relative order.
// The test apps have to be created first, since the list is filled from them.
TEST_F(LauncherPages, TestListFollowsTheProbeContextsOpenGLVersion) {
  CreateTestApps();
  struct Case {
    int glMajor;
    std::vector<std::string> names;
  } const cases[] = {
      {3, {"Wavy Plane (GL2)", "Fractal Flame (GL3)", "Triangle of Death (GL2)"}},
      {4,
       {"GF OC Test (GL4)", "Furry and Tessy Test (GL4)", "Wavy Plane (GL2)", "Fractal Flame (GL3)",
        "Tessy Spheres on Plane v2 (GL4)", "Tessy Spheres on Plane (GL4)", "Triangle of Death (GL2)"}},
  };
  HWND page = g_app.tests3DPage;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.glMajor);
    g_app.probeGLMajor = c.glMajor;
    // Filling the page again must replace the lines and not add to them: the second case expects
    // exactly seven names after the three of the first. The first line is selected, so a
    // description and a link are there at once.
    FillTests3DPage(page);
    EXPECT_EQ(ComboLines(page, IDC_TESTS3D_COMBO), c.names);
    EXPECT_EQ(Text(page, IDC_TESTS3D_COMBO), c.names.front());
    EXPECT_FALSE(Text(page, IDC_TESTS3D_DESCRIPTION).empty());
    EXPECT_EQ(Text(page, IDC_TESTS3D_LINK), "[More info and scores]");
  }
  // With OpenGL 3 the Zelbench runs are off too.
  g_app.probeGLMajor = 3;
  FillZelbenchPage(g_app.zelbenchPage);
  for (int id : {IDC_ZELBENCH_X_SCORE, IDC_ZELBENCH_P_SCORE, IDC_ZELBENCH_STRESS, IDC_ZELBENCH_PHYSX_GPU})
    EXPECT_FALSE(Enabled(g_app.zelbenchPage, id)) << id;
}

// The combo only proposes a test. SelectTestFromCombo makes it current if there is none, and
// otherwise returns false and leaves the current test alone, so switching means clearing
// g_currentTest first.
TEST_F(LauncherPages, ComboSelectsTheNamedTestOnlyWhileNoneIsCurrent) {
  CreateTestApps();
  HWND page = g_app.tests3DPage;
  FillTests3DPage(page);
  Select(page, IDC_TESTS3D_COMBO, "Fractal Flame (GL3)");
  ASSERT_TRUE(SelectTestFromCombo(page));
  ASSERT_NE(g_currentTest.load(), nullptr);
  EXPECT_STREQ(g_currentTest.load()->getName(), "Fractal Flame (GL3)");
  // A test without an online score has no page of its own to link to, so the default address is
  // used.
  EXPECT_STREQ(g_app.tests3DInfoUrl, g_currentTest.load()->hasOnlineScore() ? g_currentTest.load()->getInfoUrl()
                                                                            : kDefaultTestInfoUrl);
  Select(page, IDC_TESTS3D_COMBO, "Wavy Plane (GL2)");
  EXPECT_FALSE(SelectTestFromCombo(page)) << "a test is current";
  EXPECT_STREQ(g_currentTest.load()->getName(), "Fractal Flame (GL3)");
  g_currentTest.store(nullptr);
  EXPECT_TRUE(SelectTestFromCombo(page));
  EXPECT_STREQ(g_currentTest.load()->getName(), "Wavy Plane (GL2)");
  // Cleared before TearDown destroys the test apps, so the global does not keep pointing at one of
  // them.
  g_currentTest.store(nullptr);
}

TEST_F(LauncherPages, PhysxCheckFollowsTheHardwareSwitch) {
  HWND page = g_app.zelbenchPage;
  struct Case {
    const char *setting;
    bool enabled, checked;
  } const cases[] = {{"VEXA_PHYSX_HARDWARE=1", true, true}, {"VEXA_PHYSX_HARDWARE=", false, false},
                     {"VEXA_PHYSX_HARDWARE=0", false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.setting);
    _putenv(c.setting);
    // Set to 1 again for every case, to show that filling the page itself turns the option off
    // when the switch is missing or 0, and does not merely grey out the check box.
    g_options.enable_gpu_physx = 1;
    FillZelbenchPage(page);
    EXPECT_EQ(Enabled(page, IDC_ZELBENCH_PHYSX_GPU), c.enabled);
    EXPECT_EQ(IsDlgButtonChecked(page, IDC_ZELBENCH_PHYSX_GPU) == BST_CHECKED, c.checked);
    EXPECT_EQ(g_options.enable_gpu_physx, c.checked ? 1 : 0);
  }
}

TEST_F(LauncherPages, ZelbenchPresetsPickTheirThreadsAndRunSettings) {
  FillSettingsPage(g_app.settingsPage);
  FillZelbenchPage(g_app.zelbenchPage);
  g_zelbenchPreset = kZelbenchPresetX;
  // The preset overrides what the pages show: the size passed in, fullscreen, no antialiasing, no
  // time limit and the benchmark mode.
  ApplyZelbenchPreset(g_app.zelbenchPage, 1920, 1080);
  EXPECT_EQ(g_options.api3d, kApiOpenGL4);
  EXPECT_EQ(g_runParams.fullscreen, 1);
  EXPECT_EQ(g_runParams.width, 1920);
  EXPECT_EQ(g_options.height, 1080);
  EXPECT_STREQ(g_options.aa_mode, "Off");
  EXPECT_EQ(g_options.render_post_fx, 1);
  EXPECT_EQ(g_options.max_time, 0);
  EXPECT_EQ(g_runParams.runMode, kRunModeBenchmark);
  EXPECT_EQ(g_options.physx_sdk_threads, 1);
  EXPECT_EQ(g_options.physx_own_threads, 0);
  // The two thread options exclude each other and follow the preset held in this global: the X
  // preset uses physx_sdk_threads, the stress preset physx_own_threads.
  g_zelbenchPreset = kZelbenchPresetStress;
  ReadZelbenchPage(g_app.zelbenchPage);
  EXPECT_EQ(g_options.physx_sdk_threads, 0);
  EXPECT_EQ(g_options.physx_own_threads, 1);
}

// The launcher itself, modeless here: its skin, tabs, pages and bars, and
// its close.
TEST(LauncherWindow, InitialisesSkinTabsPagesAndBarsAndClosesWithTheQuitMessage) {
  ResetSettingsToDefaults(g_options);
  g_options.api3d = kApiOpenGL2;
  CreateTestApps();
  HWND launcher =
      CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_LAUNCHER), nullptr, MainDialogProc, 0);
  ASSERT_NE(launcher, nullptr);
  // The handle is kept in two places, and creating the dialog has to set both.
  EXPECT_EQ(g_mainDialog, launcher);
  EXPECT_EQ(g_app.mainDialog, launcher);

  // Skinned: no caption or frame, layered, the skin's size by the DPI.
  EXPECT_EQ(GetWindowLongPtrA(launcher, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);
  EXPECT_NE(GetWindowLongPtrA(launcher, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  const float factor = LauncherScaleFactor(dpi);
  RECT r;
  GetWindowRect(launcher, &r);
  // The cast cuts fractions: at 120 DPI the width is 540 * 1.25 = 675, while the height of 587.5
  // becomes 587. The launcher must cut in the same way to match.
  EXPECT_EQ(r.right - r.left, static_cast<int>(540 * factor));
  EXPECT_EQ(r.bottom - r.top, static_cast<int>(470 * factor));

  HWND tabs = GetDlgItem(launcher, IDC_LAUNCHER_TABS);
  ASSERT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 4);
  const char *const labels[4] = {"3D Tests", "GPU Burn-in", "Zelbench (PhysX)", "Settings"};
  for (int i = 0; i < 4; ++i) {
    char label[64] = "";
    TCITEMA tab = {};
    tab.mask = TCIF_TEXT | TCIF_PARAM;
    tab.pszText = label;
    tab.cchTextMax = sizeof label;
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&tab));
    EXPECT_STREQ(label, labels[i]);
    // The item data counts from 1, unlike the tab index, so the tab at index 3 carries the value
    // 4.
    EXPECT_EQ(tab.lParam, i + 1);
  }
  // Reads the page's own style bit, so the answer does not depend on whether the launcher itself
  // is on the screen.
  auto shown = [](HWND page) { return (GetWindowLongPtrA(page, GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_TRUE(shown(g_app.tests3DPage));
  for (HWND page : {g_app.burnInPage, g_app.zelbenchPage, g_app.settingsPage})
    EXPECT_FALSE(shown(page));
  // The tab with item data 4 shows the Settings page.
  SendMessageA(tabs, TCM_SETCURSEL, 3, 0);
  // TCM_SETCURSEL moves the selection without sending TCN_SELCHANGE, so the notification is built
  // and sent by hand; without it the page shown would not change.
  NMHDR change = {tabs, IDC_LAUNCHER_TABS, static_cast<UINT>(TCN_SELCHANGE)};
  SendMessageA(launcher, WM_NOTIFY, IDC_LAUNCHER_TABS, reinterpret_cast<LPARAM>(&change));
  EXPECT_TRUE(shown(g_app.settingsPage));
  EXPECT_FALSE(shown(g_app.tests3DPage));

  char text[512] = "";
  GetDlgItemTextA(launcher, IDC_LAUNCHER_GPU_FACTS, text, sizeof text);
  // Only the fixed first 25 characters are compared, because the name after them depends on the
  // machine. The version line below is likewise compared only up to its build text.
  EXPECT_EQ(std::strncmp(text, "- Primary graphics card: ", 25), 0) << text;
  GetDlgItemTextA(launcher, IDC_LAUNCHER_VERSION, text, sizeof text);
  EXPECT_EQ(std::strncmp(text, "Vexa Emberon 2.5.6 - Build: [", 29), 0) << text;
  struct Bar {
    int id, high;
    COLORREF colour;
  } const bars[] = {{IDC_GPU1_TEMPERATURE_BAR, 120, RGB(255, 30, 0)}, {IDC_GPU2_LOAD_BAR, 100, RGB(0, 255, 0)},
                    {IDC_GPU1_POWER_BAR, 100, RGB(255, 100, 0)}};
  for (const Bar &b : bars) {
    HWND bar = GetDlgItem(launcher, b.id);
    // With FALSE as its first argument PBM_GETRANGE returns the upper limit: 120 for the
    // temperature bar, 100 for the load and power bars.
    EXPECT_EQ(SendMessageA(bar, PBM_GETRANGE, FALSE, 0), b.high) << b.id;
    EXPECT_EQ(static_cast<COLORREF>(SendMessageA(bar, PBM_GETBARCOLOR, 0, 0)), b.colour) << b.id;
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0) << b.id;
  }
  // No GPU table in this process.
  GetDlgItemTextA(launcher, IDC_GPU1_NAME, text, sizeof text);
  EXPECT_STREQ(text, "GPU 1: N/A");
  GetDlgItemTextA(launcher, IDC_GPU2_TEMPERATURE, text, sizeof text);
  EXPECT_STREQ(text, "N/A");

  // Closing reads the pages back and ends the launcher's loop.
  g_options.run_mode = kRunModeBenchmark;
  SendMessageA(launcher, WM_CLOSE, 0, 0);
  MSG quit;
  // Also takes the quit message out of the queue; left there, it would end the message loop of a
  // later test on this thread.
  EXPECT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(g_options.run_mode, kRunModeStability);
  ASSERT_NE(g_currentTest.load(), nullptr) << "the combo's test is current";
  EXPECT_STREQ(g_currentTest.load()->getName(), "GF OC Test (GL4)");
  // After the destruction the global handles have to be null again, so that code asking for the
  // launcher or a page finds none instead of a dead window.
  DestroyWindow(launcher);
  EXPECT_EQ(g_mainDialog, nullptr);
  EXPECT_EQ(g_app.settingsPage, nullptr);
  DestroyTestApps();
}

TEST(LauncherBoxes, AboutBoxShowsTheVersionLine) {
  ASSERT_TRUE(unattended::Enabled()) << "the tests run unattended";
  LogWatch log;
  // In an unattended run nobody can press a button, so the call must return by itself, with
  // IDCANCEL, and the box's text is found in the log instead.
  EXPECT_EQ(ShowAboutBox(nullptr), IDCANCEL);
  EXPECT_TRUE(log.Has("About - Vexa Emberon 2.5.6 - Build: [")) << log.Text();
}

TEST(LauncherBoxes, InitBoxGoesWhenTheZelbenchInitClosesIt) {
  // The box is modeless: the call returns while it is still open and registers it in g_app, where
  // the code that closes it can find it.
  HWND box = ShowInitBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(g_app.initBoxWindow, box);
  char text[64] = "";
  GetDlgItemTextA(box, IDC_INIT_BOX_TEXT, text, sizeof text);
  EXPECT_STREQ(text, "Initializing Zelbench...");
  // The Zelbench init posts the close from its render thread.
  PostMessageA(box, WM_CLOSE, 0, 0);
  MSG message;
  // A posted close takes effect only once this thread dispatches it, so the queue is emptied
  // before the checks. The registered handle must then be null, or a second close would go to a
  // window that no longer exists.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
    DispatchMessageA(&message);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(g_app.initBoxWindow, nullptr);
}

}  // namespace
