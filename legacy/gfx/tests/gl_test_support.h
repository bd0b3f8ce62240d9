// Helpers of the graphics-library tests that need a real OpenGL context:
// small visible windows, pixel read-back with a tolerance, and the library
// log captured in a file.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "nyx5_gl.h"
#include "nyx5_log.h"
#include "render_window.h"

namespace gltest {

inline LRESULT CALLBACK TestWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// A visible popup window whose client area is size x size pixels.
inline HWND CreateTestWindow(int width = 64, int height = 64) {
  static const wchar_t kClass[] = L"NYX5_GfxTestWindow";
  static bool registered = false;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registered) {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = TestWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClass;
    registered = RegisterClassW(&windowClass) != 0;
  }
  HWND hwnd = CreateWindowExW(0, kClass, L"nyx5gfx test", WS_POPUP | WS_VISIBLE, 0, 0, width,
                              height, nullptr, nullptr, instance, nullptr);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  return hwnd;
}

struct Rgba {
  int r, g, b, a;
};

inline std::string ToString(const Rgba &c) {
  char text[64];
  std::snprintf(text, sizeof(text), "(%d, %d, %d, %d)", c.r, c.g, c.b, c.a);
  return text;
}

// The pixel at window coordinates (x, y), origin at the lower left, from the
// current read buffer.
inline Rgba ReadPixel(int x, int y) {
  unsigned char p[4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return Rgba{p[0], p[1], p[2], p[3]};
}

inline bool Near(const Rgba &a, const Rgba &b, int tolerance, bool withAlpha = false) {
  auto close = [tolerance](int x, int y) { return x - y <= tolerance && y - x <= tolerance; };
  return close(a.r, b.r) && close(a.g, b.g) && close(a.b, b.b) && (!withAlpha || close(a.a, b.a));
}

// Colour of (x, y) within tolerance of expected (red, green, blue only).
inline ::testing::AssertionResult PixelNear(int x, int y, const Rgba &expected, int tolerance = 8) {
  const Rgba actual = ReadPixel(x, y);
  if (Near(actual, expected, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << "): expected "
                                       << ToString(expected) << " +-" << tolerance << ", actual "
                                       << ToString(actual);
}

// Captures g_nyx5Log's lines (verbose ones too) in a temporary file for the
// life of the object.
class LogCapture {
public:
  LogCapture() {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    path_ = std::string(dir) + "nyx5gfx_log_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++serial()) + ".txt";
    g_nyx5Log.open(path_.c_str());
    wasVerbose_ = g_nyx5Log.isVerbose();
    g_nyx5Log.setVerbose(true);
  }
  ~LogCapture() {
    g_nyx5Log.setVerbose(wasVerbose_);
    g_nyx5Log.close();
    std::remove(path_.c_str());
  }
  std::string text() const {
    std::ifstream in(path_);  // text mode: line ends read as "\n"
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  bool contains(const std::string &part) const { return text().find(part) != std::string::npos; }

private:
  static int &serial() {
    static int n = 0;
    return n;
  }
  std::string path_;
  bool wasVerbose_ = false;
};

// A window with a created render window on it (api 2, 3 or 4; core or
// compatibility), current on this thread.
class GLContext {
public:
  explicit GLContext(int api = 2, bool core = false, const char *msaa = "Off", int size = 64) {
    hwnd_ = CreateTestWindow(size, size);
    ok_ = hwnd_ && rw_.create(0, &hwnd_, size, size, api, msaa, core, false, false);
    if (ok_) glViewport(0, 0, size, size);
  }
  ~GLContext() {
    rw_.destroy();
    if (hwnd_) DestroyWindow(hwnd_);
  }
  bool ok() const { return ok_; }
  NYX5_RenderWindow &window() { return rw_; }
  HWND hwnd() const { return hwnd_; }

private:
  HWND hwnd_ = nullptr;
  NYX5_RenderWindow rw_;
  bool ok_ = false;
};

inline GLint GetInteger(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

}  // namespace gltest
