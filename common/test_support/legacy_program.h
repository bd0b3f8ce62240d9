// The legacy program's end-to-end cases: VexaEmberon.exe started under
// Wine in a program folder of its own (the program writes its log, score
// file and temperature log there), its files, its windows and a PNG of what
// the screen shows under one. Every wait ends on what it waits for, or when
// the program stops making progress (test_support/progress_wait.h). Header
// only: each test program that includes it also defines the stb_image_write
// implementation once.
#pragma once

#include "test_support/progress_wait.h"
#include "test_support/run_program.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "test_support/window_capture.h"

using test_support::Exists;
using test_support::ReadFile;

// The folder of the running test program, where the build puts the program.
inline std::string OwnFolder() { return test_support::BesideTests(""); }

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
  bool start(const std::string &arguments, const char *profile = nullptr) {
    return process.start("\"" + folder + "VexaEmberon.exe\" " + arguments, folder, {{"VEXA_GPU_PROFILE", profile}});
  }
  // The exit code, or -1 when the wait gave up: the program stopped making
  // progress (the reason is printed, the program is ended).
  int wait() {
    return process.wait("the end of the program in " + folder, [this] { return ProgramProgress(*this); }, 500);
  }
  int run(const std::string &arguments) { return start(arguments) ? wait() : -2; }
  std::string log() const { return ReadFile(folder + "emberon_log.txt"); }
  // The log's length: the program's progress.
  uint64_t logSize() const { return test_support::FileSize(folder + "emberon_log.txt"); }
  bool ended() const { return process.ended(); }

  std::string folder;
  test_support::ChildProcess process;
};

// A top-level window of the class that belongs to `program`, once it
// exists; null when the program ends first or stops making progress (the
// reason is printed).
inline HWND WaitForWindowOfClass(const char *windowClass, const Program &program) {
  return program.process.waitForWindow(windowClass, [&] { return ProgramProgress(program); }, nullptr, false, 100);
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
  e2e_detail::ProgressSearch search = {program.process.id(), program.logSize()};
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
