// The fur burn-in on Direct3D 10 (API code 10): one HLSL effect whose
// techniques draw everything, the render window's state objects.
#include <d3d10.h>
#include <d3dx9.h>

#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "com_release.h"
#include "custom_map.h"
#include "fur_overlays.h"
#include "effect10.h"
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

// Reinterprets the matrix in place without copying: it relies on Mat44 storing its 16 floats
// contiguously, as D3DXMATRIX does, and the reference is valid only as long as the argument.
const D3DXMATRIX &AsD3DX(const Mat44 &m) { return *reinterpret_cast<const D3DXMATRIX *>(m.m); }

// Glow and InvGlow share one blend state here. There is no default case, so a new OverlayBlend
// value would silently keep the blend of the previous draw until it gets a case.
void SetBlend(NYX5_RenderWindow &rw, OverlayBlend blend) {
  switch (blend) {
    case OverlayBlend::Alpha: rw.setBlendAlphaD3D10(); break;
    case OverlayBlend::Additive: rw.setBlendAdditiveD3D10(); break;
    case OverlayBlend::Glow:
    case OverlayBlend::InvGlow: rw.setBlendInvSrcColorD3D10(); break;
  }
}

// Applies every pass of the technique and draws the bound mesh once per pass.
void DrawPasses(d3dx::Effect10Technique *technique, cMesh *mesh) {
  // Effect variables must be set before this call, because Apply is what hands their current
  // values to the device. An invalid technique, or one whose description fails, draws nothing.
  D3D10_TECHNIQUE_DESC desc;
  if (!technique->IsValid() || FAILED(technique->GetDesc(&desc))) return;
  for (UINT p = 0; p < desc.Passes; ++p) {
    technique->GetPassByIndex(p)->Apply(0);
    mesh->drawD3D10();
  }
}

// Must match the vertices the meshes upload: position at byte 0, normal at 12, texture coordinates
// at 24, so the elements cover 12 + 12 + 8 = 32 bytes.
const D3D10_INPUT_ELEMENT_DESC kMeshLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 24, D3D10_INPUT_PER_VERTEX_DATA, 0},
};
// Position (12 bytes) plus RGBA colour (16 bytes) makes 28 bytes a vertex, the stride that
// drawLine binds. Change both together.
const D3D10_INPUT_ELEMENT_DESC kLineLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
};

// Builds the layout against the input signature of the technique's first pass. The caller owns the
// returned reference; null means failure, which init treats as fatal and prepareLines answers by
// skipping the line and trying again on the next call.
ID3D10InputLayout *LayoutFor(ID3D10Device *device, d3dx::Effect10 *effect, const char *technique,
                             const D3D10_INPUT_ELEMENT_DESC *elements, UINT count) {
  D3D10_PASS_DESC pass;
  ID3D10InputLayout *layout = nullptr;
  if (FAILED(effect->GetTechniqueByName(technique)->GetPassByIndex(0)->GetDesc(&pass)) || !pass.pIAInputSignature ||
      FAILED(device->CreateInputLayout(elements, count, pass.pIAInputSignature, pass.IAInputSignatureSize, &layout)))
    return nullptr;
  return layout;
}

// The overlays: quads through RenderHud / RenderHudTex in a viewport, texts
// through the glyph-atlas text renderer.
class D3D10OverlayPainter : public OverlayPainter {
public:
  // Keeps only a reference, so the painter must not outlive the demo; frame creates one on the
  // stack for each frame.
  explicit D3D10OverlayPainter(cNyx5Demo_D3D10 &demo) : d(demo) {}
  void quad(cTexture *texture, const float color[4], int x, int y, int width, int height,
            OverlayBlend blend, bool) override {
    // The cached effect variables used below exist only once the effect has been created, hence
    // this check first.
    d3dx::Effect10 *effect = d.furShellProgram ? d.furShellProgram->effect10 : nullptr;
    if (!effect || width <= 0 || height <= 0) return;
    // Skips a texture that has no view on the device; going on would hand the effect a null
    // resource.
    if (texture && !texture->getViewD3D10()) return;
    NYX5_RenderWindow &rw = *d.renderWindow;
    rw.disableDepthTestD3D10();
    SetBlend(rw, blend);
    d3dx::Effect10Technique *technique = effect->GetTechniqueByName(texture ? "RenderHudTex" : "RenderHud");
    // The matrix is the same for every quad: position and size come from the viewport set below,
    // not from a transform.
    d.vWorldViewProjection->SetMatrix(d.hudMatrix.m);
    if (texture)
      d.vTex0->SetResource(texture->getViewD3D10());
    else
      d.vFlatColor->SetFloatVector(color);
    d.device->IASetInputLayout(d.meshLayout);
    d.quadMesh->bindD3D10();
    // y counts from the bottom of the window, while a Direct3D viewport counts from the top. With
    // a client height of 600, y = 10 and height = 20, the viewport starts at 600 - 10 - 20 = 570.
    // It stays this small after the draw, so whatever draws next must set its own.
    rw.setViewportD3D10(x, d.clientHeight - y - height, width, height);
    DrawPasses(technique, d.quadMesh);
  }
  void unbindTextures() override {}
  void scissor(bool, int, int, int, int) override {}
  void multisample(bool) override {}
  // Undoes the small viewport that quad() leaves behind.
  void fullViewport() override { d.renderWindow->setViewportD3D10(0, 0, d.clientWidth, d.clientHeight); }
  // The requested rectangle is ignored: texts are placed in pixels of the whole window, the same
  // area init gives the fonts.
  void fontViewport(int, int, int, int, int) override { fullViewport(); }
  // The text goes through "%s" so that a percent sign in it, as in a load reading, is not taken
  // for a format specifier.
  void text(int font, int x, int y, const float color[4], const char *text) override {
    if (cFont *f = d.fonts[font]) f->drawTextD3D10(x, y, color[0], color[1], color[2], color[3], "%s", text);
  }
  void textBegin(int font) override {
    if (cFont *f = d.fonts[font]) f->beginD3D10();
  }
  void textEnd(int font) override {
    if (cFont *f = d.fonts[font]) f->endD3D10();
  }

private:
  cNyx5Demo_D3D10 &d;
};

// The callback that ReloadCustomMap gets from frame. The channel swap changes the pixels in
// memory, so it has to come before createD3D10 makes the device texture from them.
bool UploadD3D10(cTexture &t, void *device) {
  SwapRedBlueForD3D(t);
  t.setDeviceD3D10(static_cast<ID3D10Device *>(device));
  return t.createD3D10();
}

}  // namespace

// Every pointer starts null so that terminate can run after an init that stopped at any step.
cNyx5Demo_D3D10::cNyx5Demo_D3D10()
    : cNyx5Demo(10),
      lineVertexBuffer(nullptr),
      device(nullptr),
      renderTargetView(nullptr),
      depthStencilView(nullptr),
      meshLayout(nullptr),
      lineLayout(nullptr),
      vWorldViewProjection(nullptr),
      vModelView(nullptr),
      vView(nullptr),
      vWorld(nullptr),
      vElapsedTime(nullptr),
      vFlatPosOffset(nullptr),
      vFurLength(nullptr),
      vUVScale(nullptr),
      vLayer(nullptr),
      vFlatColor(nullptr),
      vMatEmissive(nullptr),
      vMatSpecular(nullptr),
      vMatDiffuse(nullptr),
      vTex0(nullptr),
      vTex1(nullptr) {}

cNyx5Demo_D3D10::~cNyx5Demo_D3D10() {}

// ------------------------------------------------------------------ init

bool cNyx5Demo_D3D10::init(HWND window, int width, int height) {
  std::snprintf(apiLabel, sizeof apiLabel, "%s", "Direct3D 10");
  // Must come first: the render window, camera matrices, meshes and fonts used below belong to the
  // base.
  if (!cNyx5Demo::init(window, width, height)) {
    ShowErrorBox("D3D10 initialization failed!");
    return false;
  }
  HWND target = window;
  if (!renderWindow->create(0, &target, width, height, 10, g_runOptions.aa_mode, false,
                            g_runParams.fullscreen != 0, g_runOptions.render_post_fx != 0)) {
    ShowErrorBox("Direct3D 10 window creation failed!");
    return false;
  }
  WriteLog(&g_appLog, "Direct3D 10 context init ok.");
  // These three are borrowed from the render window. terminate sets them to null instead of
  // releasing them.
  device = renderWindow->getDeviceD3D10();
  renderTargetView = renderWindow->getRenderTargetViewD3D10();
  depthStencilView = renderWindow->getDepthStencilViewD3D10();
  renderWindow->listAdaptersD3D10();

  // Matrices multiply in row-vector order, world x view x projection. With an identity world these
  // are only starting values; drawFurryObject recomputes them every frame.
  NYX5_CopyMatrix(&projectionCopy, &projection);
  NYX5_CopyMatrix(&viewCopy, &view);
  D3DXMatrixIdentity(reinterpret_cast<D3DXMATRIX *>(world.m));
  D3DXMatrixMultiply(reinterpret_cast<D3DXMATRIX *>(modelViewCopy.m), &AsD3DX(world), &AsD3DX(viewCopy));
  D3DXMatrixMultiply(reinterpret_cast<D3DXMATRIX *>(worldViewProjection.m), &AsD3DX(modelViewCopy),
                     &AsD3DX(projectionCopy));

  // The post pass needs all three off-screen views. If one is missing the flag stays 0 and frame
  // draws straight to the back buffer, so the run goes on without the effect.
  postFxActive = g_runOptions.render_post_fx && renderWindow->offscreenRenderTargetView10 &&
                         renderWindow->offscreenShaderResourceView10 && renderWindow->offscreenDepthStencilView10
                     ? 1
                     : 0;

  furShellProgram = new cGpuShader();
  furShellProgram->setDeviceD3D10(device);
  const char *text = FurEffectTextD3D10();
  if (!furShellProgram->createShaderFromMemoryEffectD3D10(text, static_cast<int>(std::strlen(text)))) {
    if (furShellProgram->getErrorLog()) ShowErrorBox("%s", furShellProgram->getErrorLog());
    return false;
  }
  // The variables are looked up once and cached for the per-frame code. They belong to the effect,
  // so they are usable only while furShellProgram exists and are not released separately.
  d3dx::Effect10 *effect = furShellProgram->effect10;
  vWorldViewProjection = effect->GetVariableByName("g_worldViewProjection")->AsMatrix();
  vModelView = effect->GetVariableByName("g_modelView")->AsMatrix();
  vView = effect->GetVariableByName("g_viewMatrix")->AsMatrix();
  vWorld = effect->GetVariableByName("g_matWorld")->AsMatrix();
  vElapsedTime = effect->GetVariableByName("elapsedTime")->AsScalar();
  vTex0 = effect->GetVariableByName("tex0")->AsShaderResource();
  vTex1 = effect->GetVariableByName("tex1")->AsShaderResource();
  vFlatColor = effect->GetVariableByName("flat_color")->AsVector();
  vFlatPosOffset = effect->GetVariableByName("flat_pos_offset")->AsScalar();
  vFurLength = effect->GetVariableByName("g_FurLength")->AsScalar();
  vUVScale = effect->GetVariableByName("g_UVScale")->AsScalar();
  vLayer = effect->GetVariableByName("g_Layer")->AsScalar();
  vMatEmissive = effect->GetVariableByName("matEmissive")->AsVector();
  vMatSpecular = effect->GetVariableByName("matSpecular")->AsVector();
  vMatDiffuse = effect->GetVariableByName("matDiffuse")->AsVector();
  // The blur settings are written only here; changing them in g_app during a run does not reach
  // the effect.
  effect->GetVariableByName("radial_blur_samples")->AsScalar()->SetInt(g_app.radialBlurSamples);
  effect->GetVariableByName("radial_blur_scale_mul")->AsScalar()->SetFloat(g_app.radialBlurScale);

  // Built from RenderHudTex but also bound for RenderHud, RenderFurFlat, RenderFur and PostFX, so
  // the vertex inputs of all these techniques have to stay compatible.
  meshLayout = LayoutFor(device, effect, "RenderHudTex", kMeshLayout, 3);
  if (!meshLayout) {
    // Every mesh draw goes through it: without it the run would time empty
    // frames.
    WriteLog(&g_appLog, "Direct3D 10: input layout creation failed!");
    ShowErrorBox("D3D10 initialization failed!");
    return false;
  }
  device->IASetInputLayout(meshLayout);
  for (cMesh *mesh : {furryMesh, furryMesh2, quadMesh}) mesh->setDeviceD3D10(device);
  hudMatrix = FurHudMatrix();
  pixelMatrix = FurPixelMatrix(width, height);

  // Unlike UploadD3D10 this does not swap red and blue: UploadDemoImagesD3D already does, and a
  // second swap would undo the first.
  const auto upload = [this](cTexture &texture) {
    texture.setDeviceD3D10(device);
    return texture.createD3D10();
  };
  if (!UploadDemoImagesD3D(*this, upload)) return false;
  // The result is ignored on purpose: false only means that no layer set is active, which does not
  // stop the run.
  uploadFurLayers();

  for (cFont *font : fonts) {
    if (!font) continue;
    font->setDeviceD3D10(device);
    font->createD3D10(0, 12, "Arial");
    font->setViewport(0, 0, width, height);
  }
  return true;
}

void cNyx5Demo_D3D10::terminate() {
  // The layer textures, layouts and line buffer go first, while the device still exists; the base
  // then deletes the render window that owns it. Only after that are the borrowed pointers
  // cleared, which makes clearFrame and frame return early.
  releaseFurLayers();
  SafeRelease(meshLayout);
  SafeRelease(lineLayout);
  SafeRelease(lineVertexBuffer);
  cNyx5Demo::terminate();
  device = nullptr;
  renderTargetView = nullptr;
  depthStencilView = nullptr;
}

// ---------------------------------------------------------- small operations

void cNyx5Demo_D3D10::clearFrame() {
  // Does nothing until init has fetched the device and target view. Only the colour is cleared;
  // frame clears the depth buffer itself.
  if (!renderWindow || !device || !renderTargetView) return;
  renderWindow->setViewportD3D10(0, 0, clientWidth, clientHeight);
  const float blue[4] = {0.0f, 0.125f, 0.3f, 1.0f};
  device->ClearRenderTargetView(renderTargetView, blue);
  renderWindow->presentD3D10();
}

void cNyx5Demo_D3D10::swapBuffers() {
  if (renderWindow) renderWindow->presentD3D10();
}

// True means only that a set is active. A layer that fails to create is not reported here;
// drawFurryObject copes with it by checking for a view.
bool cNyx5Demo_D3D10::uploadFurLayers() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i) {
    if (cTexture *layer = g_app.furLayersActive[i]) {
      layer->setDeviceD3D10(device);
      layer->createD3D10();
    }
  }
  return true;
}

// Frees only the device side of each layer. The cTexture objects stay in g_app.furLayersActive, so
// uploadFurLayers can create them again.
bool cNyx5Demo_D3D10::releaseFurLayers() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i)
    if (cTexture *layer = g_app.furLayersActive[i]) layer->releaseD3D10();
  return true;
}

// Both 2D calls are empty because prepareLines sets the whole line state again on each line call.
void cNyx5Demo_D3D10::begin2D(int, int, float, float) {}

void cNyx5Demo_D3D10::end2D() {}

// Both line calls: technique RenderLine with its layout, no depth test or
// blending, the pixel matrix, the whole window.
bool cNyx5Demo_D3D10::prepareLines() {
  if (!device || !furShellProgram) return false;
  // Created on first use and kept until terminate; after a failure the next call tries again.
  if (!lineLayout) lineLayout = LayoutFor(device, furShellProgram->effect10, "RenderLine", kLineLayout, 2);
  device->IASetInputLayout(lineLayout);
  renderWindow->disableDepthTestD3D10();
  renderWindow->setBlendOffD3D10();
  vWorldViewProjection->SetMatrix(pixelMatrix.m);
  renderWindow->setViewportD3D10(0, 0, clientWidth, clientHeight);
  return lineLayout != nullptr;
}

void cNyx5Demo_D3D10::drawLineStrip(int count) {
  // The polyline is checked first so that a missing one leaves the device state untouched.
  if (!graphPolyline || !prepareLines()) return;
  graphPolyline->setDeviceD3D10(device);
  graphPolyline->setColor(0.0f, 1.0f, 0.2f, 1.0f);
  d3dx::Effect10Technique *technique = furShellProgram->effect10->GetTechniqueByName("RenderLine");
  D3D10_TECHNIQUE_DESC desc;
  if (FAILED(technique->GetDesc(&desc))) return;
  for (UINT p = 0; p < desc.Passes; ++p) {
    technique->GetPassByIndex(p)->Apply(0);
    // count must not be negative: the cast would turn -1 into 4294967295 vertices.
    graphPolyline->drawD3D10(0, static_cast<uint32_t>(count));
  }
}

// Width and stipple are ignored on this API: every line comes out solid, at the default thickness.
void cNyx5Demo_D3D10::drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1, float, int,
                               unsigned short) {
  if (!prepareLines()) return;
  if (!lineVertexBuffer) {
    D3D10_BUFFER_DESC desc = {};
    // Two vertices of 28 bytes. The buffer is created once, rewritten for each line and released
    // in terminate.
    desc.ByteWidth = 56;
    desc.Usage = D3D10_USAGE_DYNAMIC;
    desc.BindFlags = D3D10_BIND_VERTEX_BUFFER;
    desc.CPUAccessFlags = D3D10_CPU_ACCESS_WRITE;
    if (FAILED(device->CreateBuffer(&desc, nullptr, &lineVertexBuffer))) {
      lineVertexBuffer = nullptr;
      return;
    }
  }
  void *data = nullptr;
  // Discard gives the buffer fresh storage, so a line drawn earlier in the frame and still queued
  // on the GPU keeps its own vertices.
  if (FAILED(lineVertexBuffer->Map(D3D10_MAP_WRITE_DISCARD, 0, &data))) return;
  const float vertices[14] = {p0.x, p0.y, p0.z, c0.x, c0.y, c0.z, c0.w, p1.x, p1.y, p1.z, c1.x, c1.y, c1.z, c1.w};
  std::memcpy(data, vertices, sizeof vertices);
  lineVertexBuffer->Unmap();
  const UINT stride = 28, offset = 0;
  device->IASetVertexBuffers(0, 1, &lineVertexBuffer, &stride, &offset);
  device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_LINELIST);
  d3dx::Effect10Technique *technique = furShellProgram->effect10->GetTechniqueByName("RenderLine");
  D3D10_TECHNIQUE_DESC desc;
  if (FAILED(technique->GetDesc(&desc))) return;
  for (UINT p = 0; p < desc.Passes; ++p) {
    technique->GetPassByIndex(p)->Apply(0);
    device->Draw(2, 0);
  }
}

void cNyx5Demo_D3D10::drawGraphText(int x, int y, const char *text) {
  if (fonts[0]) fonts[0]->drawTextD3D10(x, y, 1.0f, 1.0f, 1.0f, 1.0f, "%s", text);
}

// ------------------------------------------------------------------ frame

void cNyx5Demo_D3D10::drawFurryObject() {
  d3dx::Effect10 *effect = furShellProgram->effect10;
  NYX5_RenderWindow &rw = *renderWindow;
  rw.enableDepthTestD3D10();
  // Has to run before model is copied into world below, or the object would be drawn with the
  // previous frame's turn.
  TurnFurryObject(*this);
  NYX5_CopyMatrix(&projectionCopy, &projection);
  NYX5_CopyMatrix(&viewCopy, &view);
  NYX5_CopyMatrix(&world, &model);
  D3DXMatrixMultiply(reinterpret_cast<D3DXMATRIX *>(modelViewCopy.m), &AsD3DX(world), &AsD3DX(viewCopy));
  D3DXMatrixMultiply(reinterpret_cast<D3DXMATRIX *>(worldViewProjection.m), &AsD3DX(modelViewCopy),
                     &AsD3DX(projectionCopy));
  vWorld->SetMatrix(world.m);
  vWorldViewProjection->SetMatrix(worldViewProjection.m);
  vModelView->SetMatrix(modelViewCopy.m);
  vView->SetMatrix(viewCopy.m);
  rw.setRasterizerD3D10();
  vTex0->SetResource(furColorTexture ? furColorTexture->getViewD3D10() : nullptr);
  vUVScale->SetFloat(1.0f);

  // Base pass.
  rw.setBlendOffD3D10();
  const float flat[4] = {0.0f, 0.36f, 0.67f, 1.0f};
  vFlatColor->SetFloatVector(flat);
  device->IASetInputLayout(meshLayout);
  // The opaque base goes before the shells, because alpha blending mixes each shell with what is
  // already in the target.
  furryMesh2->bindD3D10();
  DrawPasses(effect->GetTechniqueByName("RenderFurFlat"), furryMesh2);

  // Shells: the mesh is bound once; the layer view changes only when the
  // layer index does.
  rw.setBlendAlphaD3D10();
  d3dx::Effect10Technique *technique = effect->GetTechniqueByName("RenderFur");
  vUVScale->SetFloat(1.0f);
  furryMesh->bindD3D10();
  const int layers = ActiveFurLayerCount();
  // Starts at null so the first usable layer is always set, whatever the effect still holds from
  // the previous frame. A shell whose layer has no view keeps the texture of the shell before it.
  ID3D10ShaderResourceView *bound = nullptr;
  for (int i = 0; i < g_app.furShellCount; ++i) {
    const int shells = g_app.furShellCount;
    // Runs from 1/shells to 1. With 20 shells the first gets 0.05 and the last 1.0, so no shell
    // lies at zero length on the base surface, and they are drawn from the inside out as blending
    // needs.
    const float f = static_cast<float>(i + 1) / static_cast<float>(shells);
    vFurLength->SetFloat(g_app.furLength * f);
    vLayer->SetFloat(f);
    // Several shells can share a layer. An index outside the active set yields no layer instead of
    // reading past the array.
    const int index = FurLayerForShell(i, shells, layers);
    cTexture *layer = (g_app.furLayersActive && index < layers) ? g_app.furLayersActive[index] : nullptr;
    ID3D10ShaderResourceView *view = layer ? layer->getViewD3D10() : nullptr;
    if (view && view != bound) {
      bound = view;
      vTex1->SetResource(bound);
    }
    DrawPasses(technique, furryMesh);
  }
}

void cNyx5Demo_D3D10::frame(float frameDt) {
  if (!renderWindow || !device || !renderTargetView) return;
  const int w = clientWidth, h = clientHeight;
  NYX5_RenderWindow &rw = *renderWindow;
  // Advanced before drawing, since the object's turn and the post effect's elapsed time both
  // depend on it.
  sceneTime += frameDt;
  rw.setViewportD3D10(0, 0, w, h);

  // Reloads happen here, on the thread that owns the device and before this frame binds either
  // map.
  if (LoadFlag(g_runOptions.fur_custom_diffuse_map_reload))
    ReloadCustomMap(furColorTexture, g_runOptions.fur_custom_diffuse_map, g_runOptions.fur_custom_diffuse_map_reload,
                    "DX10", true, true, UploadD3D10, device);
  if (LoadFlag(g_runOptions.fur_custom_bkg_map_reload))
    ReloadCustomMap(backgroundTexture, g_runOptions.fur_custom_bkg_map, g_runOptions.fur_custom_bkg_map_reload, "DX10",
                    false, true, UploadD3D10, device);

  const float clear[4] = {0.0f, 0.9f, 0.0f, 1.0f};
  // Hiding the furry object also skips the post pass, so the background then goes directly to the
  // back buffer.
  const bool postPass = postFxActive && isFurryObjectVisible();
  ID3D10RenderTargetView *target = postPass ? rw.offscreenRenderTargetView10 : renderTargetView;
  ID3D10DepthStencilView *depth = postPass ? rw.offscreenDepthStencilView10 : depthStencilView;
  device->ClearRenderTargetView(target, clear);
  device->ClearDepthStencilView(depth, D3D10_CLEAR_DEPTH, 1.0f, 0);
  // Set every frame: a frame with the post pass ends on the back buffer, so the off-screen target
  // has to be bound again.
  device->OMSetRenderTargets(1, &target, depth);
  rw.setSamplersD3D10();

  d3dx::Effect10 *effect = furShellProgram ? furShellProgram->effect10 : nullptr;
  if (backgroundTexture && backgroundTexture->getViewD3D10() && effect) {
    // Drawn first and without a depth test, so the background ends up behind the object.
    rw.disableDepthTestD3D10();
    rw.setBlendOffD3D10();
    vWorldViewProjection->SetMatrix(hudMatrix.m);
    vTex0->SetResource(backgroundTexture->getViewD3D10());
    device->IASetInputLayout(meshLayout);
    quadMesh->bindD3D10();
    DrawPasses(effect->GetTechniqueByName("RenderHudTex"), quadMesh);
  }

  if (isFurryObjectVisible() && effect) drawFurryObject();

  if (postPass && effect) {
    device->ClearRenderTargetView(renderTargetView, clear);
    device->ClearDepthStencilView(depthStencilView, D3D10_CLEAR_DEPTH, 1.0f, 0);
    // The back buffer must be bound before the off-screen texture is sampled: Direct3D 10 does not
    // allow a resource to be render target and shader input at once.
    device->OMSetRenderTargets(1, &renderTargetView, depthStencilView);
    rw.disableDepthTestD3D10();
    rw.setBlendOffD3D10();
    vWorldViewProjection->SetMatrix(hudMatrix.m);
    vTex0->SetResource(rw.offscreenShaderResourceView10);
    vElapsedTime->SetFloat(sceneTime);
    device->IASetInputLayout(meshLayout);
    quadMesh->bindD3D10();
    DrawPasses(effect->GetTechniqueByName("PostFX"), quadMesh);
    // The off-screen texture is a render target again next frame.
    vTex0->SetResource(nullptr);
  }

  // The overlays come after the post pass, so the blur does not touch them.
  D3D10OverlayPainter painter(*this);
  DrawFurOverlays(*this, painter, kDirect3D10OverlayStyle, frameDt, 0);

  // The overlay quads shrink the viewport; with this option on, the full window is restored before
  // the frame is handed over and presented.
  if (g_runOptions.enable_vt_osd_fix) rw.setViewportD3D10(0, 0, w, h);
  frameReady();
  // frame returns nothing, so a failed present is recorded in this flag, which is not reset here:
  // one failure marks the whole run.
  if (!rw.presentD3D10()) presentFailed = true;
}
