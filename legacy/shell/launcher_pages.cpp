// The launcher's four tab pages: what they show of the options, what they
// write back, and the runs their buttons start. UI thread.

#include "launcher.h"

#include "app_state.h"
#include "burn_in.h"
#include "launcher_choices.h"
#include "msaa_modes.h"
#include "msaa_request.h"
#include "physx_probe.h"
#include "resource_ids.h"
#include "result_dialog.h"
#include "run_options.h"
#include "test_app.h"
#include "test_framework.h"
#include "ui_helpers.h"
#include "zelbench_results.h"

#include <cstdio>
#include <cstring>

namespace {

// The launcher hides while a run shows (the run's end shows it again); a
// start that failed, or that the test declined, brings it straight back.
void HideLauncher() {
  if (g_mainDialog != nullptr)
    ShowWindow(g_mainDialog, SW_HIDE);
}
void ShowLauncherUnlessRunning() {
  // A burn-in is known by its render thread and a 3D test by g_currentTest, so either one keeps
  // the launcher hidden.
  const bool running = g_renderThread != nullptr || g_currentTest.load() != nullptr;
  if (!running && g_mainDialog != nullptr)
    ShowWindow(g_mainDialog, SW_SHOW);
}

bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }

void FillCombo(HWND page, int id, const char *const *texts, int count, int selected) {
  HWND combo = GetDlgItem(page, id);
  // Clearing first lets a page be filled again without doubled entries.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < count; ++i)
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(texts[i]));
  // `selected` is a position in `texts`, so the combo has to keep the entries in the order they
  // were added.
  SendMessageA(combo, CB_SETCURSEL, selected, 0);
}

void ComboText(HWND page, int id, char *text, int size) {
  // Terminated up front, so a failed read gives an empty text instead of stack contents.
  text[0] = '\0';
  GetDlgItemTextA(page, id, text, size);
}

// Page colours: white text on the dialogs' dark background.
INT_PTR PageColours(UINT message, WPARAM wp) {
  switch (message) {
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      // For the WM_CTLCOLOR messages a dialog procedure returns the brush itself as its result;
      // the 0 below leaves other messages to the default handling.
      return WhiteOnDialogBrush(reinterpret_cast<HDC>(wp));
    default:
      return 0;
  }
}

bool Clicked(WPARAM wp, int id) { return LOWORD(wp) == id && HIWORD(wp) == BN_CLICKED; }

// ------------------------------------------------------------ Settings page

void EnableCustomSize(HWND page, bool on) {
  for (int id : {IDC_SETTINGS_CUSTOM_WIDTH, IDC_SETTINGS_CUSTOM_HEIGHT, IDC_SETTINGS_CUSTOM_X})
    EnableWindow(GetDlgItem(page, id), on);
}

bool CustomSelected(HWND page) {
  // With nothing selected the message returns CB_ERR (-1), which does not count as "Custom".
  return SendDlgItemMessageA(page, IDC_SETTINGS_RESOLUTION, CB_GETCURSEL, 0, 0) == kCustomResolutionLine;
}

// ------------------------------------------------------------ 3D Tests page

cVexa_3DTestApp *TestNamed(const char *name) {
  // 127 characters is what the callers' 128-byte buffers can hold, so a longer name cut by
  // ComboText still finds its test. The first match wins.
  for (cVexa_3DTestApp *test : g_testApps)
    if (std::strncmp(test->getName(), name, 127) == 0)
      return test;
  return nullptr;
}

// The description and link of the combo's test (an unmatched name: no
// description, the default page).
void ShowTestInfo(HWND page) {
  char name[128];
  ComboText(page, IDC_TESTS3D_COMBO, name, sizeof name);
  const cVexa_3DTestApp *test = TestNamed(name);
  SetDlgItemTextA(page, IDC_TESTS3D_DESCRIPTION, test != nullptr ? test->getDescription() : "");
  const char *url = test != nullptr && test->hasOnlineScore() ? test->getInfoUrl() : kDefaultTestInfoUrl;
  // Kept in the application state because the link's click handler opens this stored address and
  // does not look the test up again.
  std::snprintf(g_app.tests3DInfoUrl, sizeof g_app.tests3DInfoUrl, "%s", url);
}

void StartTestFromPage(HWND page, int presetHeight) {
  if (g_currentTest.load() != nullptr)
    return;
  // A `presetHeight` of 0 is the stress run, which takes size, fullscreen and antialiasing from
  // the Settings page. The presets pass their own size and skip it.
  if (presetHeight == 0)
    ReadSettingsPage(g_app.settingsPage);
  // This makes the test current before the launcher hides, so a failed lookup leaves the window
  // visible.
  if (!SelectTestFromCombo(page))
    return;
  HideLauncher();
  if (presetHeight == 1080)
    StartTestPreset(1920, 1080);
  else if (presetHeight == 720)
    StartTestPreset(1280, 720);
  else
    StartSelectedTest(false);
  // Called after a successful start too: it does nothing while the test is current or a render
  // thread exists, and otherwise brings the launcher back.
  ShowLauncherUnlessRunning();
}

// ------------------------------------------------------------ Burn-in and Zelbench starts

void StartBurnInFromPage() {
  HideLauncher();
  if (!StartBurnIn())
    ShowLauncherUnlessRunning();
}

void StartZelbench(HWND page, int preset) {
  // Checked before anything else, so a click during a run changes neither the preset nor the
  // options.
  if (g_renderThread != nullptr)
    return;
  ShowInitBox();
  // Has to be set before the page is read: ReadZelbenchPage, also called by ApplyZelbenchPreset,
  // picks the PhysX thread options from it.
  g_zelbenchPreset = preset;
  if (preset == kZelbenchPresetX) {
    ApplyZelbenchPreset(page, 1920, 1080);
  } else if (preset == kZelbenchPresetP) {
    ApplyZelbenchPreset(page, 1280, 720);
  } else {
    ReadZelbenchPage(page);
    // Set here because neither the Zelbench nor the Settings page has a control for the API; the
    // value would otherwise be the Burn-in page's choice.
    g_options.api3d = kApiOpenGL4;
    g_runParams.runMode = kRunModeStability;
  }
  HideLauncher();
  if (!StartBurnIn()) {
    // The box went up before the start, so a failed start has to take it down; after a successful
    // one it stays up when this function returns.
    if (g_app.initBoxWindow != nullptr)
      DestroyWindow(g_app.initBoxWindow);
    ShowLauncherUnlessRunning();
  }
}

}  // namespace

// ------------------------------------------------------------ Settings page

void FillSettingsPage(HWND page) {
  // Each side is repaired on its own, before the lookup: 0 x 1080 becomes 1280 x 1080, which no
  // line shows, so "Custom" is selected with those numbers in the edits.
  if (g_options.width < 1)
    g_options.width = 1280;
  if (g_options.height < 1)
    g_options.height = 720;
  const int line = ResolutionLineOf(g_options.width, g_options.height);
  FillCombo(page, IDC_SETTINGS_RESOLUTION, kResolutionLines, kResolutionLineCount, line);
  // The edits get the size even when a listed line is selected, so switching to "Custom" starts
  // from the current size.
  SetDlgItemInt(page, IDC_SETTINGS_CUSTOM_WIDTH, static_cast<UINT>(g_options.width), FALSE);
  SetDlgItemInt(page, IDC_SETTINGS_CUSTOM_HEIGHT, static_cast<UINT>(g_options.height), FALSE);
  // Needed here because CB_SETCURSEL sends no CBN_SELCHANGE, so the page's handler does not run
  // for this selection.
  EnableCustomSize(page, line == kCustomResolutionLine);
  Check(page, IDC_SETTINGS_FULLSCREEN, g_options.fullscreen != 0);
  FillMsaaList(page, true);
}

void ReadSettingsPage(HWND page) {
  if (page == nullptr)
    return;
  // More than a read: it withdraws a quit request left by an earlier run, so the next render
  // thread does not start with it set.
  g_quitRenderThread.store(0);
  const int fullscreen = Checked(page, IDC_SETTINGS_FULLSCREEN) ? 1 : 0;
  // The run parameters, the results and the saved options each keep their own copy, and all three
  // have to agree for the run.
  g_runParams.fullscreen = fullscreen;
  g_runResults.fullscreenUsed = fullscreen;
  g_options.fullscreen = fullscreen;
  g_options.log_temperature = 0;
  char line[64], customWidth[16], customHeight[16];
  ComboText(page, IDC_SETTINGS_RESOLUTION, line, sizeof line);
  GetDlgItemTextA(page, IDC_SETTINGS_CUSTOM_WIDTH, customWidth, sizeof customWidth);
  GetDlgItemTextA(page, IDC_SETTINGS_CUSTOM_HEIGHT, customHeight, sizeof customHeight);
  // A heading or empty line, or a custom value that is no size, keeps the
  // size the options had: a run never gets a 0 x 0 window.
  int width = g_options.width, height = g_options.height;
  // The result can be ignored because the function writes both values or neither: "Custom" with
  // "1280" and "abc" keeps the old width as well as the old height.
  ReadSizeChoice(line, customWidth, customHeight, &width, &height);
  g_runParams.width = g_options.width = width;
  g_runParams.height = g_options.height = height;
  ComboText(page, IDC_SETTINGS_MSAA, g_options.aa_mode, kAaModeSize);
  // Derived from the name just read, so it must follow that line: "4X MSAA" gives 4, and a name
  // that is not one of the three MSAA names gives 0.
  g_msaaRequestedSamples = MsaaSamplesOfName(g_options.aa_mode);
  // Stability is the default that every page read leaves behind. Benchmark starts set their own
  // mode after reading, or this line would undo it.
  g_runParams.runMode = g_options.run_mode = kRunModeStability;
}

void FillMsaaList(HWND page, bool preselect) {
  // The list depends on g_options.api3d, so a caller that changes the API has to store it before
  // calling this.
  ListMsaaModesForApi(g_options.api3d, g_app.msaaModes);
  HWND combo = GetDlgItem(page, IDC_SETTINGS_MSAA);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // Reserves memory for 20 entries of 64 bytes to save reallocations; it is a hint and no limit on
  // the list.
  SendMessageA(combo, CB_INITSTORAGE, 20, 20 * 64);
  int selected = 0;
  for (size_t i = 0; i < g_app.msaaModes.size(); ++i) {
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_app.msaaModes[i].name));
    // The loop index serves as the combo position, which holds while entries are added in list
    // order. A mode the API does not offer leaves the first entry selected.
    if (preselect && std::strncmp(g_app.msaaModes[i].name, g_options.aa_mode, 63) == 0)
      selected = static_cast<int>(i);
  }
  SendMessageA(combo, CB_SETCURSEL, selected, 0);
}

INT_PTR CALLBACK SettingsPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  (void)lp;
  switch (message) {
    // Nothing is filled here: FillSettingsPage does that separately. TRUE lets the system set the
    // initial focus.
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_SETTINGS_RESOLUTION && HIWORD(wp) == CBN_SELCHANGE) {
        // The new selection is already in effect when CBN_SELCHANGE arrives, so CB_GETCURSEL can
        // be asked directly.
        EnableCustomSize(page, CustomSelected(page));
        return TRUE;
      }
      if (Clicked(wp, IDC_SETTINGS_MORE)) {
        ShowFurMapsDialog(page);
        return TRUE;
      }
      return FALSE;
    default:
      return PageColours(message, wp);
  }
}

// ------------------------------------------------------------ GPU Burn-in page

void FillBurnInPage(HWND page) {
  FillCombo(page, IDC_BURN_IN_API, kBurnInApiTexts, kBurnInApiCount, BurnInApiLine(g_options.api3d));
  Check(page, IDC_BURN_IN_POST_FX, g_options.render_post_fx != 0);
  FillCombo(page, IDC_BURN_IN_OBJECT, kFurryObjectTexts, kFurryObjectLineCount,
            FurryObjectLine(g_options.furry_object));
}

void ApiFromComboText(HWND page) {
  char text[64];
  ComboText(page, IDC_BURN_IN_API, text, sizeof text);
  g_options.api3d = ApiCodeOfText(text);
}

void ReadBurnInPage(HWND page) {
  if (page == nullptr)
    return;
  // Read first because it resets the run mode and supplies the size, fullscreen and antialiasing
  // that a burn-in uses.
  ReadSettingsPage(g_app.settingsPage);
  // The Xtreme check never shows: a stability run from this page has no
  // Xtreme burn-in.
  g_options.xtreme_burn_in = Checked(page, IDC_BURN_IN_XTREME) ? 1 : 0;
  g_options.render_post_fx = Checked(page, IDC_BURN_IN_POST_FX) ? 1 : 0;
  char object[64];
  ComboText(page, IDC_BURN_IN_OBJECT, object, sizeof object);
  g_options.furry_object = FurryObjectOfText(object);
  ApiFromComboText(page);
  // Repeats what ReadSettingsPage sets, which still matters when that page is null and the call
  // returned early.
  g_runParams.runMode = g_options.run_mode = kRunModeStability;
}

INT_PTR CALLBACK BurnInPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  (void)lp;
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (Clicked(wp, IDC_BURN_IN_STABILITY)) {
        // During a run the click is still reported as handled, but no option is touched.
        if (g_renderThread == nullptr) {
          ReadBurnInPage(page);
          StartBurnInFromPage();
        }
        return TRUE;
      }
      if (Clicked(wp, IDC_BURN_IN_BENCHMARK)) {
        if (g_renderThread == nullptr) {
          ReadBurnInPage(page);
          // These lines must follow ReadBurnInPage, which sets stability mode and takes the Xtreme
          // option from its check box. The benchmark is limited by time, 60000 ms or one minute,
          // so the frame limit is 0. Size, fullscreen, object and API stay as the pages gave them.
          g_runParams.maxTimeMs = g_options.max_time = 60000;
          g_runParams.timeBased = g_options.time_based_benchmark = 1;
          g_runParams.maxFrames = g_options.max_frames = 0;
          g_runParams.runMode = g_options.run_mode = kRunModeBenchmark;
          g_options.xtreme_burn_in = 1;
          StartBurnInFromPage();
        }
        return TRUE;
      }
      if (LOWORD(wp) == IDC_BURN_IN_API && HIWORD(wp) == CBN_SELCHANGE) {
        // The API has to be stored before the list is rebuilt from it. The old mode may not exist
        // for the new API, so the list returns to its first entry instead of searching for it.
        ApiFromComboText(page);
        FillMsaaList(g_app.settingsPage, false);
        return TRUE;
      }
      return FALSE;
    default:
      return PageColours(message, wp);
  }
}

// ------------------------------------------------------------ Zelbench page

void FillZelbenchPage(HWND page) {
  MakeHyperlink(page, IDC_ZELBENCH_ONLINE_SCORES);
  HWND physx = GetDlgItem(page, IDC_ZELBENCH_PHYSX_GPU);
  if (IsGpuPhysxAvailable()) {
    EnableWindow(physx, TRUE);
    Check(page, IDC_ZELBENCH_PHYSX_GPU, g_options.enable_gpu_physx != 0);
  } else {
    EnableWindow(physx, FALSE);
    Check(page, IDC_ZELBENCH_PHYSX_GPU, false);
    // The option is cleared along with the check mark, so a value saved where GPU PhysX was
    // available is not carried into a run here.
    g_options.enable_gpu_physx = 0;
  }
  Check(page, IDC_ZELBENCH_MUSIC, g_options.enable_zelbench_music != 0);
  // Must come after the PhysX branch, which could otherwise enable its check box again. Below
  // OpenGL 4 the three start buttons go dead, while the music box and the scores link stay usable.
  if (g_app.probeGLMajor < 4)
    for (int id : {IDC_ZELBENCH_X_SCORE, IDC_ZELBENCH_P_SCORE, IDC_ZELBENCH_STRESS, IDC_ZELBENCH_PHYSX_GPU})
      EnableWindow(GetDlgItem(page, id), FALSE);
}

void ReadZelbenchPage(HWND page) {
  if (page == nullptr)
    return;
  ReadSettingsPage(g_app.settingsPage);
  g_options.enable_gpu_physx = Checked(page, IDC_ZELBENCH_PHYSX_GPU) ? 1 : 0;
  g_options.enable_zelbench_music = Checked(page, IDC_ZELBENCH_MUSIC) ? 1 : 0;
  // Uses the preset stored by StartZelbench, not an argument. Exactly one of the two thread
  // options ends up as 1: the SDK's threads for a score preset, the program's own for the rest.
  const bool scorePreset = IsZelbenchCompetitionPreset(g_zelbenchPreset);
  g_options.physx_sdk_threads = scorePreset ? 1 : 0;
  g_options.physx_own_threads = scorePreset ? 0 : 1;
}

void ApplyZelbenchPreset(HWND page, int width, int height) {
  // The page is read first, for the PhysX and music choices; the assignments below then replace
  // the size, fullscreen, antialiasing and run mode it took from the Settings page.
  ReadZelbenchPage(page);
  g_options.api3d = kApiOpenGL4;
  g_runParams.fullscreen = g_runResults.fullscreenUsed = g_options.fullscreen = 1;
  g_options.render_post_fx = 1;
  std::snprintf(g_options.aa_mode, sizeof g_options.aa_mode, "%s", "Off");
  g_runParams.width = g_options.width = width;
  g_runParams.height = g_options.height = height;
  g_options.max_time = 0;
  // With no frame limit and the time-based flag set below, the frame count does not decide the
  // score run's length.
  g_runParams.maxFrames = g_options.max_frames = 0;
  g_runParams.runMode = g_options.run_mode = kRunModeBenchmark;
  g_runParams.timeBased = g_options.time_based_benchmark = 1;
  g_options.log_temperature = 0;
}

INT_PTR CALLBACK ZelbenchPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  (void)lp;
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (Clicked(wp, IDC_ZELBENCH_X_SCORE)) {
        // StartZelbench does its own check for a running render thread, so the three buttons need
        // none here.
        StartZelbench(page, kZelbenchPresetX);
        return TRUE;
      }
      if (Clicked(wp, IDC_ZELBENCH_P_SCORE)) {
        StartZelbench(page, kZelbenchPresetP);
        return TRUE;
      }
      if (Clicked(wp, IDC_ZELBENCH_STRESS)) {
        StartZelbench(page, kZelbenchPresetStress);
        return TRUE;
      }
      // The link is a static control, which reports clicks as STN_CLICKED and only when it has the
      // SS_NOTIFY style.
      if (LOWORD(wp) == IDC_ZELBENCH_ONLINE_SCORES && HIWORD(wp) == STN_CLICKED) {
        OpenUrl(kOnlineScoresUrl);
        return TRUE;
      }
      return FALSE;
    default:
      return PageColours(message, wp);
  }
}

// ------------------------------------------------------------ 3D Tests page

void FillTests3DPage(HWND page) {
  HWND combo = GetDlgItem(page, IDC_TESTS3D_COMBO);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  // Unlisted tests are skipped, so combo positions do not match indexes in g_testApps; this is why
  // tests are looked up by name.
  for (const cVexa_3DTestApp *test : g_testApps)
    if (IsTestListed(test->apiCode, g_app.probeGLMajor))
      SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(test->getName()));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  SetDlgItemTextA(page, IDC_TESTS3D_LINK, "[More info and scores]");
  MakeHyperlink(page, IDC_TESTS3D_LINK);
  // Called directly because CB_SETCURSEL sends no CBN_SELCHANGE; without it the description and
  // stored link would not match the first entry.
  ShowTestInfo(page);
  EnableWindow(GetDlgItem(page, IDC_TESTS3D_PRESET_1080), TRUE);
  EnableWindow(GetDlgItem(page, IDC_TESTS3D_PRESET_720), TRUE);
}

bool SelectTestFromCombo(HWND page) {
  if (g_currentTest.load() != nullptr || page == nullptr)
    return false;
  char name[128];
  ComboText(page, IDC_TESTS3D_COMBO, name, sizeof name);
  cVexa_3DTestApp *test = TestNamed(name);
  if (test == nullptr)
    return false;
  // From here on the test counts as a run: further selections and starts from this page are
  // refused until g_currentTest is null again.
  g_currentTest.store(test);
  return true;
}

INT_PTR CALLBACK Tests3DPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp) {
  (void)lp;
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_TESTS3D_COMBO && HIWORD(wp) == CBN_SELCHANGE) {
        ShowTestInfo(page);
        return TRUE;
      }
      if (Clicked(wp, IDC_TESTS3D_STRESS)) {
        StartTestFromPage(page, 0);
        return TRUE;
      }
      if (Clicked(wp, IDC_TESTS3D_PRESET_1080)) {
        StartTestFromPage(page, 1080);
        return TRUE;
      }
      if (Clicked(wp, IDC_TESTS3D_PRESET_720)) {
        StartTestFromPage(page, 720);
        return TRUE;
      }
      if (LOWORD(wp) == IDC_TESTS3D_LINK && HIWORD(wp) == STN_CLICKED) {
        // Opens what ShowTestInfo stored for the latest selection: the test's own page, or the
        // default one when it has no online score.
        OpenUrl(g_app.tests3DInfoUrl);
        return TRUE;
      }
      return FALSE;
    default:
      return PageColours(message, wp);
  }
}
