// Captures of another process's windows for end-to-end tests and the
// gallery tool: what the screen shows under a window, and a place on the
// shared X screen where no other window hides it (run_program.h finds a
// program's windows). Header only; a program that includes it also defines the
// stb_image_write implementation once.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include <stb_image_write.h>

namespace test_support {

// What the screen shows under a window (its frame included): RGBA, top row
// first, and where the window's client area lies in it. Without a window
// manager Wine draws no frame: the frame's part of a capture is whatever
// lies under it.
struct WindowCapture {
  int width = 0, height = 0;
  RECT client = {};  // in the capture's pixels
  std::vector<unsigned char> rgba;

  // The share (0 to 1) of the client area's pixels that are not black (a
  // channel above 16); 0 for an empty capture.
  double drawnShare() const {
    RECT all = {0, 0, width, height}, area;
    if (rgba.empty() || !IntersectRect(&area, &client, &all)) return 0.0;
    size_t drawn = 0;
    for (LONG y = area.top; y < area.bottom; ++y)
      for (LONG x = area.left; x < area.right; ++x) {
        const unsigned char *p = rgba.data() + 4 * (static_cast<size_t>(y) * width + x);
        drawn += p[0] > 16 || p[1] > 16 || p[2] > 16 ? 1 : 0;
      }
    return static_cast<double>(drawn) / (static_cast<double>(area.right - area.left) * (area.bottom - area.top));
  }
  // For a person to look at.
  void savePng(const std::string &path) const {
    if (rgba.empty()) return;
    stbi_flip_vertically_on_write(0);
    stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
  }
};

// The pixels of a w x h area at (x, y) of the device context `dc`: RGBA,
// top row first.
inline std::vector<unsigned char> ReadDcPixels(HDC dc, int x, int y, int w, int h) {
  std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {  // nothing read: black
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    return rgba;
  }
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, dc, x, y, SRCCOPY);
  GdiFlush();  // the bits of a DIB section are read directly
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
  return rgba;
}

// A capture of `window`'s rectangle, frame included, from the screen or
// (`ownSurface`) from the window's own device context: under Wine the
// screen does not show a layered window's surface. Empty when the window
// has no area or is gone: another program's window can go at any moment,
// and a failed read leaves the rectangles as they were.
inline WindowCapture ReadWindowArea(HWND window, bool ownSurface) {
  WindowCapture capture;
  RECT r = {};
  if (!GetWindowRect(window, &r) || !GetClientRect(window, &capture.client)) return {};
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return {};
  capture.width = w;
  capture.height = h;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&capture.client), 2);
  OffsetRect(&capture.client, -r.left, -r.top);
  HDC dc = ownSurface ? GetWindowDC(window) : GetDC(nullptr);
  capture.rgba = ownSurface ? ReadDcPixels(dc, 0, 0, w, h) : ReadDcPixels(dc, r.left, r.top, w, h);
  ReleaseDC(ownSurface ? window : nullptr, dc);
  return capture;
}

// The screen's pixels under `window`; empty when the window has no area.
inline WindowCapture ReadScreenUnder(HWND window) { return ReadWindowArea(window, false); }

// The top-left corner where a w x h window on a screen of sw x sh overlaps
// the rectangles `others` least (not at all where it can), scanned in steps
// of 16 pixels from the bottom-right corner: the tests' other windows open
// at the top-left or in the middle, and one that opens over a capture
// leaves its pixels there until the captured program's next frame.
inline POINT LeastCoveredSpot(int w, int h, int sw, int sh, const std::vector<RECT> &others) {
  const int right = sw > w ? sw - w : 0, bottom = sh > h ? sh - h : 0;
  POINT best = {right, bottom};
  long long bestArea = -1;
  for (int y = bottom; y >= 0; y -= 16)
    for (int x = right; x >= 0; x -= 16) {
      const RECT spot = {x, y, x + w, y + h};
      long long area = 0;
      for (const RECT &o : others) {
        RECT common;
        if (IntersectRect(&common, &spot, &o))
          area += static_cast<long long>(common.right - common.left) * (common.bottom - common.top);
      }
      if (bestArea < 0 || area < bestArea) {
        best = {x, y};
        bestArea = area;
        if (area == 0) return best;
      }
    }
  return best;
}

namespace e2e_detail {
inline BOOL CALLBACK AddVisibleWindow(HWND other, LPARAM param) {
  auto *windows = reinterpret_cast<std::pair<HWND, std::vector<RECT>> *>(param);
  RECT r;
  if (other != windows->first && IsWindowVisible(other) && GetWindowRect(other, &r) && !IsRectEmpty(&r))
    windows->second.push_back(r);
  return TRUE;
}
}  // namespace e2e_detail

// Puts `window` on top, where no other visible window lies if there is such
// a place. The tests' programs share one X display and place their windows
// alike (centred); a capture reads the screen. An OpenGL window's content
// lives only on the screen (no backing store): where another window lay
// over it, or where it was moved to, it shows whatever the screen held there
// until the program's next SwapBuffers, another test's scene included. So
// the window first leaves the screen and then comes back in a free place,
// which shows the empty (black) root until its next frame. Test programs
// take turns at this (a named mutex), so that two never pick one place.
// `keepFree` are areas to avoid as if windows lay there (where programs
// that start later open theirs).
inline void PlaceOnTopAlone(HWND window, const std::vector<RECT> &keepFree = {}) {
  RECT r = {};
  if (!GetWindowRect(window, &r)) return;  // gone: nothing to place
  HANDLE turn = CreateMutexA(nullptr, FALSE, "VexaEmberonE2EWindowPlacement");
  // Each holder keeps it for two moves of a window; one that dies holding
  // it leaves it abandoned, which ends this wait too.
  const DWORD waited = turn ? WaitForSingleObject(turn, INFINITE) : WAIT_FAILED;
  std::pair<HWND, std::vector<RECT>> others(window, keepFree);
  EnumWindows(e2e_detail::AddVisibleWindow, reinterpret_cast<LPARAM>(&others));
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const POINT spot = LeastCoveredSpot(r.right - r.left, r.bottom - r.top, sw, sh, others.second);
  const UINT flags = SWP_NOSIZE | SWP_NOACTIVATE;
  SetWindowPos(window, HWND_TOPMOST, sw + 16, 0, 0, 0, flags);
  SetWindowPos(window, HWND_TOPMOST, spot.x, spot.y, 0, 0, flags);
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) ReleaseMutex(turn);
  if (turn) CloseHandle(turn);
}

}  // namespace test_support
