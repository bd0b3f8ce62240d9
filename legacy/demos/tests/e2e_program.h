// Test helpers of the end-to-end cases that start VexaEmberon.exe under
// Wine in a program folder of their own (the program writes its log, score
// file and temperature log there): the process, its files, a window of
// another process and a PNG of what the screen shows under it. Header only:
// each test program that includes it also defines the stb_image_write
// implementation once.
#pragma once

#include <windows.h>

#include <fstream>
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
  // The exit code, or -1 when the program did not end in time.
  int wait(DWORD timeoutMs) {
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    process = {};
    return static_cast<int>(code);
  }
  int run(const std::string &arguments, DWORD timeoutMs = 120000) {
    return start(arguments) ? wait(timeoutMs) : -2;
  }
  std::string log() const { return ReadFile(folder + "emberon_log.txt"); }

  std::string folder;
  PROCESS_INFORMATION process = {};
};

inline int CountElements(const std::string &text, const char *what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

using test_support::CaptureWindow;
using test_support::LeastCoveredSpot;
using test_support::ReadScreenUnder;
using test_support::SaveWindowPng;
using test_support::WaitForWindowOfClass;
using test_support::WindowCapture;
