/*
 * Exercises the unattended mode through its public calls: how the environment value is read, which
 * button a box answers with, and how a real modal dialog ends by itself. Env sets the variable and
 * drops the cached mode, so it has to exist before the calls under test. The tests that look at
 * the log empty the shared g_lines, install Collect as the sink, and take it out again before they
 * assert on the lines.
 */
#include "unattended.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_lines;
void Collect(const char *line) { g_lines.push_back(line); }

struct Env {
  explicit Env(const char *value) {
    if (value) _putenv_s("VEXA_EMBERON_UNATTENDED", value);
    else _putenv_s("VEXA_EMBERON_UNATTENDED", "");
    // The mode is cached after its first reading, so without this call a new value would go
    // unnoticed.
    unattended::ReloadForTests();
  }
  ~Env() { unattended::ReloadForTests(); }
};

TEST(Unattended, ModeFromEnvironment) {
  struct Row { const char *value; bool enabled; unsigned ms; } rows[] = {
      {nullptr, false, 1}, {"", false, 1}, {"0", false, 1}, {"-5", false, 1},
      {"1", true, 1},      {"750", true, 750}, {"yes", true, 1},
  };
  for (const Row &r : rows) {
    Env env(r.value);
    EXPECT_EQ(unattended::Enabled(), r.enabled) << (r.value ? r.value : "(unset)");
    EXPECT_EQ(unattended::DialogMilliseconds(), r.ms) << (r.value ? r.value : "(unset)");
  }
}

TEST(Unattended, DefaultButtonOfEachSet) {
  struct Row { UINT type; int answer; } rows[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONERROR, IDOK},
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first one
      {MB_RETRYCANCEL, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
  };
  for (const Row &r : rows) EXPECT_EQ(unattended::DefaultButton(r.type), r.answer) << std::hex << r.type;
}

TEST(Unattended, MessageBoxAnswersWithoutShowingAndLogs) {
  Env env("1");
  g_lines.clear();
  unattended::SetLogSink(Collect);
  EXPECT_EQ(unattended::MessageBoxA(nullptr, "Could not start. Bye!", "Vexa Emberon",
                                    MB_YESNO | MB_DEFBUTTON2),
            IDNO);
  unattended::SetLogSink(nullptr);
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_NE(g_lines[0].find("Could not start. Bye!"), std::string::npos) << g_lines[0];
}

// A dialog built from an in-memory template, so the test needs no resources.
struct DialogTemplate {
  DLGTEMPLATE head;
  // Three zero words must follow the header: no menu, the standard dialog class and an empty
  // title.
  WORD menu, windowClass, title;
};

INT_PTR CALLBACK EchoProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    *reinterpret_cast<int *>(lp) += 1;  // the real procedure sees its own parameter
    return TRUE;
  }
  if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) {
    // 42 differs from IDCANCEL, which the forced ending would return, so the result shows which of
    // the two paths closed the dialog.
    EndDialog(dlg, 42);
    return TRUE;
  }
  return FALSE;
}

TEST(Unattended, ModalDialogClosesItselfAfterItsTime) {
  Env env("300");
  g_lines.clear();
  unattended::SetLogSink(Collect);
  DialogTemplate t{};
  t.head.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
  t.head.cx = 80;
  t.head.cy = 40;
  int inits = 0;
  DWORD start = GetTickCount();
  INT_PTR r = unattended::DialogBoxIndirectParamA(GetModuleHandleA(nullptr), &t.head, nullptr, EchoProc,
                                                  reinterpret_cast<LPARAM>(&inits));
  DWORD took = GetTickCount() - start;
  unattended::SetLogSink(nullptr);
  EXPECT_EQ(r, 42) << "the dialog's own Cancel handling decides the result";
  EXPECT_EQ(inits, 1);
  // The lower bound sits 50 ms under the 300 ms timer because GetTickCount advances in coarse
  // steps.
  EXPECT_GE(took, 250u);
  EXPECT_LT(took, 5000u);
  ASSERT_EQ(g_lines.size(), 1u);
}

}  // namespace
