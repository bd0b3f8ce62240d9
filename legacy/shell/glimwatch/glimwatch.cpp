// Glimwatch: the small GPU monitor that VexaEmberon carries in its resources
// and starts from its launcher. One window listing every GPU of the driver
// libraries with its temperature, load and clocks, refreshed every second;
// " /detailed_view" on the command line adds memory, fan, voltage and power.
//
// It notes how it was started, and its first readings, in glimwatch_log.txt
// beside its own file, so that whoever started it can check what arrived.

#include "glimwatch_readings.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kWindowClass[] = "VexaGlimwatch";
const char kTitle[] = "Glimwatch - GPU monitor";
constexpr UINT_PTR kRefreshTimer = 1;

bool g_detailedView = false;
std::string g_text;  // what the window shows, rebuilt once a second

void NoteStart(const char *commandLine, const std::vector<GlimwatchGpu> &gpus) {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return;
  char *slash = std::strrchr(path, '\\');
  char *other = std::strrchr(path, '/');
  if (other > slash)
    slash = other;
  if (slash == nullptr)
    return;
  slash[1] = '\0';
  if (std::strlen(path) + sizeof "glimwatch_log.txt" > MAX_PATH)
    return;
  std::strcat(path, "glimwatch_log.txt");
  FILE *file = std::fopen(path, "w");
  if (file == nullptr)
    return;
  std::fprintf(file, "Glimwatch started - command line: [%s]\n", commandLine);
  std::fprintf(file, "Detailed view: %s\n", g_detailedView ? "on" : "off");
  std::fprintf(file, "GPUs found: %d\n%s\n", static_cast<int>(gpus.size()),
               FormatGlimwatchText(gpus, g_detailedView).c_str());
  std::fclose(file);
}

void Refresh(HWND window) {
  std::vector<GlimwatchGpu> gpus;
  ReadGlimwatchGpus(gpus);
  g_text = FormatGlimwatchText(gpus, g_detailedView);
  InvalidateRect(window, nullptr, TRUE);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_CREATE:
      Refresh(window);
      SetTimer(window, kRefreshTimer, 1000, nullptr);
      return 0;
    case WM_TIMER:
      if (wp == kRefreshTimer)
        Refresh(window);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      RECT rect;
      GetClientRect(window, &rect);
      InflateRect(&rect, -8, -8);
      SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      DrawTextA(dc, g_text.c_str(), static_cast<int>(g_text.size()), &rect, DT_LEFT | DT_TOP);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(window, kRefreshTimer);
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wp, lp);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  // The whole command line: the launcher passes only the switch, without a
  // program name in front.
  const char *commandLine = GetCommandLineA();
  g_detailedView = std::strstr(commandLine, "/detailed_view") != nullptr;
  std::vector<GlimwatchGpu> gpus;
  ReadGlimwatchGpus(gpus);
  NoteStart(commandLine, gpus);

  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassA(&windowClass))
    return 1;
  HWND window = CreateWindowA(kWindowClass, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                              320, g_detailedView ? 320 : 200, nullptr, nullptr, instance, nullptr);
  if (window == nullptr)
    return 1;
  ShowWindow(window, show);
  UpdateWindow(window);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return 0;
}
