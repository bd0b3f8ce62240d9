// Direct3D 9 back end of NYX5_RenderWindow.
#include <d3d9.h>

#include <cstring>

#include "com_release.h"
#include "msaa_names.h"
#include "render_window.h"

// Works without a device, so createDeviceD3D9 can call it while it is still filling in the present
// parameters.
void NYX5_RenderWindow::getMSAAModeD3D9(const char *msaaName, int *type, int *quality) {
  NYX5_GetMSAAModeD3D9(msaaName, type, quality);
}

// ---------------------------------------------------------------- create

bool NYX5_RenderWindow::createDeviceD3D9(HWND hwnd, int w, int h, const char *msaaName,
                                         bool fullscreen) {
  // The object stays in d3d9 when a later step here fails, so releaseD3D9 is needed after a false
  // return too.
  d3d9 = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d9) return false;
  D3DDISPLAYMODE mode;
  d3d9->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);

  int type = 0, quality = 0;
  getMSAAModeD3D9(msaaName, &type, &quality);
  D3DPRESENT_PARAMETERS pp;
  std::memset(&pp, 0, sizeof pp);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  // Direct3D treats a count of 0 as 1.
  pp.BackBufferCount = 0;
  pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(type);
  pp.MultiSampleQuality = static_cast<DWORD>(quality);
  // Multisampling is valid with this swap effect alone; with another one CreateDevice would fail
  // for a nonzero type. It also leaves the back buffer's content undefined after each Present.
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = nullptr;  // the focus window
  pp.Windowed = fullscreen ? FALSE : TRUE;
  // Has the device make and bind its own depth surface, which the D3DCLEAR_ZBUFFER in createD3D9
  // needs.
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  pp.Flags = 0;
  pp.FullScreen_RefreshRateInHz = 0;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  // Windowed, 0 x 0 takes the client area's size.
  pp.BackBufferWidth = fullscreen ? static_cast<UINT>(w) : 0;
  pp.BackBufferHeight = fullscreen ? static_cast<UINT>(h) : 0;
  if (FAILED(d3d9->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd,
                                D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device9))) {
    device9 = nullptr;
    return false;
  }
  device9->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, type != 0 ? TRUE : FALSE);
  return true;
}

bool NYX5_RenderWindow::createD3D9(HWND hwnd, int w, int h, const char *msaaName, bool fullscreen) {
  if (!createDeviceD3D9(hwnd, w, h, msaaName, fullscreen)) return false;
  // Comes before the clear because Clear without rectangles covers the current viewport.
  setViewportD3D9(0, 0, w, h);
  // D3DCOLOR_ARGB takes alpha first, so this is opaque red, with depth set to the far value 1.
  device9->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 255, 0, 0), 1.0f, 0);
  return true;
}

// ---------------------------------------------------------------- state setters

bool NYX5_RenderWindow::setViewportD3D9(int x, int y, int w, int h) {
  if (!device9) return false;
  D3DVIEWPORT9 viewport = {static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(w),
                           static_cast<DWORD>(h), 0.0f, 1.0f};
  return SUCCEEDED(device9->SetViewport(&viewport));
}

// ---------------------------------------------------------------- present

bool NYX5_RenderWindow::presentD3D9() {
  // Without a device lastPresentResult keeps its old value; otherwise it holds the code behind a
  // false return, such as D3DERR_DEVICELOST.
  if (!device9) return false;
  lastPresentResult = device9->Present(nullptr, nullptr, nullptr, nullptr);
  return SUCCEEDED(lastPresentResult);
}

// ---------------------------------------------------------------- release

void NYX5_RenderWindow::releaseD3D9() {
  // The device goes before the Direct3D object that made it.
  SafeRelease(device9);
  SafeRelease(d3d9);
}
