// Test helpers of the end-to-end cases that start VexaEmberon.exe under
// Wine in a program folder of their own (the program writes its log, score
// file and temperature log there): the process, its files, a window of
// another process and a PNG of what the screen shows under it. Every wait
// ends on what it waits for, or when the program stops making progress
// (test_support/progress_wait.h). Header only: each test program that
// includes it also defines the stb_image_write implementation once.
#pragma once

#include "test_support/progress_wait.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support/window_capture.h"

inline std::string OwnFolder() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path);
  return s.substr(0, s.find_last_of("\\/") + 1);
}

inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline bool Exists(const std::string &path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The value of a column of a CSV line (no quoted fields in these rows).
inline std::string Column(const std::string &header, const std::string &row, const std::string &name) {
  auto split = [](const std::string &line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
  };
  const std::vector<std::string> names = split(header), values = split(row);
  for (size_t i = 0; i < names.size() && i < values.size(); ++i)
    if (names[i] == name) return values[i];
  return "";
}

class Program;
// The program's progress: its log's length, and the titles and pictures of
// its windows (a heavy scene's frame can take minutes on a loaded machine,
// and a benchmark writes nothing to its log while it runs).
inline uint64_t ProgramProgress(const Program &program);

class Program {
public:
  // The program, its data library and (unless left out) the flag images
  // Zelbench reads from Graphics/.
  explicit Program(const char *name, bool withGraphics = true) {
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    folder = std::string(cwd) + "\\" + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char *file : {"VexaEmberon.exe", "emdata.dll"})
      CopyFileA((OwnFolder() + file).c_str(), (folder + file).c_str(), FALSE);
    CreateDirectoryA((folder + "Graphics").c_str(), nullptr);
    for (const char *file : {"Graphics\\flag01.jpg", "Graphics\\flag02.jpg"}) {
      if (withGraphics)
        CopyFileA((OwnFolder() + file).c_str(), (folder + file).c_str(), FALSE);
      else
        DeleteFileA((folder + file).c_str());
    }
    for (const char *file : {"emberon_log.txt", "gpu-temperature.xml", "Emberon_Scores.csv"})
      DeleteFileA((folder + file).c_str());
  }
  ~Program() {
    if (process.hProcess) {
      TerminateProcess(process.hProcess, 99);
      CloseHandle(process.hProcess);
      CloseHandle(process.hThread);
    }
  }
  bool start(const std::string &arguments, const char *profile = nullptr) {
    std::string command = "\"" + folder + "VexaEmberon.exe\" " + arguments;
    SetEnvironmentVariableA("VEXA_GPU_PROFILE", profile);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    const BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   folder.c_str(), &si, &process);
    SetEnvironmentVariableA("VEXA_GPU_PROFILE", nullptr);
    return ok != FALSE;
  }
  // The exit code, or -1 when the wait gave up: the program's log stopped
  // growing (the reason is printed).
  int wait() {
    test_support::Patience patience("the end of the program in " + folder);
    while (WaitForSingleObject(process.hProcess, 500) == WAIT_TIMEOUT) {
      if (!patience.goOn(ProgramProgress(*this))) {
        std::printf("%s\n", patience.why().c_str());
        return -1;
      }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
    return static_cast<int>(code);
  }
  int run(const std::string &arguments) { return start(arguments) ? wait() : -2; }
  std::string log() const { return ReadFile(folder + "emberon_log.txt"); }
  // The log's length: the program's progress.
  uint64_t logSize() const { return test_support::FileSize(folder + "emberon_log.txt"); }
  bool ended() const { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }

  std::string folder;
  PROCESS_INFORMATION process = {};
};

// A top-level window of the class that belongs to `program`, once it
// exists; null when the program ends first or stops making progress (the
// reason is printed). Other tests' programs run side by side with windows
// of the same class: a window found by its class alone could be theirs.
inline HWND WaitForWindowOfClass(const char *windowClass, const Program &program) {
  test_support::Patience patience(std::string("a window of class ") + windowClass);
  while (!program.ended() && patience.goOn(ProgramProgress(program))) {
    for (HWND window = FindWindowExA(nullptr, nullptr, windowClass, nullptr); window;
         window = FindWindowExA(nullptr, window, windowClass, nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == program.process.dwProcessId) return window;
    }
    Sleep(100);
  }
  if (!patience.why().empty()) std::printf("%s\n", patience.why().c_str());
  return nullptr;
}

// Waits until `window` (of `program`) is visible: its init shows it when it
// is done.
inline ::testing::AssertionResult WaitUntilVisible(HWND window, const Program &program) {
  return test_support::WaitUntil(
      "the window to show", [&] { return IsWindowVisible(window) || !IsWindow(window); },
      [&] { return ProgramProgress(program); }, 100);
}

inline int CountElements(const std::string &text, const char *what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using test_support::LeastCoveredSpot;
using test_support::ReadScreenUnder;
using test_support::WindowCapture;

namespace e2e_detail {
struct ProgressSearch {
  DWORD processId;
  uint64_t sum;
};

inline BOOL CALLBACK AddWindowProgress(HWND window, LPARAM data) {
  auto *s = reinterpret_cast<ProgressSearch *>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != s->processId || !IsWindowVisible(window)) return TRUE;
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  const WindowCapture picture = ReadScreenUnder(window);
  s->sum += std::hash<std::string>()(title) +
            std::hash<std::string>()(std::string(picture.rgba.begin(), picture.rgba.end()));
  return TRUE;
}
}  // namespace e2e_detail

inline uint64_t ProgramProgress(const Program &program) {
  e2e_detail::ProgressSearch search = {program.process.dwProcessId, program.logSize()};
  EnumWindows(e2e_detail::AddWindowProgress, reinterpret_cast<LPARAM>(&search));
  return search.sum;
}

// A capture of `window` once the program has drawn into it: the window is
// placed on top alone, then the screen under it is read until more than
// `drawn` of its client area is no longer black (the share a case's check
// asks for), or the wait gives up (the last capture then): the window is
// gone, or its picture and title have stopped changing. On the software
// rasteriser a heavy scene's frame can take minutes while other suites'
// programs run, and a moved window shows black until its next frame.
// Afterwards the window is no longer topmost, so that it does not hide later
// windows.
inline WindowCapture CaptureWindow(HWND window, double drawn = 0.01) {
  test_support::PlaceOnTopAlone(window);
  test_support::Patience patience("a drawn frame in the window");
  WindowCapture capture;
  for (;;) {
    Sleep(200);
    capture = ReadScreenUnder(window);
    char title[256] = "";
    GetWindowTextA(window, title, sizeof title);
    const uint64_t progress = std::hash<std::string>()(title) +
                              std::hash<std::string>()(std::string(capture.rgba.begin(), capture.rgba.end()));
    if (capture.drawnShare() > drawn || !IsWindow(window) || !patience.goOn(progress)) break;
  }
  SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return capture;
}

// The screen's pixels under `window` as a PNG, for a person to look at.
inline void SaveWindowPng(HWND window, const std::string &path) { CaptureWindow(window).savePng(path); }
