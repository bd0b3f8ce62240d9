// Shaders, textures, meshes, text and polylines of the graphics library on
// Direct3D 9, 10 and 11, with read-backs of Wine's devices as the oracle.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "d3d_device_fault.h"
#include "d3d_scene.h"
#include "light.h"
#include "screen_quad_d3d9.h"

namespace {

using d3dtest::Box;
using d3dtest::FindColour;
using d3dtest::PixelNear;
using d3dtest::Scene;

// The parameter is the API number, 9, 10 or 11. Each test builds its own Scene from it, so no
// device or drawing state passes from one test to the next.
class GfxD3D : public ::testing::TestWithParam<int> {};

// Names the instances, such as Apis/GfxD3D.TextAppearsAtItsPosition/D3D10. GoogleTest needs these
// suffixes to be unique, and ApiName answers "D3D11" for whatever is not 9 or 10, so a further API
// value needs its own name there first.
std::string ApiParamName(const ::testing::TestParamInfo<int> &info) {
  return d3dtest::ApiName(info.param);
}

TEST_P(GfxD3D, EffectOrConstantColourShowsInTheRenderedQuad) {
  Scene scene(GetParam());
  ASSERT_TRUE(scene.ok()) << scene.error();
  scene.window().clear(0, 0, 0);
  scene.begin();
  const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  scene.drawQuad(0, 0, 96, 64, colour, nullptr);
  scene.end();
  d3dx::Image image;
  ASSERT_TRUE(scene.read(&image));
  // The expected bytes are the colour times 255, rounded: 0.25 gives 63.75, so 64; 0.5 gives
  // 127.5, so 128; 0.75 gives 191.25, so 191. PixelNear allows 8 either way per channel.
  EXPECT_TRUE(PixelNear(image, 48, 32, 64, 128, 191));
  // The top right corner pixel, so a quad that stops one column or row short fails here although
  // the centre passes.
  EXPECT_TRUE(PixelNear(image, 95, 0, 64, 128, 191));
}

TEST_P(GfxD3D, TextureWithSwappedChannelsReadsBackInItsColour) {
  Scene scene(GetParam());
  ASSERT_TRUE(scene.ok()) << scene.error();
  // An orange image as decoded (red, green, blue); the Direct3D back ends
  // read stored bytes as blue, green, red, so the demos swap first.
  const struct {
    bool rgba;
    bool afterSmallerRgba;  // an RGBA buffer of an earlier size came first
  } rows[] = {{false, false}, {true, false}, {false, true}};
  for (const auto &row : rows) {
    cTexture texture;
    // The Direct3D uploads prefer an RGBA buffer: one left at 1 x 1 would be
    // read as 4 x 4.
    if (row.afterSmallerRgba) {
      ASSERT_TRUE(texture.allocRGBA(1, 1));
    }
    if (row.rgba) {
      ASSERT_TRUE(texture.allocRGBA(4, 4));
      for (int i = 0; i < 16; ++i) {
        texture.rgba[4 * i] = 255;
        texture.rgba[4 * i + 1] = 128;
        texture.rgba[4 * i + 2] = 0;
        texture.rgba[4 * i + 3] = 255;
      }
      // Turns each stored 255, 128, 0 into 0, 128, 255, which the back ends read as blue, green,
      // red and so as orange again. Without the swap the quad would come out as (0, 128, 255) and
      // fail the check below.
      texture.swapRedBlueRGBA();
    } else {
      ASSERT_TRUE(texture.allocRGB(4, 4));
      for (int i = 0; i < 16; ++i) {
        texture.rgb[3 * i] = 255;
        texture.rgb[3 * i + 1] = 128;
        texture.rgb[3 * i + 2] = 0;
      }
      texture.swapRedBlueRGB();
    }
    ASSERT_TRUE(scene.upload(texture));
    scene.window().clear(0, 0, 0);
    scene.begin();
    // White leaves the texel colour as it is, so the read-back can be compared with the bytes
    // written above.
    const float white[4] = {1, 1, 1, 1};
    scene.drawQuad(0, 0, 96, 64, white, &texture);
    scene.end();
    d3dx::Image image;
    ASSERT_TRUE(scene.read(&image));
    EXPECT_TRUE(PixelNear(image, 48, 32, 255, 128, 0))
        << (row.rgba ? "RGBA" : "RGB") << (row.afterSmallerRgba ? " after a 1 x 1 RGBA buffer" : "");
  }
}

TEST_P(GfxD3D, TooLargeTexturesAreRefusedWithTheirMessage) {
  Scene scene(GetParam());
  ASSERT_TRUE(scene.ok()) << scene.error();
  const struct {
    int api;
    uint32_t side;
    bool accepted;
    const char *message;
  } rows[] = {
      {9, 2048, true, nullptr},
      {9, 2049, false, "Direct3D 9 - texture loading failed (texture size must be <= 2048x2048)"},
      {10, 8193, false, "Direct3D 10 - texture loading failed (texture size must be <= 8192x8192)"},
      {11, 16385, false, "Direct3D 11 - texture loading failed (texture size must be <= 16384x16384)"},
      {10, 4096, true, nullptr},
      {11, 4096, true, nullptr},
  };
  for (const auto &row : rows) {
    // Direct3D 9 is tried at its limit and one past it. Direct3D 10 and 11 are tried one past
    // theirs and at 4096, well below, so their exact limit is not uploaded here.
    if (row.api != GetParam()) continue;
    cTexture texture;
    // A 1-pixel-high strip keeps the buffer small; the width alone decides.
    ASSERT_TRUE(texture.allocRGB(row.side, 1));
    // Made anew for each row and before the upload, so the message looked for belongs to this
    // row's refusal.
    gltest::LogCapture log;
    EXPECT_EQ(scene.upload(texture), row.accepted) << row.side;
    if (row.message) {
      EXPECT_TRUE(log.contains(row.message)) << log.text();
    }
    // Checked after accepted and refused uploads alike: upload must not free the decoded pixels.
    EXPECT_NE(texture.rgb, nullptr) << "the pixels stay for another API";
  }
}

TEST_P(GfxD3D, MeshesDrawWithSixteenAndThirtyTwoBitIndices) {
  Scene scene(GetParam());
  ASSERT_TRUE(scene.ok()) << scene.error();
  const struct {
    bool force32;
    float r, g, b;
  } rows[] = {{false, 1, 1, 0}, {true, 0, 1, 1}};
  for (const auto &row : rows) {
    cMesh plane;
    plane.createPlane(2.0f, 2.0f, 3, 2, row.force32);
    // indexSize is a code and not a byte count: 1 stands for 16-bit indices and 2 for 32-bit ones.
    ASSERT_EQ(plane.indexSize, row.force32 ? 2 : 1);
    scene.window().clear(0, 0, 0);
    scene.begin();
    const float colour[4] = {row.r, row.g, row.b, 1};
    scene.drawMesh(plane, d3dtest::kPlaneMatrix, colour, nullptr);
    scene.end();
    d3dx::Image image;
    ASSERT_TRUE(scene.read(&image));
    Box box = FindColour(image, int(row.r * 255), int(row.g * 255), int(row.b * 255));
    // The plane has to cover the whole target, 96 * 64 = 6144 pixels. The count is exact, so one
    // missing triangle, or indices read at the wrong width, shows up as a smaller number.
    EXPECT_EQ(box.count, 96 * 64) << (row.force32 ? "32-bit" : "16-bit");
  }
  // An empty mesh has nothing to draw and says so.
  cMesh empty;
  scene.give(empty);
  // The refusal is reported by a different call per API: the render call on Direct3D 9 and 11, the
  // bind call on Direct3D 10.
  EXPECT_FALSE(GetParam() == 9 ? empty.renderD3D9() : GetParam() == 10 ? empty.bindD3D10() : empty.renderD3D11());
}

// A mesh drawn, then generated again as another shape: the next draw shows
// the new shape, not the old buffers (a quad over the upper right, then a
// triangle over the lower middle; the old buffers would draw the quad's
// first half with the triangle's one face). On Direct3D 10/11 a device that
// refuses the new shape's buffer draws nothing that frame, not the old quad.
TEST_P(GfxD3D, RegeneratedMeshDrawsItsNewShape) {
  const int api = GetParam();
  // Made before the scene: it patches the next device.
  std::unique_ptr<d3dtest::DeviceFault> fault;
  // On Direct3D 9 fault stays null, which skips the refused frame further down. Being declared
  // before the scene, it is also destroyed after it.
  if (api != 9) {
    fault.reset(new d3dtest::DeviceFault(api, api == 10 ? d3dtest::kCreateBuffer10 : d3dtest::kCreateBuffer11, 0));
  }
  Scene scene(api);
  ASSERT_TRUE(scene.ok()) << scene.error();
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float green[4] = {0, 1, 0, 1};
  cMesh mesh;
  // Takes the mesh by reference, so each call draws whatever shape it holds at that moment. The
  // read is checked with EXPECT because the fatal ASSERT macros return without a value and cannot
  // be used in a function that returns an image.
  auto draw = [&](const char *shape) {
    scene.window().clear(0, 0, 0);
    scene.begin();
    scene.drawMesh(mesh, identity, green, nullptr);
    scene.end();
    d3dx::Image image;
    EXPECT_TRUE(scene.read(&image)) << shape;
    return image;
  };
  // Sample points at clip (0.5, 0.5) and (-0.5, -0.5), 96 x 64 pixels.
  mesh.createQuad();
  d3dx::Image quad = draw("quad");
  // Clip (0.5, 0.5) is pixel x = (0.5 + 1) / 2 * 96 = 72 and y = (1 - 0.5) / 2 * 64 = 16, as y
  // runs down in the image. Clip (-0.5, -0.5) is (24, 48) in the same way. The quad covers only
  // the first point and the triangle only the second.
  EXPECT_TRUE(PixelNear(quad, 72, 16, 0, 255, 0)) << "the quad";
  EXPECT_TRUE(PixelNear(quad, 24, 48, 0, 0, 0)) << "the quad";
  mesh.createTriangle();
  if (fault) {
    const int before = fault->calls();
    // Armed only now, after the quad's buffers were made, so the failure hits the triangle's
    // buffer. The call count taken before proves that the draw really asked for one; a black frame
    // alone would not.
    fault->failNext();
    d3dx::Image refused = draw("refused triangle");
    EXPECT_LT(before, fault->calls()) << "no buffer was made for the new shape";
    EXPECT_TRUE(PixelNear(refused, 72, 16, 0, 0, 0)) << "the old quad's buffers";
    EXPECT_TRUE(PixelNear(refused, 24, 48, 0, 0, 0)) << "a refused buffer";
  }
  // The mesh is not generated again after the refusal, so on Direct3D 10 and 11 this draw must
  // make the buffers itself. A mesh that took the refused ones for up to date would stay black
  // here.
  d3dx::Image triangle = draw("triangle");
  EXPECT_TRUE(PixelNear(triangle, 24, 48, 0, 255, 0)) << "the triangle";
  EXPECT_TRUE(PixelNear(triangle, 72, 16, 0, 0, 0)) << "the old quad's buffers";
}

TEST_P(GfxD3D, TextAppearsAtItsPosition) {
  Scene scene(GetParam());
  ASSERT_TRUE(scene.ok()) << scene.error();
  cFont font;
  ASSERT_TRUE(scene.createFont(font, 12));
  scene.window().clear(0, 0, 0);
  scene.begin();
  const float yellow[4] = {1, 1, 0, 1};
  scene.text(font, 20, 30, yellow, "HELLO");
  scene.end();
  d3dx::Image image;
  ASSERT_TRUE(scene.read(&image));
  // Looks for the hue because glyph edges are blended with the black behind them. A half-covered
  // pixel of (128, 128, 0) counts here, while FindColour would drop it for being 127 away from
  // 255.
  Box box = d3dtest::FindTinted(image, 255, 255, 0);
  ASSERT_GT(box.count, 20) << "no text pixels";
  EXPECT_GE(box.x0, 18);
  EXPECT_LE(box.x0, 26);
  EXPECT_GE(box.y0, 28);
  EXPECT_LE(box.y1, 30 + 16);
  // Nothing for a null format or before creation.
  cFont none;
  scene.give(none);
  scene.begin();
  // No result is checked; the test is that a font without glyphs gets through the frame on each
  // API.
  if (GetParam() == 9) none.drawTextD3D9(0, 0, 1, 1, 1, 1, "x");
  else if (GetParam() == 10) none.drawTextD3D10(0, 0, 1, 1, 1, 1, "x");
  else none.drawTextD3D11(0, 0, 1, 1, 1, 1, "x");
  scene.end();
}

TEST_P(GfxD3D, PolylinesDrawTheirPointsAndGrow) {
  Scene scene(GetParam());
  ASSERT_TRUE(scene.ok()) << scene.error();
  cPolyline line;
  line.setColor(0, 1, 0, 1);
  line.setScreenSize(96, 64);
  // Points are pixels from the window centre, y up.
  line.setNumPoints(2);
  // With the centre at (48, 32) and y pointing up, these two points land on pixels (18, 22) and
  // (78, 22). The line is thus about 60 pixels long, and the count of 50 leaves room for its ends.
  const vec4 a = {-30, 10, 0, 1}, b = {30, 10, 0, 1};
  line.setPoint(0, &a);
  line.setPoint(1, &b);
  scene.window().clear(0, 0, 0);
  scene.begin();
  // First and last both 0 mean the whole line here, not point 0 alone.
  scene.drawPolyline(line, 0, 0);
  scene.end();
  d3dx::Image image;
  ASSERT_TRUE(scene.read(&image));
  Box box = FindColour(image, 0, 255, 0);
  EXPECT_GE(box.count, 50);
  EXPECT_NEAR(box.y0, 32 - 10, 1);
  EXPECT_NEAR(box.x0, 48 - 30, 1);

  // More points than the first buffer held: all of them are drawn.
  const vec4 pts[5] = {{-40, -20, 0, 1}, {-20, 20, 0, 1}, {0, -20, 0, 1}, {20, 20, 0, 1}, {40, -20, 0, 1}};
  line.setNumPoints(5);
  for (uint32_t i = 0; i < 5; ++i) line.setPoint(i, &pts[i]);
  scene.window().clear(0, 0, 0);
  scene.begin();
  scene.drawPolyline(line, 0, 0);
  scene.end();
  ASSERT_TRUE(scene.read(&image));
  box = FindColour(image, 0, 255, 0);
  // The zigzag runs from x = 48 - 40 = 8 to 48 + 40 = 88. Only the fifth point reaches the right
  // end, so x1 fails if the buffer kept its two-point size.
  EXPECT_NEAR(box.x0, 48 - 40, 1);
  EXPECT_NEAR(box.x1, 48 + 40, 1);
  EXPECT_NEAR(box.y1, 32 + 20, 1);

  // A first index at or past the end draws nothing; last past the end
  // means all.
  const struct {
    uint32_t first, last;
    bool drawn;
  } rows[] = {{3, 2, false}, {5, 0, false}, {4, 4, false}, {3, 99, true}};
  // The five points have indices 0 to 4. The range 3..2 runs backwards, 5..0 starts past the end,
  // and 4..4 is a single point without a segment. The range 3..99 is cut to 3..4, which leaves one
  // segment to see.
  for (const auto &row : rows) {
    scene.window().clear(0, 0, 0);
    scene.begin();
    scene.drawPolyline(line, row.first, row.last);
    scene.end();
    ASSERT_TRUE(scene.read(&image));
    EXPECT_EQ(FindColour(image, 0, 255, 0).count > 0, row.drawn) << row.first << ".." << row.last;
  }
}

// Without this line none of the TEST_P bodies would run; with it each runs once per API.
INSTANTIATE_TEST_SUITE_P(Apis, GfxD3D, ::testing::Values(9, 10, 11), ApiParamName);

// ---------------------------------------------------------------- Direct3D 9

TEST(ScreenQuadD3D9, FillsOnlyItsRectangle) {
  Scene scene(9, 160, 100);
  ASSERT_TRUE(scene.ok()) << scene.error();
  IDirect3DDevice9 *device = scene.rw().device9;
  cTexture red;
  ASSERT_TRUE(red.allocRGB(2, 2));
  // Only the red bytes are written. Green and blue stay as allocRGB left them and have to be near
  // zero for the colour search below to match.
  for (int i = 0; i < 4; ++i) red.rgb[3 * i] = 255;
  red.swapRedBlueRGB();
  ASSERT_TRUE(scene.upload(red));

  cScreenQuadD3D9 quad;
  EXPECT_FALSE(quad.draw(100, 50, 10, 20)) << "no device yet";
  quad.setDevice(device);
  scene.window().clear(0, 0, 0);
  device->BeginScene();
  device->SetTexture(0, red.texture9);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  ASSERT_TRUE(quad.draw(100, 50, 10, 20));
  device->EndScene();
  d3dx::Image image;
  ASSERT_TRUE(scene.read(&image));
  Box box = FindColour(image, 255, 0, 0);
  // The arguments of draw are width, height, x, y. The box is inclusive, so the right edge is 10 +
  // 100 - 1 = 109 and the bottom one 20 + 50 - 1 = 69.
  EXPECT_EQ(box.x0, 10);
  EXPECT_EQ(box.y0, 20);
  EXPECT_EQ(box.x1, 109);
  EXPECT_EQ(box.y1, 69);
  EXPECT_EQ(box.count, 100 * 50) << "the rectangle, and nothing else";

  // The draw leaves its rectangle as the device's viewport and depth testing switched on. Code
  // that draws to the full window afterwards has to set its own viewport again.
  D3DVIEWPORT9 viewport;
  device->GetViewport(&viewport);
  EXPECT_EQ(viewport.X, 10u);
  EXPECT_EQ(viewport.Y, 20u);
  EXPECT_EQ(viewport.Width, 100u);
  EXPECT_EQ(viewport.Height, 50u);
  DWORD z = 0;
  device->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(D3DZB_TRUE));
  EXPECT_FALSE(quad.firstDraw);
  // Element 12 is the x translation of a Direct3D matrix. An orthographic projection with its left
  // edge at 0 has -1 there, which puts x = 0 on the left edge of clip space.
  EXPECT_FLOAT_EQ(quad.projection.m[12], -1.0f);
  // A bound texture is referenced by the device, so it is unbound before red and the scene are
  // destroyed.
  device->SetTexture(0, nullptr);
}

TEST(FontD3D9, ColourBytesAreClampedAndRounded) {
  const struct {
    float in;
    int out;
  } rows[] = {{1.2f, 255}, {1.0f, 255}, {-0.3f, 0}, {0.0f, 0}, {0.5f, 128}, {0.1f, 26}};
  // 0.5 * 255 = 127.5 gives 128 and 0.1 * 255 = 25.5 gives 26, where cutting off would give 127
  // and 25. Unclamped, 1.2 would give 306, which wraps to 50 in a byte.
  for (const auto &row : rows) EXPECT_EQ(cFont::colorByteD3D9(row.in), row.out) << row.in;
}

// ---------------------------------------------------------------- failures

TEST(GpuShaderD3D, CompileAndCreationFailuresKeepTheirText) {
  Scene scene9(9, 32, 32);
  ASSERT_TRUE(scene9.ok());
  cGpuShader effect9;
  EXPECT_FALSE(effect9.createShaderFromMemoryEffectD3D9("x", 1)) << "no device yet";
  effect9.setDeviceD3D9(scene9.rw().device9);
  const char bad9[] = "VertexShader V = asm { vs_2_0\n bogus r0 };";
  // The size passed is the text's length, so the closing zero of the array is left out.
  EXPECT_FALSE(effect9.createShaderFromMemoryEffectD3D9(bad9, sizeof bad9 - 1));
  ASSERT_NE(effect9.getErrorLog(), nullptr);
  EXPECT_NE(std::string(effect9.getErrorLog()).find("shader V"), std::string::npos) << effect9.getErrorLog();
  EXPECT_EQ(effect9.effect9, nullptr);

  Scene scene10(10, 32, 32);
  ASSERT_TRUE(scene10.ok());
  cGpuShader effect10;
  effect10.setDeviceD3D10(scene10.rw().device10);
  const char bad10[] =
      "float4 PS() : SV_Target { return frac(1.5); }\n"
      "technique10 T { pass P0 { SetPixelShader(CompileShader(ps_4_0, PS())); } }";
  EXPECT_FALSE(effect10.createShaderFromMemoryEffectD3D10(bad10, sizeof bad10 - 1));
  ASSERT_NE(effect10.getErrorLog(), nullptr);
  // The log must carry the compiler's own text, so it is searched for the name of the function
  // that was refused.
  EXPECT_NE(std::string(effect10.getErrorLog()).find("frac"), std::string::npos) << effect10.getErrorLog();
  EXPECT_EQ(effect10.effect10, nullptr);
}

TEST(GpuShaderD3D, Direct3D11KeepsNothingOnFailureAndReportsTheLayout) {
  Scene scene(11, 32, 32);
  ASSERT_TRUE(scene.ok()) << scene.error();
  const char *text = d3dx::ReferenceShader11Text();
  const int size = static_cast<int>(std::strlen(text));
  cGpuShader shader;
  EXPECT_FALSE(shader.createVertexShaderFromMemoryD3D11(text, size, "HudVS", nullptr, 0)) << "no device yet";
  shader.setDeviceD3D11(scene.rw().device11);

  // The default layout fits the mesh vertex.
  ASSERT_TRUE(shader.createVertexShaderFromMemoryD3D11(text, size, "HudVS", nullptr, 0));
  EXPECT_NE(shader.getInputLayoutD3D11(), nullptr);
  // Drops the shader and layout just made, so the null checks in the loop look at what the failing
  // calls left behind.
  shader.releaseD3D11();

  const struct {
    const char *entry;
    const D3D11_INPUT_ELEMENT_DESC *layout;
    int count;
    const char *reason;
  } rows[] = {
      {"NoSuchEntry", nullptr, 0, "NoSuchEntry"},
      // The shader reads NORMAL and TEXCOORD, which this layout lacks.
      {"HudVS", nullptr, 1, "Direct3D 11 - Input layout creation failed."},
  };
  const D3D11_INPUT_ELEMENT_DESC positionOnly[] = {
      {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0}};
  for (const auto &row : rows) {
    // The count picks the layout: 1 takes positionOnly, which is declared after the table, and 0
    // passes null for the default layout. The first row fails on its entry point, the second on
    // the layout.
    const D3D11_INPUT_ELEMENT_DESC *layout = row.count ? positionOnly : row.layout;
    EXPECT_FALSE(shader.createVertexShaderFromMemoryD3D11(text, size, row.entry, layout, row.count));
    ASSERT_NE(shader.getErrorLog(), nullptr);
    EXPECT_NE(std::string(shader.getErrorLog()).find(row.reason), std::string::npos) << shader.getErrorLog();
    // In the second row HudVS itself compiles, as it did above, and still must not be kept when
    // only its layout fails.
    EXPECT_EQ(shader.vertexShader11, nullptr);
    EXPECT_EQ(shader.inputLayout11, nullptr);
  }
  const char badPixel[] = "float4 PS() : SV_Target { return sqrt(2.0); }";
  EXPECT_FALSE(shader.createPixelShaderFromMemoryD3D11(badPixel, sizeof badPixel - 1, "PS"));
  EXPECT_NE(std::string(shader.getErrorLog()).find("sqrt"), std::string::npos) << shader.getErrorLog();
  EXPECT_EQ(shader.pixelShader11, nullptr);
}

}  // namespace

TEST(LightD3D9, DisableSwitchesOffItsDeviceLight) {
  d3dtest::D3DWindow window(9);
  ASSERT_TRUE(window.ok());
  IDirect3DDevice9 *device = window.window().device9;
  cLight light;
  light.index = 2;
  light.disable();  // no device yet: nothing to switch off, no fault
  // Direct3D 9 gives an index that was never set a default light when it is enabled, so no
  // SetLight is needed. Light 0 is the control that must stay on.
  device->LightEnable(2, TRUE);
  device->LightEnable(0, TRUE);
  light.device9 = device;
  light.disable();
  // Starts as TRUE, so a query that wrote nothing could not pass for a light switched off.
  BOOL on = TRUE;
  ASSERT_HRESULT_SUCCEEDED(device->GetLightEnable(2, &on));
  EXPECT_FALSE(on);
  ASSERT_HRESULT_SUCCEEDED(device->GetLightEnable(0, &on));
  EXPECT_TRUE(on) << "only its own index";
}
