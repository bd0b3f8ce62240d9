// Pictures for a person to look at: a lit, textured torus with a line of
// text and a small graph on Direct3D 9, 10 and 11, written as PNG files
// ("snapshots/d3d9_torus_text.png", ..._d3d10_..., ..._d3d11_... in the
// test's working directory). The checks only make sure that the picture is
// not empty; the look is for the eye.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "d3d_scene.h"
#include "matrix.h"

namespace {

using d3dtest::Scene;

// Other numbers depend on this size: the projection's aspect of 1.0 needs a square picture, and
// the region counted at the end is written for 256 pixels.
const int kSize = 256;

// Direct3D 9: diffuse light in the vertex shader (assembly).
const char kLit9[] = R"(
float4x4 g_worldViewProjection : register(vs, c0);
float4x4 g_matWorld : register(vs, c4);
float4 lightDir : register(vs, c8) = {0.3, 0.5, 0.81, 0};
sampler2D colorSampler : register(s0);

VertexShader LitVS = asm
{
    vs_2_0
    dcl_position v0
    dcl_normal v1
    dcl_texcoord v2
    def c9, 0.2, 0.8, 0.0, 1.0
    def c10, 4.0, 2.0, 0.0, 0.0
    m4x4 oPos, v0, c0
    m3x3 r0.xyz, v1, c4
    nrm r1.xyz, r0
    dp3 r2.x, r1, c8
    max r2.x, r2.x, c9.z
    mad oD0, r2.x, c9.y, c9.x
    mul oT0.xy, v2, c10
};

PixelShader LitPS = asm
{
    ps_2_0
    dcl v0
    dcl t0.xy
    dcl_2d s0
    texld r0, t0, s0
    mul r0, r0, v0
    mov r0.w, c0.w
    mov oC0, r0
};

float4 opaque : register(ps, c0) = {1, 1, 1, 1};

technique Lit
{
    pass P0 { VertexShader = (LitVS); PixelShader = (LitPS); }
}
)";

// Direct3D 10 and 11: the same lighting in HLSL.
const char kLitHlsl[] = R"(
cbuffer LitParams : register(b0)
{
    float4x4 g_worldViewProjection;
    float4x4 g_matWorld;
    float4 lightDir;
};
Texture2D tex0 : register(t0);
// Wrapping matters: the texture repeats around the torus. (The block is
// read by the Direct3D 10 effect; D3DCompile takes and ignores it.)
SamplerState samLinear : register(s0)
{
    Filter = MIN_MAG_MIP_LINEAR;
    AddressU = Wrap;
    AddressV = Wrap;
};

struct VSI { float3 p : POSITION; float3 n : NORMAL; float2 uv : TEXCOORD0; };
struct PSI { float4 p : SV_POSITION; float2 uv : TEXCOORD0; float light : TEXCOORD1; };

PSI LitVS(VSI i)
{
    PSI o;
    o.p = mul(float4(i.p, 1.0), g_worldViewProjection);
    float3 n = normalize(mul(float4(i.n, 0.0), g_matWorld).xyz);
    o.light = 0.2 + 0.8 * saturate(dot(n, lightDir.xyz));
    o.uv = i.uv * float2(4.0, 2.0);
    return o;
}

float4 LitPS(PSI i) : SV_Target
{
    return float4(tex0.Sample(samLinear, i.uv).rgb * i.light, 1.0);
}
)";

// Kept apart from the shared HLSL because only the Direct3D 10 branch appends it, to build one
// effect. The Direct3D 11 branch compiles LitVS and LitPS by entry point name and needs no
// technique.
const char kLit10[] = R"(
technique10 Lit
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, LitVS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, LitPS()));
    }
}
)";

// A checkerboard with a gradient, decoded-image style (red, green, blue),
// swapped for the Direct3D uploads.
void MakeTexture(cTexture &texture) {
  texture.allocRGB(128, 128);
  for (uint32_t y = 0; y < 128; ++y) {
    for (uint32_t x = 0; x < 128; ++x) {
      // Rows are tightly packed at three bytes a pixel, so pixel (1, 2) starts at byte (2 * 128 +
      // 1) * 3 = 771.
      uint8_t *p = texture.rgb + (y * 128 + x) * 3;
      // Tiles are 16 pixels wide: (0, 0) gives 0 + 0 and is light, (16, 0) gives 1 + 0 and is
      // dark, (16, 16) gives 2 and is light again.
      const bool light = ((x / 16) + (y / 16)) % 2 == 0;
      p[0] = uint8_t(light ? 240 : 40);
      // The gradients stay within a byte: 150 + 127 / 2 is 213 at most, and 120 + 127 in the next
      // line is 247.
      p[1] = uint8_t(light ? 150 + x / 2 : 60);
      p[2] = uint8_t(light ? 40 : 120 + y);
    }
  }
  texture.swapRedBlueRGB();
}

// The demos' convention: OpenGL matrices handed unchanged to Direct3D and
// multiplied world x view x projection.
void Matrices(float world[16], float wvp[16]) {
  Mat44 projection, view, model;
  projection.Mat44Perspective(45.0f, 1.0f, 1.0f, 100.0f, 0.00001f);
  const float eye[3] = {0, 0, 6}, target[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  view.Mat44LookAt(eye, target, up);
  model.Mat44RotationEuler(60.0f, 20.0f, 0.0f);
  // No transpose is needed: a column-major matrix for column vectors has the same memory layout as
  // a row-major one for row vectors. Only the order of multiplication turns round, so world comes
  // first.
  D3DXMATRIX w(model.m), v(view.m), p(projection.m), wv, all;
  D3DXMatrixMultiply(&wv, &w, &v);
  D3DXMatrixMultiply(&all, &wv, &p);
  std::memcpy(world, model.m, 64);
  std::memcpy(wvp, static_cast<const float *>(all), 64);
}

class SnapshotD3D : public ::testing::TestWithParam<int> {};

// Draws one frame per API. The setup and the clear are shared, the torus is drawn by the branch
// for the API, then the graph and the text go on top through the scene's helpers. The picture is
// read back only after scene.end().
TEST_P(SnapshotD3D, TexturedTorusWithText) {
  const int api = GetParam();
  Scene scene(api, kSize, kSize);
  ASSERT_TRUE(scene.ok()) << scene.error();
  NYX5_RenderWindow &rw = scene.rw();

  cTexture texture;
  MakeTexture(texture);
  ASSERT_TRUE(scene.upload(texture));
  cMesh torus;
  torus.createTorus(1.5f, 0.6f, 48);
  scene.give(torus);
  float world[16], wvp[16];
  Matrices(world, wvp);
  // Direct3D 9 does not get this array: its effect declares the same four values as the default of
  // lightDir, so change both together. The length is about 0.998, which is why the shaders use it
  // without normalizing.
  const float light[4] = {0.3f, 0.5f, 0.81f, 0.0f};

  cGpuShader lit;
  // At most the objects of one branch are created, so these start as null and the releases at the
  // end meet null pointers; for Direct3D 9 all three stay null.
  ID3D10InputLayout *layout10 = nullptr;
  ID3D11Buffer *constants11 = nullptr;
  ID3D11SamplerState *sampler11 = nullptr;
  scene.window().clear(0.05f, 0.08f, 0.15f);
  scene.begin();
  if (api == 9) {
    lit.setDeviceD3D9(rw.device9);
    // The size leaves out the literal's terminating zero.
    ASSERT_TRUE(lit.createShaderFromMemoryEffectD3D9(kLit9, sizeof kLit9 - 1)) << lit.getErrorLog();
    IDirect3DDevice9 *device = rw.device9;
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetVertexDeclaration(scene.shader().vertexDeclaration9);
    device->SetTexture(0, texture.texture9);
    // Only the filters are set. Direct3D 9 wraps texture coordinates by default, and the shader
    // needs that because it scales them by 4 and 2.
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    D3DXMATRIX m(wvp), w(world);
    // The matrices go in before the pass begins, so that it starts with them, and the draw has to
    // stay between BeginPass() and EndPass().
    lit.effect9->SetMatrix("g_worldViewProjection", &m);
    lit.effect9->SetMatrix("g_matWorld", &w);
    UINT passes = 0;
    lit.effect9->Begin(&passes, 0);
    lit.effect9->BeginPass(0);
    EXPECT_TRUE(torus.renderD3D9());
    lit.effect9->EndPass();
    lit.effect9->End();
    // A bound texture stays referenced by the device and would still be on stage 0 when the graph
    // and the text are drawn.
    device->SetTexture(0, nullptr);
  } else if (api == 10) {
    lit.setDeviceD3D10(rw.device10);
    const std::string text = std::string(kLitHlsl) + kLit10;
    ASSERT_TRUE(lit.createShaderFromMemoryEffectD3D10(text.c_str(), static_cast<int>(text.size())))
        << lit.getErrorLog();
    d3dx::Effect10 *effect = lit.effect10;
    effect->GetVariableByName("g_worldViewProjection")->AsMatrix()->SetMatrix(wvp);
    effect->GetVariableByName("g_matWorld")->AsMatrix()->SetMatrix(world);
    effect->GetVariableByName("lightDir")->AsVector()->SetFloatVector(light);
    effect->GetVariableByName("tex0")->AsShaderResource()->SetResource(texture.view10);
    D3D10_PASS_DESC pass;
    // The pass description carries the vertex shader's input signature, which CreateInputLayout()
    // below checks the elements against.
    effect->GetTechniqueByName("Lit")->GetPassByIndex(0)->GetDesc(&pass);
    // Offsets follow from the sizes: three floats of position take bytes 0 to 11, three of normal
    // 12 to 23, and two texture coordinates 24 to 31. They must agree with the torus's vertex
    // data.
    const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 24, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    ASSERT_HRESULT_SUCCEEDED(rw.device10->CreateInputLayout(elements, 3, pass.pIAInputSignature,
                                                            pass.IAInputSignatureSize, &layout10));
    rw.enableDepthTestD3D10();
    rw.setRasterizerD3D10();
    rw.setBlendOffD3D10();
    rw.device10->IASetInputLayout(layout10);
    EXPECT_TRUE(torus.bindD3D10());
    // Apply() puts the pass's shaders and values on the device, so it has to follow the setters
    // above and come before the draw.
    effect->GetTechniqueByName("Lit")->GetPassByIndex(0)->Apply(0);
    EXPECT_TRUE(torus.drawD3D10());
  } else {
    lit.setDeviceD3D11(rw.device11);
    ASSERT_TRUE(lit.createVertexShaderFromMemoryD3D11(kLitHlsl, sizeof kLitHlsl - 1, "LitVS", nullptr, 0))
        << lit.getErrorLog();
    ASSERT_TRUE(lit.createPixelShaderFromMemoryD3D11(kLitHlsl, sizeof kLitHlsl - 1, "LitPS")) << lit.getErrorLog();
    // cbuffer: two column-major matrices (the transposes) and the light.
    float data[36];
    // Describes where each matrix lies in the constant buffer: bytes 0 to 63 and 64 to 127. The
    // light follows at float 32, which is byte 128, and the total of 36 floats is 144 bytes, a
    // multiple of 16 as Direct3D 11 requires. The order must match the cbuffer in the shader.
    const d3dx::ShaderVariableInfo m0 = {"", 0, 64, d3dx::VariableClass::MatrixColumns, 4, 4, false};
    const d3dx::ShaderVariableInfo m1 = {"", 64, 64, d3dx::VariableClass::MatrixColumns, 4, 4, false};
    d3dx::WriteMatrix(reinterpret_cast<uint8_t *>(data), m0, wvp);
    d3dx::WriteMatrix(reinterpret_cast<uint8_t *>(data), m1, world);
    std::memcpy(data + 32, light, 16);
    D3D11_BUFFER_DESC bd = {};
    bd.ByteWidth = sizeof data;
    bd.Usage = D3D11_USAGE_DEFAULT;
    bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    D3D11_SUBRESOURCE_DATA init = {data, 0, 0};
    ASSERT_HRESULT_SUCCEEDED(rw.device11->CreateBuffer(&bd, &init, &constants11));
    D3D11_SAMPLER_DESC sd = {};
    sd.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sd.AddressU = sd.AddressV = sd.AddressW = D3D11_TEXTURE_ADDRESS_WRAP;
    // Zero is not a valid comparison function, so the cleared structure needs a value here even
    // though this filter compares nothing.
    sd.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
    // Left at zero, this would limit sampling to the largest mip level.
    sd.MaxLOD = D3D11_FLOAT32_MAX;
    ASSERT_HRESULT_SUCCEEDED(rw.device11->CreateSamplerState(&sd, &sampler11));
    ID3D11DeviceContext *context = rw.immediateContext11;
    rw.enableDepthTestD3D11();
    rw.setRasterizerD3D11();
    rw.setBlendOffD3D11();
    context->VSSetConstantBuffers(0, 1, &constants11);
    context->PSSetShaderResources(0, 1, &texture.view11);
    context->PSSetSamplers(0, 1, &sampler11);
    context->IASetInputLayout(lit.getInputLayoutD3D11());
    lit.bindD3D11();
    EXPECT_TRUE(torus.renderD3D11());
  }

  // A small graph and the text over it.
  cPolyline graph;
  graph.setColor(0.0f, 1.0f, 0.2f, 1.0f);
  graph.setScreenSize(kSize, kSize);  // before the points: their screen positions use it
  graph.setNumPoints(40);
  for (uint32_t i = 0; i < 40; ++i) {
    // x runs from -110 to 104.5 in steps of 5.5. The factor (i * 7) % 5 repeats 0, 2, 4, 1, 3, so
    // y goes -100, -76, -52, -88, -64 and draws a zigzag.
    const vec4 p = {-110.0f + 5.5f * i, -100.0f + 12.0f * float((i * 7) % 5), 0.0f, 1.0f};
    graph.setPoint(i, &p);
  }
  scene.drawPolyline(graph, 0, 0);
  cFont font;
  ASSERT_TRUE(scene.createFont(font, 14));
  const float white[4] = {1, 1, 1, 1};
  const float amber[4] = {1.0f, 0.7f, 0.2f, 1.0f};
  const std::string title = std::string("Vexa Emberon - Direct3D ") + std::to_string(api);
  scene.text(font, 8, 8, white, title.c_str());
  // The literal is split because a hex escape takes every hex digit that follows: written in one
  // piece, the C would become part of the character code.
  scene.text(font, 8, 26, amber, "GPU 0: 72\xB0" "C");
  scene.end();

  d3dx::Image image;
  ASSERT_TRUE(scene.read(&image));
  // The result is ignored since the call also fails when the directory already exists; if it is
  // really missing, writing the PNG below fails the test.
  CreateDirectoryA("snapshots", nullptr);
  const std::string path = std::string("snapshots/d3d") + std::to_string(api) + "_torus_text.png";
  ASSERT_NE(stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4), 0);
  std::printf("wrote %s\n", path.c_str());

  // Not empty: the torus covers the centre region with lit texture, the
  // text is in the top-left corner.
  int litPixels = 0;
  // The region holds 128 x 64 = 8192 pixels. The clear colour sums to about 71 over the three
  // channels, well below 150, so plain background is not counted.
  for (int y = 96; y < 160; ++y)
    for (int x = 64; x < 192; ++x)
      if (image.at(x, y, 0) + image.at(x, y, 1) + image.at(x, y, 2) > 150) ++litPixels;
  EXPECT_GT(litPixels, 1000) << "the torus is missing";
  EXPECT_GT(d3dtest::FindTinted(image, 255, 255, 255).count, 30) << "the text is missing";

  SafeRelease(layout10);
  SafeRelease(constants11);
  SafeRelease(sampler11);
}

INSTANTIATE_TEST_SUITE_P(Apis, SnapshotD3D, ::testing::Values(9, 10, 11),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return std::string(d3dtest::ApiName(info.param));
                         });

}  // namespace
