// Direct3D 11 back end of NYX5_RenderWindow. It follows the Direct3D 10 one
// step by step (same antialiasing table); the demo presents through
// presentD3D10, which works on the shared swap chain.
#include <d3d11.h>
#include <dxgi.h>

#include <cfloat>
#include <cstring>

#include "com_release.h"
#include "nyx5_log.h"
#include "render_window.h"

// ---------------------------------------------------------------- create

namespace {

// The steps of createDeviceD3D11, in its order, under the names the
// Direct3D 10 file gives them.

// The result of one creation after the back-buffer view (depth buffer,
// state objects); a refusal is logged with the call and the field it was
// to fill.
bool Made(HRESULT result, const char *call, const char *field) {
  if (SUCCEEDED(result)) return true;
  g_nyx5Log.log("Direct3D 11 - %s() failed (%s).", call, field);
  return false;
}

bool CreateFactory(NYX5_RenderWindow &rw) {
  // The factory has to be the DXGI 1.1 kind because listAdaptersD3D11 calls EnumAdapters1 on it.
  if (SUCCEEDED(CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void **>(&rw.factory11)))) return true;
  rw.factory11 = nullptr;
  g_nyx5Log.log("Direct3D 11 - CreateDXGIFactory1() failed.");
  return false;
}

bool CreateDeviceAndSwapChain(NYX5_RenderWindow &rw, DXGI_SWAP_CHAIN_DESC &sc) {
  // The only level offered, so hardware below 11_0 fails creation instead of getting a lesser
  // device, and there is no need to ask which level was chosen.
  const D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
  if (SUCCEEDED(D3D11CreateDeviceAndSwapChain(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, &level, 1,
                                              D3D11_SDK_VERSION, &sc, &rw.swapChain, &rw.device11, nullptr,
                                              &rw.immediateContext11)))
    return true;
  // Cleared so that releaseD3D11, which createDeviceD3D11 runs on failure, finds no swap chain,
  // device or context to use.
  rw.swapChain = nullptr;
  rw.device11 = nullptr;
  rw.immediateContext11 = nullptr;
  g_nyx5Log.log("Direct3D 11 - D3D11CreateDeviceAndSwapChain() failed.");
  return false;
}

// The render-target view of the back buffer (multisampled when count > 1);
// its format into *format.
bool CreateBackBufferView(NYX5_RenderWindow &rw, bool fullscreen, int count, DXGI_FORMAT *format) {
  // The switch comes before GetBuffer, so this function holds no reference to the back buffer
  // while the mode changes. Its result is not looked at: a refused switch does not end creation by
  // itself.
  rw.swapChain->SetFullscreenState(fullscreen ? TRUE : FALSE, nullptr);
  ID3D11Texture2D *backBuffer = nullptr;
  if (FAILED(rw.swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void **>(&backBuffer)))) {
    g_nyx5Log.log("Direct3D 11 - SwapChain BackBuffer retrieval failed.");
    return false;
  }
  D3D11_TEXTURE2D_DESC backDesc;
  backBuffer->GetDesc(&backDesc);
  *format = backDesc.Format;
  D3D11_RENDER_TARGET_VIEW_DESC rtv;
  std::memset(&rtv, 0, sizeof rtv);
  rtv.Format = backDesc.Format;
  // Direct3D 10 leaves the view description out; here it is written in full, so the dimension must
  // follow the sample count: 4 picks the multisampled kind, 1 the plain one.
  rtv.ViewDimension = count > 1 ? D3D11_RTV_DIMENSION_TEXTURE2DMS : D3D11_RTV_DIMENSION_TEXTURE2D;
  rtv.Texture2D.MipSlice = 0;
  HRESULT hr = rw.device11->CreateRenderTargetView(backBuffer, &rtv, &rw.renderTargetView11);
  // The view keeps the buffer alive through a reference of its own; a GetBuffer reference left
  // over would hold the buffer after release.
  backBuffer->Release();
  if (SUCCEEDED(hr)) return true;
  rw.renderTargetView11 = nullptr;
  g_nyx5Log.log("Direct3D 11 - CreateRenderTargetView() failed.");
  return false;
}

// One mip level, as a multisampled texture allows no more. The callers choose the sampling: the
// window's own for its depth buffer, 1 and 0 for the off-screen one.
D3D11_TEXTURE2D_DESC DepthBufferDesc(int w, int h, int count, int quality) {
  D3D11_TEXTURE2D_DESC td;
  std::memset(&td, 0, sizeof td);
  td.Width = static_cast<UINT>(w);
  td.Height = static_cast<UINT>(h);
  td.MipLevels = 1;
  td.ArraySize = 1;
  td.Format = DXGI_FORMAT_D32_FLOAT;
  td.SampleDesc.Count = static_cast<UINT>(count);
  td.SampleDesc.Quality = static_cast<UINT>(quality);
  td.Usage = D3D11_USAGE_DEFAULT;
  td.BindFlags = D3D11_BIND_DEPTH_STENCIL;
  return td;
}

// The D32 depth view (the texture lives on in it).
bool CreateDepthBuffer(NYX5_RenderWindow &rw, int w, int h, int count, int quality) {
  const D3D11_TEXTURE2D_DESC td = DepthBufferDesc(w, h, count, quality);
  ID3D11Texture2D *depth = nullptr;
  if (!Made(rw.device11->CreateTexture2D(&td, nullptr, &depth), "CreateTexture2D", "depth buffer")) return false;
  D3D11_DEPTH_STENCIL_VIEW_DESC dsv;
  std::memset(&dsv, 0, sizeof dsv);
  dsv.Format = td.Format;
  // count must be the same here as in the swap chain, because colour and depth views bound
  // together need equal sampling.
  dsv.ViewDimension = count > 1 ? D3D11_DSV_DIMENSION_TEXTURE2DMS : D3D11_DSV_DIMENSION_TEXTURE2D;
  dsv.Texture2D.MipSlice = 0;
  const HRESULT result = rw.device11->CreateDepthStencilView(depth, &dsv, &rw.depthStencilView11);
  // On success the view now owns the texture, on failure this frees it; both need it before the
  // return below.
  depth->Release();
  return Made(result, "CreateDepthStencilView", "depthStencilView");
}

// As on Direct3D 10: single-sampled, full mip chain, the view over the
// chain the texture really has, every step checked.
void CreateOffscreenTarget(NYX5_RenderWindow &rw, int w, int h, DXGI_FORMAT format) {
  D3D11_TEXTURE2D_DESC cd;
  std::memset(&cd, 0, sizeof cd);
  cd.Width = static_cast<UINT>(w);
  cd.Height = static_cast<UINT>(h);
  // Zero requests every level down to 1 x 1; a 1024 x 768 target gets 11.
  cd.MipLevels = 0;
  cd.ArraySize = 1;
  cd.Format = format;
  cd.SampleDesc.Count = 1;
  cd.Usage = D3D11_USAGE_DEFAULT;
  cd.BindFlags = D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE;
  bool ok = SUCCEEDED(rw.device11->CreateTexture2D(&cd, nullptr, &rw.offscreenColor11));
  if (ok) {
    // From here on cd describes the texture as made, so cd.MipLevels is the real count and no
    // longer 0.
    rw.offscreenColor11->GetDesc(&cd);
    D3D11_RENDER_TARGET_VIEW_DESC rtv;
    std::memset(&rtv, 0, sizeof rtv);
    rtv.Format = cd.Format;
    rtv.ViewDimension = D3D11_RTV_DIMENSION_TEXTURE2D;
    rtv.Texture2D.MipSlice = 0;
    ok = SUCCEEDED(rw.device11->CreateRenderTargetView(rw.offscreenColor11, &rtv, &rw.offscreenRenderTargetView11));
  }
  if (ok) {
    D3D11_SHADER_RESOURCE_VIEW_DESC srv;
    std::memset(&srv, 0, sizeof srv);
    srv.Format = cd.Format;
    srv.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    srv.Texture2D.MostDetailedMip = 0;
    srv.Texture2D.MipLevels = cd.MipLevels;
    ok = SUCCEEDED(
        rw.device11->CreateShaderResourceView(rw.offscreenColor11, &srv, &rw.offscreenShaderResourceView11));
  }
  if (ok) {
    const D3D11_TEXTURE2D_DESC dd = DepthBufferDesc(w, h, 1, 0);
    // A null view description takes format and dimension from the texture. If the texture fails,
    // the && skips the view.
    ok = SUCCEEDED(rw.device11->CreateTexture2D(&dd, nullptr, &rw.offscreenDepth11)) &&
         SUCCEEDED(rw.device11->CreateDepthStencilView(rw.offscreenDepth11, nullptr, &rw.offscreenDepthStencilView11));
  }
  if (!ok) {
    // Losing this target is logged but does not stop createDeviceD3D11, so code that draws to it
    // has to expect it to be absent.
    g_nyx5Log.log("Direct3D 11 - off-screen target creation failed.");
    SafeRelease(rw.offscreenDepthStencilView11);
    SafeRelease(rw.offscreenDepth11);
    SafeRelease(rw.offscreenShaderResourceView11);
    SafeRelease(rw.offscreenRenderTargetView11);
    SafeRelease(rw.offscreenColor11);
  }
}

bool CreateDepthStates(NYX5_RenderWindow &rw) {
  D3D11_DEPTH_STENCIL_DESC ds;
  std::memset(&ds, 0, sizeof ds);
  ds.DepthEnable = TRUE;
  ds.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
  // A pixel passes when its depth is at most the stored one: 0.5 passes over 0.5 or 0.7 but not
  // over 0.3.
  ds.DepthFunc = D3D11_COMPARISON_LESS_EQUAL;
  ds.StencilEnable = FALSE;
  if (!Made(rw.device11->CreateDepthStencilState(&ds, &rw.depthOn11), "CreateDepthStencilState", "depthOn"))
    return false;
  // Starts over from zero so that nothing from the first description carries into the second.
  std::memset(&ds, 0, sizeof ds);
  ds.DepthEnable = FALSE;
  ds.DepthWriteMask = D3D11_DEPTH_WRITE_MASK_ALL;
  return Made(rw.device11->CreateDepthStencilState(&ds, &rw.depthOff11), "CreateDepthStencilState", "depthOff");
}

// Off, alpha, additive and inverse-source-colour blending.
bool CreateBlendStates(NYX5_RenderWindow &rw) {
  D3D11_BLEND_DESC bd;
  std::memset(&bd, 0, sizeof bd);
  bd.AlphaToCoverageEnable = FALSE;
  // With independent blending off, the settings of RenderTarget[0] apply to every target, so
  // filling that one entry is enough.
  bd.IndependentBlendEnable = FALSE;
  // A reference into bd: each change below edits the description that the next CreateBlendState
  // reads, and settings not touched carry over, such as the ONE/ZERO alpha factors.
  D3D11_RENDER_TARGET_BLEND_DESC &target = bd.RenderTarget[0];
  target.RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
  target.SrcBlend = D3D11_BLEND_ONE;
  target.DestBlend = D3D11_BLEND_ZERO;
  target.BlendOp = D3D11_BLEND_OP_ADD;
  target.SrcBlendAlpha = D3D11_BLEND_ONE;
  target.DestBlendAlpha = D3D11_BLEND_ZERO;
  target.BlendOpAlpha = D3D11_BLEND_OP_ADD;
  if (!Made(rw.device11->CreateBlendState(&bd, &rw.blendOff11), "CreateBlendState", "blendOff")) return false;
  target.BlendEnable = TRUE;
  // Source 0.6 with alpha 0.5 over 0.2 gives 0.3 + 0.1 = 0.4.
  target.SrcBlend = D3D11_BLEND_SRC_ALPHA;
  target.DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
  if (!Made(rw.device11->CreateBlendState(&bd, &rw.blendAlpha11), "CreateBlendState", "blendAlpha")) return false;
  // Adds without weighting; 0.3 over 0.4 gives 0.7, and sums above 1 are clamped in an UNORM
  // target.
  target.SrcBlend = D3D11_BLEND_ONE;
  target.DestBlend = D3D11_BLEND_ONE;
  if (!Made(rw.device11->CreateBlendState(&bd, &rw.blendAdditive11), "CreateBlendState", "blendAdditive"))
    return false;
  // Brightens by source times (1 - source), at most 0.25, reached at a source of 0.5.
  target.SrcBlend = D3D11_BLEND_INV_SRC_COLOR;
  target.DestBlend = D3D11_BLEND_ONE;
  return Made(rw.device11->CreateBlendState(&bd, &rw.blendInvSrcColor11), "CreateBlendState", "blendInvSrcColor");
}

// No culling, back-face culling and wireframe.
bool CreateRasterizerStates(NYX5_RenderWindow &rw) {
  D3D11_RASTERIZER_DESC rs;
  std::memset(&rs, 0, sizeof rs);
  rs.FillMode = D3D11_FILL_SOLID;
  rs.CullMode = D3D11_CULL_NONE;
  rs.FrontCounterClockwise = TRUE;
  rs.DepthClipEnable = TRUE;
  rs.ScissorEnable = FALSE;
  rs.MultisampleEnable = FALSE;
  rs.AntialiasedLineEnable = FALSE;
  if (!Made(rw.device11->CreateRasterizerState(&rs, &rw.rasterizerNoCull11), "CreateRasterizerState",
            "rasterizerNoCull"))
    return false;
  rs.CullMode = D3D11_CULL_BACK;
  if (!Made(rw.device11->CreateRasterizerState(&rs, &rw.rasterizerCullBack11), "CreateRasterizerState",
            "rasterizerCullBack"))
    return false;
  // Back faces are kept, so wireframe shows both sides of a mesh. Line smoothing works here
  // because MultisampleEnable is still FALSE; with it TRUE this flag has no effect.
  rs.FillMode = D3D11_FILL_WIREFRAME;
  rs.CullMode = D3D11_CULL_NONE;
  rs.AntialiasedLineEnable = TRUE;
  return Made(rw.device11->CreateRasterizerState(&rs, &rw.rasterizerWireframe11), "CreateRasterizerState",
              "rasterizerWireframe");
}

// Linear filtering, clamped, every mip level.
bool CreateSamplers(NYX5_RenderWindow &rw) {
  D3D11_SAMPLER_DESC sd;
  std::memset(&sd, 0, sizeof sd);
  sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
  sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
  sd.MipLODBias = 0.0f;
  // Not consulted, as the filter is not a comparison filter.
  sd.ComparisonFunc = D3D11_COMPARISON_NEVER;
  sd.MinLOD = 0.0f;
  sd.MaxLOD = FLT_MAX;
  return Made(rw.device11->CreateSamplerState(&sd, &rw.samplerLinearClamp11), "CreateSamplerState",
              "samplerLinearClamp");
}

}  // namespace

// Runs the helpers above in dependency order and stops at the first failure, then releases what
// was made. On success the window has its targets bound but no viewport; createD3D11 adds that.
bool NYX5_RenderWindow::createDeviceD3D11(HWND hwnd, int w, int h, const char *msaaName,
                                          bool fullscreen, bool offscreenTarget) {
  holdDeviceContextDXGI(hwnd);
  int count = 1, quality = 0;
  getMSAAModeD3D10(msaaName, &count, &quality);
  DXGI_SWAP_CHAIN_DESC sc;
  describeSwapChainDXGI(&sc, hwnd, w, h, count, quality, fullscreen);
  DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN;
  bool ok = CreateFactory(*this) && CreateDeviceAndSwapChain(*this, sc);
  if (ok) {
    // Called as soon as the device exists, before the first view is created from it; a hook
    // without a device11 entry is passed over.
    if (const NYX5_D3DDeviceHook *hook = NYX5_GetD3DDeviceHook()) {
      if (hook->device11) hook->device11(device11);
    }
    ok = CreateBackBufferView(*this, fullscreen, count, &format) && CreateDepthBuffer(*this, w, h, count, quality);
  }
  if (ok) {
    // Binding goes through the immediate context, while objects are created by the device.
    immediateContext11->OMSetRenderTargets(1, &renderTargetView11, depthStencilView11);
    if (offscreenTarget) CreateOffscreenTarget(*this, w, h, format);
    ok = CreateDepthStates(*this) && CreateBlendStates(*this) && CreateRasterizerStates(*this) &&
         CreateSamplers(*this);
  }
  // As on Direct3D 10: a window without its depth buffer or a state object
  // would draw wrong; what was made goes now, and the caller reports.
  if (!ok) releaseD3D11();
  return ok;
}

bool NYX5_RenderWindow::createD3D11(HWND hwnd, int w, int h, const char *msaaName, bool fullscreen,
                                    bool offscreenTarget) {
  if (!createDeviceD3D11(hwnd, w, h, msaaName, fullscreen, offscreenTarget)) return false;
  setViewportD3D11(0, 0, w, h);
  return true;
}

bool NYX5_RenderWindow::listAdaptersD3D11() {
  // Needs the factory from createDeviceD3D11. A true result means the walk finished, not that any
  // adapter could be described.
  if (!factory11) return false;
  IDXGIAdapter1 *adapter = nullptr;
  for (UINT i = 0; factory11->EnumAdapters1(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i) {
    DXGI_ADAPTER_DESC1 desc;
    if (adapter && SUCCEEDED(adapter->GetDesc1(&desc))) {
      char description[128];
      narrowAdapterText(desc.Description, description, sizeof description);
      g_nyx5Log.log("Direct3D 11 - Adapter %d - Description: %s", static_cast<int>(i), description);
      g_nyx5Log.log("Direct3D 11 - Adapter %d - Dedicated video memory: %dMB", static_cast<int>(i),
                    static_cast<int>(desc.DedicatedVideoMemory >> 20));
      g_nyx5Log.log("Direct3D 11 - Adapter %d - vendorId: %.4X, deviceId: %.4X, revision: %.4X",
                    static_cast<int>(i), desc.VendorId, desc.DeviceId, desc.Revision);
    }
    // Each enumerated adapter carries a reference and is released even when its description could
    // not be read.
    SafeRelease(adapter);
  }
  return true;
}

// ---------------------------------------------------------------- state setters

bool NYX5_RenderWindow::setViewportD3D11(int x, int y, int w, int h) {
  if (!immediateContext11) return false;
  // Direct3D 11 viewports are in floats, where the Direct3D 10 ones take integers; depth covers
  // the full 0 to 1 range.
  D3D11_VIEWPORT viewport = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                             static_cast<float>(h), 0.0f, 1.0f};
  immediateContext11->RSSetViewports(1, &viewport);
  return true;
}

bool NYX5_RenderWindow::enableDepthTestD3D11() {
  if (!immediateContext11 || !depthOn11) return false;
  // The stencil reference 0 has no effect, as the state leaves stencil off.
  immediateContext11->OMSetDepthStencilState(depthOn11, 0);
  return true;
}

bool NYX5_RenderWindow::disableDepthTestD3D11() {
  if (!immediateContext11 || !depthOff11) return false;
  immediateContext11->OMSetDepthStencilState(depthOff11, 0);
  return true;
}

namespace {

bool SetBlend11(ID3D11DeviceContext *context, ID3D11BlendState *state) {
  // Without this check a null state would silently select Direct3D's default blending.
  if (!context || !state) return false;
  const FLOAT factor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  context->OMSetBlendState(state, factor, 0xFFFFFFFFu);
  return true;
}

}  // namespace

bool NYX5_RenderWindow::setBlendOffD3D11() {
  return SetBlend11(immediateContext11, blendOff11);
}

bool NYX5_RenderWindow::setBlendAlphaD3D11() {
  return SetBlend11(immediateContext11, blendAlpha11);
}

bool NYX5_RenderWindow::setBlendAdditiveD3D11() {
  return SetBlend11(immediateContext11, blendAdditive11);
}

bool NYX5_RenderWindow::setBlendInvSrcColorD3D11() {
  return SetBlend11(immediateContext11, blendInvSrcColor11);
}

bool NYX5_RenderWindow::setRasterizerD3D11() {
  if (!immediateContext11 || !rasterizerNoCull11) return false;
  immediateContext11->RSSetState(rasterizerNoCull11);
  return true;
}

// ---------------------------------------------------------------- present
// Direct3D 11 presents through presentD3D10 (the shared swap chain).

// ---------------------------------------------------------------- release

void NYX5_RenderWindow::destroyD3D11() {
  releaseD3D11();
}

void NYX5_RenderWindow::releaseD3D11() {
  // Unbinds everything first, since the context holds references to bound views and states that
  // would outlive the releases below.
  if (immediateContext11) immediateContext11->ClearState();
  SafeRelease(renderTargetView11);
  SafeRelease(depthStencilView11);
  SafeRelease(depthOn11);
  SafeRelease(depthOff11);
  SafeRelease(blendOff11);
  SafeRelease(blendAlpha11);
  SafeRelease(blendAdditive11);
  SafeRelease(blendInvSrcColor11);
  SafeRelease(rasterizerNoCull11);
  SafeRelease(rasterizerCullBack11);
  SafeRelease(rasterizerWireframe11);
  SafeRelease(samplerLinearClamp11);
  SafeRelease(offscreenDepthStencilView11);
  SafeRelease(offscreenDepth11);
  SafeRelease(offscreenShaderResourceView11);
  SafeRelease(offscreenRenderTargetView11);
  SafeRelease(offscreenColor11);
  // The chain is left alone while a Direct3D 10 device exists; releaseD3D10 then takes it down,
  // once device11 is gone.
  if (swapChain && !device10) {
    // A swap chain must not be released while full screen, so it goes back to windowed first.
    swapChain->SetFullscreenState(FALSE, nullptr);
    SafeRelease(swapChain);
  }
  SafeRelease(immediateContext11);
  SafeRelease(device11);
  SafeRelease(factory11);
  // Has to follow the device release: the device context is kept as long as device11 is still set.
  releaseDeviceContextDXGI();
}
