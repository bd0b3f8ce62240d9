// The fur burn-in on Direct3D: cNyx5Demo_D3D9 (API code 9, one effect of
// assembly shaders), cNyx5Demo_D3D10 (API code 10, one HLSL effect) and
// cNyx5Demo_D3D11 (API code 11, eight shader programs fed by constant
// buffers the class fills). The scene is the one of the OpenGL demos:
// background, an opaque lit base surface, N translucent fur shells, the
// optional radial-blur post pass, then the overlays of fur_overlays.h, drawn
// through each class's OverlayPainter.
//
// nyx5_demo_d3d9.cpp, _d3d10.cpp and _d3d11.cpp hold one class each, in the
// same section order; nyx5_demo_d3d_common.cpp what they share. Everything
// runs on the render thread, which owns the device.
#pragma once

#include <functional>

#include "nyx5_demo.h"

struct IDirect3DDevice9;
struct IDirect3DTexture9;
struct IDirect3DSurface9;
struct ID3DXRenderToSurface;
struct ID3D10Device;
struct ID3D10Buffer;
struct ID3D10InputLayout;
struct ID3D10RenderTargetView;
struct ID3D10DepthStencilView;
struct ID3D11Device;
struct ID3D11DeviceContext;
struct ID3D11Buffer;
struct ID3D11SamplerState;
struct ID3D11RenderTargetView;
struct ID3D11DepthStencilView;
class cScreenQuadD3D9;
namespace d3dx {
class Line9;
class Effect10Variable;
}
typedef const char *D3DXHANDLE;

class cNyx5Demo_D3D9 : public cNyx5Demo {
public:
  cNyx5Demo_D3D9();
  ~cNyx5Demo_D3D9() override;

  bool init(HWND window, int width, int height) override;
  void terminate() override;
  void clearFrame() override;
  void frame(float dt) override;
  bool uploadFurLayers() override;
  bool releaseFurLayers() override;
  void swapBuffers() override;
  void begin2D(int width, int height, float zNear, float zFar) override;
  void end2D() override;
  void drawLineStrip(int count) override;
  void drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1, float width,
                int stippleFactor, unsigned short stipplePattern) override;
  void drawGraphText(int x, int y, const char *text) override;

  IDirect3DDevice9 *device;  // the render window's
  Mat44 viewCopy, projectionCopy, world, worldViewProjection, modelViewCopy;
  D3DXHANDLE hWorldViewProjection, hModelView, hProjection, hView, hWorld, hFurLength, hUVScale,
      hLayer, hElapsedTime;
  d3dx::Line9 *line;
  ID3DXRenderToSurface *renderToSurface;
  IDirect3DTexture9 *renderTexture;
  IDirect3DSurface9 *renderSurface;
  cScreenQuadD3D9 *screenQuad;

private:
  void drawFurryObject();
};

class cNyx5Demo_D3D10 : public cNyx5Demo {
public:
  cNyx5Demo_D3D10();
  ~cNyx5Demo_D3D10() override;

  bool init(HWND window, int width, int height) override;
  void terminate() override;
  void clearFrame() override;
  void frame(float dt) override;
  bool uploadFurLayers() override;
  bool releaseFurLayers() override;
  void swapBuffers() override;
  void begin2D(int width, int height, float zNear, float zFar) override;
  void end2D() override;
  void drawLineStrip(int count) override;
  void drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1, float width,
                int stippleFactor, unsigned short stipplePattern) override;
  void drawGraphText(int x, int y, const char *text) override;

  ID3D10Buffer *lineVertexBuffer;
  ID3D10Device *device;
  ID3D10RenderTargetView *renderTargetView;
  ID3D10DepthStencilView *depthStencilView;
  ID3D10InputLayout *meshLayout;
  ID3D10InputLayout *lineLayout;
  d3dx::Effect10Variable *vWorldViewProjection, *vModelView, *vView, *vWorld;
  d3dx::Effect10Variable *vElapsedTime, *vFlatPosOffset, *vFurLength, *vUVScale, *vLayer;
  d3dx::Effect10Variable *vFlatColor, *vMatEmissive, *vMatSpecular, *vMatDiffuse;
  d3dx::Effect10Variable *vTex0, *vTex1;
  Mat44 viewCopy, projectionCopy, world, worldViewProjection, modelViewCopy;

private:
  void drawFurryObject();
  bool prepareLines();
};

class cNyx5Demo_D3D11 : public cNyx5Demo {
public:
  cNyx5Demo_D3D11();
  ~cNyx5Demo_D3D11() override;

  bool init(HWND window, int width, int height) override;
  void terminate() override;
  void clearFrame() override;
  void frame(float dt) override;
  bool uploadFurLayers() override;
  bool releaseFurLayers() override;
  void swapBuffers() override;
  void begin2D(int width, int height, float zNear, float zFar) override;
  void end2D() override;
  void drawLineStrip(int count) override;
  void drawLine(const vec4 &p0, const vec4 &c0, const vec4 &p1, const vec4 &c1, float width,
                int stippleFactor, unsigned short stipplePattern) override;
  void drawGraphText(int x, int y, const char *text) override;

  ID3D11Device *device;
  ID3D11RenderTargetView *renderTargetView;
  ID3D11DepthStencilView *depthStencilView;
  ID3D11Buffer *generalBuffer;      // cbPerObject, b0
  ID3D11Buffer *furPassBuffer;      // cbFurPass, b1
  ID3D11SamplerState *samplerA;     // anisotropy 1: background, post effect, logos
  ID3D11SamplerState *samplerB;     // anisotropy 16: the furry object
  ID3D11Buffer *barBackgroundBuffer;
  ID3D11Buffer *barFillBuffer;
  ID3D11Buffer *lineVertexBuffer;
  Mat44 viewT, projectionT, worldT, worldViewProjection, modelViewCopy;
  // The programs beyond the base's slots (furShellProgram: fur,
  // radialBlurProgram: post effect, texturedQuadProgram: HUD texture,
  // colorProgram: HUD colour, baseMeshProgram: flat).
  cGpuShader *liteProgram;
  cGpuShader *phongProgram;
  cGpuShader *lineProgram;
  // The colour each bar buffer holds (the meters rewrite a buffer only
  // when its colour changes).
  float barColors[2][4];
  int barNext;

  // Writes the HUD matrix and a colour into a buffer (write-discard).
  bool writeFlat(ID3D11DeviceContext *context, ID3D11Buffer *buffer, const Mat44 &matrix,
                 const float color[4]);

private:
  void drawFurryObject(ID3D11DeviceContext *context);
  void bindProgram(ID3D11DeviceContext *context, cGpuShader *program);
};

// ------------------------------------------------ shared by the three classes

// The object's slow turn at scene time t (seconds): x = 20 cos t, plus 90
// unless the object is the vendor logo or the board, y = 15 sin t.
void TurnFurryObject(cNyx5Demo &demo);

// Pixels relative to the window centre (y up) to clip space, as a row-vector
// matrix: x / (w / 2), y / (h / 2), each half rounded toward zero.
Mat44 FurPixelMatrix(int width, int height);

// The colour of a custom map upload: red and blue swapped for Direct3D.
bool SwapRedBlueForD3D(cTexture &texture);

// Init's images on the device, red and blue swapped for Direct3D: the
// background and the fur colour (false, after an error box, when one cannot
// be made), then the logos (one that cannot be made is left out). `upload`
// gives a texture the API's device and creates it.
bool UploadDemoImagesD3D(cNyx5Demo &demo, const std::function<bool(cTexture &)> &upload);
