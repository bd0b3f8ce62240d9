#include "app_state.h"

#include "gpu_info.h"
#include "zelbench_results.h"

#include <shellapi.h>

#include <fstream>

const char kProductName[] = "Vexa Emberon";

// Built before every other static object of the program (the log among
// them) and so destroyed after all of them: everything may read g_app.
AppState g_app __attribute__((init_priority(200)));

HINSTANCE g_instance = nullptr;
DWORD g_mainThreadId = 0;
HBRUSH g_dialogBrush = nullptr;
HWND g_mainDialog = nullptr;
SystemInfo g_systemInfo;
ZelbenchResults g_zelbenchResults;
int g_zelbenchPreset = kZelbenchPresetStress;

INT_PTR OpenUrl(const char *url) {
  if (url == nullptr || url[0] == '\0')
    return 0;
  return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL));
}

bool OpenProgramDirStream(std::ofstream &stream, const char *fileName, bool append) {
  if (fileName == nullptr)
    return false;
  if (stream.is_open())
    stream.close();
  stream.clear();
  // The runtime's fopen under the stream shares the file for reading and
  // writing with other processes.
  stream.open(fileName, std::ios::out | (append ? std::ios::app : std::ios::trunc));
  return stream.is_open();
}
