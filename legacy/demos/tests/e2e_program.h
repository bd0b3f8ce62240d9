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
#include <vector>

#include <stb_image_write.h>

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

// A top-level window of the class that belongs to the process `processId`,
// once it shows. Other tests' programs run side by side with windows of the
// same class: a window found by its class alone could be theirs.
inline HWND WaitForWindowOfClass(const char *windowClass, DWORD processId, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < timeoutMs) {
    for (HWND window = FindWindowExA(nullptr, nullptr, windowClass, nullptr); window;
         window = FindWindowExA(nullptr, window, windowClass, nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(window, &owner);
      if (owner == processId) return window;
    }
    Sleep(100);
  }
  return nullptr;
}

inline int CountElements(const std::string &text, const char *what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The screen's pixels under `window` (its frame included), RGBA, top row
// first; empty when the window has no area. Tests run side by side on one
// display and their windows may overlap: the window is raised above the
// others first and given a few frames to draw itself there.
inline std::vector<unsigned char> CaptureWindowRgba(HWND window, int *width, int *height) {
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Sleep(300);
  RECT r;
  GetWindowRect(window, &r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  *width = w;
  *height = h;
  if (w <= 0 || h <= 0) return {};
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
  const unsigned char *bgra = static_cast<const unsigned char *>(bits);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = bgra[i + 2];
    rgba[i + 1] = bgra[i + 1];
    rgba[i + 2] = bgra[i];
    rgba[i + 3] = 255;
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return rgba;
}

// The screen's pixels under `window` as a PNG, for a person to look at.
inline void SaveWindowPng(HWND window, const std::string &path) {
  int w = 0, h = 0;
  const std::vector<unsigned char> rgba = CaptureWindowRgba(window, &w, &h);
  if (rgba.empty()) return;
  stbi_flip_vertically_on_write(0);
  stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
}
