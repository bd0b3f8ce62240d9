// End-to-end tests: start a program of the system as a user would and wait
// for it, bounded in time. Header-only; for test programs.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace test_support {

// Runs `commandLine` (program path first, quoted as needed) with
// `workingDirectory` as its current directory and waits at most `timeoutMs`.
// Returns the exit code, -1 when the program had to be ended (exit code 99),
// or -2 when it could not be started.
inline int RunProgram(const std::string &commandLine, const std::string &workingDirectory, DWORD timeoutMs) {
  std::vector<char> buffer(commandLine.begin(), commandLine.end());
  buffer.push_back('\0');
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, workingDirectory.c_str(),
                      &startup, &process))
    return -2;
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &code);
  } else {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 5000);
    code = static_cast<DWORD>(-1);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

}  // namespace test_support
