// A small scene on one Direct3D API for the graphics-library tests: the
// library's own objects (cGpuShader, cMesh, cTexture, cFont, cPolyline) on
// a render window, with the reference HUD effects of platform/d3dx for the
// quads and a small line shader for polylines. Matrices are given as D3DX
// gives them (row-major, row vectors).
#pragma once

#include <d3d9.h>
#include <d3dx9.h>
#include <d3d10.h>
#include <d3d11.h>
#include <d3dcompiler.h>

#include <cstring>
#include <string>

#include "com_release.h"
#include "d3d_test_support.h"
#include "effect10.h"
#include "effect9.h"
#include "font.h"
#include "gpu_shader.h"
#include "mesh.h"
#include "polyline.h"
#include "reference_effects.h"
#include "shader_compile.h"
#include "texture.h"

namespace d3dtest {

// The HUD matrix: the unit quad onto the whole viewport.
const float kHudMatrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
// The XZ plane of createPlane(2, 2, ...) onto the whole viewport.
const float kPlaneMatrix[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.5f, 1};

// Lines of pixels relative to the window centre (y up) for polylines on
// Direct3D 10 and 11: position float3 and colour float4.
const char kLineShader[] = R"(
cbuffer LineParams : register(b0)
{
    float4 pixelScale;   // 2 / width, 2 / height
};
struct LineVertex { float3 position : POSITION; float4 color : COLOR; };
struct LinePixel { float4 position : SV_POSITION; float4 color : COLOR; };
LinePixel LineVS(LineVertex v)
{
    LinePixel o;
    o.position = float4(v.position.x * pixelScale.x, v.position.y * pixelScale.y, 0.5, 1.0);
    o.color = v.color;
    return o;
}
float4 LinePS(LinePixel p) : SV_Target { return p.color; }
)";

// Hides the choice of API behind one set of drawing calls, so a test can run the same steps on
// Direct3D 9, 10 and 11. Construction picks one of the init methods, and the objects of the other
// two APIs stay null. Callers check ok() before drawing, bracket the drawing with begin and end,
// and fetch the result with read.
class Scene {
public:
  explicit Scene(int api, int width = 96, int height = 64)
      : api_(api), window_(api, width, height) {
    // Without a window there is no device to initialise, so ok_ stays false and error_ stays
    // empty.
    if (!window_.ok()) return;
    NYX5_RenderWindow &rw = window_.window();
    if (api == 9) ok_ = init9(rw);
    else if (api == 10) ok_ = init10(rw);
    else ok_ = init11(rw);
  }

  // Runs before the members are destroyed, so the device in window_ still exists while these
  // objects are released.
  ~Scene() {
    shader_.release();
    lineShader_.release();
    SafeRelease(constants11_);
    SafeRelease(lineConstants11_);
    SafeRelease(sampler11_);
    SafeRelease(layout10_);
    SafeRelease(lineLayout10_);
    SafeRelease(lineVs10_);
    SafeRelease(linePs10_);
    SafeRelease(lineConstants10_);
  }

  bool ok() const { return ok_; }
  int api() const { return api_; }
  D3DWindow &window() { return window_; }
  NYX5_RenderWindow &rw() { return window_.window(); }
  cGpuShader &shader() { return shader_; }
  std::string error() const { return error_; }

  // Gives an object the device of this scene's API.
  template <class T>
  void give(T &object) {
    // T needs all three setters, because every branch is compiled whatever the API. The drawing
    // methods call this each time, as the mesh or line may come from outside the scene.
    if (api_ == 9) object.setDeviceD3D9(rw().device9);
    else if (api_ == 10) object.setDeviceD3D10(rw().device10);
    else object.setDeviceD3D11(rw().device11);
  }

  bool upload(cTexture &texture) {
    // The device has to be set before the texture can be created on it.
    give(texture);
    return api_ == 9 ? texture.createD3D9() : api_ == 10 ? texture.createD3D10() : texture.createD3D11();
  }

  void viewport(int x, int y, int w, int h) {
    if (api_ == 9) rw().setViewportD3D9(x, y, w, h);
    else if (api_ == 10) rw().setViewportD3D10(x, y, w, h);
    else rw().setViewportD3D11(x, y, w, h);
  }

  void begin() {
    // Direct3D 10 and 11 have no scene bracket, so begin and end do nothing there.
    if (api_ == 9) rw().device9->BeginScene();
  }
  void end() {
    if (api_ == 9) rw().device9->EndScene();
  }

  // Draws mesh through the reference HUD effect: the flat colour alone
  // (texture null) or the texture times the colour, with matrix (D3DX
  // convention) in g_worldViewProjection.
  void drawMesh(cMesh &mesh, const float matrix[16], const float colour[4], cTexture *texture) {
    give(mesh);
    if (api_ == 9) {
      d3dx::Effect9 *effect = shader_.effect9;
      IDirect3DDevice9 *device = rw().device9;
      device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
      device->SetVertexDeclaration(shader_.vertexDeclaration9);
      // The texture is bound straight to stage 0, not through an effect parameter, and is unbound
      // after the draw so that the device does not keep a reference to it.
      device->SetTexture(0, texture ? texture->texture9 : nullptr);
      D3DXMATRIX m(matrix);
      effect->SetMatrix("g_worldViewProjection", &m);
      D3DXVECTOR4 c(colour[0], colour[1], colour[2], colour[3]);
      effect->SetVector("flat_color", &c);
      effect->SetTechnique(texture ? "RenderHudTex" : "RenderHud");
      UINT passes = 0;
      effect->Begin(&passes, 0);
      // The mesh is drawn once for each pass the chosen technique reports, inside that pass's
      // BeginPass and EndPass.
      for (UINT p = 0; p < passes; ++p) {
        effect->BeginPass(p);
        mesh.renderD3D9();
        effect->EndPass();
      }
      effect->End();
      device->SetTexture(0, nullptr);
    } else if (api_ == 10) {
      d3dx::Effect10 *effect = shader_.effect10;
      rw().disableDepthTestD3D10();
      rw().setRasterizerD3D10();
      rw().setBlendOffD3D10();
      // The effect's variables are set before Apply, which is what passes their values on to the
      // device; changes made after it would miss this draw.
      effect->GetVariableByName("g_worldViewProjection")->AsMatrix()->SetMatrix(matrix);
      effect->GetVariableByName("flat_color")->AsVector()->SetFloatVector(colour);
      effect->GetVariableByName("tex0")->AsShaderResource()->SetResource(texture ? texture->view10 : nullptr);
      // This layout was built from the signature of RenderHudTex and serves RenderHud as well.
      rw().device10->IASetInputLayout(layout10_);
      mesh.bindD3D10();
      d3dx::Effect10Technique *t = effect->GetTechniqueByName(texture ? "RenderHudTex" : "RenderHud");
      t->GetPassByIndex(0)->Apply(0);
      mesh.drawD3D10();
    } else {
      ID3D11DeviceContext *context = rw().immediateContext11;
      rw().disableDepthTestD3D11();
      rw().setRasterizerD3D11();
      rw().setBlendOffD3D11();
      // The constants are written first and then bound at slot 0 of both stages, as the vertex
      // shader needs the matrix and the pixel shader the colour.
      writeConstants11(matrix, colour);
      context->VSSetConstantBuffers(0, 1, &constants11_);
      context->PSSetConstantBuffers(0, 1, &constants11_);
      context->PSSetSamplers(0, 1, &sampler11_);
      ID3D11ShaderResourceView *view = texture ? texture->view11 : nullptr;
      // With no texture a null view is bound, which clears what an earlier draw left in slot 0.
      context->PSSetShaderResources(0, 1, &view);
      context->IASetInputLayout(shader_.getInputLayoutD3D11());
      shader_.bindD3D11();
      // Must follow bindD3D11, which binds the shader pair of shader_; this swaps the flat-colour
      // pixel shader for the textured one.
      if (texture) context->PSSetShader(texturePs11_.pixelShader11, nullptr, 0);
      mesh.renderD3D11();
    }
  }

  // The unit quad over the pixel rectangle (x, y, w, h).
  void drawQuad(int x, int y, int w, int h, const float colour[4], cTexture *texture) {
    // The quad is placed by the viewport and not by the matrix. kHudMatrix takes x to 2x - 1 and y
    // to 2y - 1, so corner (0, 0) lands on (-1, -1) and (1, 1) on (1, 1), the corners of whatever
    // viewport is set. The full window is restored afterwards for the next draw.
    viewport(x, y, w, h);
    drawMesh(quad_, kHudMatrix, colour, texture);
    viewport(0, 0, window_.width(), window_.height());
  }

  void drawPolyline(cPolyline &line, uint32_t first, uint32_t last) {
    give(line);
    // Direct3D 9 needs none of the line shader set up below.
    if (api_ == 9) {
      line.drawD3D9(first, last);
      return;
    }
    // Turns pixels from the centre into clip coordinates. In the default 96 x 64 window the scale
    // is 2/96 and 2/64, so the point (48, 32) becomes (1, 1), the top right corner.
    const float scale[4] = {2.0f / window_.width(), 2.0f / window_.height(), 0, 0};
    if (api_ == 10) {
      ID3D10Device *device = rw().device10;
      rw().disableDepthTestD3D10();
      rw().setBlendOffD3D10();
      device->UpdateSubresource(lineConstants10_, 0, nullptr, scale, 0, 0);
      device->VSSetConstantBuffers(0, 1, &lineConstants10_);
      device->VSSetShader(lineVs10_);
      // Device state lasts from draw to draw, so a geometry shader left bound by an earlier one
      // would otherwise run on the lines.
      device->GSSetShader(nullptr);
      device->PSSetShader(linePs10_);
      device->IASetInputLayout(lineLayout10_);
      line.drawD3D10(first, last);
    } else {
      ID3D11DeviceContext *context = rw().immediateContext11;
      rw().disableDepthTestD3D11();
      rw().setBlendOffD3D11();
      context->UpdateSubresource(lineConstants11_, 0, nullptr, scale, 0, 0);
      context->VSSetConstantBuffers(0, 1, &lineConstants11_);
      context->IASetInputLayout(lineShader_.getInputLayoutD3D11());
      lineShader_.bindD3D11();
      line.drawD3D11(first, last);
    }
  }

  bool createFont(cFont &font, int height) {
    give(font);
    // Gives the font the whole window, so text positions are window pixels.
    font.setViewport(0, 0, window_.width(), window_.height());
    return api_ == 9 ? font.createD3D9(0, height, "Arial")
           : api_ == 10 ? font.createD3D10(0, height, "Arial")
                        : font.createD3D11(0, height, "Arial");
  }

  void text(cFont &font, int x, int y, const float c[4], const char *words) {
    if (api_ == 9) {
      font.beginD3D9();
      // The words go through "%s" so that a percent sign in them, as in "100%", is printed and not
      // read as a format.
      font.drawTextD3D9(x, y, c[0], c[1], c[2], c[3], "%s", words);
      font.endD3D9();
    } else if (api_ == 10) {
      font.beginD3D10();
      font.drawTextD3D10(x, y, c[0], c[1], c[2], c[3], "%s", words);
      font.endD3D10();
    } else {
      font.beginD3D11();
      font.drawTextD3D11(x, y, c[0], c[1], c[2], c[3], "%s", words);
      font.endD3D11();
    }
  }

  bool read(d3dx::Image *image) { return window_.read(image); }

private:
  bool init9(NYX5_RenderWindow &rw) {
    // The device must be set before the effect is compiled. The same order holds in init10 and
    // init11.
    shader_.setDeviceD3D9(rw.device9);
    const char *text = d3dx::ReferenceEffect9Text();
    if (!shader_.createShaderFromMemoryEffectD3D9(text, static_cast<int>(std::strlen(text)))) {
      // Falls back to a fixed word when there is no log, so error() is not empty after this
      // failure.
      error_ = shader_.getErrorLog() ? shader_.getErrorLog() : "effect";
      return false;
    }
    // The offsets describe a 32-byte vertex: position at 0, normal at 12, texture coordinates at
    // 24. Direct3D 10 uses the same layout below, and the meshes drawn here must have it.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    // Kept in shader_, where drawMesh looks for it. The result shows in the pointer, which the
    // return value tests.
    rw.device9->CreateVertexDeclaration(elements, &shader_.vertexDeclaration9);
    quad_.createQuad();
    return shader_.vertexDeclaration9 != nullptr;
  }

  bool init10(NYX5_RenderWindow &rw) {
    shader_.setDeviceD3D10(rw.device10);
    const char *text = d3dx::ReferenceEffect10Text();
    if (!shader_.createShaderFromMemoryEffectD3D10(text, static_cast<int>(std::strlen(text)))) {
      error_ = shader_.getErrorLog() ? shader_.getErrorLog() : "effect";
      return false;
    }
    D3D10_PASS_DESC pass;
    // An input layout is checked against a vertex shader's input signature; with an effect that
    // signature comes from the description of a pass.
    shader_.effect10->GetTechniqueByName("RenderHudTex")->GetPassByIndex(0)->GetDesc(&pass);
    const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 24, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    if (FAILED(rw.device10->CreateInputLayout(elements, 3, pass.pIAInputSignature, pass.IAInputSignatureSize,
                                              &layout10_)))
      return false;
    ID3DBlob *vs = nullptr, *ps = nullptr;
    if (FAILED(d3dx::CompileShader(kLineShader, sizeof kLineShader, "lines", "LineVS", "vs_4_0", 0, &vs, &error_)) ||
        FAILED(d3dx::CompileShader(kLineShader, sizeof kLineShader, "lines", "LinePS", "ps_4_0", 0, &ps, &error_)))
      return false;
    // Matches LineVertex in kLineShader: three position floats fill bytes 0 to 11, so the colour
    // starts at 12.
    const D3D10_INPUT_ELEMENT_DESC line[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    rw.device10->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), &lineVs10_);
    rw.device10->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), &linePs10_);
    // Reads the input signature out of the compiled vertex shader, so the blob must not be
    // released before this call.
    rw.device10->CreateInputLayout(line, 2, vs->GetBufferPointer(), vs->GetBufferSize(), &lineLayout10_);
    vs->Release();
    ps->Release();
    D3D10_BUFFER_DESC bd = {};
    // One float4, the pixelScale of kLineShader. Constant buffer sizes must be multiples of 16.
    bd.ByteWidth = 16;
    bd.Usage = D3D10_USAGE_DEFAULT;
    bd.BindFlags = D3D10_BIND_CONSTANT_BUFFER;
    rw.device10->CreateBuffer(&bd, nullptr, &lineConstants10_);
    quad_.createQuad();
    // The creations above are not tested one by one; a failed one shows here as a null pointer.
    return lineVs10_ && linePs10_ && lineLayout10_ && lineConstants10_;
  }

  bool init11(NYX5_RenderWindow &rw) {
    const char *text = d3dx::ReferenceShader11Text();
    const int size = static_cast<int>(std::strlen(text));
    shader_.setDeviceD3D11(rw.device11);
    // Holds just the textured pixel shader, which drawMesh swaps in. The vertex shader and input
    // layout of shader_ serve both cases.
    texturePs11_.setDeviceD3D11(rw.device11);
    lineShader_.setDeviceD3D11(rw.device11);
    const D3D11_INPUT_ELEMENT_DESC line[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    // The first failure ends the chain, so the shaders after it are not compiled.
    if (!shader_.createVertexShaderFromMemoryD3D11(text, size, "HudVS", nullptr, 0) ||
        !shader_.createPixelShaderFromMemoryD3D11(text, size, "HudPS") ||
        !texturePs11_.createPixelShaderFromMemoryD3D11(text, size, "HudPSTex") ||
        !lineShader_.createVertexShaderFromMemoryD3D11(kLineShader, sizeof kLineShader, "LineVS", line, 2) ||
        !lineShader_.createPixelShaderFromMemoryD3D11(kLineShader, sizeof kLineShader, "LinePS")) {
      const char *log = shader_.getErrorLog() ? shader_.getErrorLog() : lineShader_.getErrorLog();
      error_ = log ? log : "shaders";
      return false;
    }
    D3D11_BUFFER_DESC bd = {};
    // 64 bytes of matrix and 16 of colour, the 20 floats that writeConstants11 uploads.
    bd.ByteWidth = 80;
    bd.Usage = D3D11_USAGE_DEFAULT;
    bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    rw.device11->CreateBuffer(&bd, nullptr, &constants11_);
    // The description is reused with just the size changed, for the single float4 of the line
    // shader.
    bd.ByteWidth = 16;
    rw.device11->CreateBuffer(&bd, nullptr, &lineConstants11_);
    D3D11_SAMPLER_DESC sd = {};
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
    // The zeroed description does not do for these fields: 0 is no comparison function, and a
    // MaxLOD of 0 would hold sampling to the largest mip level.
    sd.MaxAnisotropy = 1;
    sd.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
    sd.MaxLOD = D3D11_FLOAT32_MAX;
    rw.device11->CreateSamplerState(&sd, &sampler11_);
    quad_.createQuad();
    return constants11_ && lineConstants11_ && sampler11_;
  }

  // cbPerObject: g_worldViewProjection (column-major: the transpose of the
  // row-major matrix), then flat_color.
  void writeConstants11(const float matrix[16], const float colour[4]) {
    // Floats 0 to 15 are the matrix and 16 to 19 the colour, which starts at byte 64. The
    // transpose moves the element at row r, column c from matrix[4r + c] to data[4c + r]; the -1
    // in kHudMatrix[12] (row 3, column 0) ends up in data[3].
    float data[20];
    const d3dx::ShaderVariableInfo m = {"g_worldViewProjection", 0, 64, d3dx::VariableClass::MatrixColumns, 4, 4, false};
    d3dx::WriteMatrix(reinterpret_cast<uint8_t *>(data), m, matrix);
    std::memcpy(data + 16, colour, 16);
    // The null box replaces the whole buffer, so matrix and colour have to be written together;
    // the two pitches mean nothing for a buffer.
    rw().immediateContext11->UpdateSubresource(constants11_, 0, nullptr, data, 0, 0);
  }

  int api_;
  // Declared before the shaders and the mesh. Members are destroyed in reverse order, so the
  // window and its device outlive them.
  D3DWindow window_;
  bool ok_ = false;
  std::string error_;
  cGpuShader shader_;
  cGpuShader texturePs11_;
  cGpuShader lineShader_;
  cMesh quad_;
  ID3D10InputLayout *layout10_ = nullptr;
  ID3D10InputLayout *lineLayout10_ = nullptr;
  ID3D10VertexShader *lineVs10_ = nullptr;
  ID3D10PixelShader *linePs10_ = nullptr;
  ID3D10Buffer *lineConstants10_ = nullptr;
  ID3D11Buffer *constants11_ = nullptr;
  ID3D11Buffer *lineConstants11_ = nullptr;
  ID3D11SamplerState *sampler11_ = nullptr;
};

}  // namespace d3dtest
