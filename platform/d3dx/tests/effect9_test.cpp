// The Direct3D 9 effect on a real device (Wine), read-backs as the oracle.
#include <gtest/gtest.h>

#include <cstring>

#include "d3dx_test_support.h"
#include "effect9.h"
#include "reference_effects.h"

namespace {

using d3dx_test::PixelNear;

// Field order and size are a contract: SetUp declares position at byte 0, normal at 12 and texture
// coordinates at 24, and drawQuad passes sizeof(MeshVertex), 32 bytes, as the stride. A changed
// field needs the declaration changed with it.
struct MeshVertex {
  float x, y, z, nx, ny, nz, u, v;
};

// The unit quad (0..1 in x and y) of the program's 32-byte vertex.
const MeshVertex kQuad[6] = {
    {0, 0, 0, 0, 0, 1, 0, 0}, {0, 1, 0, 0, 0, 1, 0, 1}, {1, 1, 0, 0, 0, 1, 1, 1},
    {1, 1, 0, 0, 0, 1, 1, 1}, {1, 0, 0, 0, 0, 1, 1, 0}, {0, 0, 0, 0, 0, 1, 0, 0},
};

// Row-vector matrices as D3DX writes them: the HUD matrix maps the unit quad
// onto the whole clip space; the second onto its left half.
const D3DXMATRIX kWholeWindow(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1);
// For a row vector, x' = x - 1 and y' = 2y - 1, so x from 0 to 1 lands on -1 to 0 while y still
// spans -1 to 1. The translation sits in the fourth row.
const D3DXMATRIX kLeftHalf(1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1);

// SetUp builds a 64x64 window, a device, the vertex declaration and the reference effect anew for
// each test. Tests set parameters on effect, call drawQuad, and then sample image, which holds the
// latest read-back.
class Effect9Test : public ::testing::Test {
protected:
  Effect9Test() : window(64, 64) {}

  void SetUp() override {
    // A failed ASSERT leaves SetUp at once; GoogleTest then skips the test body but still runs
    // TearDown, which is why the raw pointers below start as null.
    ASSERT_NE(window.hwnd, nullptr);
    ASSERT_TRUE(dev.create(window.hwnd));
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    ASSERT_HRESULT_SUCCEEDED(dev.device->CreateVertexDeclaration(elements, &declaration));
    const char *text = d3dx::ReferenceEffect9Text();
    ID3DXBuffer *errors = nullptr;
    HRESULT hr = d3dx::CreateEffect9(dev.device, text, static_cast<UINT>(std::strlen(text)), 0, &effect, &errors);
    // The compiler's message is added only when a buffer exists, since a failure may come without
    // one. On success errors must stay null, which the next assertion checks.
    ASSERT_HRESULT_SUCCEEDED(hr) << (errors ? static_cast<const char *>(errors->GetBufferPointer()) : "");
    ASSERT_EQ(errors, nullptr);
  }

  // Runs before the fixture's members are destroyed, so both objects are released while dev still
  // exists.
  void TearDown() override {
    d3dx_test::SafeRelease(effect);
    d3dx_test::SafeRelease(declaration);
  }

  // Clears to magenta and draws the unit quad once per pass of technique.
  void drawQuad(const char *technique) {
    // Magenta marks what no draw has covered: MatricesFollowTheD3DXConvention expects (255, 0,
    // 255) outside the quad.
    dev.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(255, 0, 255), 1.0f, 0);
    dev.device->BeginScene();
    // With culling and the depth test off, neither the winding that a matrix produces nor a depth
    // value can hide the quad.
    dev.device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev.device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev.device->SetVertexDeclaration(declaration);
    // The technique must be chosen before Begin, because the effect refuses SetTechnique until the
    // matching End. The ASSERT macros also require this helper to return void.
    ASSERT_HRESULT_SUCCEEDED(effect->SetTechnique(effect->GetTechniqueByName(technique)));
    UINT passes = 0;
    // Flags of 0 ask the effect to save the caller's state, which End then puts back;
    // EndPutsBackTheCallersShaders relies on this.
    ASSERT_HRESULT_SUCCEEDED(effect->Begin(&passes, 0));
    for (UINT p = 0; p < passes; ++p) {
      effect->BeginPass(p);
      // Two list triangles consume the six entries of kQuad straight from memory, so no vertex
      // buffer has to be created. The call has to sit between BeginPass and EndPass to be drawn
      // with the pass's shaders.
      dev.device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, kQuad, sizeof(MeshVertex));
      effect->EndPass();
    }
    effect->End();
    dev.device->EndScene();
    ASSERT_TRUE(d3dx::ReadBackD3D9(dev.device, &image));
  }

  // Gives back a 2x2 texture filled with one colour, or null when creation fails. Equal texels
  // make the sampled colour independent of coordinates and filtering. The caller owns the
  // reference and must release it.
  IDirect3DTexture9 *solidTexture(D3DCOLOR color) {
    IDirect3DTexture9 *texture = nullptr;
    if (FAILED(dev.device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)))
      return nullptr;
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    // Pitch counts bytes and may be larger than the 8 bytes of two texels, so the row is found in
    // bytes first and only then indexed as D3DCOLOR.
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x)
        reinterpret_cast<D3DCOLOR *>(static_cast<BYTE *>(locked.pBits) + y * locked.Pitch)[x] = color;
    texture->UnlockRect(0);
    return texture;
  }

  // Members are destroyed in reverse order, so the window declared first outlives the device made
  // on it.
  d3dx_test::TestWindow window;
  d3dx_test::Device9 dev;
  IDirect3DVertexDeclaration9 *declaration = nullptr;
  d3dx::Effect9 *effect = nullptr;
  d3dx::Image image;
};

TEST_F(Effect9Test, ParameterColourShowsInTheRenderedQuad) {
  D3DXHANDLE color = effect->GetParameterByName(nullptr, "flat_color");
  ASSERT_NE(color, nullptr);
  effect->SetMatrix("g_worldViewProjection", &kWholeWindow);  // a name serves as a handle
  D3DXVECTOR4 value(0.25f, 0.5f, 0.75f, 1.0f);
  ASSERT_HRESULT_SUCCEEDED(effect->SetVector(color, &value));
  drawQuad("RenderHud");
  // Channels scale by 255: 0.25 gives 63.75, 0.5 gives 127.5 and 0.75 gives 191.25, hence 64, 128
  // and 191. The second sample, close to a corner, shows that the quad fills the window and not
  // just its middle.
  EXPECT_TRUE(PixelNear(image, 32, 32, 64, 128, 191));
  EXPECT_TRUE(PixelNear(image, 1, 62, 64, 128, 191));
}

TEST_F(Effect9Test, MatricesFollowTheD3DXConvention) {
  // A translation in the fourth row only works out when the registers hold
  // the matrix's columns (mul(v, M) with v a row vector).
  effect->SetMatrix("g_worldViewProjection", &kLeftHalf);
  D3DXVECTOR4 green(0, 1, 0, 1);
  effect->SetVector("flat_color", &green);
  drawQuad("RenderHud");
  // The left half covers pixel columns 0 to 31, so column 16 must be green and column 48 must
  // still show the clear colour.
  EXPECT_TRUE(PixelNear(image, 16, 32, 0, 255, 0));
  EXPECT_TRUE(PixelNear(image, 48, 32, 255, 0, 255));

  float registers[16];
  // Element 4n + k is component k of register cn. Had the matrix been copied row by row, index 3
  // would hold 0 and index 12 would hold -1, so these two checks tell the layouts apart.
  ASSERT_HRESULT_SUCCEEDED(effect->GetRegisterValues("g_worldViewProjection", registers));
  EXPECT_FLOAT_EQ(registers[3], -1.0f);  // c0.w = M._41
  EXPECT_FLOAT_EQ(registers[12], 0.0f);  // c3.x = M._14
}

TEST_F(Effect9Test, IntParameterDrivesTheLoopCount) {
  effect->SetMatrix("g_worldViewProjection", &kWholeWindow);
  D3DXVECTOR4 step(0.1f, 0.2f, 0.05f, 0.0f);
  effect->SetVector("flat_color", &step);
  // The expected colour is step added once per iteration: 0.1, 0.2 and 0.05 times 255 give 26, 51
  // and 13 for one pass of the loop, and 76.5, 153 and 38.25 round to 77, 153 and 38 for three.
  const struct {
    int count;
    int r, g, b;
  } rows[] = {{1, 26, 51, 13}, {3, 77, 153, 38}};
  for (const auto &row : rows) {
    ASSERT_HRESULT_SUCCEEDED(effect->SetInt("repeat_count", row.count));
    drawQuad("RenderRepeat");
    EXPECT_TRUE(PixelNear(image, 32, 32, row.r, row.g, row.b)) << "count " << row.count;
  }
}

TEST_F(Effect9Test, TextureGoesToItsSamplerAndAnUnsetOneLeavesTheStage) {
  effect->SetMatrix("g_worldViewProjection", &kWholeWindow);
  D3DXVECTOR4 white(1, 1, 1, 1);
  effect->SetVector("flat_color", &white);
  IDirect3DTexture9 *red = solidTexture(D3DCOLOR_ARGB(255, 255, 0, 0));
  IDirect3DTexture9 *green = solidTexture(D3DCOLOR_ARGB(255, 0, 255, 0));
  ASSERT_NE(red, nullptr);
  ASSERT_NE(green, nullptr);
  // The caller's stage texture is used while the parameter has none.
  dev.device->SetTexture(0, red);
  drawQuad("RenderHudTex");
  EXPECT_TRUE(PixelNear(image, 32, 32, 255, 0, 0));
  // The parameter is addressed by its sampler name, and its texture must now win over the red one
  // that the caller left on stage 0.
  ASSERT_HRESULT_SUCCEEDED(effect->SetTexture("colorSampler", green));
  drawQuad("RenderHudTex");
  EXPECT_TRUE(PixelNear(image, 32, 32, 0, 255, 0));
  // A bound texture is referenced by the device, so the stage is emptied before the test gives up
  // its own references.
  dev.device->SetTexture(0, nullptr);
  red->Release();
  green->Release();
}

TEST_F(Effect9Test, EndPutsBackTheCallersShaders) {
  const char source[] = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
  ID3DXBuffer *code = nullptr;
  ASSERT_HRESULT_SUCCEEDED(D3DXAssembleShader(source, sizeof source - 1, nullptr, nullptr, 0, &code, nullptr));
  IDirect3DVertexShader9 *mine = nullptr;
  ASSERT_HRESULT_SUCCEEDED(dev.device->CreateVertexShader(static_cast<const DWORD *>(code->GetBufferPointer()), &mine));
  // The device keeps its own copy of the byte code, so the buffer can go as soon as the shader
  // exists.
  code->Release();
  dev.device->SetVertexShader(mine);
  drawQuad("RenderHud");
  IDirect3DVertexShader9 *bound = nullptr;
  dev.device->GetVertexShader(&bound);
  // Identity is what counts here, so the pointers are compared. GetVertexShader adds a reference,
  // which the next line drops.
  EXPECT_EQ(bound, mine);
  if (bound) bound->Release();

  // With D3DXFX_DONOTSAVESTATE the pass's shader stays.
  UINT passes = 0;
  // The technique picked inside drawQuad is still selected, so Begin runs RenderHud again, this
  // time without saving anything for End to restore.
  effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
  effect->BeginPass(0);
  effect->EndPass();
  effect->End();
  dev.device->GetVertexShader(&bound);
  EXPECT_NE(bound, mine);
  if (bound) bound->Release();
  dev.device->SetVertexShader(nullptr);
  mine->Release();
}

TEST_F(Effect9Test, HandlesAndCallOrder) {
  EXPECT_EQ(effect->GetParameterByName(nullptr, "no_such"), nullptr);
  EXPECT_EQ(effect->GetTechniqueByName("NoSuch"), nullptr);
  // A null handle and an unknown name are both refused, and so is a setter whose kind does not fit
  // the parameter: a matrix or a texture for the vector flat_color.
  EXPECT_EQ(effect->SetFloat(nullptr, 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetFloat("no_such", 1.0f), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetMatrix("flat_color", &kWholeWindow), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetTexture("flat_color", nullptr), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->BeginPass(0), D3DERR_INVALIDCALL);  // before Begin
  EXPECT_EQ(effect->End(), D3DERR_INVALIDCALL);
  D3DXTECHNIQUE_DESC desc;
  // Techniques are numbered from 0 in text order, so index 2 is the third and last one of the
  // reference effect and index 3 yields null.
  ASSERT_HRESULT_SUCCEEDED(effect->GetTechniqueDesc(effect->GetTechnique(2), &desc));
  EXPECT_STREQ(desc.Name, "RenderRepeat");
  EXPECT_EQ(desc.Passes, 1u);
  EXPECT_EQ(effect->GetTechnique(3), nullptr);
  UINT passes = 0;
  // No technique has been set in this test, and Begin must still succeed. The refusals that follow
  // must not end the begun state, which lasts until End.
  ASSERT_HRESULT_SUCCEEDED(effect->Begin(&passes, 0));
  EXPECT_EQ(effect->BeginPass(1), D3DERR_INVALIDCALL);
  EXPECT_EQ(effect->SetTechnique("RenderHud"), D3DERR_INVALIDCALL);  // not while begun
  effect->End();
  // SetFloat on a vector writes its x; SetInt on a float parameter converts.
  effect->SetFloat("flat_color", 0.5f);
  float values[16];
  effect->GetRegisterValues("flat_color", values);
  EXPECT_FLOAT_EQ(values[0], 0.5f);
  EXPECT_FLOAT_EQ(values[3], 1.0f);  // the initializer's w stays
}

// One faulty effect text and a fragment that the error message must contain.
struct BadEffect {
  const char *text;
  const char *reason;
};

TEST_F(Effect9Test, FailuresComeBackWithTheirText) {
  const BadEffect cases[] = {
      {"VertexShader Broken = asm { vs_2_0\n bogus r0, r1 };", "shader Broken (line 1)"},
      {"VertexShader Wrong = asm { ps_2_0\n mov oC0, c0 };", "does not match the shader's stage"},
      {"float4 x : register(vs, c0)", "line 1: expected ';'"},
  };
  for (const BadEffect &c : cases) {
    d3dx::Effect9 *made = nullptr;
    ID3DXBuffer *errors = nullptr;
    EXPECT_TRUE(FAILED(d3dx::CreateEffect9(dev.device, c.text, static_cast<UINT>(std::strlen(c.text)), 0, &made, &errors)));
    // A failed creation must leave the output pointer null and hand over an error buffer that the
    // caller releases.
    EXPECT_EQ(made, nullptr);
    ASSERT_NE(errors, nullptr) << c.text;
    std::string text = static_cast<const char *>(errors->GetBufferPointer());
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    errors->Release();
  }
  d3dx::Effect9 *made = nullptr;
  // A null device is refused with D3DERR_INVALIDCALL, and the call must also cope with a null
  // errors argument.
  EXPECT_EQ(d3dx::CreateEffect9(nullptr, "x", 1, 0, &made, nullptr), D3DERR_INVALIDCALL);
}

}  // namespace
