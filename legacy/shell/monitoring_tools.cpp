/*
 * Probes for one monitoring tool through its named file mapping, and unpacks and starts another
 * that is carried as a resource. The two functions share no state. The launch depends on its
 * order: find the resource, write it out, close the file, start the process. Its result separates
 * a missing resource from later trouble, which ends in a warning in the log.
 */
#include "monitoring_tools.h"

#include "app_log.h"
#include "resource_ids.h"

#include <windows.h>

#include <cwchar>

bool IsTchmAvailable() {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "TCHMSharedMemory");
  if (mapping == nullptr)
    return false;
  CloseHandle(mapping);
  return true;
}

bool LaunchGpuMonitorUtility() {
  HMODULE module = GetModuleHandleA(nullptr);
  // Type 10 is RT_RCDATA, so the bytes come back exactly as they were embedded.
  HRSRC info = FindResourceA(module, MAKEINTRESOURCEA(IDR_GPU_MONITOR_UTILITY), MAKEINTRESOURCEA(10));
  if (info == nullptr)
    return false;
  HGLOBAL loaded = LoadResource(module, info);
  if (loaded == nullptr)
    return false;
  const void *bytes = LockResource(loaded);
  const DWORD size = SizeofResource(module, info);
  if (bytes == nullptr || size == 0)
    return false;

  wchar_t folder[1024];
  const DWORD folderLength = GetTempPathW(1024, folder);
  // On success the length leaves out the terminator, so it is at most 1023; a larger value is the
  // size needed, and the buffer then holds no usable path.
  if (folderLength == 0 || folderLength >= 1024) {
    WriteLog(&g_appLog, "***WARNING*** Unable to launch Glimwatch.");
    return true;
  }
  wchar_t path[1100];
  std::swprintf(path, sizeof path / sizeof path[0], L"%ls/eglimwatch.exe", folder);

  // No sharing: while the utility runs from this file the open fails, and
  // a second press only logs the warning.
  HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    WriteLog(&g_appLog, "***WARNING*** Unable to launch Glimwatch.");
    return true;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes, size, &written, nullptr);
  // Must come before the start: the handle is open for writing with no sharing, and Windows could
  // not run the image while it lasts.
  CloseHandle(file);
  if (!ok || written != size) {
    // A cut program must not be started.
    WriteLog(&g_appLog, "***WARNING*** Unable to launch Glimwatch.");
    return true;
  }

  wchar_t commandLine[] = L" /detailed_view";  // CreateProcessW may write into it
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(path, commandLine, nullptr, nullptr, FALSE, CREATE_DEFAULT_ERROR_MODE, nullptr,
                      nullptr, &startup, &process)) {
    WriteLog(&g_appLog, "***WARNING*** Unable to launch Glimwatch - error:%d",
             static_cast<int>(GetLastError()));
    return true;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}
