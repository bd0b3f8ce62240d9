// End-to-end tests: start a program of the system as a user would and wait
// for its end, bounded by its progress. Header-only; for test programs.
#pragma once

#include "test_support/progress_wait.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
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

// Runs `commandLine` (program path first, quoted as needed) with
// `workingDirectory` as its current directory and waits for its end while
// the file `progressFile` (its log) keeps growing at least once in
// kStallMs, at most kHangMs in all (see progress_wait.h). Returns the exit
// code, -1 when the program had to be ended (exit code 99; the reason is
// printed), or -2 when it could not be started.
inline int RunProgram(const std::string &commandLine, const std::string &workingDirectory,
                      const std::string &progressFile) {
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, workingDirectory.c_str(),
                      &startup, &process))
    return -2;
  DWORD code = static_cast<DWORD>(-1);
  Patience patience("the end of " + commandLine);
  while (WaitForSingleObject(process.hProcess, 200) == WAIT_TIMEOUT) {
    if (!patience.goOn(FileSize(progressFile))) break;
  }
  if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    std::printf("%s\n", patience.why().c_str());
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
    code = static_cast<DWORD>(-1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace test_support
