// Direct3D 10 back end of NYX5_RenderWindow. The antialiasing lookup, the
// swap-chain description and the adapter-text helper here serve Direct3D 11
// as well.
#include <d3d10.h>
#include <dxgi.h>

#include <cfloat>
#include <cstring>

#include "com_release.h"
#include "nyx5_log.h"
#include "msaa_names.h"
#include "render_window.h"

// Creates, drives and tears down a window's Direct3D 10 device. createD3D10 takes the window's
// device context, turns the antialiasing name into a sample count and quality, and builds factory,
// device with swap chain, back-buffer view, depth buffer and state objects in that order, then
// sets the viewport. The setters bind those states and return false when the object they need is
// missing; presentD3D10 shows the frame. releaseD3D10 undoes this, both on destruction and after a
// failed creation. The swap chain and device context are shared with Direct3D 11, so release
// checks both devices first.
void NYX5_RenderWindow::getMSAAModeD3D10(const char *msaaName, int *count, int *quality) {
  NYX5_GetMSAAModeD3D10(msaaName, count, quality);
}

// Converts UTF-16 to UTF-8 one character at a time, so it can stop exactly at a character
// boundary. With outSize 4 and the text "aé€", 'a' takes 1 byte and 'é' 2, which fills the 3
// usable bytes; '€' needs 3 more, so the loop ends and out holds "aé".
void NYX5_RenderWindow::narrowAdapterText(const wchar_t *text, char *out, size_t outSize) {
  if (!out || outSize == 0) return;
  // Ends the buffer before text is looked at, so a null text gives an empty string.
  out[0] = '\0';
  if (!text) return;
  // At most outSize - 1 bytes, cut before a character that does not fit
  // whole (a UTF-8 sequence is never split).
  size_t used = 0;
  for (const wchar_t *p = text; *p; ++p) {
    char piece[8];
    // A high surrogate followed by a low one is a single character in two units and must be
    // converted together. Reading p[1] stays inside the string because *p is not the terminator.
    int units = (*p >= 0xD800 && *p <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) ? 2 : 1;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, p, units, piece, sizeof piece, nullptr, nullptr);
    if (bytes <= 0 || used + static_cast<size_t>(bytes) > outSize - 1) break;
    std::memcpy(out + used, piece, static_cast<size_t>(bytes));
    used += static_cast<size_t>(bytes);
    p += units - 1;
  }
  out[used] = '\0';
}

namespace {

// Read and written on the thread that creates the windows.
const NYX5_D3DDeviceHook *g_deviceHook = nullptr;

}  // namespace

// Stores the pointer itself, so the hook has to outlive every device creation that may use it;
// null switches it off. It takes effect only for devices created afterwards, in both back ends.
void NYX5_SetD3DDeviceHookForTesting(const NYX5_D3DDeviceHook *hook) {
  g_deviceHook = hook;
}

const NYX5_D3DDeviceHook *NYX5_GetD3DDeviceHook() {
  return g_deviceHook;
}

// ---------------------------------------------------------------- create

void NYX5_RenderWindow::holdDeviceContextDXGI(HWND hwnd) {
  if (dc && window == hwnd) return;
  // The old context must go back with the window it came from, so this runs before window is
  // overwritten.
  if (dc) ReleaseDC(window, dc);
  window = hwnd;
  dc = GetDC(hwnd);
}

// Fills the description both back ends pass to device creation. count and quality must be the pair
// that the depth buffer gets too, because targets bound together need the same sampling.
void NYX5_RenderWindow::describeSwapChainDXGI(DXGI_SWAP_CHAIN_DESC *sc, HWND hwnd, int w, int h, int count,
                                              int quality, bool fullscreen) {
  // Zeroing matters for the windowed case: it leaves the flags, scanline order and scaling at 0,
  // that is, no flags and unspecified.
  std::memset(sc, 0, sizeof *sc);
  sc->BufferDesc.Width = static_cast<UINT>(w);
  sc->BufferDesc.Height = static_cast<UINT>(h);
  sc->BufferDesc.RefreshRate.Numerator = 0;
  sc->BufferDesc.RefreshRate.Denominator = 1;
  sc->BufferDesc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  sc->SampleDesc.Count = static_cast<UINT>(count);
  sc->SampleDesc.Quality = static_cast<UINT>(quality);
  sc->BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  sc->BufferCount = 1;
  sc->OutputWindow = hwnd;
  // The discard model permits a multisampled back buffer; in return, its contents are undefined
  // after each Present, so a frame has to be drawn in full.
  sc->SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
  if (fullscreen) {
    sc->Windowed = FALSE;
    sc->BufferDesc.ScanlineOrdering = DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST;
    sc->BufferDesc.Scaling = DXGI_MODE_SCALING_STRETCHED;
    sc->Flags = DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH;
  } else {
    sc->Windowed = TRUE;
  }
}

namespace {

// The steps of createDeviceD3D10, in its order. The Direct3D 11 file has
// the same steps under the same names.

// The result of one creation after the back-buffer view (depth buffer,
// state objects); a refusal is logged with the call and the field it was
// to fill.
bool Made(HRESULT result, const char *call, const char *field) {
  if (SUCCEEDED(result)) return true;
  g_nyx5Log.log("Direct3D 10 - %s() failed (%s).", call, field);
  return false;
}

bool CreateFactory(NYX5_RenderWindow &rw) {
  if (SUCCEEDED(CreateDXGIFactory(IID_IDXGIFactory, reinterpret_cast<void **>(&rw.factory10)))) return true;
  rw.factory10 = nullptr;
  g_nyx5Log.log("Direct3D 10 - DXGIFactory creation failed.");
  return false;
}

bool CreateDeviceAndSwapChain(NYX5_RenderWindow &rw, DXGI_SWAP_CHAIN_DESC &sc) {
  if (SUCCEEDED(D3D10CreateDeviceAndSwapChain(nullptr, D3D10_DRIVER_TYPE_HARDWARE, nullptr, 0,
                                              D3D10_SDK_VERSION, &sc, &rw.swapChain, &rw.device10)))
    return true;
  // Null fields tell releaseD3D10, which runs after this failure, that there is neither a swap
  // chain nor a device to use.
  rw.swapChain = nullptr;
  rw.device10 = nullptr;
  g_nyx5Log.log("Direct3D 10 - D3D10CreateDeviceAndSwapChain() failed.");
  return false;
}

// The render-target view of the back buffer; its format into *format.
bool CreateBackBufferView(NYX5_RenderWindow &rw, bool fullscreen, DXGI_FORMAT *format) {
  ID3D10Texture2D *backBuffer = nullptr;
  if (FAILED(rw.swapChain->GetBuffer(0, IID_ID3D10Texture2D, reinterpret_cast<void **>(&backBuffer)))) {
    g_nyx5Log.log("Direct3D 10 - SwapChain BackBuffer retrieval failed.");
    return false;
  }
  rw.swapChain->SetFullscreenState(fullscreen ? TRUE : FALSE, nullptr);
  D3D10_TEXTURE2D_DESC backDesc;
  backBuffer->GetDesc(&backDesc);
  *format = backDesc.Format;
  // With no view description the view takes format and sampling from the buffer itself. It holds
  // its own reference, so the one from GetBuffer is dropped right after, whatever the result.
  HRESULT hr = rw.device10->CreateRenderTargetView(backBuffer, nullptr, &rw.renderTargetView10);
  backBuffer->Release();
  if (SUCCEEDED(hr)) return true;
  rw.renderTargetView10 = nullptr;
  g_nyx5Log.log("Direct3D 10 - CreateRenderTargetView() failed.");
  return false;
}

D3D10_TEXTURE2D_DESC DepthBufferDesc(int w, int h, int count, int quality) {
  D3D10_TEXTURE2D_DESC td;
  std::memset(&td, 0, sizeof td);
  td.Width = static_cast<UINT>(w);
  td.Height = static_cast<UINT>(h);
  td.MipLevels = 1;
  td.ArraySize = 1;
  td.Format = DXGI_FORMAT_D32_FLOAT;
  td.SampleDesc.Count = static_cast<UINT>(count);
  td.SampleDesc.Quality = static_cast<UINT>(quality);
  td.Usage = D3D10_USAGE_DEFAULT;
  td.BindFlags = D3D10_BIND_DEPTH_STENCIL;
  return td;
}

// The D32 depth view (the texture lives on in it).
bool CreateDepthBuffer(NYX5_RenderWindow &rw, int w, int h, int count, int quality) {
  const D3D10_TEXTURE2D_DESC td = DepthBufferDesc(w, h, count, quality);
  ID3D10Texture2D *depth = nullptr;
  if (!Made(rw.device10->CreateTexture2D(&td, nullptr, &depth), "CreateTexture2D", "depth buffer")) return false;
  D3D10_DEPTH_STENCIL_VIEW_DESC dsv;
  std::memset(&dsv, 0, sizeof dsv);
  dsv.Format = td.Format;
  // The view type must match the texture's sampling: count 4 needs the multisampled kind, count 1
  // the plain one.
  dsv.ViewDimension = count > 1 ? D3D10_DSV_DIMENSION_TEXTURE2DMS : D3D10_DSV_DIMENSION_TEXTURE2D;
  dsv.Texture2D.MipSlice = 0;
  const HRESULT result = rw.device10->CreateDepthStencilView(depth, &dsv, &rw.depthStencilView10);
  // Released before the result is looked at, so the texture is freed on failure and owned by the
  // view on success.
  depth->Release();
  return Made(result, "CreateDepthStencilView", "depthStencilView");
}

// Single-sampled, with a full mip chain. The shader-resource view takes the
// chain the texture really has (a 16 x 16 window has 5 levels), and every
// step is checked: a target that cannot be made is left out.
void CreateOffscreenTarget(NYX5_RenderWindow &rw, int w, int h, DXGI_FORMAT format) {
  D3D10_TEXTURE2D_DESC cd;
  std::memset(&cd, 0, sizeof cd);
  cd.Width = static_cast<UINT>(w);
  cd.Height = static_cast<UINT>(h);
  // Zero asks for the full chain, halving down to 1 x 1: an 800 x 600 target gets 10 levels.
  cd.MipLevels = 0;
  cd.ArraySize = 1;
  cd.Format = format;
  cd.SampleDesc.Count = 1;
  cd.Usage = D3D10_USAGE_DEFAULT;
  cd.BindFlags = D3D10_BIND_RENDER_TARGET | D3D10_BIND_SHADER_RESOURCE;
  bool ok = SUCCEEDED(rw.device10->CreateTexture2D(&cd, nullptr, &rw.offscreenColor10));
  if (ok) {
    // Reads the description back, which replaces the requested 0 with the real level count used
    // for the shader-resource view.
    rw.offscreenColor10->GetDesc(&cd);
    D3D10_RENDER_TARGET_VIEW_DESC rtv;
    std::memset(&rtv, 0, sizeof rtv);
    rtv.Format = cd.Format;
    rtv.ViewDimension = D3D10_RTV_DIMENSION_TEXTURE2D;
    rtv.Texture2D.MipSlice = 0;
    ok = SUCCEEDED(rw.device10->CreateRenderTargetView(rw.offscreenColor10, &rtv, &rw.offscreenRenderTargetView10));
  }
  if (ok) {
    D3D10_SHADER_RESOURCE_VIEW_DESC srv;
    std::memset(&srv, 0, sizeof srv);
    srv.Format = cd.Format;
    srv.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
    srv.Texture2D.MostDetailedMip = 0;
    srv.Texture2D.MipLevels = cd.MipLevels;
    ok = SUCCEEDED(
        rw.device10->CreateShaderResourceView(rw.offscreenColor10, &srv, &rw.offscreenShaderResourceView10));
  }
  if (ok) {
    const D3D10_TEXTURE2D_DESC dd = DepthBufferDesc(w, h, 1, 0);
    ok = SUCCEEDED(rw.device10->CreateTexture2D(&dd, nullptr, &rw.offscreenDepth10)) &&
         SUCCEEDED(rw.device10->CreateDepthStencilView(rw.offscreenDepth10, nullptr, &rw.offscreenDepthStencilView10));
  }
  if (!ok) {
    // The function returns nothing, so a failure here does not fail the window. All five objects
    // go together, leaving no half-built target.
    g_nyx5Log.log("Direct3D 10 - off-screen target creation failed.");
    SafeRelease(rw.offscreenDepthStencilView10);
    SafeRelease(rw.offscreenDepth10);
    SafeRelease(rw.offscreenShaderResourceView10);
    SafeRelease(rw.offscreenRenderTargetView10);
    SafeRelease(rw.offscreenColor10);
  }
}

bool CreateDepthStates(NYX5_RenderWindow &rw) {
  D3D10_DEPTH_STENCIL_DESC ds;
  std::memset(&ds, 0, sizeof ds);
  ds.DepthEnable = TRUE;
  ds.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ALL;
  // Equal depth passes, so a surface drawn again at the same depth replaces the earlier one.
  ds.DepthFunc = D3D10_COMPARISON_LESS_EQUAL;
  ds.StencilEnable = FALSE;
  if (!Made(rw.device10->CreateDepthStencilState(&ds, &rw.depthOn10), "CreateDepthStencilState", "depthOn"))
    return false;
  std::memset(&ds, 0, sizeof ds);
  // Switching the test off also stops depth writes, whatever the write mask says.
  ds.DepthEnable = FALSE;
  ds.DepthWriteMask = D3D10_DEPTH_WRITE_MASK_ALL;
  return Made(rw.device10->CreateDepthStencilState(&ds, &rw.depthOff10), "CreateDepthStencilState", "depthOff");
}

// Off, alpha, additive and inverse-source-colour blending.
bool CreateBlendStates(NYX5_RenderWindow &rw) {
  D3D10_BLEND_DESC bd;
  std::memset(&bd, 0, sizeof bd);
  // After the memset the masks are 0, which would write no colour at all.
  for (int i = 0; i < 8; ++i) bd.RenderTargetWriteMask[i] = D3D10_COLOR_WRITE_ENABLE_ALL;
  bd.SrcBlend = D3D10_BLEND_ONE;
  bd.DestBlend = D3D10_BLEND_ZERO;
  bd.BlendOp = D3D10_BLEND_OP_ADD;
  bd.SrcBlendAlpha = D3D10_BLEND_ONE;
  bd.DestBlendAlpha = D3D10_BLEND_ZERO;
  bd.BlendOpAlpha = D3D10_BLEND_OP_ADD;
  if (!Made(rw.device10->CreateBlendState(&bd, &rw.blendOff10), "CreateBlendState", "blendOff")) return false;
  bd.BlendEnable[0] = TRUE;
  // Source 0.8 with alpha 0.25 over 0.4 gives 0.2 + 0.3 = 0.5. The alpha channel keeps the
  // ONE/ZERO factors set above in all four states, so source alpha replaces the stored one.
  bd.SrcBlend = D3D10_BLEND_SRC_ALPHA;
  bd.DestBlend = D3D10_BLEND_INV_SRC_ALPHA;
  if (!Made(rw.device10->CreateBlendState(&bd, &rw.blendAlpha10), "CreateBlendState", "blendAlpha")) return false;
  // Plain sum: 0.6 over 0.7 gives 1.3, which an UNORM target clamps to 1.0.
  bd.SrcBlend = D3D10_BLEND_ONE;
  bd.DestBlend = D3D10_BLEND_ONE;
  if (!Made(rw.device10->CreateBlendState(&bd, &rw.blendAdditive10), "CreateBlendState", "blendAdditive"))
    return false;
  // Source times (1 - source) plus destination: 0.5 over 0.2 gives 0.25 + 0.2 = 0.45, while a
  // source of 0 or 1 adds nothing.
  bd.SrcBlend = D3D10_BLEND_INV_SRC_COLOR;
  bd.DestBlend = D3D10_BLEND_ONE;
  return Made(rw.device10->CreateBlendState(&bd, &rw.blendInvSrcColor10), "CreateBlendState", "blendInvSrcColor");
}

// No culling and back-face culling.
bool CreateRasterizerStates(NYX5_RenderWindow &rw) {
  D3D10_RASTERIZER_DESC rs;
  std::memset(&rs, 0, sizeof rs);
  rs.FillMode = D3D10_FILL_SOLID;
  rs.CullMode = D3D10_CULL_NONE;
  rs.FrontCounterClockwise = TRUE;
  rs.DepthClipEnable = TRUE;
  rs.ScissorEnable = FALSE;
  rs.MultisampleEnable = TRUE;
  rs.AntialiasedLineEnable = TRUE;
  if (!Made(rw.device10->CreateRasterizerState(&rs, &rw.rasterizerNoCull10), "CreateRasterizerState",
            "rasterizerNoCull"))
    return false;
  rs.CullMode = D3D10_CULL_BACK;
  return Made(rw.device10->CreateRasterizerState(&rs, &rw.rasterizerCullBack10), "CreateRasterizerState",
              "rasterizerCullBack");
}

// Linear filtering, clamped, every mip level.
bool CreateSamplers(NYX5_RenderWindow &rw) {
  D3D10_SAMPLER_DESC sd;
  std::memset(&sd, 0, sizeof sd);
  sd.Filter = D3D10_FILTER_MIN_MAG_MIP_LINEAR;
  sd.AddressU = sd.AddressV = sd.AddressW = D3D10_TEXTURE_ADDRESS_CLAMP;
  sd.MipLODBias = 0.0f;
  sd.ComparisonFunc = D3D10_COMPARISON_NEVER;
  sd.MinLOD = 0.0f;
  // Left at 0, the upper limit would pin sampling to the largest mip level.
  sd.MaxLOD = FLT_MAX;
  return Made(rw.device10->CreateSamplerState(&sd, &rw.samplerLinearClamp10), "CreateSamplerState",
              "samplerLinearClamp");
}

}  // namespace

bool NYX5_RenderWindow::createDeviceD3D10(HWND hwnd, int w, int h, const char *msaaName,
                                          bool fullscreen, bool offscreenTarget) {
  holdDeviceContextDXGI(hwnd);
  int count = 1, quality = 0;
  getMSAAModeD3D10(msaaName, &count, &quality);
  DXGI_SWAP_CHAIN_DESC sc;
  describeSwapChainDXGI(&sc, hwnd, w, h, count, quality, fullscreen);
  DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
  // Each step runs only if the one before succeeded, since later steps use what earlier ones
  // stored in the window.
  bool ok = CreateFactory(*this) && CreateDeviceAndSwapChain(*this, sc);
  if (ok) {
    // The hook sees the device before any view, texture or state object is made with it.
    if (const NYX5_D3DDeviceHook *hook = NYX5_GetD3DDeviceHook()) {
      if (hook->device10) hook->device10(device10);
    }
    ok = CreateBackBufferView(*this, fullscreen, &format) && CreateDepthBuffer(*this, w, h, count, quality);
  }
  if (ok) {
    device10->OMSetRenderTargets(1, &renderTargetView10, depthStencilView10);
    if (offscreenTarget) CreateOffscreenTarget(*this, w, h, format);
    ok = CreateDepthStates(*this) && CreateBlendStates(*this) && CreateRasterizerStates(*this) &&
         CreateSamplers(*this);
  }
  // A window without its depth buffer or a state object would draw wrong;
  // what was made goes now, and the caller reports the failure.
  if (!ok) releaseD3D10();
  return ok;
}

bool NYX5_RenderWindow::createD3D10(HWND hwnd, int w, int h, const char *msaaName, bool fullscreen,
                                    bool offscreenTarget) {
  if (!createDeviceD3D10(hwnd, w, h, msaaName, fullscreen, offscreenTarget)) return false;
  setViewportD3D10(0, 0, w, h);
  return true;
}

bool NYX5_RenderWindow::listAdaptersD3D10() {
  if (!factory10) return false;
  IDXGIAdapter *adapter = nullptr;
  for (UINT i = 0; factory10->EnumAdapters(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
    DXGI_ADAPTER_DESC desc;
    if (adapter && SUCCEEDED(adapter->GetDesc(&desc))) {
      char description[128];
      narrowAdapterText(desc.Description, description, sizeof description);
      g_nyx5Log.log("Direct3D 10 - Adapter %d - Description: %s", static_cast<int>(i), description);
      // The shift comes before the cast: 4 GiB is too large for an int in bytes, but fits as 4096.
      g_nyx5Log.log("Direct3D 10 - Adapter %d - Dedicated video memory: %dMB", static_cast<int>(i),
                    static_cast<int>(desc.DedicatedVideoMemory >> 20));
      g_nyx5Log.log("Direct3D 10 - Adapter %d - vendorId: %.4X, deviceId: %.4X, revision: %.4X",
                    static_cast<int>(i), desc.VendorId, desc.DeviceId, desc.Revision);
    }
    SafeRelease(adapter);
  }
  return true;
}

// ---------------------------------------------------------------- state setters

bool NYX5_RenderWindow::setViewportD3D10(int x, int y, int w, int h) {
  if (!device10) return false;
  D3D10_VIEWPORT viewport = {x, y, static_cast<UINT>(w), static_cast<UINT>(h), 0.0f, 1.0f};
  device10->RSSetViewports(1, &viewport);
  return true;
}

bool NYX5_RenderWindow::enableDepthTestD3D10() {
  if (!device10 || !depthOn10) return false;
  device10->OMSetDepthStencilState(depthOn10, 0);
  return true;
}

bool NYX5_RenderWindow::disableDepthTestD3D10() {
  if (!device10 || !depthOff10) return false;
  device10->OMSetDepthStencilState(depthOff10, 0);
  return true;
}

namespace {

bool SetBlend10(ID3D10Device *device, ID3D10BlendState *state) {
  if (!device || !state) return false;
  const FLOAT factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // None of the four states uses the blend factor, so zeros do; the mask enables every sample. A
  // null state is refused above because Direct3D would take it as the default blending.
  device->OMSetBlendState(state, factor, 0xFFFFFFFFu);
  return true;
}

}  // namespace

bool NYX5_RenderWindow::setBlendOffD3D10() {
  return SetBlend10(device10, blendOff10);
}

bool NYX5_RenderWindow::setBlendAlphaD3D10() {
  return SetBlend10(device10, blendAlpha10);
}

bool NYX5_RenderWindow::setBlendAdditiveD3D10() {
  return SetBlend10(device10, blendAdditive10);
}

bool NYX5_RenderWindow::setBlendInvSrcColorD3D10() {
  return SetBlend10(device10, blendInvSrcColor10);
}

bool NYX5_RenderWindow::setRasterizerD3D10() {
  if (!device10 || !rasterizerNoCull10) return false;
  device10->RSSetState(rasterizerNoCull10);
  return true;
}

bool NYX5_RenderWindow::setSamplersD3D10() {
  if (!device10 || !samplerLinearClamp10) return false;
  ID3D10SamplerState *samplers[2] = {samplerLinearClamp10, samplerLinearClamp10};
  device10->PSSetSamplers(0, 2, samplers);
  return true;
}

// ---------------------------------------------------------------- present

bool NYX5_RenderWindow::presentD3D10() {
  if (!swapChain) return false;
  // Interval 0 shows the frame without waiting for vertical sync. The exact code stays in
  // lastPresentResult, since the bool cannot tell an occluded window from a shown one.
  lastPresentResult = swapChain->Present(0, 0);
  // DXGI_STATUS_OCCLUDED and other status codes are successes: the run goes
  // on; a removed or reset device is not.
  return SUCCEEDED(lastPresentResult);
}

// ---------------------------------------------------------------- release

void NYX5_RenderWindow::destroyD3D10() {
  releaseD3D10();
}

void NYX5_RenderWindow::releaseDeviceContextDXGI() {
  // Kept while the other family's device or an OpenGL context still uses it.
  if (!dc || device10 || device11 || glContext) return;
  ReleaseDC(window, dc);
  dc = nullptr;
}

void NYX5_RenderWindow::releaseD3D10() {
  // Drops the device's bindings, so views and states still bound are not kept alive past the
  // releases below.
  if (device10) device10->ClearState();
  SafeRelease(renderTargetView10);
  SafeRelease(depthStencilView10);
  SafeRelease(depthOn10);
  SafeRelease(depthOff10);
  SafeRelease(blendOff10);
  SafeRelease(blendAlpha10);
  SafeRelease(blendAdditive10);
  SafeRelease(blendInvSrcColor10);
  SafeRelease(rasterizerNoCull10);
  SafeRelease(rasterizerCullBack10);
  SafeRelease(samplerLinearClamp10);
  SafeRelease(offscreenDepthStencilView10);
  SafeRelease(offscreenDepth10);
  SafeRelease(offscreenShaderResourceView10);
  SafeRelease(offscreenRenderTargetView10);
  SafeRelease(offscreenColor10);
  // The swap chain is shared with Direct3D 11; it is this back end's unless
  // a Direct3D 11 device holds it.
  if (swapChain && !device11) {
    // DXGI requires a swap chain to be windowed when it is released.
    swapChain->SetFullscreenState(FALSE, nullptr);
    SafeRelease(swapChain);
  }
  SafeRelease(device10);
  SafeRelease(factory10);
  // Last, because it gives up the device context only when device10 is no longer set.
  releaseDeviceContextDXGI();
}
