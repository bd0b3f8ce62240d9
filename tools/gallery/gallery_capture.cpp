// gallery-capture: starts one program of the system, waits until a window of
// it shows a drawn scene and saves that window's client area as a PNG, once
// or several times in one run; then closes the program. tools/gallery.sh
// runs it once per program run, several side by side on one X screen.
//
//   gallery-capture [--log FILE] [--min-drawn S] [--timeout S] SHOT... -- PROGRAM [ARGS...]
//   SHOT: --shot OUT.png [--class CLASS] [--line TEXT]... [--choose ID=TEXT]...
//         [--click TEXT]... [--title TEXT] [--frames N] [--surface]
//
// PROGRAM starts in the current directory. Run options:
//   --log FILE     the program's log (relative to the current directory)
//   --min-drawn S  the share of a shot's client area that must not be
//                  black (default 0.5)
//   --timeout S    the overall bound in seconds, which only a hang reaches
//                  (default 900)
// Shot options, done in this order before the shot is taken:
//   --choose ID=TEXT  select the entry that starts with TEXT in the combo
//                  box ID of the program's windows, as a person would
//   --click TEXT   click the button of the program's windows whose caption
//                  starts with TEXT (control ids repeat across a dialog's
//                  tab pages; the captions name what a person clicks)
//   --class CLASS  the window to capture: the program's first visible
//                  top-level window of that class (the first shot names
//                  one; a later shot keeps the one before unless it names
//                  another), placed alone on top when it first shows
//   --line TEXT    wait until the log holds TEXT after every line awaited
//                  before (in this shot or an earlier one)
//   --title TEXT   wait until that window's title holds TEXT
//   --frames N     then wait for N new drawn frames on the screen (default
//                  2); 0 for a window that draws once (a dialog), taken
//                  when two captures in a row agree
//   --surface      read the window's own surface, not the screen (under
//                  Wine the screen does not show a layered window's)
// After the last shot every window of the shots' classes is sent WM_CLOSE
// (a window that a close brings back, a launcher, is sent one too), until
// the program ends.
//
// Every wait ends on progress (a window, a log line, a title, a new frame);
// the overall bound only ends a program that hangs. Exit codes: 0 saved, 1
// bad usage, 2 the program did not start or ended before its shots, 3 a
// shot not drawn within the bound (its last capture is saved all the same),
// 4 a PNG that could not be written, 5 the program did not end.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "test_support/window_capture.h"
#pragma GCC diagnostic pop

namespace {

using test_support::WindowCapture;

// A choice in a combo box (control > 0) or a click on the button whose
// caption starts with `text`.
struct Action {
  int control;
  std::string text;
};

struct Shot {
  std::string out, windowClass, title;
  std::vector<std::string> lines;
  std::vector<Action> actions;
  int frames = 2;
  bool surface = false;
};

struct Options {
  std::string log;
  std::vector<Shot> shots;
  double minDrawn = 0.5;
  DWORD timeoutMs = 900000;
  std::string commandLine;
};

// Quotes one argument for CreateProcess as the C runtime splits it.
std::string Quoted(const std::string &argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// A control id: a positive decimal number, else 0.
int ControlId(const char *text) {
  char *end = nullptr;
  const long id = std::strtol(text, &end, 10);
  return end != text && (*end == '\0' || *end == '=') && id > 0 && id < 65536 ? static_cast<int>(id) : 0;
}

bool ParseOptions(int argc, char **argv, Options &o) {
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    const std::string name = argv[i];
    Shot *shot = o.shots.empty() ? nullptr : &o.shots.back();
    if (name == "--surface" && shot) {
      shot->surface = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char *value = argv[++i];
    if (name == "--shot") {
      Shot next;
      next.out = value;
      if (shot) next.windowClass = shot->windowClass;
      o.shots.push_back(next);
    } else if (name == "--log" && !shot) {
      o.log = value;
    } else if (name == "--min-drawn" && !shot) {
      o.minDrawn = std::atof(value);
    } else if (name == "--timeout" && !shot) {
      o.timeoutMs = static_cast<DWORD>(std::atoi(value)) * 1000;
    } else if (name == "--class" && shot) {
      shot->windowClass = value;
    } else if (name == "--line" && shot && !o.log.empty()) {
      shot->lines.push_back(value);
    } else if (name == "--choose" && shot && ControlId(value) && std::strchr(value, '=')) {
      shot->actions.push_back(Action{ControlId(value), std::strchr(value, '=') + 1});
    } else if (name == "--click" && shot && *value != '\0') {
      shot->actions.push_back(Action{0, value});
    } else if (name == "--title" && shot) {
      shot->title = value;
    } else if (name == "--frames" && shot && std::atoi(value) >= 0) {
      shot->frames = std::atoi(value);
    } else {
      return false;
    }
  }
  if (i + 1 >= argc || o.shots.empty() || o.timeoutMs == 0) return false;
  for (const Shot &shot : o.shots)
    if (shot.windowClass.empty()) return false;
  for (++i; i < argc; ++i) o.commandLine += (o.commandLine.empty() ? "" : " ") + Quoted(argv[i]);
  return true;
}

std::string ReadText(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The visible top-level windows of a process.
std::vector<HWND> WindowsOf(DWORD processId) {
  std::pair<DWORD, std::vector<HWND>> search(processId, {});
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto *s = reinterpret_cast<std::pair<DWORD, std::vector<HWND>> *>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == s->first && IsWindowVisible(window)) s->second.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

bool HasClass(HWND window, const std::string &windowClass) {
  char name[128] = "";
  GetClassNameA(window, name, sizeof name);
  return windowClass == name;
}

// The control that `action` names among the descendants of `window` (a
// dialog's tab pages are children of its tab control, not of the dialog).
bool IsActionControl(HWND control, const Action &action) {
  if (action.control > 0) return GetDlgCtrlID(control) == action.control && HasClass(control, "ComboBox");
  char caption[256] = "";
  GetWindowTextA(control, caption, sizeof caption);
  return HasClass(control, "Button") && std::strncmp(caption, action.text.c_str(), action.text.size()) == 0;
}

HWND FindControl(HWND window, const Action &action) {
  std::pair<const Action *, HWND> search(&action, nullptr);
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        auto *s = reinterpret_cast<std::pair<const Action *, HWND> *>(data);
        if (!IsActionControl(child, *s->first)) return TRUE;
        s->second = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.second;
}

// Where the programs started beside this one open their windows before
// their own captures place them: 3D windows at the top-left corner or in the
// middle, dialogs in the middle. A window opening over a 3D window leaves its
// pixels there until that scene's next frame, which can be a minute away,
// and those pixels would count as a frame drawn.
std::vector<RECT> OpeningAreas() {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const int w = 720, h = 520;  // the largest window of a run, frame included, and some room
  return {RECT{0, 0, w, h}, RECT{(sw - w) / 2, (sh - h) / 2, (sw + w) / 2, (sh + h) / 2}};
}

// A dialog is captured active, as a person sees it, so that it shows its
// focused control alike in every run. Captures of dialogs side by side take
// turns at being active (a named mutex): two would take the activation from
// each other. 3D windows look the same either way and are left as they are.
struct ActiveTurn {
  ActiveTurn(bool wanted, DWORD timeoutMs)
      : mutex(wanted ? CreateMutexA(nullptr, FALSE, "VexaEmberonGalleryActiveWindow") : nullptr) {
    const DWORD waited = mutex ? WaitForSingleObject(mutex, timeoutMs) : WAIT_FAILED;
    held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ~ActiveTurn() {
    if (held) ReleaseMutex(mutex);
    if (mutex) CloseHandle(mutex);
  }
  ActiveTurn(const ActiveTurn &) = delete;
  ActiveTurn &operator=(const ActiveTurn &) = delete;
  HANDLE mutex;
  bool held = false;
};

class Run {
public:
  explicit Run(const Options &o) : o_(o), start_(GetTickCount()) {}
  ~Run() {
    if (process_.hProcess) {
      if (!ended()) TerminateProcess(process_.hProcess, 99);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
  }

  bool start() {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::vector<char> line(o_.commandLine.begin(), o_.commandLine.end());
    line.push_back('\0');
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process_) != FALSE;
  }
  bool ended() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }
  bool late() const { return GetTickCount() - start_ >= o_.timeoutMs; }

  // Polls `done` every 100 ms until it holds; false when the program ended
  // or the bound passed first.
  template <typename Done>
  bool waitFor(const std::string &what, Done done) {
    while (!done()) {
      if (ended()) {
        std::fprintf(stderr, "gallery-capture: the program ended while waiting for %s\n", what.c_str());
        return false;
      }
      if (late()) {
        std::fprintf(stderr, "gallery-capture: waited %lu s for %s\n", static_cast<unsigned long>(o_.timeoutMs / 1000),
                     what.c_str());
        return false;
      }
      Sleep(100);
    }
    return true;
  }

  // The shot's log lines in turn, each found after the one before (over
  // the whole run).
  bool waitForLog(const Shot &shot) {
    for (const std::string &line : shot.lines) {
      size_t at = std::string::npos;
      if (!waitFor("the log line \"" + line + "\"",
                   [&] { return (at = ReadText(o_.log).find(line, logFrom_)) != std::string::npos; }))
        return false;
      logFrom_ = at + line.size();
    }
    return true;
  }

  // A choice in a combo box or a button click, posted as the control would
  // notify its parent, once some window of the program holds the control.
  bool act(const Action &action) {
    HWND control = nullptr;
    const std::string what = action.control > 0 ? "combo box " + std::to_string(action.control)
                                                 : "button \"" + action.text + "\"";
    if (!waitFor(what, [&] {
          for (HWND window : WindowsOf(process_.dwProcessId))
            if ((control = FindControl(window, action)) != nullptr) return true;
          return false;
        }))
      return false;
    HWND parent = GetParent(control);
    const int id = GetDlgCtrlID(control);
    if (action.control == 0) {
      PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
      return true;
    }
    if (SendMessageA(control, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(action.text.c_str())) == CB_ERR) {
      std::fprintf(stderr, "gallery-capture: %s offers no \"%s\"\n", what.c_str(), action.text.c_str());
      return false;
    }
    PostMessageA(parent, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(control));
    return true;
  }

  // The shot's window; a window seen for the first time is placed alone on
  // top at once, so that the frames it draws while the shot waits reach the
  // screen where it is read. (An OpenGL or Direct3D window shows the root's
  // black where it was placed until its next frame.)
  bool findWindow(const Shot &shot) {
    HWND found = nullptr;
    if (!waitFor("a window of class " + shot.windowClass, [&] {
          for (HWND window : WindowsOf(process_.dwProcessId))
            if (HasClass(window, shot.windowClass)) return (found = window) != nullptr;
          return false;
        }))
      return false;
    if (found != window_) {
      letGo();
      window_ = found;
      test_support::PlaceOnTopAlone(window_, OpeningAreas());
    }
    return true;
  }

  // The placed window no longer stays on top of later ones.
  void letGo() {
    if (window_) SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  bool waitForTitle(const Shot &shot) {
    if (shot.title.empty()) return true;
    return waitFor("the title \"" + shot.title + "\"", [&] {
      char text[512] = "";
      GetWindowTextA(window_, text, sizeof text);
      return std::strstr(text, shot.title.c_str()) != nullptr;
    });
  }

  bool prepare(const Shot &shot) {
    for (const Action &action : shot.actions)
      if (!act(action)) return false;
    return findWindow(shot) && waitForLog(shot) && waitForTitle(shot);
  }

  // Captures until the window is drawn and the shot's frames have reached
  // the screen since the first capture, or, for a window that draws once,
  // until two captures in a row agree.
  bool captureDrawn(const Shot &shot, WindowCapture &capture) {
    ActiveTurn turn(shot.frames == 0, late() ? 0 : o_.timeoutMs - (GetTickCount() - start_));
    WindowCapture last = test_support::ReadWindowArea(window_, shot.surface);
    int changes = 0;
    const bool ok = waitFor("a drawn frame", [&] {
      if (turn.held && GetForegroundWindow() != window_) SetForegroundWindow(window_);
      capture = test_support::ReadWindowArea(window_, shot.surface);
      const bool same = capture.rgba == last.rgba;
      last = capture;
      if (capture.drawnShare() < o_.minDrawn) return false;
      changes += same ? 0 : 1;
      return shot.frames == 0 ? same : changes >= shot.frames;
    });
    if (!ok) std::fprintf(stderr, "gallery-capture: %d new frame(s) seen\n", changes);
    return ok;
  }

  // Closes every window of the shots' classes (once each) until the program
  // ends; false when it outlives the bound and a minute more.
  bool close() {
    std::vector<HWND> closed;
    const DWORD limit = GetTickCount();
    while (!ended()) {
      for (HWND window : WindowsOf(process_.dwProcessId)) {
        const bool known = std::any_of(o_.shots.begin(), o_.shots.end(),
                                       [&](const Shot &s) { return HasClass(window, s.windowClass); });
        if (known && std::find(closed.begin(), closed.end(), window) == closed.end()) {
          PostMessageA(window, WM_CLOSE, 0, 0);
          closed.push_back(window);
        }
      }
      if (late() && GetTickCount() - limit > 60000) {
        std::fprintf(stderr, "gallery-capture: the program did not end\n");
        return false;
      }
      Sleep(100);
    }
    return true;
  }

private:
  const Options &o_;
  const DWORD start_;
  PROCESS_INFORMATION process_ = {};
  HWND window_ = nullptr;
  size_t logFrom_ = 0;
};

// The client area of a capture, which is all a person looks at: without a
// window manager Wine draws no frame, and the frame's part of a capture is
// whatever lies under the window.
bool SaveClientPng(const WindowCapture &capture, const std::string &path) {
  const RECT &c = capture.client;
  const int w = c.right - c.left, h = c.bottom - c.top;
  if (w <= 0 || h <= 0 || c.left < 0 || c.top < 0 || c.right > capture.width || c.bottom > capture.height)
    return false;
  const unsigned char *first = capture.rgba.data() + 4 * (static_cast<size_t>(c.top) * capture.width + c.left);
  stbi_flip_vertically_on_write(0);
  return stbi_write_png(path.c_str(), w, h, 4, first, capture.width * 4) != 0;
}

}  // namespace

int main(int argc, char **argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: gallery-capture [--log FILE] [--min-drawn SHARE] [--timeout SECONDS] SHOT... -- PROGRAM "
                 "[ARGS...]\n"
                 "SHOT:  --shot OUT.png [--class CLASS] [--line TEXT]... [--choose ID=TEXT]... [--click TEXT]...\n"
                 "       [--title TEXT] [--frames N] [--surface]\n");
    return 1;
  }
  Run run(o);
  if (!run.start()) {
    std::fprintf(stderr, "gallery-capture: cannot start %s\n", o.commandLine.c_str());
    return 2;
  }
  for (const Shot &shot : o.shots) {
    if (!run.prepare(shot)) return 2;
    WindowCapture capture;
    const bool drawn = run.captureDrawn(shot, capture);
    // A shot that never got drawn is kept too, for a person to look at.
    if (!SaveClientPng(capture, shot.out)) {
      std::fprintf(stderr, "gallery-capture: cannot write %s\n", shot.out.c_str());
      return 4;
    }
    std::printf("%s: %.0f %% drawn%s\n", shot.out.c_str(), 100.0 * capture.drawnShare(), drawn ? "" : ", not taken");
    if (!drawn) return 3;
  }
  run.letGo();
  return run.close() ? 0 : 5;
}
