// The fur burn-in on Direct3D 9 (API code 9): one effect of assembly shader
// pairs, fixed-function background, D3DX text, the project's line.
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "com_release.h"
#include "custom_map.h"
#include "fur_overlays.h"
#include "effect9.h"
#include "font.h"
#include "fur_layer_pixels.h"
#include "fur_layers.h"
#include "fur_shaders_d3d.h"
#include "gpu_shader.h"
#include "line9.h"
#include "mesh.h"
#include "message_boxes.h"
#include "nyx5_demo_d3d.h"
#include "nyx5_demo_gl.h"
#include "option_flags.h"
#include "polyline.h"
#include "render_window.h"
#include "run_options.h"
#include "screen_quad_d3d9.h"
#include "texture.h"

namespace {

// Views the sixteen floats of a Mat44 as a D3DXMATRIX without copying, so the result is valid only
// as long as `m` lives. It relies on both types storing the elements contiguously in the same
// order.
const D3DXMATRIX &AsD3DX(const Mat44 &m) { return *reinterpret_cast<const D3DXMATRIX *>(m.m); }

// Leaves blending switched on, so the caller has to turn it off after its draw. Alpha keeps the
// factors set at the declaration.
void SetBlend(IDirect3DDevice9 *device, OverlayBlend blend) {
  DWORD src = D3DBLEND_SRCALPHA, dst = D3DBLEND_INVSRCALPHA;
  switch (blend) {
    case OverlayBlend::Alpha: break;
    case OverlayBlend::Additive: src = D3DBLEND_ONE; dst = D3DBLEND_ONE; break;
    // The source is multiplied by itself and added: 0.5 over 0.25 gives 0.5 * 0.5 + 0.25 = 0.5, so
    // dark texels fade out faster than with Additive.
    case OverlayBlend::Glow: src = D3DBLEND_SRCCOLOR; dst = D3DBLEND_ONE; break;
    // The source is weighted by its own complement: 0.5 adds 0.25, while both 0 and 1 add nothing.
    case OverlayBlend::InvGlow: src = D3DBLEND_INVSRCCOLOR; dst = D3DBLEND_ONE; break;
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, src);
  device->SetRenderState(D3DRS_DESTBLEND, dst);
}

// Sets only the magnification and minification filters; the stage's mip filter stays as it was.
void LinearStage(IDirect3DDevice9 *device, DWORD stage) {
  device->SetSamplerState(stage, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device->SetSamplerState(stage, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
}

// Draws quadMesh through every pass of the current technique.
void DrawPasses(d3dx::Effect9 *effect, cMesh *mesh) {
  // Works for whichever mesh is passed; drawFurryObject sends the fur meshes through here too.
  // Technique, vertex declaration, parameters and textures must be set before the call, because
  // nothing is committed between BeginPass and the draw.
  UINT passes = 0;
  effect->Begin(&passes, 0);
  for (UINT p = 0; p < passes; ++p) {
    effect->BeginPass(p);
    mesh->renderD3D9();
    effect->EndPass();
  }
  effect->End();
}

// The overlays: quads through RenderHud / RenderHudTex in a viewport, texts
// through the D3DX fonts.
class D3D9OverlayPainter : public OverlayPainter {
public:
  // Keeps a reference only, so the demo must outlive the painter; frame makes a new one on its
  // stack each time.
  explicit D3D9OverlayPainter(cNyx5Demo_D3D9 &demo) : d(demo) {}
  // Takes a rectangle in window pixels with y counted from the bottom. A null colour means opaque
  // white, and the last flag is ignored.
  void quad(cTexture *texture, const float color[4], int x, int y, int width, int height,
            OverlayBlend blend, bool) override {
    d3dx::Effect9 *effect = d.furShellProgram ? d.furShellProgram->effect9 : nullptr;
    if (!effect || width <= 0 || height <= 0) return;
    // A texture object with no Direct3D 9 texture behind it draws nothing; otherwise the textured
    // technique would sample whatever stage 0 still held.
    if (texture && !texture->getTextureD3D9()) return;
    IDirect3DDevice9 *device = d.device;
    static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float *c = color ? color : kWhite;
    const D3DXVECTOR4 flat(c[0], c[1], c[2], c[3]);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    effect->SetTechnique(texture ? "RenderHudTex" : "RenderHud");
    device->SetVertexDeclaration(d.furShellProgram->vertexDeclaration9);
    effect->SetVector("flat_color", &flat);
    // Direct3D 9 refuses a viewport that reaches outside the target (the
    // product logo's at widths below 512): the viewport is cut to the
    // window and the matrix stretches the quad over the whole rectangle.
    const int W = d.clientWidth, H = d.clientHeight;
    // Example for a 400 pixel wide window and a quad with x = -56 and width 512: vx is 0 and vw is
    // min(456, 400) - 0 = 400.
    const int vx = x > 0 ? x : 0, vy = y > 0 ? y : 0;
    // vy also counts from the bottom, hence the flip at the viewport call: with H = 600, y = 10
    // and height 50 the top edge is 600 - 10 - 50 = 540.
    const int vw = (x + width < W ? x + width : W) - vx, vh = (y + height < H ? y + height : H) - vy;
    // A rectangle wholly outside the window ends with no width or height left. Leaving here comes
    // before blending and depth are touched, so neither needs restoring.
    if (vw <= 0 || vh <= 0) return;
    Mat44 matrix = d.hudMatrix;
    // Continuing the example, the scale is 2 * 512 / 400 = 2.56 and the offset below is 2 * -56 /
    // 400 - 1 = -1.28. The unit quad then spans -1.28 to 1.28, which is pixels -56 to 456. An
    // uncut quad gets scale 2 and offset -1, exactly filling its viewport.
    matrix.m[0] = 2.0f * width / vw;
    matrix.m[5] = 2.0f * height / vh;
    matrix.m[12] = 2.0f * (x - vx) / vw - 1.0f;
    matrix.m[13] = 2.0f * (y - vy) / vh - 1.0f;
    // This parameter is shared with the fur and the post pass, so each of them has to set its own
    // matrix before drawing.
    effect->SetMatrix(d.hWorldViewProjection, &AsD3DX(matrix));
    if (texture) {
      device->SetTexture(0, texture->getTextureD3D9());
      LinearStage(device, 0);
    }
    SetBlend(device, blend);
    // Without this the overlays would be tested against the depth the furry object left behind.
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Viewports run down from the top; the overlay module's from the bottom.
    d.renderWindow->setViewportD3D9(vx, H - vy - vh, vw, vh);
    DrawPasses(effect, d.quadMesh);
    // Blending and depth testing go back to what the next frame's background and base surface
    // expect; the small viewport is left in place.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  }
  // Nothing to unbind: quad sets its own texture on stage 0 whenever it uses one.
  void unbindTextures() override {}
  void scissor(bool, int, int, int, int) override {}
  void multisample(bool) override {}
  void fullViewport() override { d.renderWindow->setViewportD3D9(0, 0, d.clientWidth, d.clientHeight); }
  // The rectangle passed in is ignored; text is drawn with the viewport covering the whole client
  // area.
  void fontViewport(int, int, int, int, int) override { fullViewport(); }
  // `font` must be a valid index into the demo's fonts, whose entries may be null. The string goes
  // in as an argument of "%s", so a percent sign in it, as in "50%", is not read as a format.
  void text(int font, int x, int y, const float color[4], const char *text) override {
    if (cFont *f = d.fonts[font]) f->drawTextD3D9(x, y, color[0], color[1], color[2], color[3], "%s", text);
  }
  // Brackets the text calls for one font, and has to be paired with textEnd for the same index.
  void textBegin(int font) override {
    if (cFont *f = d.fonts[font]) f->beginD3D9();
  }
  void textEnd(int font) override {
    if (cFont *f = d.fonts[font]) f->endD3D9();
  }

private:
  cNyx5Demo_D3D9 &d;
};

// The adapters and the device's capabilities in the program log.
void LogDeviceD3D9(IDirect3D9 *d3d, IDirect3DDevice9 *device) {
  // The null test sits in the loop condition, so without a Direct3D object the adapter lines are
  // skipped but the capabilities are still logged.
  for (UINT i = 0; d3d && i < d3d->GetAdapterCount(); ++i) {
    D3DADAPTER_IDENTIFIER9 id;
    std::memset(&id, 0, sizeof id);
    // An adapter that cannot be identified is passed over, and the later ones keep their own index
    // in the log.
    if (FAILED(d3d->GetAdapterIdentifier(i, 0, &id))) continue;
    WriteLog(&g_appLog, "Direct3D 9 - Adapter %d - Driver: %s", i, id.Driver);
    WriteLog(&g_appLog, "Direct3D 9 - Adapter %d - Description: %s", i, id.Description);
    WriteLog(&g_appLog, "Direct3D 9 - Adapter %d - Device name: %s", i, id.DeviceName);
    WriteLog(&g_appLog, "Direct3D 9 - Adapter %d - vendorId: %.4X, deviceId: %.4X, revision: %.4X", i,
             static_cast<unsigned>(id.VendorId), static_cast<unsigned>(id.DeviceId),
             static_cast<unsigned>(id.Revision));
  }
  D3DCAPS9 caps;
  std::memset(&caps, 0, sizeof caps);
  if (SUCCEEDED(device->GetDeviceCaps(&caps))) {
    WriteLog(&g_appLog, "Direct3D 9 - Max texture size: %dx%d", static_cast<int>(caps.MaxTextureWidth),
             static_cast<int>(caps.MaxTextureHeight));
    WriteLog(&g_appLog, "Direct3D 9 - Max texture units: %d", static_cast<int>(caps.MaxSimultaneousTextures));
    // Each version is packed into one DWORD with the major number in bits 8 to 15 and the minor in
    // the low byte, so a value ending in 0x0300 prints as 3.0.
    WriteLog(&g_appLog, "Direct3D 9 - Vertex shader version: %d.%d, pixel shader version: %d.%d",
             static_cast<int>(D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion)),
             static_cast<int>(D3DSHADER_VERSION_MINOR(caps.VertexShaderVersion)),
             static_cast<int>(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion)),
             static_cast<int>(D3DSHADER_VERSION_MINOR(caps.PixelShaderVersion)));
    WriteLog(&g_appLog, "Direct3D 9 - Num render targets (MRT): %d", static_cast<int>(caps.NumSimultaneousRTs));
  }
}

// Multisample antialiasing follows the swap chain's real sample type (the
// OpenGL sample count of an earlier run says nothing about this device).
void EnableMultisampleAsCreated(IDirect3DDevice9 *device) {
  D3DPRESENT_PARAMETERS present;
  // If the swap chain can't be read, the zeroed structure reads as D3DMULTISAMPLE_NONE and
  // antialiasing is switched off.
  std::memset(&present, 0, sizeof present);
  IDirect3DSwapChain9 *chain = nullptr;
  if (SUCCEEDED(device->GetSwapChain(0, &chain))) {
    chain->GetPresentParameters(&present);
    // GetSwapChain adds a reference, which must be given back or the swap chain would be kept
    // alive.
    chain->Release();
  }
  device->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, present.MultiSampleType != D3DMULTISAMPLE_NONE);
}

}  // namespace

// Starts every pointer and handle as null, so terminate after an init that stopped early finds no
// stray values.
cNyx5Demo_D3D9::cNyx5Demo_D3D9()
    : cNyx5Demo(9),
      device(nullptr),
      hWorldViewProjection(nullptr),
      hModelView(nullptr),
      hProjection(nullptr),
      hView(nullptr),
      hWorld(nullptr),
      hFurLength(nullptr),
      hUVScale(nullptr),
      hLayer(nullptr),
      hElapsedTime(nullptr),
      line(nullptr),
      renderToSurface(nullptr),
      renderTexture(nullptr),
      renderSurface(nullptr),
      screenQuad(nullptr) {}

cNyx5Demo_D3D9::~cNyx5Demo_D3D9() {}

// ------------------------------------------------------------------ init

bool cNyx5Demo_D3D9::init(HWND window, int width, int height) {
  // The steps build on each other: the base part supplies the scene's objects, the render window
  // the device, and the effect, textures, fonts and line need that device. A false return leaves
  // what was made so far in the members, for terminate to release.
  std::snprintf(apiLabel, sizeof apiLabel, "%s", "Direct3D 9");
  if (!cNyx5Demo::init(window, width, height)) {
    ShowErrorBox("D3D9 initialization failed!");
    return false;
  }
  HWND target = window;
  if (!renderWindow->create(0, &target, width, height, 9, g_runOptions.aa_mode, false,
                            g_runParams.fullscreen != 0, g_runOptions.render_post_fx != 0)) {
    WriteLog(&g_appLog, "D3D9 window creation failed!");
    return false;
  }
  WriteLog(&g_appLog, "Direct3D 9 context init ok.");
  // The device is taken from the render window and not released by this class; terminate only
  // clears the pointer.
  device = renderWindow->getDeviceD3D9();

  LogDeviceD3D9(renderWindow->getDirect3D9(), device);
  EnableMultisampleAsCreated(device);

  NYX5_CopyMatrix(&projectionCopy, &projection);
  NYX5_CopyMatrix(&viewCopy, &view);
  D3DXMatrixIdentity(reinterpret_cast<D3DXMATRIX *>(world.m));
  // D3DX uses row vectors, so the matrices multiply in the order they apply: world, then view,
  // then projection.
  D3DXMatrixMultiply(reinterpret_cast<D3DXMATRIX *>(worldViewProjection.m), &AsD3DX(world), &AsD3DX(viewCopy));
  D3DXMatrixMultiply(reinterpret_cast<D3DXMATRIX *>(worldViewProjection.m), &AsD3DX(worldViewProjection),
                     &AsD3DX(projectionCopy));
  D3DXMatrixMultiply(reinterpret_cast<D3DXMATRIX *>(modelViewCopy.m), &AsD3DX(world), &AsD3DX(viewCopy));

  if (g_runOptions.render_post_fx) {
    // A render target has to live in the default pool. It has one mip level, because the post pass
    // draws it at window size.
    if (SUCCEEDED(D3DXCreateTexture(device, clientWidth, clientHeight, 1, D3DUSAGE_RENDERTARGET,
                                    D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &renderTexture)) &&
        SUCCEEDED(renderTexture->GetSurfaceLevel(0, &renderSurface))) {
      D3DSURFACE_DESC desc;
      // D3DXCreateTexture may adjust the requested size, so the helper below is sized from the
      // surface really made.
      renderSurface->GetDesc(&desc);
      // The helper brings its own D24S8 depth buffer, since the shells and the base surface need
      // depth testing off screen too.
      if (FAILED(D3DXCreateRenderToSurface(device, desc.Width, desc.Height, desc.Format, TRUE, D3DFMT_D24S8,
                                           &renderToSurface)))
        renderToSurface = nullptr;
    }
  }
  // Failing to make the target is not an error: the run goes on and draws the scene straight into
  // the back buffer.
  postFxActive = g_runOptions.render_post_fx && renderToSurface ? 1 : 0;

  furShellProgram = new cGpuShader();
  furShellProgram->setDeviceD3D9(device);
  const char *text = FurEffectTextD3D9();
  // A failed build ends init in every case, but the box appears only when the program has an error
  // log to show.
  if (!furShellProgram->createShaderFromMemoryEffectD3D9(text, static_cast<int>(std::strlen(text)))) {
    if (furShellProgram->getErrorLog()) ShowErrorBox("%s", furShellProgram->getErrorLog());
    return false;
  }
  d3dx::Effect9 *effect = furShellProgram->effect9;
  // Handles are looked up once here for the parameters set by handle. They belong to this effect
  // and would have to be read again if it were rebuilt.
  hProjection = effect->GetParameterByName(nullptr, "g_projectionMatrix");
  hView = effect->GetParameterByName(nullptr, "g_viewMatrix");
  hWorld = effect->GetParameterByName(nullptr, "g_matWorld");
  hWorldViewProjection = effect->GetParameterByName(nullptr, "g_worldViewProjection");
  hModelView = effect->GetParameterByName(nullptr, "g_modelView");
  hFurLength = effect->GetParameterByName(nullptr, "g_FurLength");
  hUVScale = effect->GetParameterByName(nullptr, "g_UVScale");
  hLayer = effect->GetParameterByName(nullptr, "g_Layer");
  hElapsedTime = effect->GetParameterByName(nullptr, "elapsedTime");
  // The blur's sample count and scale are set only here; the post pass adds just the elapsed time,
  // matrix and colour for each frame.
  effect->SetInt("radial_blur_samples", g_app.radialBlurSamples);
  effect->SetFloat("radial_blur_scale_mul", g_app.radialBlurScale);
  effect->SetFloat(hUVScale, 1.0f);
  effect->SetMatrix(hWorld, &AsD3DX(world));
  effect->SetMatrix(hWorldViewProjection, &AsD3DX(worldViewProjection));
  effect->SetMatrix(hModelView, &AsD3DX(modelViewCopy));
  // drawFurryObject sets the world, view and combined matrices again for each frame but not this
  // one, so a new projection reaches the effect only through the combined matrix.
  effect->SetMatrix(hProjection, &AsD3DX(projectionCopy));
  effect->SetMatrix(hView, &AsD3DX(viewCopy));

  // One vertex is position, normal and texture coordinate in a single stream: three floats at byte
  // 0, three at 12 and two at 24, 32 bytes in all. The meshes' vertex layout must match this.
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
                                        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  const HRESULT declared = device->CreateVertexDeclaration(elements, &furShellProgram->vertexDeclaration9);
  if (FAILED(declared) || !furShellProgram->vertexDeclaration9) {
    // Every draw goes through it: without it the run would time empty frames.
    furShellProgram->vertexDeclaration9 = nullptr;
    WriteLog(&g_appLog, "Direct3D 9: vertex declaration creation failed (0x%08lX)!",
             static_cast<unsigned long>(declared));
    ShowErrorBox("D3D9 initialization failed!");
    return false;
  }

  // The three meshes must exist by now, as they are used without a null test.
  for (cMesh *mesh : {furryMesh, furryMesh2, quadMesh}) mesh->setDeviceD3D9(device);
  hudMatrix = FurHudMatrix();

  screenQuad = new cScreenQuadD3D9();
  screenQuad->setDevice(device);
  // The device is handed over before createD3D9, which needs it to make the texture.
  const auto upload = [this](cTexture &texture) {
    texture.setDeviceD3D9(device);
    return texture.createD3D9();
  };
  // Only the background and fur images can end init here; a logo that fails to upload is
  // tolerated.
  if (!UploadDemoImagesD3D(*this, upload)) return false;
  // The result is ignored, because having no active layer set is a valid state that
  // uploadFurLayers reports as false.
  uploadFurLayers();

  for (cFont *font : fonts) {
    if (!font) continue;
    font->setDeviceD3D9(device);
    font->createD3D9(0, 12, "Arial");
    font->setViewport(0, 0, width, height);
  }
  // The result isn't tested; drawLine simply draws nothing while `line` is null.
  d3dx::CreateLine9(device, &line);
  return true;
}

// Objects made on the device are released first, then the base part runs, and the device pointer
// is cleared last.
void cNyx5Demo_D3D9::terminate() {
  releaseFurLayers();
  DeleteOwned(screenQuad);
  SafeRelease(line);
  SafeRelease(renderToSurface);
  SafeRelease(renderSurface);
  SafeRelease(renderTexture);
  cNyx5Demo::terminate();
  device = nullptr;
}

// ---------------------------------------------------------- small operations

void cNyx5Demo_D3D9::clearFrame() {
  if (!renderWindow || !device) return;
  renderWindow->setViewportD3D9(0, 0, clientWidth, clientHeight);
  // The colour is ARGB, so this is opaque red. Clear touches only the viewport, which is why it is
  // set to the whole window first, and it needs no BeginScene.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0);
  renderWindow->presentD3D9();
}

void cNyx5Demo_D3D9::swapBuffers() {
  if (renderWindow) renderWindow->presentD3D9();
}

// False means only that no layer set is active. Null entries are skipped and a layer that fails to
// upload does not change the result.
bool cNyx5Demo_D3D9::uploadFurLayers() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i) {
    if (cTexture *layer = g_app.furLayersActive[i]) {
      layer->setDeviceD3D9(device);
      layer->createD3D9();
    }
  }
  return true;
}

// Walks the set that is active at the moment of the call, so a set has to be released before
// another one takes its place.
bool cNyx5Demo_D3D9::releaseFurLayers() {
  if (!g_app.furLayersActive) return false;
  const int n = ActiveFurLayerCount();
  for (int i = 0; i < n; ++i)
    if (cTexture *layer = g_app.furLayersActive[i]) layer->releaseD3D9();
  return true;
}

// No 2D state is prepared here: drawLine converts its coordinates to pixels and sets the viewport
// itself.
void cNyx5Demo_D3D9::begin2D(int, int, float, float) {}

void cNyx5Demo_D3D9::end2D() {}

// Draws the first `count` points already stored in graphPolyline. The count is cast to unsigned,
// so it must not be negative.
void cNyx5Demo_D3D9::drawLineStrip(int count) {
  if (!device || !graphPolyline) return;
  renderWindow->setViewportD3D9(0, 0, clientWidth, clientHeight);
  graphPolyline->setDeviceD3D9(device);
  graphPolyline->setColor(0.0f, 1.0f, 0.2f, 1.0f);
  graphPolyline->drawD3D9(0, static_cast<uint32_t>(count));
}

// The whole line takes the colour of its first end, c0; the second end's colour is ignored.
void cNyx5Demo_D3D9::drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &, float width,
                              int stippleFactor, unsigned short stipplePattern) {
  if (!device || !line) return;
  renderWindow->setViewportD3D9(0, 0, clientWidth, clientHeight);
  line->SetGLLines(TRUE);
  line->SetWidth(width);
  // 0xFFFF means solid. Any other pattern is drawn as the same dash of four bits on and four off,
  // stretched by stippleFactor; the pattern's own bits are not used.
  const bool dashed = stipplePattern != 0xFFFF;
  if (dashed) {
    line->SetPattern(0xF0F0F0F0);
    line->SetPatternScale(static_cast<float>(stippleFactor));
  }
  // Input has its origin at the window centre with y upwards, while the line object wants pixels
  // from the top left. In an 800 x 600 window (-400, 300) becomes (400 - 400, 300 - 300) = (0, 0).
  const float cx = static_cast<float>(clientWidth / 2), cy = static_cast<float>(clientHeight / 2);
  const D3DXVECTOR2 points[2] = {D3DXVECTOR2(cx + p0.x, cy - p0.y), D3DXVECTOR2(cx + p1.x, cy - p1.y)};
  // Alpha leads in a D3DCOLOR, so w is passed before x, y and z.
  const D3DCOLOR colour = D3DCOLOR_ARGB(cFont::colorByteD3D9(c0.w), cFont::colorByteD3D9(c0.x),
                                        cFont::colorByteD3D9(c0.y), cFont::colorByteD3D9(c0.z));
  line->Begin();
  line->Draw(points, 2, colour);
  line->End();
  // The line object is kept between calls and a solid line sets no pattern, so a dash left here
  // would show up in the next solid line.
  if (dashed) {
    line->SetPattern(0xFFFFFFFF);
    line->SetPatternScale(1.0f);
  }
}

// The D3DX font draws through its sprite, which draws nothing outside its
// begin and end.
void cNyx5Demo_D3D9::drawGraphText(int x, int y, const char *text) {
  if (!fonts[0]) return;
  fonts[0]->beginD3D9();
  fonts[0]->drawTextD3D9(x, y, 1.0f, 1.0f, 1.0f, 1.0f, "%s", text);
  fonts[0]->endD3D9();
}

// ------------------------------------------------------------------ frame

void cNyx5Demo_D3D9::drawFurryObject() {
  // Used without a null test: the caller must have checked furShellProgram, as frame does.
  d3dx::Effect9 *effect = furShellProgram->effect9;
  // Writes `model` from the scene time, so it must run before `model` is copied to `world` below.
  TurnFurryObject(*this);
  NYX5_CopyMatrix(&projectionCopy, &projection);
  NYX5_CopyMatrix(&viewCopy, &view);
  NYX5_CopyMatrix(&world, &model);
  D3DXMatrixMultiply(reinterpret_cast<D3DXMATRIX *>(modelViewCopy.m), &AsD3DX(world), &AsD3DX(viewCopy));
  D3DXMatrixMultiply(reinterpret_cast<D3DXMATRIX *>(worldViewProjection.m), &AsD3DX(modelViewCopy),
                     &AsD3DX(projectionCopy));
  effect->SetMatrix(hWorld, &AsD3DX(world));
  // Has to be set again for each frame, because the overlays and the post pass leave their own
  // matrices in this parameter.
  effect->SetMatrix(hWorldViewProjection, &AsD3DX(worldViewProjection));
  effect->SetMatrix(hModelView, &AsD3DX(modelViewCopy));
  effect->SetMatrix(hView, &AsD3DX(viewCopy));

  // Base pass.
  device->SetTexture(0, furColorTexture ? furColorTexture->getTextureD3D9() : nullptr);
  LinearStage(device, 0);
  device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 16);
  // With culling off, both sides of the surface and of the shells are drawn.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The base surface is drawn opaque and before the shells, so that they blend over its colour.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  effect->SetTechnique("RenderMeshFlat");
  effect->SetFloat(hUVScale, 1.0f);
  device->SetVertexDeclaration(furShellProgram->vertexDeclaration9);
  DrawPasses(effect, furryMesh2);

  // Shells: the layer texture changes only when the layer index does.
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  LinearStage(device, 1);
  device->SetSamplerState(1, D3DSAMP_MAXANISOTROPY, 16);
  effect->SetTechnique("RenderMeshFur");
  effect->SetFloat(hUVScale, 1.0f);
  const int layers = ActiveFurLayerCount();
  IDirect3DTexture9 *bound = nullptr;
  // Shells are drawn from the innermost outwards, so each one blends over those beneath it.
  for (int i = 0; i < g_app.furShellCount; ++i) {
    const int shells = g_app.furShellCount;
    // Runs from 1/shells up to 1 and never 0: four shells give 0.25, 0.5, 0.75 and 1, so the last
    // one reaches the full furLength.
    const float f = static_cast<float>(i + 1) / static_cast<float>(shells);
    effect->SetFloat(hFurLength, g_app.furLength * f);
    effect->SetFloat(hLayer, f);
    const int index = FurLayerForShell(i, shells, layers);
    // An index past the active layers, or no layer set at all, gives no layer; the shell is still
    // drawn, with whatever stage 1 holds.
    cTexture *layer = (g_app.furLayersActive && index < layers) ? g_app.furLayersActive[index] : nullptr;
    IDirect3DTexture9 *texture = layer ? layer->getTextureD3D9() : nullptr;
    // Neighbouring shells can share a layer, and then the texture is not set again. `bound` starts
    // null, so the first layer found is set.
    if (texture && texture != bound) {
      bound = texture;
      device->SetTexture(1, bound);
    }
    DrawPasses(effect, furryMesh);
  }
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetSamplerState(0, D3DSAMP_MAXANISOTROPY, 1);
  device->SetSamplerState(1, D3DSAMP_MAXANISOTROPY, 1);
}

void cNyx5Demo_D3D9::frame(float frameDt) {
  if (!renderWindow || !device) return;
  const int w = clientWidth, h = clientHeight;
  // This running total drives both the object's swaying and the blur's elapsedTime, so the motion
  // follows time and not the frame count.
  sceneTime += frameDt;

  // Maps are exchanged before any scene is begun. The callback captures nothing, so the device
  // reaches it through the pointer argument.
  if (LoadFlag(g_runOptions.fur_custom_diffuse_map_reload))
    ReloadCustomMap(furColorTexture, g_runOptions.fur_custom_diffuse_map, g_runOptions.fur_custom_diffuse_map_reload,
                    "DX9", true, false,
                    [](cTexture &t, void *dev) {
                      // Channels must be swapped before createD3D9, which uploads the pixels as
                      // they then stand.
                      SwapRedBlueForD3D(t);
                      t.setDeviceD3D9(static_cast<IDirect3DDevice9 *>(dev));
                      return t.createD3D9();
                    },
                    device);
  if (LoadFlag(g_runOptions.fur_custom_bkg_map_reload))
    ReloadCustomMap(backgroundTexture, g_runOptions.fur_custom_bkg_map, g_runOptions.fur_custom_bkg_map_reload, "DX9",
                    false, false,
                    [](cTexture &t, void *dev) {
                      SwapRedBlueForD3D(t);
                      t.setDeviceD3D9(static_cast<IDirect3DDevice9 *>(dev));
                      return t.createD3D9();
                    },
                    device);

  // Decided once for the frame, so that the begin below and the matching end take the same branch.
  // With the object hidden, the scene goes straight to the back buffer.
  const bool postPass = postFxActive && isFurryObjectVisible() && renderToSurface;
  if (postPass)
    renderToSurface->BeginScene(renderSurface, nullptr);
  else
    device->BeginScene();

  renderWindow->setViewportD3D9(0, 0, w, h);
  // Clears the target now in use, which is the off-screen one during a post pass. The black shows
  // wherever no background is drawn.
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);

  if (backgroundTexture && backgroundTexture->getTextureD3D9()) {
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetTexture(0, backgroundTexture->getTextureD3D9());
    LinearStage(device, 0);
    // The texture is multiplied by the quad's vertex colour; the stage's alpha output is disabled.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    screenQuad->draw(w, h, 0, 0);
    // Set again so that the object covers the whole window whatever viewport the quad's draw used.
    renderWindow->setViewportD3D9(0, 0, w, h);
  }

  if (isFurryObjectVisible() && furShellProgram) drawFurryObject();

  if (postPass) {
    // Ends off-screen drawing and brings back the previous target. This must come before
    // renderTexture is sampled, as a texture can't be read while it is being drawn to.
    renderToSurface->EndScene(D3DX_FILTER_NONE);
    device->BeginScene();
    d3dx::Effect9 *effect = furShellProgram ? furShellProgram->effect9 : nullptr;
    if (renderTexture && effect) {
      const D3DXVECTOR4 white(1.0f, 1.0f, 1.0f, 1.0f);
      effect->SetTechnique("PostFx");
      device->SetVertexDeclaration(furShellProgram->vertexDeclaration9);
      effect->SetVector("flat_color", &white);
      effect->SetMatrix(hWorldViewProjection, &AsD3DX(hudMatrix));
      effect->SetFloat(hElapsedTime, sceneTime);
      device->SetTexture(0, renderTexture);
      LinearStage(device, 0);
      // The back buffer was not cleared in this branch. An opaque, full-window quad without depth
      // testing replaces the old picture and ignores the old depth.
      device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
      device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
      renderWindow->setViewportD3D9(0, 0, w, h);
      DrawPasses(effect, quadMesh);
      device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    }
  }

  // Overlays come after the post pass, directly on the back buffer, so the blur does not touch
  // them.
  D3D9OverlayPainter painter(*this);
  DrawFurOverlays(*this, painter, kDirect3D9OverlayStyle, frameDt, 0);

  // Overlay quads shrink the viewport to their own rectangle; with this option on, the scene ends
  // with the full window set.
  if (g_runOptions.enable_vt_osd_fix) renderWindow->setViewportD3D9(0, 0, w, h);
  device->EndScene();
  frameReady();
  // A failure is only recorded; a later successful present does not clear the flag here.
  if (!renderWindow->presentD3D9()) presentFailed = true;
}
