// The Direct3D 10 effect on a real device (Wine), read-backs as the oracle.
#include <gtest/gtest.h>

#include <cstring>

#include "d3dx_test_support.h"
#include "effect10.h"
#include "reference_effects.h"

namespace {

using d3dx_test::PixelNear;

// Eight floats, 32 bytes without padding. The field order has to agree with offsets 0, 12 and 24
// of the input layout made in SetUp.
struct MeshVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// Two triangles that fill the unit square at z = 0, with u and v equal to x and y. The matrices
// below stretch this square over clip space.
const MeshVertex kQuad[6] = {
    {0, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 0, 1, 1, 1},
    {1, 1, 0, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 1, 0, 0},
};

// Row-major, row-vector matrices (D3DX): whole clip space; its left half.
const float kWholeWindow[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
// With row vectors, x becomes x - 1 and runs from -1 to 0, while y becomes 2y - 1 and runs from -1
// to 1. In a 64-pixel window that covers columns 0 to 31.
const float kLeftHalf[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};

// Each test gets its own window, device, effect, layout and vertex buffer. A test sets variables
// by name, calls drawQuad, and checks pixels of image, which holds the latest read-back.
class Effect10Test : public ::testing::Test {
protected:
  Effect10Test() : window(64, 64) {}

  // A fatal failure here skips the test body, but TearDown still runs, so the pointers it releases
  // have to start as null.
  void SetUp() override {
    ASSERT_NE(window.hwnd, nullptr);
    ASSERT_TRUE(dev.create(window.hwnd, 64, 64));
    const char *text = d3dx::ReferenceEffect10Text();
    ID3DBlob *errors = nullptr;
    HRESULT hr = d3dx::CreateEffect10FromMemory(text, std::strlen(text), "reference", 0, dev.device, &effect, &errors);
    ASSERT_HRESULT_SUCCEEDED(hr) << (errors ? static_cast<const char *>(errors->GetBufferPointer()) : "");
    // A successful creation must leave no message blob, which also means the fixture has none to
    // release.
    ASSERT_EQ(errors, nullptr);

    D3D10_PASS_DESC pass;
    // This layout serves both techniques, because RenderHud and RenderHudTex share the vertex
    // shader RenderHudVS and thus its input signature.
    ASSERT_HRESULT_SUCCEEDED(effect->GetTechniqueByName("RenderHudTex")->GetPassByIndex(0)->GetDesc(&pass));
    const D3D10_INPUT_ELEMENT_DESC elements[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D10_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 24, D3D10_INPUT_PER_VERTEX_DATA, 0},
    };
    ASSERT_HRESULT_SUCCEEDED(dev.device->CreateInputLayout(elements, 3, pass.pIAInputSignature,
                                                           pass.IAInputSignatureSize, &layout));
    D3D10_BUFFER_DESC bd = {};
    bd.ByteWidth = sizeof kQuad;
    bd.Usage = D3D10_USAGE_IMMUTABLE;
    bd.BindFlags = D3D10_BIND_VERTEX_BUFFER;
    D3D10_SUBRESOURCE_DATA init = {kQuad, 0, 0};
    ASSERT_HRESULT_SUCCEEDED(dev.device->CreateBuffer(&bd, &init, &quad));
  }

  // Runs before the members are destroyed, so these objects are released while the device still
  // exists.
  void TearDown() override {
    d3dx_test::SafeRelease(quad);
    d3dx_test::SafeRelease(layout);
    d3dx_test::SafeRelease(effect);
  }

  // Clears to magenta first, a colour none of the tests draws, so that pixels the quad did not
  // reach can be told apart. Each pass is applied and then drawn, and the result is read back into
  // image.
  void drawQuad(const char *technique) {
    dev.clear(1, 0, 1, 1);
    const UINT stride = sizeof(MeshVertex), offset = 0;
    dev.device->IASetInputLayout(layout);
    dev.device->IASetVertexBuffers(0, 1, &quad, &stride, &offset);
    dev.device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    d3dx::Effect10Technique *t = effect->GetTechniqueByName(technique);
    D3D10_TECHNIQUE_DESC desc;
    ASSERT_HRESULT_SUCCEEDED(t->GetDesc(&desc));
    for (UINT p = 0; p < desc.Passes; ++p) {
      // Has to come before Draw: variable values set since the last Apply reach the shader here.
      ASSERT_HRESULT_SUCCEEDED(t->GetPassByIndex(p)->Apply(0));
      dev.device->Draw(6, 0);
    }
    ASSERT_TRUE(dev.read(&image));
  }

  // Makes a 2x2 texture with four equal texels, so the result does not depend on filtering or on
  // the exact coordinates. The caller owns the returned view and must release it; null means that
  // creation failed.
  ID3D10ShaderResourceView *solidTexture(uint32_t rgba) {
    // The lowest byte is red on a little-endian machine: 0xFF00FFFF is stored as FF FF 00 FF,
    // which is red 255, green 255, blue 0, alpha 255.
    uint32_t pixels[4] = {rgba, rgba, rgba, rgba};
    D3D10_TEXTURE2D_DESC td = {};
    td.Width = td.Height = 2;
    td.MipLevels = td.ArraySize = 1;
    td.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    td.SampleDesc.Count = 1;
    td.Usage = D3D10_USAGE_IMMUTABLE;
    td.BindFlags = D3D10_BIND_SHADER_RESOURCE;
    // The row pitch is 8 bytes: two pixels of 4 bytes each.
    D3D10_SUBRESOURCE_DATA init = {pixels, 8, 0};
    ID3D10Texture2D *texture = nullptr;
    ID3D10ShaderResourceView *view = nullptr;
    if (SUCCEEDED(dev.device->CreateTexture2D(&td, &init, &texture))) {
      dev.device->CreateShaderResourceView(texture, nullptr, &view);
      texture->Release();
    }
    return view;
  }

  // Members are destroyed in reverse order, so the device and its swap chain go before the window
  // they present to.
  d3dx_test::TestWindow window;
  d3dx_test::Device10 dev;
  d3dx::Effect10 *effect = nullptr;
  ID3D10InputLayout *layout = nullptr;
  ID3D10Buffer *quad = nullptr;
  d3dx::Image image;
};

// The expected values are the colour times 255: 0.25, 0.5 and 0.75 give about 64, 128 and 191. The
// second point lies near the top right corner and shows that the quad fills the window.
TEST_F(Effect10Test, VariableColourShowsInTheRenderedQuad) {
  ASSERT_HRESULT_SUCCEEDED(effect->GetVariableByName("g_worldViewProjection")->AsMatrix()->SetMatrix(kWholeWindow));
  const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  ASSERT_HRESULT_SUCCEEDED(effect->GetVariableByName("flat_color")->AsVector()->SetFloatVector(color));
  drawQuad("RenderHud");
  EXPECT_TRUE(PixelNear(image, 32, 32, 64, 128, 191));
  EXPECT_TRUE(PixelNear(image, 62, 1, 64, 128, 191));

  // A change after the first Apply reaches the shader at the next one.
  const float red[4] = {1, 0, 0, 1};
  effect->GetVariableByName("flat_color")->AsVector()->SetFloatVector(red);
  drawQuad("RenderHud");
  EXPECT_TRUE(PixelNear(image, 32, 32, 255, 0, 0));
}

// A transposed matrix would put the quad elsewhere, so one point is checked in each half: column
// 16 must be green and column 48 must keep the magenta of the clear.
TEST_F(Effect10Test, MatricesFollowTheD3DXConvention) {
  effect->GetVariableByName("g_worldViewProjection")->AsMatrix()->SetMatrix(kLeftHalf);
  const float green[4] = {0, 1, 0, 1};
  effect->GetVariableByName("flat_color")->AsVector()->SetFloatVector(green);
  drawQuad("RenderHud");
  EXPECT_TRUE(PixelNear(image, 16, 32, 0, 255, 0));
  EXPECT_TRUE(PixelNear(image, 48, 32, 255, 0, 255));
  float stored[16];
  // Reads the 64 bytes as the effect stores them. In column-major order the first four floats are
  // column 0, here 1, 0, 0, -1; an untransposed copy would have 0 at index 3.
  ASSERT_HRESULT_SUCCEEDED(effect->GetVariableByName("g_worldViewProjection")->GetRawValue(stored, 0, 64));
  EXPECT_FLOAT_EQ(stored[3], -1.0f);  // column 0 of the row-major matrix, row 3
}

// Yellow times (0.5, 1, 1) gives (0.5, 1, 0), read back as about 128, 255, 0. Only red is halved,
// so both the texture and the colour must have taken part.
TEST_F(Effect10Test, TextureVariableFeedsTheSampler) {
  effect->GetVariableByName("g_worldViewProjection")->AsMatrix()->SetMatrix(kWholeWindow);
  const float half[4] = {0.5f, 1.0f, 1.0f, 1.0f};
  effect->GetVariableByName("flat_color")->AsVector()->SetFloatVector(half);
  ID3D10ShaderResourceView *view = solidTexture(0xFF00FFFFu);  // yellow, bytes R G B A
  ASSERT_NE(view, nullptr);
  ASSERT_HRESULT_SUCCEEDED(effect->GetVariableByName("tex0")->AsShaderResource()->SetResource(view));
  view->Release();  // the variable keeps its own reference
  drawQuad("RenderHudTex");
  EXPECT_TRUE(PixelNear(image, 32, 32, 128, 255, 0));
}

// Lookups return an object even when nothing matches, so calls can be chained without null checks;
// IsValid or the E_FAIL of the last call tells. The same holds for asking a variable for the wrong
// kind, such as a vector as a matrix, and for a pass index past the end.
TEST_F(Effect10Test, UnknownNamesGiveInvalidObjectsThatDoNothing) {
  d3dx::Effect10Variable *none = effect->GetVariableByName("no_such");
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(none->IsValid());
  EXPECT_EQ(none->AsMatrix()->SetMatrix(kWholeWindow), E_FAIL);
  EXPECT_FALSE(effect->GetVariableByName("flat_color")->AsMatrix()->IsValid());
  EXPECT_FALSE(effect->GetVariableByName("g_worldViewProjection")->AsShaderResource()->IsValid());
  EXPECT_TRUE(effect->GetVariableByName("tex0")->AsShaderResource()->IsValid());
  d3dx::Effect10Technique *t = effect->GetTechniqueByName("NoSuch");
  EXPECT_FALSE(t->IsValid());
  EXPECT_FALSE(t->GetPassByIndex(0)->IsValid());
  EXPECT_EQ(t->GetPassByIndex(0)->Apply(0), E_FAIL);
  EXPECT_FALSE(effect->GetTechniqueByName("RenderHud")->GetPassByIndex(1)->IsValid());
  EXPECT_EQ(effect->GetTechniqueCount(), 2u);
}

// Derives the layout from the pass's signature instead of writing it by hand and expects what
// SetUp uses. NORMAL must be listed although the shader does not read it; without its 12 bytes
// TEXCOORD would start at 12 and the stride would be 20.
TEST_F(Effect10Test, InputLayoutFromTheSignatureMatchesTheMeshVertex) {
  D3D10_PASS_DESC pass;
  ASSERT_HRESULT_SUCCEEDED(effect->GetTechniqueByName("RenderHud")->GetPassByIndex(0)->GetDesc(&pass));
  d3dx::ShaderInfo info;
  std::string error;
  ASSERT_TRUE(d3dx::ReflectShader(pass.pIAInputSignature, pass.IAInputSignatureSize, &info, &error)) << error;
  uint32_t stride = 0;
  std::vector<d3dx::InputElement> elements = d3dx::InputElementsFromSignature(info.inputs, &stride);
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[1].semantic, "NORMAL");
  EXPECT_EQ(elements[2].format, DXGI_FORMAT_R32G32_FLOAT);
  EXPECT_EQ(elements[2].offset, 24u);
  EXPECT_EQ(stride, 32u);
}

// reason is a part of the expected message, not the whole of it. Both pointers are borrowed, so
// the strings behind them must outlive the table.
struct BadEffect {
  const char *text;
  const char *reason;
};

// The three cases fail in different ways: a function body the compiler must reject, a pixel
// profile given to SetVertexShader, and a technique without passes. The first relies on a compiler
// that lacks frac.
TEST_F(Effect10Test, FailuresComeBackWithTheirText) {
  const char *pass = "\ntechnique10 T { pass P0 { SetVertexShader(CompileShader(vs_4_0, VS())); "
                     "SetPixelShader(CompileShader(ps_4_0, PS())); } }";
  const std::string unknownIntrinsic =
      std::string("float4 VS(float3 p : POSITION) : SV_POSITION { return float4(frac(p), 1); }\n"
                  "float4 PS() : SV_Target { return 1; }") + pass;
  const std::string wrongProfile =
      "float4 VS() : SV_POSITION { return 0; }\n"
      "technique10 T { pass P0 { SetVertexShader(CompileShader(ps_4_0, VS())); } }";
  const BadEffect cases[] = {
      {unknownIntrinsic.c_str(), "frac"},
      {wrongProfile.c_str(), "does not fit a vertex shader"},
      {"technique10 T { }", "line 1: technique T has no pass"},
  };
  for (const BadEffect &c : cases) {
    d3dx::Effect10 *made = nullptr;
    ID3DBlob *errors = nullptr;
    // On failure the effect pointer must stay null and the message blob must be set; the caller
    // then owns that blob.
    EXPECT_TRUE(FAILED(d3dx::CreateEffect10FromMemory(c.text, std::strlen(c.text), "bad", 0, dev.device, &made, &errors)));
    EXPECT_EQ(made, nullptr);
    ASSERT_NE(errors, nullptr) << c.text;
    std::string text = static_cast<const char *>(errors->GetBufferPointer());
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    errors->Release();
  }
}

}  // namespace
