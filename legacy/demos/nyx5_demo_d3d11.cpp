// The fur burn-in on Direct3D 11 (API code 11): eight shader programs fed
// by constant buffers this class fills, the render window's state objects.
#include <d3d11.h>
#include <d3dx9.h>

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "com_release.h"
#include "custom_map.h"
#include "fur_overlays.h"
#include "font.h"
#include "fur_layer_pixels.h"
#include "fur_layers.h"
#include "fur_shaders_d3d.h"
#include "gpu_shader.h"
#include "mesh.h"
#include "message_boxes.h"
#include "nyx5_demo_d3d.h"
#include "nyx5_demo_gl.h"
#include "option_flags.h"
#include "polyline.h"
#include "render_window.h"
#include "run_options.h"
#include "texture.h"

namespace {

// Reinterprets the Mat44's own float storage, so nothing is copied or transposed: the result is
// valid only while the Mat44 lives, and the Out variant below writes straight into it.
const D3DXMATRIX &AsD3DX(const Mat44 &m) { return *reinterpret_cast<const D3DXMATRIX *>(m.m); }
D3DXMATRIX *AsD3DXOut(Mat44 &m) { return reinterpret_cast<D3DXMATRIX *>(m.m); }

// Glow and InvGlow deliberately fall through to one state, so on this API the two differ in
// nothing that the blend stage sees.
void SetBlend(NYX5_RenderWindow &rw, OverlayBlend blend) {
  switch (blend) {
    case OverlayBlend::Alpha: rw.setBlendAlphaD3D11(); break;
    case OverlayBlend::Additive: rw.setBlendAdditiveD3D11(); break;
    case OverlayBlend::Glow:
    case OverlayBlend::InvGlow: rw.setBlendInvSrcColorD3D11(); break;
  }
}

// Map with WRITE_DISCARD throws away the old contents, so a caller must pass the complete value
// each time and cannot patch one field. The buffer has to be dynamic, CPU-writable and at least
// sizeof(T) long. T may be an array: drawLine passes float[14] and sizeof gives all 56 bytes. A
// null buffer or failed Map returns false before anything is written.
template <class T>
bool WriteBuffer(ID3D11DeviceContext *context, ID3D11Buffer *buffer, const T &value) {
  D3D11_MAPPED_SUBRESOURCE mapped;
  if (!buffer || FAILED(context->Map(buffer, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) return false;
  std::memcpy(mapped.pData, &value, sizeof value);
  context->Unmap(buffer, 0);
  return true;
}

// Slot 0 is bound for both shader stages because vertex and pixel entries share the one per-object
// block.
void BindB0(ID3D11DeviceContext *context, ID3D11Buffer *buffer) {
  context->VSSetConstantBuffers(0, 1, &buffer);
  context->PSSetConstantBuffers(0, 1, &buffer);
}

// Returns null if creation fails, since the pointer is only filled on success.
ID3D11SamplerState *MakeSampler(ID3D11Device *device, UINT anisotropy) {
  D3D11_SAMPLER_DESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
  desc.AddressU = desc.AddressV = desc.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
  desc.MaxAnisotropy = anisotropy;
  // The zero left by memset is not a valid comparison function, so one has to be named even though
  // no comparison filter is used.
  desc.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
  // A zeroed MaxLOD would clamp sampling to the most detailed mip; FLT_MAX leaves the whole chain
  // usable.
  desc.MaxLOD = FLT_MAX;
  ID3D11SamplerState *sampler = nullptr;
  device->CreateSamplerState(&desc, &sampler);
  return sampler;
}

// The colour starts at byte 12, after three position floats, and ends at 28. That must stay equal
// to the stride and to the vertex array in drawLine.
const D3D11_INPUT_ELEMENT_DESC kLineLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

// A new program of the text's two entries; null after the error box.
cGpuShader *BuildProgram(ID3D11Device *device, const FurProgram11 &entries, const D3D11_INPUT_ELEMENT_DESC *layout,
                         int layoutCount) {
  // One source text holds the entries of all programs; only the entry names in FurProgram11 choose
  // what is compiled from it.
  const char *text = FurShaderTextD3D11();
  const int size = static_cast<int>(std::strlen(text));
  cGpuShader *program = new cGpuShader();
  program->setDeviceD3D11(device);
  // The pixel shader is compiled only if the vertex shader succeeded, so the log shown below
  // belongs to the first stage that failed.
  if (!program->createVertexShaderFromMemoryD3D11(text, size, entries.vertexEntry, layout, layoutCount) ||
      !program->createPixelShaderFromMemoryD3D11(text, size, entries.pixelEntry)) {
    if (program->getErrorLog()) ShowErrorBox("%s", program->getErrorLog());
    delete program;
    return nullptr;
  }
  return program;
}

// The overlays: textured quads through the HUD texture program and the
// general buffer, flat quads through the HUD colour program and the two bar
// buffers, texts through the glyph-atlas text renderer.
class D3D11OverlayPainter : public OverlayPainter {
public:
  // Keeps a reference to the demo and a borrowed context pointer, so a painter must not outlive
  // either; frame() makes a new one on its stack each time.
  D3D11OverlayPainter(cNyx5Demo_D3D11 &demo, ID3D11DeviceContext *context) : d(demo), ctx(context) {}
  // Places a quad by setting the viewport to its rectangle and drawing the shared quad mesh with
  // hudMatrix, so no vertices change with position or size. The narrowed viewport stays in force
  // afterwards; whoever draws next must set its own. A null texture selects the flat colour path.
  void quad(cTexture *texture, const float color[4], int x, int y, int width, int height,
            OverlayBlend blend, bool) override {
    cGpuShader *program = texture ? d.texturedQuadProgram : d.colorProgram;
    if (!program || width <= 0 || height <= 0) return;
    if (texture && !texture->getViewD3D11()) return;
    NYX5_RenderWindow &rw = *d.renderWindow;
    rw.disableDepthTestD3D11();
    SetBlend(rw, blend);
    rw.setRasterizerD3D11();
    if (texture) {
      static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      // This overwrites generalBuffer, which the fur and blur passes also use. It works because
      // each user fills the buffer again before its own draw.
      d.writeFlat(ctx, d.generalBuffer, d.hudMatrix, kWhite);
      BindB0(ctx, d.generalBuffer);
      ID3D11ShaderResourceView *view = texture->getViewD3D11();
      ctx->PSSetSamplers(0, 1, &d.samplerA);
      ctx->PSSetShaderResources(0, 1, &view);
    } else {
      // The meters alternate two colours: each bar buffer keeps one, so a
      // buffer is rewritten only when a colour it does not hold comes.
      int slot = std::memcmp(d.barColors[0], color, sizeof d.barColors[0]) == 0   ? 0
                 : std::memcmp(d.barColors[1], color, sizeof d.barColors[1]) == 0 ? 1
                                                                                   : -1;
      // Both entries start at -1, so the first colour A misses and takes slot 0, the next colour B
      // takes slot 1, and later A and B both hit without a write. A third colour C then replaces
      // slot 0. The buffers also hold hudMatrix, so a change to that matrix would not reach them
      // through this colour test.
      if (slot < 0) {
        slot = d.barNext;
        d.barNext ^= 1;
        ID3D11Buffer *buffer = slot == 0 ? d.barBackgroundBuffer : d.barFillBuffer;
        // The colour is remembered only after a successful write, so a failed Map leads to another
        // attempt instead of a false hit later.
        if (d.writeFlat(ctx, buffer, d.hudMatrix, color)) std::memcpy(d.barColors[slot], color, sizeof d.barColors[slot]);
      }
      BindB0(ctx, slot == 0 ? d.barBackgroundBuffer : d.barFillBuffer);
    }
    ctx->IASetInputLayout(program->getInputLayoutD3D11());
    program->bindD3D11();
    // The overlay y counts from the bottom edge while a Direct3D viewport counts from the top.
    // With a client height of 720, y 10 and height 20, the top becomes 720 - 10 - 20 = 690.
    rw.setViewportD3D11(x, d.clientHeight - y - height, width, height);
    d.quadMesh->renderD3D11();
  }
  void unbindTextures() override {}
  void scissor(bool, int, int, int, int) override {}
  void multisample(bool) override {}
  void fullViewport() override { d.renderWindow->setViewportD3D11(0, 0, d.clientWidth, d.clientHeight); }
  // The passed rectangle is ignored: init() gave the fonts the full client size, so text needs the
  // full viewport, not the last quad's.
  void fontViewport(int, int, int, int, int) override { fullViewport(); }
  void text(int font, int x, int y, const float color[4], const char *text) override {
    // The text goes in as an argument to "%s", so a percent sign in it is printed and not read as
    // a format.
    if (cFont *f = d.fonts[font]) f->drawTextD3D11(x, y, color[0], color[1], color[2], color[3], "%s", text);
  }
  void textBegin(int font) override {
    if (cFont *f = d.fonts[font]) f->beginD3D11();
  }
  void textEnd(int font) override {
    if (cFont *f = d.fonts[font]) f->endD3D11();
  }

private:
  cNyx5Demo_D3D11 &d;
  ID3D11DeviceContext *ctx;
};

// Matches the callback ReloadCustomMap takes, which is why the device arrives as void*. The
// channels are swapped before createD3D11 so that the texture is made from the swapped pixels.
bool UploadD3D11(cTexture &t, void *device) {
  SwapRedBlueForD3D(t);
  t.setDeviceD3D11(static_cast<ID3D11Device *>(device));
  return t.createD3D11();
}

}  // namespace

// The bar colours start at -1, which no ordinary colour equals, so the first use of each bar
// buffer is sure to write it.
cNyx5Demo_D3D11::cNyx5Demo_D3D11()
    : cNyx5Demo(11),
      device(nullptr),
      renderTargetView(nullptr),
      depthStencilView(nullptr),
      generalBuffer(nullptr),
      furPassBuffer(nullptr),
      samplerA(nullptr),
      samplerB(nullptr),
      barBackgroundBuffer(nullptr),
      barFillBuffer(nullptr),
      lineVertexBuffer(nullptr),
      liteProgram(nullptr),
      phongProgram(nullptr),
      lineProgram(nullptr),
      barColors{{-1.0f, -1.0f, -1.0f, -1.0f}, {-1.0f, -1.0f, -1.0f, -1.0f}},
      barNext(0) {}

// Releases nothing itself; the Direct3D objects are let go in terminate().
cNyx5Demo_D3D11::~cNyx5Demo_D3D11() {}

// Fills a whole per-object block with just a matrix and a colour, every other field being zero. It
// transposes the matrix here, so pass hudMatrix or pixelMatrix as they are, not a matrix that is
// already transposed such as worldViewProjection.
bool cNyx5Demo_D3D11::writeFlat(ID3D11DeviceContext *context, ID3D11Buffer *buffer, const Mat44 &matrix,
                                const float color[4]) {
  FurPerObject11 values;
  std::memset(&values, 0, sizeof values);
  D3DXMatrixTranspose(reinterpret_cast<D3DXMATRIX *>(values.worldViewProjection), &AsD3DX(matrix));
  std::memcpy(values.flatColor, color, sizeof values.flatColor);
  return WriteBuffer(context, buffer, values);
}

// ------------------------------------------------------------------ init

bool cNyx5Demo_D3D11::init(HWND window, int width, int height) {
  std::snprintf(apiLabel, sizeof apiLabel, "%s", "Direct3D 11");
  // The base init comes first because renderWindow is used right after it without a null check.
  // Failure returns further down leave what was already made in the members, for terminate() to
  // release.
  if (!cNyx5Demo::init(window, width, height)) {
    ShowErrorBox("D3D11 initialization failed!");
    return false;
  }
  HWND target = window;
  if (!renderWindow->create(0, &target, width, height, 11, g_runOptions.aa_mode, false,
                            g_runParams.fullscreen != 0, g_runOptions.render_post_fx != 0)) {
    ShowErrorBox("Direct3D 11 window creation failed!");
    return false;
  }
  WriteLog(&g_appLog, "Direct3D 11 context init ok.");
  // These three are borrowed from the render window, which is why terminate() only clears them and
  // never releases them.
  device = renderWindow->getDeviceD3D11();
  renderTargetView = renderWindow->getRenderTargetViewD3D11();
  depthStencilView = renderWindow->getDepthStencilViewD3D11();
  renderWindow->listAdaptersD3D11();

  // With every factor transposed the multiplication order turns round: projectionT * (viewT *
  // worldT) equals the transpose of world * view * projection. The result can therefore be copied
  // into a constant buffer with no further transpose.
  NYX5_TransposeMatrix(&projectionT, &projection);
  NYX5_TransposeMatrix(&viewT, &view);
  D3DXMatrixIdentity(AsD3DXOut(worldT));
  D3DXMatrixMultiply(AsD3DXOut(modelViewCopy), &AsD3DX(viewT), &AsD3DX(worldT));
  D3DXMatrixMultiply(AsD3DXOut(worldViewProjection), &AsD3DX(projectionT), &AsD3DX(modelViewCopy));

  ID3D11Buffer **buffers[4] = {&generalBuffer, &furPassBuffer, &barBackgroundBuffer, &barFillBuffer};
  // The sizes pair with the buffers by position. Direct3D 11 requires a constant buffer's width to
  // be a multiple of 16, so both structs must keep to that when fields are added.
  const UINT sizes[4] = {sizeof(FurPerObject11), sizeof(FurPass11), sizeof(FurPerObject11), sizeof(FurPerObject11)};
  for (int i = 0; i < 4; ++i) {
    D3D11_BUFFER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.ByteWidth = sizes[i];
    // Dynamic usage together with CPU write access is what lets WriteBuffer map these with
    // WRITE_DISCARD.
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (FAILED(device->CreateBuffer(&desc, nullptr, buffers[i]))) {
      *buffers[i] = nullptr;
      // The logged number counts from one: (2) means furPassBuffer.
      WriteLog(&g_appLog, "Direct3D 11: constant buffer (%d) creation failed!", i + 1);
      return false;
    }
  }

  radialBlurProgram = BuildProgram(device, kFur11PostFx, nullptr, 0);
  if (!radialBlurProgram) {
    return false;
  }
  // Post-processing needs the option and all three off-screen views; if one is absent the demo
  // still runs and draws straight to the window.
  postFxActive = g_runOptions.render_post_fx && renderWindow->offscreenRenderTargetView11 &&
                         renderWindow->offscreenShaderResourceView11 && renderWindow->offscreenDepthStencilView11
                     ? 1
                     : 0;
  cGpuShader **slots[7] = {&texturedQuadProgram, &colorProgram, &furShellProgram, &liteProgram,
                           &baseMeshProgram,     &phongProgram, &lineProgram};
  // Entries match slots by position. postFxActive has to be settled before this line, as it
  // decides between the two lite programs.
  const FurProgram11 *programs[7] = {&kFur11HudTex, &kFur11HudColor, &kFur11Fur,  postFxActive ? &kFur11LiteVelvet : &kFur11Lite,
                                     &kFur11Flat,   &kFur11Phong,    &kFur11Line};
  for (int i = 0; i < 7; ++i) {
    // Only the line program brings its own two-element vertex layout; the others pass null and a
    // count of 0.
    const bool line = slots[i] == &lineProgram;
    *slots[i] = BuildProgram(device, *programs[i], line ? kLineLayout : nullptr, line ? 2 : 0);
    if (!*slots[i]) {
      return false;
    }
  }

  quadMesh->setDeviceD3D11(device);
  hudMatrix = FurHudMatrix();
  // Unlike hudMatrix, this one depends on the window size and is computed only here, from the size
  // given to init().
  pixelMatrix = FurPixelMatrix(width, height);

  const auto upload = [this](cTexture &texture) {
    texture.setDeviceD3D11(device);
    return texture.createD3D11();
  };
  if (!UploadDemoImagesD3D(*this, upload)) return false;
  furryMesh->setDeviceD3D11(device);
  furryMesh2->setDeviceD3D11(device);
  // The result is ignored on purpose: false only says that there is no active layer list yet.
  uploadFurLayers();

  // samplerA serves the background, overlay and blur quads, samplerB the fur passes.
  samplerA = MakeSampler(device, 1);
  samplerB = MakeSampler(device, 16);

  // The Direct3D 11 text takes its size when it is made: viewport first.
  for (cFont *font : fonts) {
    if (!font) continue;
    font->setDeviceD3D11(device);
    font->setViewport(0, 0, width, height);
    font->createD3D11(0, 12, "Arial");
  }
  return true;
}

// Frees what this class created, and the layers' textures, before the base class shuts down; the
// borrowed device and views are cleared last.
void cNyx5Demo_D3D11::terminate() {
  SafeRelease(generalBuffer);
  SafeRelease(furPassBuffer);
  SafeRelease(barBackgroundBuffer);
  SafeRelease(barFillBuffer);
  SafeRelease(lineVertexBuffer);
  for (cGpuShader **program : {&liteProgram, &phongProgram, &lineProgram}) DeleteOwned(*program);
  SafeRelease(samplerA);
  SafeRelease(samplerB);
  releaseFurLayers();
  cNyx5Demo::terminate();
  device = nullptr;
  renderTargetView = nullptr;
  depthStencilView = nullptr;
}

// ---------------------------------------------------------- small operations

void cNyx5Demo_D3D11::clearFrame() {
  // Shows a plain blue window without drawing a scene. Only colour is cleared, as frame() clears
  // depth for itself.
  if (!renderWindow || !device || !renderTargetView) return;
  renderWindow->setViewportD3D11(0, 0, clientWidth, clientHeight);
  const float blue[4] = {0.0f, 0.125f, 0.3f, 1.0f};
  renderWindow->getImmediateContextD3D11()->ClearRenderTargetView(renderTargetView, blue);
  renderWindow->presentD3D10();
}

void cNyx5Demo_D3D11::swapBuffers() {
  if (renderWindow) renderWindow->presentD3D10();
}

// True means the active list was walked, not that each texture was created, because the result of
// createD3D11 is not checked. Null entries are skipped.
bool cNyx5Demo_D3D11::uploadFurLayers() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i) {
    if (cTexture *layer = g_app.furLayersActive[i]) {
      layer->setDeviceD3D11(device);
      layer->createD3D11();
    }
  }
  return true;
}

// Counterpart of uploadFurLayers: it calls releaseD3D11 on each layer but leaves the array and its
// cTexture objects in place, so the same list can be uploaded again.
bool cNyx5Demo_D3D11::releaseFurLayers() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i)
    if (cTexture *layer = g_app.furLayersActive[i]) layer->releaseD3D11();
  return true;
}

// Nothing to prepare: drawLineStrip and drawLine each set their own matrix, program, viewport and
// states.
void cNyx5Demo_D3D11::begin2D(int, int, float, float) {}

void cNyx5Demo_D3D11::end2D() {}

// Draws the first count points of graphPolyline in pixel coordinates. count must not be negative,
// since it is cast to unsigned.
void cNyx5Demo_D3D11::drawLineStrip(int count) {
  if (!device || !graphPolyline || !lineProgram) return;
  ID3D11DeviceContext *context = renderWindow->getImmediateContextD3D11();
  renderWindow->disableDepthTestD3D11();
  renderWindow->setBlendOffD3D11();
  static const float kUnused[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  writeFlat(context, generalBuffer, pixelMatrix, kUnused);
  context->VSSetConstantBuffers(0, 1, &generalBuffer);
  bindProgram(context, lineProgram);
  renderWindow->setViewportD3D11(0, 0, clientWidth, clientHeight);
  graphPolyline->setDeviceD3D11(device);
  graphPolyline->setColor(0.0f, 1.0f, 0.2f, 1.0f);
  graphPolyline->drawD3D11(0, static_cast<uint32_t>(count));
}

// Draws one segment with a colour at each end. The width, factor and pattern arguments have no
// effect here.
void cNyx5Demo_D3D11::drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1, float, int,
                               unsigned short) {
  if (!lineProgram || !device) return;
  ID3D11DeviceContext *context = renderWindow->getImmediateContextD3D11();
  if (!lineVertexBuffer) {
    D3D11_BUFFER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    // Two vertices of seven floats: 2 * 28 = 56 bytes. The buffer is made on first use and then
    // rewritten for each line.
    desc.ByteWidth = 56;
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (FAILED(device->CreateBuffer(&desc, nullptr, &lineVertexBuffer))) {
      // Left null so that the next call tries again.
      lineVertexBuffer = nullptr;
      return;
    }
  }
  static const float kUnused[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  writeFlat(context, generalBuffer, pixelMatrix, kUnused);
  context->VSSetConstantBuffers(0, 1, &generalBuffer);
  // Position then colour for each end, in the order of kLineLayout; the w of the points is
  // dropped.
  const float vertices[14] = {p0.x, p0.y, p0.z, c0.x, c0.y, c0.z, c0.w, p1.x, p1.y, p1.z, c1.x, c1.y, c1.z, c1.w};
  if (!WriteBuffer(context, lineVertexBuffer, vertices)) return;
  bindProgram(context, lineProgram);
  renderWindow->setViewportD3D11(0, 0, clientWidth, clientHeight);
  renderWindow->disableDepthTestD3D11();
  renderWindow->setBlendOffD3D11();
  const UINT stride = 28, offset = 0;
  context->IASetVertexBuffers(0, 1, &lineVertexBuffer, &stride, &offset);
  context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
  context->Draw(2, 0);
}

void cNyx5Demo_D3D11::drawGraphText(int x, int y, const char *text) {
  if (fonts[0]) fonts[0]->drawTextD3D11(x, y, 1.0f, 1.0f, 1.0f, 1.0f, "%s", text);
}

// The layout and the shaders must change together, as a layout is tied to the vertex shader's
// input signature.
void cNyx5Demo_D3D11::bindProgram(ID3D11DeviceContext *context, cGpuShader *program) {
  context->IASetInputLayout(program->getInputLayoutD3D11());
  program->bindD3D11();
}

// ------------------------------------------------------------------ frame

void cNyx5Demo_D3D11::drawFurryObject(ID3D11DeviceContext *context) {
  NYX5_RenderWindow &rw = *renderWindow;
  TurnFurryObject(*this);
  // The matrices are rebuilt after TurnFurryObject, so that this frame's rotation reaches the
  // buffer. The order follows the same transposed scheme as in init().
  NYX5_TransposeMatrix(&viewT, &view);
  NYX5_TransposeMatrix(&projectionT, &projection);
  NYX5_TransposeMatrix(&worldT, &model);
  D3DXMatrixMultiply(AsD3DXOut(modelViewCopy), &AsD3DX(viewT), &AsD3DX(worldT));
  D3DXMatrixMultiply(AsD3DXOut(worldViewProjection), &AsD3DX(projectionT), &AsD3DX(modelViewCopy));

  FurPerObject11 values;
  std::memset(&values, 0, sizeof values);
  // Plain copies, because these matrices are already transposed; sending them through writeFlat
  // would turn them back. The one block serves both the base pass and all shells.
  std::memcpy(values.worldViewProjection, worldViewProjection.m, sizeof values.worldViewProjection);
  std::memcpy(values.modelView, modelViewCopy.m, sizeof values.modelView);
  std::memcpy(values.viewMatrix, viewT.m, sizeof values.viewMatrix);
  std::memcpy(values.matWorld, worldT.m, sizeof values.matWorld);
  const float specular[4] = {0.8f, 0.8f, 0.8f, 1.0f}, diffuse[4] = {0.9f, 0.9f, 0.09f, 1.0f},
              flat[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  std::memcpy(values.matSpecular, specular, sizeof specular);
  std::memcpy(values.matDiffuse, diffuse, sizeof diffuse);
  std::memcpy(values.flatColor, flat, sizeof flat);
  values.uvScale = 1.0f;
  values.flatPosOffset = 2.0f;
  WriteBuffer(context, generalBuffer, values);
  BindB0(context, generalBuffer);
  // Slot 0 samples the fur colour, slot 1 the layer texture; both use the same sampler.
  ID3D11SamplerState *samplers[2] = {samplerB, samplerB};
  context->PSSetSamplers(0, 2, samplers);
  ID3D11ShaderResourceView *colour = furColorTexture ? furColorTexture->getViewD3D11() : nullptr;
  context->PSSetShaderResources(0, 1, &colour);

  // Base pass.
  if (baseMeshProgram) {
    // The base mesh is drawn opaque with depth testing before the shells, so the blended fur has a
    // solid surface beneath it.
    bindProgram(context, baseMeshProgram);
    rw.enableDepthTestD3D11();
    rw.setBlendOffD3D11();
    rw.setRasterizerD3D11();
    furryMesh2->renderD3D11();
  }

  // Shells: the mesh is bound once; each shell writes its 16 bytes; the
  // layer view changes only when the layer index does.
  bindProgram(context, furShellProgram);
  rw.enableDepthTestD3D11();
  rw.setRasterizerD3D11();
  rw.setBlendAlphaD3D11();
  furryMesh->bindD3D11();
  const int layers = ActiveFurLayerCount();
  ID3D11ShaderResourceView *bound = nullptr;
  // Shells run from the innermost outwards, which alpha blending needs so that outer fur lies over
  // inner fur.
  for (int i = 0; i < g_app.furShellCount; ++i) {
    const int shells = g_app.furShellCount;
    // Counting from i + 1 keeps the first shell off the base surface and puts the last at full
    // length. With 4 shells and furLength 2, f is 0.25, 0.5, 0.75, 1 and the offsets are 0.5, 1,
    // 1.5, 2.
    const float f = static_cast<float>(i + 1) / static_cast<float>(shells);
    const FurPass11 pass = {g_app.furLength * f, f, 0.0f, 0.0f};
    // Rewriting one buffer between draws works because each discard gives fresh memory, so shells
    // already queued keep their own values.
    WriteBuffer(context, furPassBuffer, pass);
    context->VSSetConstantBuffers(1, 1, &furPassBuffer);
    context->PSSetConstantBuffers(1, 1, &furPassBuffer);
    const int index = FurLayerForShell(i, shells, layers);
    // The list may be absent and the index may lie past its end, so both are tested before the
    // array is read.
    cTexture *layer = (g_app.furLayersActive && index < layers) ? g_app.furLayersActive[index] : nullptr;
    ID3D11ShaderResourceView *view = layer ? layer->getViewD3D11() : nullptr;
    // A shell whose layer has no view changes nothing and is drawn with the layer bound before it.
    if (view && view != bound) {
      bound = view;
      context->PSSetShaderResources(1, 1, &bound);
    }
    // Relies on the bindD3D11 call before the loop; nothing inside the loop may bind another mesh.
    furryMesh->drawD3D11();
  }
}

// Draws one frame in a fixed order: changed maps, background, fur, blur, overlays, present.
// Without a window, device or target view it does nothing, and sceneTime stands still.
void cNyx5Demo_D3D11::frame(float frameDt) {
  if (!renderWindow || !device || !renderTargetView) return;
  ID3D11DeviceContext *context = renderWindow->getImmediateContextD3D11();
  const int w = clientWidth, h = clientHeight;
  NYX5_RenderWindow &rw = *renderWindow;

  // Reloads come before any drawing, so a texture is not replaced between two passes of the same
  // frame.
  if (LoadFlag(g_runOptions.fur_custom_diffuse_map_reload))
    ReloadCustomMap(furColorTexture, g_runOptions.fur_custom_diffuse_map, g_runOptions.fur_custom_diffuse_map_reload,
                    "DX11", true, true, UploadD3D11, device);
  if (LoadFlag(g_runOptions.fur_custom_bkg_map_reload))
    ReloadCustomMap(backgroundTexture, g_runOptions.fur_custom_bkg_map, g_runOptions.fur_custom_bkg_map_reload, "DX11",
                    false, true, UploadD3D11, device);

  sceneTime += frameDt;
  rw.setViewportD3D11(0, 0, w, h);

  const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The off-screen route is taken only when the furry object is visible; otherwise the background
  // goes straight to the window and the blur is skipped.
  const bool postPass = postFxActive && isFurryObjectVisible();
  ID3D11RenderTargetView *target = postPass ? rw.offscreenRenderTargetView11 : renderTargetView;
  ID3D11DepthStencilView *depth = postPass ? rw.offscreenDepthStencilView11 : depthStencilView;
  context->ClearRenderTargetView(target, clear);
  // 1.0 is the far end of the depth range, so the first surface drawn at a pixel passes the test.
  context->ClearDepthStencilView(depth, D3D11_CLEAR_DEPTH, 1.0f, 0);
  context->OMSetRenderTargets(1, &target, depth);

  if (backgroundTexture && backgroundTexture->getViewD3D11() && texturedQuadProgram) {
    // With depth off, the background leaves the depth buffer alone and cannot hide the fur drawn
    // after it.
    rw.disableDepthTestD3D11();
    rw.setBlendOffD3D11();
    rw.setRasterizerD3D11();
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    writeFlat(context, generalBuffer, hudMatrix, kWhite);
    BindB0(context, generalBuffer);
    bindProgram(context, texturedQuadProgram);
    context->PSSetSamplers(0, 1, &samplerA);
    ID3D11ShaderResourceView *view = backgroundTexture->getViewD3D11();
    context->PSSetShaderResources(0, 1, &view);
    quadMesh->renderD3D11();
  }

  if (isFurryObjectVisible() && furShellProgram) drawFurryObject(context);

  if (postPass && radialBlurProgram) {
    context->ClearRenderTargetView(renderTargetView, clear);
    context->ClearDepthStencilView(depthStencilView, D3D11_CLEAR_DEPTH, 1.0f, 0);
    // The window's target replaces the off-screen one before that texture is bound for reading,
    // since Direct3D 11 does not allow a resource to be both at once.
    context->OMSetRenderTargets(1, &renderTargetView, depthStencilView);
    rw.setViewportD3D11(0, 0, w, h);
    rw.disableDepthTestD3D11();
    rw.setBlendOffD3D11();
    rw.setRasterizerD3D11();
    // The blur settings go into the buffer every frame.
    FurPerObject11 values;
    std::memset(&values, 0, sizeof values);
    // writeFlat cannot be used here: it zeroes the blur fields, and a second write to add them
    // would discard the matrix.
    D3DXMatrixTranspose(reinterpret_cast<D3DXMATRIX *>(values.worldViewProjection), &AsD3DX(hudMatrix));
    values.elapsedTime = sceneTime;
    values.radialBlurSamples = g_app.radialBlurSamples;
    values.radialBlurScaleMul = g_app.radialBlurScale;
    WriteBuffer(context, generalBuffer, values);
    BindB0(context, generalBuffer);
    bindProgram(context, radialBlurProgram);
    context->PSSetSamplers(0, 1, &samplerA);
    ID3D11ShaderResourceView *view = rw.offscreenShaderResourceView11;
    context->PSSetShaderResources(0, 1, &view);
    quadMesh->renderD3D11();
    // The off-screen texture is a render target again next frame.
    ID3D11ShaderResourceView *none = nullptr;
    context->PSSetShaderResources(0, 1, &none);
  }

  D3D11OverlayPainter painter(*this, context);
  // Drawn after the blur and into the window's own target, so the overlays stay sharp.
  DrawFurOverlays(*this, painter, kDirect3D11OverlayStyle, frameDt, 0);

  // Overlay quads shrink the viewport to their own rectangles; this option puts the full one back
  // before presenting.
  if (g_runOptions.enable_vt_osd_fix) rw.setViewportD3D11(0, 0, w, h);
  frameReady();
  // The flag is only ever set here, so one failed present stays recorded through later frames that
  // succeed.
  if (!rw.presentD3D10()) presentFailed = true;
}
