// End-to-end tests: start a program of the system as a user would, find its
// windows and wait for its end, bounded by its progress. The one process
// runner of every component's end-to-end tests. Header-only; for test
// programs.
#pragma once

#include "test_support/progress_wait.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// A file beside the running test program.
inline std::string BesideTests(const char *name) {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of("\\/") + 1) + name;
}

// A whole file's bytes ("" when it cannot be read).
inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A variable of the test's environment set (a null value: removed) until
// the scope ends; the programs it starts meanwhile inherit it.
class ScopedEnvironment {
public:
  ScopedEnvironment(const char *name, const char *value) : name_(name) {
    char old[32768];
    const DWORD n = GetEnvironmentVariableA(name, old, sizeof old);
    had_ = n > 0 && n < sizeof old;
    if (had_) old_.assign(old, n);
    SetEnvironmentVariableA(name, value);
  }
  ~ScopedEnvironment() { SetEnvironmentVariableA(name_.c_str(), had_ ? old_.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment &) = delete;
  ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;

private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// Environment variables a program is started with: a null value removes one.
using Environment = std::vector<std::pair<std::string, const char *>>;

// One started program. A program still running when this goes (a failed
// assertion left it behind) is ended, so that no test leaves one running in
// the shared Wine session.
class ChildProcess {
public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;
  ~ChildProcess() { stop(); }

  // Starts `commandLine` (program path first, quoted as needed) in
  // `workingDirectory` ("": the test's own) with `environment` on top of the
  // test's own; the test's variables are as before afterwards. A program
  // started before by this object is ended first.
  bool start(const std::string &commandLine, const std::string &workingDirectory = "",
             const Environment &environment = {}) {
    stop();
    std::list<ScopedEnvironment> variables;
    for (const auto &variable : environment) variables.emplace_back(variable.first.c_str(), variable.second);
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &process_))
      return true;
    process_ = {};
    return false;
  }

  bool started() const { return process_.hProcess != nullptr; }
  bool ended() const { return started() && WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }
  DWORD id() const { return process_.dwProcessId; }
  HANDLE handle() const { return process_.hProcess; }
  // The exit code of a program that has ended (STILL_ACTIVE while it runs).
  DWORD exitCode() const {
    DWORD code = STILL_ACTIVE;
    if (started()) GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

  // Waits for the program's end while `progress()` (its log's length, its
  // windows' titles) keeps changing at least once in `stallMs`, polling
  // every `pollMs` (see progress_wait.h). Returns the exit code; -1 when the
  // wait gave up (the reason is printed and the program is ended with exit
  // code 99); -2 when no program was started.
  template <class Progress>
  int wait(const std::string &what, Progress progress, DWORD pollMs = 200, DWORD stallMs = kStallMs) {
    if (!started()) return -2;
    Patience patience(what, stallMs);
    while (WaitForSingleObject(process_.hProcess, pollMs) == WAIT_TIMEOUT) {
      if (!patience.goOn(static_cast<uint64_t>(progress()))) {
        std::printf("%s\n", patience.why().c_str());
        stop();
        return -1;
      }
    }
    return static_cast<int>(exitCode());
  }

  // Whether the program ends within `ms`: for a test that measures how soon
  // it ends, not for a wait on its work.
  bool endsWithin(DWORD ms) const {
    return started() && WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0;
  }

  // A top-level window of `windowClass` (and `title`, unless null) that
  // belongs to this program; null while there is none. Other tests' programs
  // run side by side with windows of the same class: a window found by its
  // class alone could be theirs.
  HWND window(const char *windowClass, const char *title = nullptr, bool visibleOnly = false) const {
    for (HWND found = FindWindowExA(nullptr, nullptr, windowClass, title); found;
         found = FindWindowExA(nullptr, found, windowClass, title)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(found, &owner);
      if (owner == process_.dwProcessId && (!visibleOnly || IsWindowVisible(found))) return found;
    }
    return nullptr;
  }

  // Waits for such a window while `progress()` keeps changing; null when
  // the program ends first or the wait gives up (the reason is printed).
  template <class Progress>
  HWND waitForWindow(const char *windowClass, Progress progress, const char *title = nullptr,
                     bool visibleOnly = false, DWORD pollMs = 50) const {
    Patience patience(std::string("a window of class ") + windowClass);
    do {
      if (HWND found = window(windowClass, title, visibleOnly)) return found;
      if (!started() || ended()) return nullptr;
      Sleep(pollMs);
    } while (patience.goOn(static_cast<uint64_t>(progress())));
    std::printf("%s\n", patience.why().c_str());
    return nullptr;
  }

  // Ends the program if it still runs (with `exitCode`) and lets go of it.
  void stop(UINT exitCode = 99) {
    if (!started()) return;
    if (WaitForSingleObject(process_.hProcess, 0) != WAIT_OBJECT_0) {
      TerminateProcess(process_.hProcess, exitCode);
      // Ended by force, it goes at once: the wait only lets its files close.
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    process_ = {};
  }

private:
  PROCESS_INFORMATION process_ = {};
};

// Runs `commandLine` with `workingDirectory` as its current directory and
// waits for its end while the file `progressFile` (its log) keeps growing
// (see ChildProcess::wait). Returns the exit code, -1 when the program had
// to be ended, or -2 when it could not be started.
inline int RunProgram(const std::string &commandLine, const std::string &workingDirectory,
                      const std::string &progressFile) {
  ChildProcess program;
  if (!program.start(commandLine, workingDirectory)) return -2;
  return program.wait("the end of " + commandLine, [&] { return FileSize(progressFile); });
}

}  // namespace test_support
