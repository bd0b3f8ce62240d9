/*
 * Stands in for the Win32 message box and modal dialog calls, and passes them straight on while
 * the mode is off. State reads the environment on first use and caches the result in g_state for
 * the whole process. With the mode on, a box is answered from the table in DefaultButton, while a
 * dialog really runs, with ThunkProc between Windows and the caller's procedure to close it by
 * timer. Both report to g_sink afterwards.
 */
#include "unattended.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace unattended {
namespace {

std::atomic<int> g_state{-1};  // -1 not read yet, else milliseconds (0 = interactive)
std::atomic<LogSink> g_sink{nullptr};

constexpr UINT_PTR kCloseTimerId = 0x7E5A;

int ReadState() {
  const char *value = std::getenv("VEXA_EMBERON_UNATTENDED");
  if (value == nullptr || *value == '\0') return 0;
  char *end = nullptr;
  // Trailing text is ignored, so "750ms" gives 750; a number too large for long saturates and is
  // then capped like the others.
  long ms = std::strtol(value, &end, 10);
  if (end == value) return 1;  // any non-number switches it on
  if (ms <= 0) return 0;
  if (ms > 600000) ms = 600000;
  return static_cast<int>(ms);
}

int State() {
  int s = g_state.load();
  if (s < 0) {
    s = ReadState();
    g_state.store(s);
  }
  return s;
}

void Report(const char *kind, const char *caption, const char *text, long answer) {
  // The pointer is loaded once, so a sink cleared by another thread cannot turn null between the
  // test and the call.
  LogSink sink = g_sink.load();
  if (sink == nullptr) return;
  char line[4096];
  std::snprintf(line, sizeof line, "unattended: %s \"%s\" answered %ld: %s", kind,
                caption ? caption : "", answer, text ? text : "");
  sink(line);
}

// A modal dialog run unattended: the real procedure sees every message; this
// one adds the close timer once the dialog is initialised.
struct DialogThunk {
  DLGPROC proc;
  LPARAM param;
};

constexpr char kThunkProp[] = "vexa.unattended";
constexpr char kPressedProp[] = "vexa.unattended.pressed";

// The thunk lives in a window property, so the real procedure keeps
// DWLP_USER for itself.
INT_PTR CALLBACK ThunkProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  DialogThunk *thunk;
  if (msg == WM_INITDIALOG) {
    thunk = reinterpret_cast<DialogThunk *>(lp);
    // Stored before the real procedure runs, since messages it causes during its own
    // initialisation come back here and need the thunk.
    SetPropA(dlg, kThunkProp, thunk);
    SetTimer(dlg, kCloseTimerId, DialogMilliseconds(), nullptr);
    return thunk->proc ? thunk->proc(dlg, msg, wp, thunk->param) : TRUE;
  }
  // Null for messages that arrive before WM_INITDIALOG, such as WM_SETFONT; those get FALSE, the
  // default handling.
  thunk = static_cast<DialogThunk *>(GetPropA(dlg, kThunkProp));
  if (msg == WM_TIMER && wp == kCloseTimerId) {
    // First tick: press Cancel. A dialog that is still there a second later
    // ignored it and is ended here.
    KillTimer(dlg, kCloseTimerId);
    if (GetPropA(dlg, kPressedProp) == nullptr) {
      SetPropA(dlg, kPressedProp, dlg);
      // Armed before Cancel is sent, because the handler may not return for a while, for instance
      // when it opens a box of its own.
      SetTimer(dlg, kCloseTimerId, 1000, nullptr);
      SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    } else {
      EndDialog(dlg, IDCANCEL);
    }
    return TRUE;
  }
  if (msg == WM_NCDESTROY) {
    RemovePropA(dlg, kThunkProp);
    RemovePropA(dlg, kPressedProp);
  }
  return (thunk && thunk->proc) ? thunk->proc(dlg, msg, wp, lp) : FALSE;
}

}  // namespace

bool Enabled() { return State() > 0; }

unsigned DialogMilliseconds() {
  int s = State();
  return s > 0 ? static_cast<unsigned>(s) : 1u;
}

void SetLogSink(LogSink sink) { g_sink.store(sink); }

void ReloadForTests() { g_state.store(-1); }

int DefaultButton(UINT type) {
  // Buttons of each MB_ set, in the order MB_DEFBUTTONn counts them.
  static const int kSets[][4] = {
      {IDOK, 0, 0, 0},                      // MB_OK
      {IDOK, IDCANCEL, 0, 0},               // MB_OKCANCEL
      {IDABORT, IDRETRY, IDIGNORE, 0},      // MB_ABORTRETRYIGNORE
      {IDYES, IDNO, IDCANCEL, 0},           // MB_YESNOCANCEL
      {IDYES, IDNO, 0, 0},                  // MB_YESNO
      {IDRETRY, IDCANCEL, 0, 0},            // MB_RETRYCANCEL
      {IDCANCEL, IDTRYAGAIN, IDCONTINUE, 0} // MB_CANCELTRYCONTINUE
  };
  UINT set = type & MB_TYPEMASK;
  if (set >= sizeof kSets / sizeof kSets[0]) set = 0;
  UINT index = (type & MB_DEFMASK) >> 8;  // MB_DEFBUTTON2 is 0x100
  // MB_YESNO | MB_DEFBUTTON2 gives set 4 and index 1, so IDNO. The mask lets index reach 15, so
  // the bound is tested before the table is read.
  if (index > 3 || kSets[set][index] == 0) index = 0;
  return kSets[set][index];
}

int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type) {
  if (!Enabled()) return ::MessageBoxA(owner, text, caption, type);
  int answer = DefaultButton(type);
  Report("message box", caption, text, answer);
  return answer;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, const char *templateName, HWND owner,
                        DLGPROC proc, LPARAM param) {
  if (!Enabled()) return ::DialogBoxParamA(instance, templateName, owner, proc, param);
  // The thunk can live on the stack because the modal call returns only once the dialog has ended.
  DialogThunk thunk{proc, param};
  INT_PTR r = ::DialogBoxParamA(instance, templateName, owner, ThunkProc,
                                reinterpret_cast<LPARAM>(&thunk));
  char name[32];
  // An integer resource id is not a readable string pointer, so id 101 is printed as #101.
  if (IS_INTRESOURCE(templateName))
    std::snprintf(name, sizeof name, "#%u", static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(templateName)));
  else
    std::snprintf(name, sizeof name, "%.31s", templateName);
  Report("dialog", name, "closed after its time", static_cast<long>(r));
  return r;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC proc, LPARAM param) {
  if (!Enabled()) return ::DialogBoxIndirectParamA(instance, dialogTemplate, owner, proc, param);
  DialogThunk thunk{proc, param};
  INT_PTR r = ::DialogBoxIndirectParamA(instance, dialogTemplate, owner, ThunkProc,
                                        reinterpret_cast<LPARAM>(&thunk));
  Report("dialog", "(in-memory template)", "closed after its time", static_cast<long>(r));
  return r;
}

}  // namespace unattended
