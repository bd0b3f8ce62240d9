// Message boxes, link labels, the display-mode switch, the result and fur
// maps dialogs (unattended: they close themselves), the monitoring-tool
// probe and the utility launch.

#include "log_watch.h"
#include "message_boxes.h"
#include "monitoring_tools.h"
#include "resource_ids.h"
#include "result_dialog.h"
#include "ui_helpers.h"
#include "zelbench_results.h"

#include "app_state.h"
#include "unattended.h"
#include "test_support/progress_wait.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// A missing file reads as an empty string. The polling below depends on that: its search simply
// finds nothing until the utility has created its record.
std::string ReadFile(const std::wstring &path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MessageBoxes, TextGoesToTheLogUnchanged) {
  // Stops the test here if unattended mode is off, since real message boxes would wait for a
  // click.
  ASSERT_TRUE(unattended::Enabled()) << "the tests run unattended";
  LogWatch log;
  ShowErrorBox("Error %d: %s", 7, "100% sure");
  // The percent signs are in an argument, not in the format, so they must reach the log without
  // being expanded a second time.
  ShowInfoBox("%s", "%s %d %n");
  EXPECT_EQ(AskQuestionBox("Continue at %d%%?", 50), IDYES);
  EXPECT_TRUE(log.Has(">> Error 7: 100% sure\r\n"));
  EXPECT_TRUE(log.Has(">> %s %d %n\r\n"));
  EXPECT_TRUE(log.Has(">> Continue at 50%?\r\n"));
}

TEST(MessageBoxes, LongTextsAreCutToTheBuffer) {
  LogWatch log;
  // Longer than the buffer, so the text is cut to kMessageBoxTextSize - 1 characters plus the
  // terminator.
  const std::string text(6000, 'e');
  ShowErrorBox("%s", text.c_str());
  EXPECT_TRUE(log.Has(">> " + std::string(kMessageBoxTextSize - 1, 'e') + "\r\n"));
}

// Accepts WM_INITDIALOG and leaves all other messages to the default handling, so the colours and
// fonts seen in the link test come from MakeHyperlink and not from a dialog's own procedure.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

TEST(Hyperlink, UnderlinesWhileHoveredAndCleansUpOnDestroy) {
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_RESULT), nullptr,
                                   PlainDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(MakeHyperlink(dialog, IDC_RESULT_ONLINE_SCORES));
  ASSERT_TRUE(MakeHyperlink(dialog, IDC_RESULT_CREATE_ACCOUNT));
  HWND link = GetDlgItem(dialog, IDC_RESULT_ONLINE_SCORES);
  // Without SS_NOTIFY a static control sends its parent no click notifications.
  EXPECT_NE(GetWindowLongPtrA(link, GWL_STYLE) & SS_NOTIFY, 0);
  // Both fonts are kept as window properties under these exact names. The underlined one is read
  // now because the property is gone once the control is destroyed.
  HFONT original = static_cast<HFONT>(GetPropA(link, "_Hyperlink_Original_Font_"));
  HFONT underline = static_cast<HFONT>(GetPropA(link, "_Hyperlink_Underline_Font_"));
  ASSERT_NE(underline, nullptr);
  LOGFONTA logFont;
  ASSERT_TRUE(GetObjectA(underline, sizeof logFont, &logFont));
  EXPECT_TRUE(logFont.lfUnderline);

  // Messages are sent straight to the control, so no message loop is needed. The control must take
  // the capture on the first move, or it would not hear of the pointer leaving it.
  SendMessageA(link, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0)), underline);
  EXPECT_EQ(GetCapture(), link);
  // Client coordinates are signed 16-bit values: -300 is packed as 65236 and must be read back as
  // negative to count as outside. Leaving puts the first font back and releases the capture.
  SendMessageA(link, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(-300), static_cast<WORD>(-300)));
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0)), original);
  EXPECT_NE(GetCapture(), link);

  HDC dc = GetDC(dialog);
  // Windows sends this message to a static control's parent, with the device context and the
  // control as arguments, so the dialog is the one that must answer with the link colour.
  SendMessageA(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(link));
  EXPECT_EQ(GetTextColor(dc), RGB(220, 220, 10));
  ReleaseDC(dialog, dc);

  DestroyWindow(dialog);
  // GetObjectType returns 0 for a handle that no longer names a GDI object.
  EXPECT_EQ(GetObjectType(underline), 0u) << "the underlined font is deleted with its control";
}

TEST(DisplayMode, FailedChangeClearsFullscreenAndRestoreAlwaysWorks) {
  // Set first, so that the failed change is seen to clear it.
  g_runParams.fullscreen = 1;
  EXPECT_EQ(ChangeDisplayMode(123, 77, 0), 0);  // not a mode of any display
  EXPECT_EQ(g_runParams.fullscreen, 0);
  EXPECT_EQ(ChangeDisplayMode(0, 0, 0), 0);
  g_runParams.fullscreen = 1;
  // Restoring needs no size. It returns 1 yet leaves the fullscreen flag at 0, because the display
  // is back in its normal mode.
  EXPECT_EQ(ChangeDisplayMode(0, 0, 1), 1);
  EXPECT_EQ(g_runParams.fullscreen, 0);
}

TEST(MonitoringTool, DetectedThroughItsSharedMemory) {
  EXPECT_FALSE(IsTchmAvailable());
  // A named mapping exists for as long as some handle to it is open. The last check therefore also
  // proves that the probe closes its own handle; a leaked one would keep the name alive after
  // CloseHandle.
  HANDLE mapping =
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "TCHMSharedMemory");
  ASSERT_NE(mapping, nullptr);
  EXPECT_TRUE(IsTchmAvailable());
  CloseHandle(mapping);
  EXPECT_FALSE(IsTchmAvailable());
}

// GetTempPathW ends its result with a backslash, so a file name can be appended directly.
std::wstring TempFolder() {
  wchar_t folder[1024];
  GetTempPathW(1024, folder);
  return folder;
}

// Keeps the program's path up to and including its last separator. Without one, find_last_of gives
// npos, adding 1 wraps to 0, and the bare name is returned.
std::wstring BesideTestProgram(const wchar_t *name) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s = path;
  return s.substr(0, s.find_last_of(L"\\/") + 1) + name;
}

// Waits for `done` while the utility's record grows (see progress_wait.h):
// the utility is another process, slow to start on a loaded machine.
template <typename F>
::testing::AssertionResult WaitFor(const char *what, F done, const std::wstring &record) {
  // Progress is measured by the record's size, which counts as 0 until the file exists.
  return test_support::WaitUntil(what, done, [&] {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(record.c_str(), GetFileExInfoStandard, &data) ? data.nFileSizeLow : 0;
  });
}

// The utility's environment names a profile of two simulated GPUs: it must
// show both.
class GpuProfile {
public:
  // A child process receives its environment when it is started, so this object must exist before
  // the launch. The path is made absolute so that it does not depend on the child's current
  // folder.
  explicit GpuProfile(const char *file) {
    char full[MAX_PATH];
    GetFullPathNameA(file, MAX_PATH, full, nullptr);
    SetEnvironmentVariableA("VEXA_GPU_PROFILE", full);
  }
  // Runs on a failed ASSERT as well, so the variable does not reach later tests.
  ~GpuProfile() { SetEnvironmentVariableA("VEXA_GPU_PROFILE", nullptr); }
};

TEST(GpuMonitorUtility, WrittenWholeStartedWithTheSwitchAndNotTwice) {
  GpuProfile profile("testdata\\two_gpus.profile");
  const std::wstring folder = TempFolder();
  const std::wstring utility = folder + L"/eglimwatch.exe";
  const std::wstring record = folder + L"glimwatch_log.txt";
  // A record left from an earlier run could satisfy the waits below at once.
  DeleteFileW(record.c_str());
  LogWatch log;

  ASSERT_TRUE(LaunchGpuMonitorUtility());
  // The executable beside the test program is the reference: the embedded resource must have its
  // size and the written file must have its bytes.
  const std::string carried = ReadFile(BesideTestProgram(L"glimwatch.exe"));
  ASSERT_FALSE(carried.empty());
  HRSRC resource = FindResourceA(nullptr, MAKEINTRESOURCEA(IDR_GPU_MONITOR_UTILITY), MAKEINTRESOURCEA(10));
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, resource), carried.size());
  EXPECT_EQ(ReadFile(utility), carried);

  HWND window = nullptr;
  // The lambda stores the handle in window, which is needed later to close the utility.
  ASSERT_TRUE(WaitFor(
      "the utility's window", [&] { return (window = FindWindowA("VexaGlimwatch", nullptr)) != nullptr; }, record))
      << "the utility shows its window";
  ASSERT_TRUE(WaitFor(
      "its detailed view", [&] { return ReadFile(record).find("Detailed view: on") != std::string::npos; }, record));
  const std::string noted = ReadFile(record);
  EXPECT_NE(noted.find("command line: [ /detailed_view]"), std::string::npos) << noted;
  for (const char *line : {"GPUs found: 2", "GPU 1: Sim Radeon Vexa (bus 1)", "GPU 2: Sim GeForce Boost (bus 4)",
                           "  Temperature: ", "  Clocks: "})
    EXPECT_NE(noted.find(line), std::string::npos) << line << "\n" << noted;
  // Must come before the second launch, which logs a warning on purpose.
  EXPECT_FALSE(log.Has("***WARNING***"));

  // Pressed again while it runs: its file cannot be replaced.
  EXPECT_TRUE(LaunchGpuMonitorUtility());
  // The failed second launch still returns true; it shows only in the log.
  EXPECT_TRUE(log.Has("***WARNING*** Unable to launch Glimwatch."));

  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitFor(
      "the utility's end", [&] { return FindWindowA("VexaGlimwatch", nullptr) == nullptr; }, record));
  // The window disappears before the process has ended, and Windows refuses to delete a running
  // program's file. The deletion itself is therefore retried, and its success is both the check
  // and the clean-up.
  EXPECT_TRUE(WaitFor("its file's release", [&] { return DeleteFileW(utility.c_str()) != 0; }, record));
  DeleteFileW(record.c_str());
}

// The dialog reads global state that outlives each test, so the fields these tests depend on are
// set again before every one. Only g_runResults is reset as a whole.
struct ResultDialogFixture : ::testing::Test {
  void SetUp() override {
    g_runParams.runMode = kRunModeBenchmark;
    g_runParams.width = 320;
    g_runParams.height = 200;
    g_runParams.maxTimeMs = 5000;
    g_runResults = RunResults();
    g_runResults.benchmarkDone = 1;
    g_runResults.score = 1234;
    g_runResults.avgFpsShown = 40;
    g_options.display_score = 1;
    g_options.api3d = 2;
    g_zelbenchPreset = 0;
    g_options.submit_score_user_email = "joe@example.org";
  }
};

TEST_F(ResultDialogFixture, ShownOnlyAfterACompletedBenchmarkWithScoreDisplay) {
  // Each condition is broken alone and put right before the next, so a refusal can have only one
  // cause.
  g_runParams.runMode = kRunModeStability;
  EXPECT_FALSE(ShowResultDialog());
  g_runParams.runMode = kRunModeBenchmark;
  g_options.display_score = 0;
  EXPECT_FALSE(ShowResultDialog());
  EXPECT_EQ(g_runResults.benchmarkDone, 1) << "skipped: the flag stays";
  g_options.display_score = 1;
  g_runResults.benchmarkDone = 0;
  EXPECT_FALSE(ShowResultDialog());  // stopped early: nothing to show

  g_runResults.benchmarkDone = 1;
  LogWatch log;
  EXPECT_TRUE(ShowResultDialog());
  // Showing the dialog moves the run from done to completed. A skipped dialog leaves done set, and
  // the score log accepts either flag.
  EXPECT_EQ(g_runResults.benchmarkDone, 0);
  EXPECT_EQ(g_runResults.benchmarkCompleted, 1);
  EXPECT_TRUE(log.Has("ResultDialog - Vexa Emberon - SCORE: 1234 points (5000 ms)"));
  EXPECT_TRUE(log.Has("ResultDialog - SCORE: 1234 points, FPS: 40 (5000 ms)"));
}

TEST_F(ResultDialogFixture, SubmissionFormFollowsTheRun) {
  struct Case {
    int api, preset;
    bool allowed;
    const char *title;
  } cases[] = {
      {2, 0, false, "Vexa Emberon - SCORE: 1234 points (5000 ms)"},
      {4, 4, true, "Vexa Emberon SCORE: X1234"},
      {4, 5, true, "Vexa Emberon SCORE: P1234"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    // The globals must be set before the dialog is created, because WM_INITDIALOG is handled
    // inside CreateDialogParamA.
    g_options.api3d = c.api;
    g_zelbenchPreset = c.preset;
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_RESULT), nullptr,
                                     ResultDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    char text[256];
    GetWindowTextA(dialog, text, sizeof text);
    EXPECT_STREQ(text, c.title);
    for (int id : {IDC_RESULT_NICKNAME, IDC_RESULT_EMAIL, IDC_RESULT_PASSWORD, IDC_RESULT_ONLINE_SCORES,
                   IDC_RESULT_CREATE_ACCOUNT, IDC_RESULT_EMAIL_LABEL, IDC_RESULT_SUBMIT})
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, id)) != 0, c.allowed) << id;
    GetDlgItemTextA(dialog, IDC_RESULT_EMAIL, text, sizeof text);
    EXPECT_STREQ(text, c.allowed ? "joe@example.org" : "");
    GetDlgItemTextA(dialog, IDC_RESULT_BUILD, text, sizeof text);
    // Only the seven characters of the prefix are compared, not the build text after it.
    EXPECT_EQ(std::strncmp(text, "Build:[", 7), 0);
    DestroyWindow(dialog);
  }
}

TEST(FurMaps, ChosenPathIsStoredAsBoundedUtf8) {
  char field[kFurMapPathSize] = "old";
  OptionFlag reload = 0;
  // An empty path counts as no choice: the old path and the reload flag stay as they were.
  EXPECT_FALSE(StoreFurMapPath(L"", field, reload));
  EXPECT_STREQ(field, "old");
  EXPECT_EQ(reload, 0);

  ASSERT_TRUE(StoreFurMapPath(L"C:\\Fur\\caf\u00e9.jpg", field, reload));
  // The single character U+00E9 is stored as the two UTF-8 bytes C3 A9.
  EXPECT_STREQ(field, "C:\\Fur\\caf\xC3\xA9.jpg");
  EXPECT_EQ(reload, 1);

  std::wstring longPath(1022, L'a');
  longPath += L"\u20ac";  // three UTF-8 bytes: beyond 1023, left out whole
  ASSERT_TRUE(StoreFurMapPath(longPath.c_str(), field, reload));
  // 1022 + 3 bytes would exceed 1023. One more byte would fit, but it stays unused, since part of
  // a character is not valid UTF-8.
  EXPECT_EQ(std::string(field), std::string(1022, 'a'));
}

TEST(FurMaps, DialogShowsTheStoredPaths) {
  std::strcpy(g_options.fur_custom_diffuse_map, "C:\\maps\\fur.jpg");
  // The option holds UTF-8, so the dialog must convert it to wide text for the accent to survive.
  std::strcpy(g_options.fur_custom_bkg_map, "D:\\caf\xC3\xA9.jpg");
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_FUR_MAPS), nullptr,
                                   FurMapsDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  wchar_t text[256];
  GetDlgItemTextW(dialog, IDC_FUR_COLOR_MAP_PATH, text, 256);
  EXPECT_EQ(std::wstring(text), L"C:\\maps\\fur.jpg");
  GetDlgItemTextW(dialog, IDC_FUR_BKG_MAP_PATH, text, 256);
  EXPECT_EQ(std::wstring(text), L"D:\\caf\u00e9.jpg");
  char caption[64];
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "Vexa Emberon settings");
  DestroyWindow(dialog);
  EXPECT_EQ(ShowFurMapsDialog(nullptr), IDCANCEL);  // unattended: closed by itself
}

}  // namespace
