/*
 * Gathers what a finished benchmark left in the program's globals, shows it in a modal dialog and
 * offers to submit the score; a second dialog picks two JPEG maps for the burn-in.
 * ShowResultDialog opens the first one, whose WM_INITDIALOG collects run and system facts, lets
 * BuildResultTexts turn them into texts and fills the controls once. In the second, a pick goes
 * through PickFurMap to StoreFurMapPath, which writes the option field and raises its reload flag.
 * Both dialog procedures leave the colour messages to DialogColours. The collected facts point
 * into globals and function statics, so use them before collecting again.
 */
#include "result_dialog.h"

#include "app_log.h"
#include "app_state.h"
#include "gpu_table.h"
#include "message_boxes.h"
#include "online_submission.h"
#include "resource_ids.h"
#include "test_app.h"
#include "test_framework.h"
#include "ui_helpers.h"
#include "unattended.h"
#include "zelbench_results.h"

#include <commdlg.h>

#include <cstring>
#include <vector>

const char kOnlineScoresUrl[] = "https://scores.vexa-emberon.example/";
const char kCreateAccountUrl[] = "https://scores.vexa-emberon.example/account/create";

namespace {

constexpr COLORREF kInfoTextColour = RGB(240, 240, 120);
constexpr COLORREF kTextColour = RGB(255, 255, 255);

// A null module handle name yields the executable itself, so the dialog templates are looked up
// there while g_instance is unset.
HINSTANCE ResourceInstance() {
  return g_instance != nullptr ? g_instance : GetModuleHandleA(nullptr);
}

// Colour messages of both dialogs: dark background, white text (the
// information text of the result dialog in yellow).
INT_PTR DialogColours(UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(DialogBrush());
    case WM_CTLCOLORSTATIC:
    // Disabled and read-only edits ask for their colours with WM_CTLCOLORSTATIC, enabled ones with
    // WM_CTLCOLOREDIT. Handling both keeps the form's look the same whether or not submission is
    // allowed.
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wp);
      const bool info = GetDlgCtrlID(reinterpret_cast<HWND>(lp)) == IDC_RESULT_INFO;
      SetTextColor(dc, info ? kInfoTextColour : kTextColour);
      SetBkMode(dc, TRANSPARENT);
      SetBkColor(dc, RGB(5, 9, 17));
      // The colour messages are an exception among dialog messages: the brush is returned
      // directly, not through DWLP_MSGRESULT.
      return reinterpret_cast<INT_PTR>(DialogBrush());
    }
    default:
      return 0;
  }
}

void InitResultDialog(HWND dialog) {
  MakeHyperlink(dialog, IDC_RESULT_CREATE_ACCOUNT);
  MakeHyperlink(dialog, IDC_RESULT_ONLINE_SCORES);

  // Has no initial values; BuildResultTexts sets each member before the controls and submitAllowed
  // below are read.
  ResultTexts texts;
  BuildResultTexts(CollectResultRunFacts(), CollectResultSystemFacts(), texts);
  SetDlgItemTextA(dialog, IDC_RESULT_BUILD, texts.buildLine);
  SetWindowTextA(dialog, texts.title);
  SetDlgItemTextA(dialog, IDC_RESULT_SCORE, texts.scoreLine);
  SetDlgItemTextA(dialog, IDC_RESULT_INFO, texts.info);
  WriteLog(&g_appLog, "ResultDialog - %s", texts.title);
  WriteLog(&g_appLog, "ResultDialog - %s", texts.scoreLine);

  // The form, its submit button and the links are usable exactly when the
  // run may be submitted.
  const bool allowed = texts.submitAllowed;
  for (int id : {IDC_RESULT_NICKNAME, IDC_RESULT_NICKNAME_LABEL, IDC_RESULT_EMAIL, IDC_RESULT_EMAIL_LABEL,
                 IDC_RESULT_PASSWORD, IDC_RESULT_PASSWORD_LABEL, IDC_RESULT_ACCOUNT_LABEL,
                 IDC_RESULT_CREATE_ACCOUNT, IDC_RESULT_ONLINE_SCORES, IDC_RESULT_SUBMIT})
    EnableWindow(GetDlgItem(dialog, id), allowed);
  // The stored address is filled in only when the form can be used.
  if (allowed && !g_options.submit_score_user_email.empty())
    SetDlgItemTextA(dialog, IDC_RESULT_EMAIL, g_options.submit_score_user_email.c_str());
}

// "3 - Submit": on success the button goes off (one submission per run)
// and the user may open the submission's page.
void SubmitFromDialog(HWND dialog) {
  // Filled by the submission and then used to build the page address. On failure the function
  // returns early, which leaves the button enabled for another try.
  char id[128] = "";
  if (!SubmitOnlineScore(dialog, id, sizeof id)) {
    ShowErrorBox("Submission failed.");
    return;
  }
  EnableWindow(GetDlgItem(dialog, IDC_RESULT_SUBMIT), FALSE);
  if (AskQuestionBox("Submission OK. Would you like to see your submission online?") == IDYES) {
    const std::string page = SubmissionPageUrl(id);
    if (!page.empty())
      OpenUrl(page.c_str());
  }
}

// The options hold UTF-8, the control takes UTF-16. A buffer of as many wide characters as the
// field has bytes is enough, because UTF-8 never needs fewer bytes than UTF-16 needs units: two
// bytes for one unit, or four bytes for a pair. A failed conversion shows an empty path.
void ShowPath(HWND dialog, int control, const char *utf8) {
  wchar_t wide[kFurMapPathSize];
  if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, kFurMapPathSize) == 0)
    wide[0] = L'\0';
  SetDlgItemTextW(dialog, control, wide);
}

bool PickFurMap(HWND dialog, const wchar_t *title, char (&field)[kFurMapPathSize], OptionFlag &reload,
                int pathControl) {
  // Must start terminated, as the chooser reads it as the proposed file name.
  wchar_t path[260] = L"";
  OPENFILENAMEW chooser = {};
  chooser.lStructSize = sizeof chooser;
  chooser.hwndOwner = dialog;
  // The filter list ends with two null characters; the second is the literal's own terminator.
  chooser.lpstrFilter = L"JPEG files (*.jpg)\0*.jpg\0";
  chooser.lpstrFile = path;
  chooser.nMaxFile = 260;
  chooser.lpstrTitle = title;
  // OFN_NOCHANGEDIR asks for the current directory to be restored after browsing, since names such
  // as the score file's "./Emberon_Scores.csv" are relative to it.
  chooser.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&chooser))
    return false;  // cancelled: nothing changes
  if (!StoreFurMapPath(path, field, reload))
    return false;
  // Shows the stored field rather than the chosen path, so the user sees the text the option now
  // holds.
  ShowPath(dialog, pathControl, field);
  return true;
}

}  // namespace

// The general fields are filled after each kind of run, the test fields only while a current test
// exists. after3DTest then tells BuildResultTexts which of them to use.
ResultRunFacts CollectResultRunFacts() {
  ResultRunFacts run;
  // After a burn-in or Zelbench run; the 3D tests fill in their own facts.
  run.api3d = g_options.api3d;
  run.zelbenchPreset = g_zelbenchPreset;
  run.presetName = g_runParams.presetName;
  run.zelbench = g_zelbenchResults;
  run.physxVersion = g_app.physxVersion;
  run.physxOnGpu = g_app.physxOnGpu != 0;
  run.width = g_runParams.width;
  run.height = g_runParams.height;
  run.fullscreen = g_runResults.fullscreenUsed != 0;
  run.aaMode = g_options.aa_mode;
  run.postFx = g_options.render_post_fx != 0;
  run.score = g_runResults.score;
  run.minFpsShown = g_runResults.minFpsShown;
  run.maxFpsShown = g_runResults.maxFpsShown;
  run.avgFpsShown = g_runResults.avgFpsShown;
  run.maxTimeMs = g_runParams.maxTimeMs;
  run.maxGpuTemperature = g_runResults.maxGpuTemperature;
  // After a 3D test (the current test is cleared only after this dialog).
  if (cVexa_3DTestApp *test = g_currentTest.load()) {
    // Static because the returned facts keep a pointer to it; a local buffer would be gone by the
    // time the texts are built. The next call overwrites it.
    static char extraInfo[512];
    extraInfo[0] = '\0';
    test->getExtraInfo(extraInfo, sizeof extraInfo);
    run.after3DTest = true;
    run.testName = test->getName();
    run.testExtraInfo = extraInfo;
    run.testHasOnlineScore = test->hasOnlineScore();
  }
  return run;
}

ResultSystemFacts CollectResultSystemFacts() {
  ResultSystemFacts s;
  // GPU 0 as last published; the monitor thread goes on meanwhile.
  static GpuInfo gpu0;
  // The static record outlives this call for the same reason. Null makes AppendSystemLines fall
  // back to the primary adapter's name and ids.
  s.gpu0 = ReadGpuRecord(g_app, 0, gpu0) ? &gpu0 : nullptr;
  s.primaryGpuName = g_primaryGpu.name;
  s.primaryVendorId = g_primaryGpu.vendorId;
  s.primaryDeviceId = g_primaryGpu.deviceId;
  s.primaryIsNvidia = g_primaryGpu.vendorCode == 1;
  s.driverVersion = g_primaryGpu.driverVersion;
  s.nvDriverVersion = g_primaryGpu.nvDriverVersion;
  s.nvDriverBranch = g_primaryGpu.nvDriverBranch;
  s.driverDescription = g_primaryGpu.driverDescription;
  s.glVersion = g_primaryGpu.glVersion;
  s.cpuName = g_systemInfo.cpuName;
  s.cpuSpeedMhz = g_primaryGpu.cpuSpeedMhz;
  s.systemMemoryText = g_systemInfo.systemMemoryText;
  s.osName = g_systemInfo.osName;
  return s;
}

bool ShowResultDialog() {
  if (g_runParams.runMode != kRunModeBenchmark || !g_runResults.benchmarkDone || !g_options.display_score)
    return false;
  // Set before benchmarkDone is cleared below: ShouldAppendScoreRow accepts either flag, so a
  // result already shown still counts as completed when the score row is decided.
  g_runResults.benchmarkCompleted = 1;
  unattended::DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(IDD_RESULT), nullptr, ResultDialogProc, 0);
  // Cleared once the modal call has returned, so one benchmark brings up the dialog once.
  g_runResults.benchmarkDone = 0;
  return true;
}

INT_PTR CALLBACK ResultDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG:
      InitResultDialog(dialog);
      // The focus on "Close" rather than on the score line, which would be
      // shown selected.
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE keeps the focus just set; TRUE would let Windows move it to the default control.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        // Escape arrives as IDCANCEL even without such a button. The command id becomes the
        // dialog's result.
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wp));
          return TRUE;
        case IDC_RESULT_SUBMIT:
          if (HIWORD(wp) == BN_CLICKED)
            SubmitFromDialog(dialog);
          return TRUE;
        case IDC_RESULT_ONLINE_SCORES:
          // The code has to be checked: a static control with SS_NOTIFY also reports being enabled
          // or disabled, as InitResultDialog does to it, and that must not open the browser.
          if (HIWORD(wp) == STN_CLICKED)
            OpenUrl(kOnlineScoresUrl);
          return TRUE;
        case IDC_RESULT_CREATE_ACCOUNT:
          if (HIWORD(wp) == STN_CLICKED)
            OpenUrl(kCreateAccountUrl);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return DialogColours(message, wp, lp);
  }
}

// Converts into a temporary first, so a failure at any step leaves both the field and the flag
// untouched.
bool StoreFurMapPath(const wchar_t *chosen, char (&field)[kFurMapPathSize], OptionFlag &reload) {
  if (chosen == nullptr || chosen[0] == L'\0')
    return false;
  // Length -1 counts the terminator too: "C:\é.jpg" has 8 characters, é takes two bytes, so the
  // size is 10.
  const int size = WideCharToMultiByte(CP_UTF8, 0, chosen, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 0)
    return false;
  std::vector<char> utf8(static_cast<std::size_t>(size));
  if (WideCharToMultiByte(CP_UTF8, 0, chosen, -1, utf8.data(), size, nullptr, nullptr) <= 0)
    return false;
  CopyUtf8Bounded(field, kFurMapPathSize, utf8.data());
  // Raised last, when the field already holds the new text; the other way round a reload could
  // pick up the old path.
  reload = 1;
  return true;
}

// The field, the reload flag and the path control passed here belong to one map; a mixed set would
// reload or display the wrong one.
bool PickFurColorMap(HWND dialog) {
  return PickFurMap(dialog, L"Vexa Emberon - Fur custom color map", g_options.fur_custom_diffuse_map,
                    g_options.fur_custom_diffuse_map_reload, IDC_FUR_COLOR_MAP_PATH);
}

bool PickFurBackgroundMap(HWND dialog) {
  return PickFurMap(dialog, L"Vexa Emberon - Fur custom background map", g_options.fur_custom_bkg_map,
                    g_options.fur_custom_bkg_map_reload, IDC_FUR_BKG_MAP_PATH);
}

INT_PTR ShowFurMapsDialog(HWND owner) {
  return unattended::DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(IDD_FUR_MAPS), owner,
                                     FurMapsDialogProc, 0);
}

// Picks are written to the options at once, so leaving with Cancel or the close button does not
// undo them.
INT_PTR CALLBACK FurMapsDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG:
      ShowPath(dialog, IDC_FUR_COLOR_MAP_PATH, g_options.fur_custom_diffuse_map);
      ShowPath(dialog, IDC_FUR_BKG_MAP_PATH, g_options.fur_custom_bkg_map);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_FUR_PICK_COLOR_MAP:
          PickFurColorMap(dialog);
          return TRUE;
        case IDC_FUR_PICK_BKG_MAP:
          PickFurBackgroundMap(dialog);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wp));
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return DialogColours(message, wp, lp);
  }
}
