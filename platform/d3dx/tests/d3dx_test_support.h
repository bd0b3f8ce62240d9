// Small windows and bare devices for the tests of this layer (the program's
// own device set-up lives in the graphics library).
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <d3d9.h>
#include <d3d10.h>
#include <d3d11.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "com_release.h"
#include "readback.h"

namespace d3dx_test {

// A visible popup window whose client area is exactly width x height.
class TestWindow {
public:
  // A popup style has no border or caption, so the window size is also the client size. If
  // creation fails hwnd is null, which the test has to check.
  TestWindow(int width, int height) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "d3dx_test_window";
    RegisterClassA(&wc);  // fails harmlessly when already registered
    hwnd = CreateWindowA("d3dx_test_window", "d3dx test", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                         nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~TestWindow() {
    if (hwnd) DestroyWindow(hwnd);
  }
  HWND hwnd;
};

using ::SafeRelease;

// Call create once per object. It can stop halfway, so the members start as null and the
// destructor deals with whatever was made.
struct Device9 {
  IDirect3D9 *d3d = nullptr;
  IDirect3DDevice9 *device = nullptr;
  bool create(HWND hwnd) {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return false;
    // The back buffer's width and height stay 0, which in windowed mode means the size of the
    // window's client area.
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D16;
    // Present does not wait for the vertical blank, so tests are not held to the refresh rate.
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return SUCCEEDED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                       &pp, &device));
  }
  // The device goes before the interface that created it.
  ~Device9() {
    SafeRelease(device);
    SafeRelease(d3d);
  }
};

// A device whose single back buffer is bound as the render target and covered by the viewport as
// soon as create succeeds. Tests clear, draw and read that target directly; nothing has to be
// presented first.
struct Device10 {
  IDXGISwapChain *swapChain = nullptr;
  ID3D10Device *device = nullptr;
  ID3D10RenderTargetView *target = nullptr;
  int width = 0, height = 0;
  bool create(HWND hwnd, int w, int h) {
    width = w;
    height = h;
    DXGI_SWAP_CHAIN_DESC sc = {};
    sc.BufferDesc.Width = w;
    sc.BufferDesc.Height = h;
    sc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sc.BufferDesc.RefreshRate.Denominator = 1;
    sc.SampleDesc.Count = 1;
    sc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sc.BufferCount = 1;
    sc.OutputWindow = hwnd;
    sc.Windowed = TRUE;
    if (FAILED(D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                             D3D10_SDK_VERSION, &sc, &swapChain, &device)))
      return false;
    ID3D10Texture2D *back = nullptr;
    swapChain->GetBuffer(0, IID_ID3D10Texture2D, reinterpret_cast<void **>(&back));
    HRESULT hr = device->CreateRenderTargetView(back, nullptr, &target);
    // The view holds its own reference to the buffer, so the local one is given up whether or not
    // the view was made.
    back->Release();
    if (FAILED(hr)) return false;
    // No depth view is bound, so a later draw simply covers an earlier one.
    device->OMSetRenderTargets(1, &target, nullptr);
    D3D10_VIEWPORT vp = {0, 0, static_cast<UINT>(w), static_cast<UINT>(h), 0.0f, 1.0f};
    device->RSSetViewports(1, &vp);
    return true;
  }
  void clear(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    device->ClearRenderTargetView(target, c);
  }
  bool read(d3dx::Image *image) { return d3dx::ReadBackD3D10(device, target, image); }
  ~Device10() {
    // Unbinds the target and everything else the tests set, so the pipeline holds no references
    // when the objects are released. The pointer is null if create failed or was not called.
    if (device) device->ClearState();
    SafeRelease(target);
    SafeRelease(swapChain);
    SafeRelease(device);
  }
};

// Same path as Device10, but clearing and pipeline state go through the immediate context, while
// the device creates objects and is what the read-back receives.
struct Device11 {
  IDXGISwapChain *swapChain = nullptr;
  ID3D11Device *device = nullptr;
  ID3D11DeviceContext *context = nullptr;
  ID3D11RenderTargetView *target = nullptr;
  bool create(HWND hwnd, int w, int h) {
    DXGI_SWAP_CHAIN_DESC sc = {};
    sc.BufferDesc.Width = w;
    sc.BufferDesc.Height = h;
    sc.BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    sc.BufferDesc.RefreshRate.Denominator = 1;
    sc.SampleDesc.Count = 1;
    sc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    sc.BufferCount = 1;
    sc.OutputWindow = hwnd;
    sc.Windowed = TRUE;
    // The only level asked for, so create fails on a device that cannot offer 11_0 instead of
    // falling back to a lower one.
    D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
    if (FAILED(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                             D3D11_SDK_VERSION, &sc, &swapChain, &device, nullptr,
                                             &context)))
      return false;
    ID3D11Texture2D *back = nullptr;
    swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void **>(&back));
    HRESULT hr = device->CreateRenderTargetView(back, nullptr, &target);
    back->Release();
    if (FAILED(hr)) return false;
    context->OMSetRenderTargets(1, &target, nullptr);
    // The viewport's position and size are floats here, where Direct3D 10 takes integers.
    D3D11_VIEWPORT vp = {0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), 0.0f, 1.0f};
    context->RSSetViewports(1, &vp);
    return true;
  }
  void clear(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    context->ClearRenderTargetView(target, c);
  }
  bool read(d3dx::Image *image) { return d3dx::ReadBackD3D11(device, target, image); }
  ~Device11() {
    // State lives in the context in Direct3D 11, so that is what gets cleared before the releases.
    if (context) context->ClearState();
    SafeRelease(target);
    SafeRelease(context);
    SafeRelease(swapChain);
    SafeRelease(device);
  }
};

// |actual - expected| <= tolerance on each of the first n channels (0..255).
inline ::testing::AssertionResult PixelNear(const d3dx::Image &image, int x, int y, int r, int g, int b,
                                            int tolerance = 8) {
  // Alpha is not compared. With the default tolerance, a wanted 64 accepts 56 to 72. A point
  // outside the image reads as 0 in each channel, so it would pass as black; keep coordinates
  // inside the target.
  const int want[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    if (std::abs(image.at(x, y, c) - want[c]) > tolerance) {
      // Reports all three channels, not just the first one that differs, so that the actual colour
      // can be recognised.
      return ::testing::AssertionFailure()
             << "pixel (" << x << ", " << y << ") is (" << image.at(x, y, 0) << ", " << image.at(x, y, 1)
             << ", " << image.at(x, y, 2) << "), expected (" << r << ", " << g << ", " << b << ") +-"
             << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace d3dx_test
