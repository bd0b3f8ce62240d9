// Helpers of the graphics-library tests on Direct3D 9, 10 and 11: a render
// window created on a small test window, and read-backs of what it shows.
#pragma once

#include <d3d9.h>
#include <d3d10.h>
#include <d3d11.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "gl_test_support.h"
#include "readback.h"
#include "render_window.h"

namespace d3dtest {

// A window of width x height with a render window of api (9, 10 or 11).
class D3DWindow {
public:
  D3DWindow(int api, int width = 64, int height = 64, const char *msaa = "Off", bool offscreen = false)
      : width_(width), height_(height) {
    hwnd_ = gltest::CreateTestWindow(width, height);
    ok_ = hwnd_ && rw_.create(0, &hwnd_, width, height, api, msaa, false, false, offscreen);
  }
  ~D3DWindow() {
    rw_.destroy();
    if (hwnd_) DestroyWindow(hwnd_);
  }
  bool ok() const { return ok_; }
  NYX5_RenderWindow &window() { return rw_; }
  HWND hwnd() const { return hwnd_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Clears the back buffer (and depth) of whichever API is up.
  void clear(float r, float g, float b) {
    if (rw_.device9) {
      rw_.device9->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                         D3DCOLOR_COLORVALUE(r, g, b, 1.0f), 1.0f, 0);
    } else if (rw_.device10) {
      const float c[4] = {r, g, b, 1.0f};
      rw_.device10->ClearRenderTargetView(rw_.renderTargetView10, c);
      if (rw_.depthStencilView10) rw_.device10->ClearDepthStencilView(rw_.depthStencilView10, D3D10_CLEAR_DEPTH, 1.0f, 0);
    } else if (rw_.device11) {
      const float c[4] = {r, g, b, 1.0f};
      rw_.immediateContext11->ClearRenderTargetView(rw_.renderTargetView11, c);
      if (rw_.depthStencilView11)
        rw_.immediateContext11->ClearDepthStencilView(rw_.depthStencilView11, D3D11_CLEAR_DEPTH, 1.0f, 0);
    }
  }

  // The back buffer as it is now (before Present).
  bool read(d3dx::Image *image) {
    if (rw_.device9) return d3dx::ReadBackD3D9(rw_.device9, image);
    if (rw_.device10) return d3dx::ReadBackD3D10(rw_.device10, rw_.renderTargetView10, image);
    if (rw_.device11) return d3dx::ReadBackD3D11(rw_.device11, rw_.renderTargetView11, image);
    return false;
  }

private:
  int width_, height_;
  HWND hwnd_ = nullptr;
  NYX5_RenderWindow rw_;
  bool ok_ = false;
};

inline ::testing::AssertionResult PixelNear(const d3dx::Image &image, int x, int y, int r, int g,
                                            int b, int tolerance = 8) {
  const int want[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    if (std::abs(image.at(x, y, c) - want[c]) > tolerance) {
      return ::testing::AssertionFailure()
             << "pixel (" << x << ", " << y << ") is (" << image.at(x, y, 0) << ", "
             << image.at(x, y, 1) << ", " << image.at(x, y, 2) << "), expected (" << r << ", " << g
             << ", " << b << ") +-" << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

// Bounds of the pixels near a colour (each channel within 60).
struct Box {
  int x0, y0, x1, y1;  // inclusive; x0 > x1 when nothing matched
  int count;
};

inline Box FindColour(const d3dx::Image &image, int r, int g, int b) {
  Box box{image.width, image.height, -1, -1, 0};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (std::abs(image.at(x, y, 0) - r) < 60 && std::abs(image.at(x, y, 1) - g) < 60 &&
          std::abs(image.at(x, y, 2) - b) < 60) {
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
        ++box.count;
      }
    }
  }
  return box;
}

// Pixels lit in the hue of (r, g, b), each 0 or 255, whatever their
// brightness above 80 (antialiased text is partly covered).
inline Box FindTinted(const d3dx::Image &image, int r, int g, int b) {
  Box box{image.width, image.height, -1, -1, 0};
  const int want[3] = {r, g, b};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      int top = std::max(image.at(x, y, 0), std::max(image.at(x, y, 1), image.at(x, y, 2)));
      if (top < 80) continue;
      bool match = true;
      for (int c = 0; c < 3; ++c) {
        int v = image.at(x, y, c);
        if (want[c] > 127 ? v * 10 < top * 6 : v * 10 > top * 4) match = false;
      }
      if (!match) continue;
      box.x0 = std::min(box.x0, x);
      box.y0 = std::min(box.y0, y);
      box.x1 = std::max(box.x1, x);
      box.y1 = std::max(box.y1, y);
      ++box.count;
    }
  }
  return box;
}

inline const char *ApiName(int api) {
  return api == 9 ? "D3D9" : api == 10 ? "D3D10" : "D3D11";
}

}  // namespace d3dtest
