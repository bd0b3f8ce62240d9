// The Direct3D 10/11 text renderer and the Direct3D 9 line, read-backs as
// the oracle.
#include <gtest/gtest.h>

#include <cstring>

#include "d3dx_test_support.h"
#include "line9.h"
#include "text_renderer.h"

namespace {

struct Box {
  int x0, y0, x1, y1;  // inclusive bounds of the matching pixels; x0 > x1 when none
  int count;
};

// Pixels whose colour is near (r, g, b) (each channel within 60).
Box FindColour(const d3dx::Image &image, int r, int g, int b) {
  // Starting inside out, with the minimum past the right edge and the maximum at -1, the first
  // match sets all four bounds without a special case. An image with no match keeps x0 > x1.
  Box box{image.width, image.height, -1, -1, 0};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (std::abs(image.at(x, y, 0) - r) < 60 && std::abs(image.at(x, y, 1) - g) < 60 &&
          std::abs(image.at(x, y, 2) - b) < 60) {
        box.x0 = std::min(box.x0, x);
        box.y0 = std::min(box.y0, y);
        box.x1 = std::max(box.x1, x);
        box.y1 = std::max(box.y1, y);
        ++box.count;
      }
    }
  }
  return box;
}

// The parameter of TextRendererTest, which picks the device that a test run creates and uses.
enum class Api { D3D10, D3D11 };

// Holds both device wrappers, but SetUp creates only the one GetParam() names. The helpers branch
// the same way, so a test body can stay free of the API unless it touches pipeline state itself.
class TextRendererTest : public ::testing::TestWithParam<Api> {
protected:
  TextRendererTest() : window(96, 48) {}

  void SetUp() override {
    ASSERT_NE(window.hwnd, nullptr);
    std::string error;
    if (GetParam() == Api::D3D10) {
      ASSERT_TRUE(dev10.create(window.hwnd, 96, 48));
      ASSERT_TRUE(text.createD3D10(dev10.device, 12, 700, "Arial", &error)) << error;
    } else {
      ASSERT_TRUE(dev11.create(window.hwnd, 96, 48));
      ASSERT_TRUE(text.createD3D11(dev11.device, 12, 700, "Arial", &error)) << error;
    }
  }

  void clear() {
    if (GetParam() == Api::D3D10) dev10.clear(0, 0, 0, 1);
    else dev11.clear(0, 0, 0, 1);
  }
  // Returns void because ASSERT_TRUE needs it, so the picture comes back through the pointer.
  void read(d3dx::Image *image) {
    ASSERT_TRUE(GetParam() == Api::D3D10 ? dev10.read(image) : dev11.read(image));
  }
  // Direct3D 10 describes a viewport's rectangle in integers and Direct3D 11 in floats, hence the
  // different casts.
  void setViewport(int x, int y, int w, int h) {
    if (GetParam() == Api::D3D10) {
      D3D10_VIEWPORT vp = {x, y, static_cast<UINT>(w), static_cast<UINT>(h), 0.0f, 1.0f};
      dev10.device->RSSetViewports(1, &vp);
    } else {
      D3D11_VIEWPORT vp = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                           static_cast<float>(h), 0.0f, 1.0f};
      dev11.context->RSSetViewports(1, &vp);
    }
  }

  // Destruction runs from the bottom up: the renderer goes before the devices it was created on,
  // and the window goes last.
  d3dx_test::TestWindow window;
  d3dx_test::Device10 dev10;
  d3dx_test::Device11 dev11;
  d3dx::TextRenderer text;
};

TEST_P(TextRendererTest, TextAppearsWhereAndInTheColourAsked) {
  clear();
  const float yellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
  text.begin();
  text.draw(4, 6, yellow, "HEH");
  text.end();
  d3dx::Image image;
  read(&image);
  Box box = FindColour(image, 255, 255, 0);
  // An ASSERT, because the bounds of an empty box would say nothing about the text's position.
  ASSERT_GT(box.count, 15) << "no yellow text pixels";
  // The atlas's own measurement sets the right limit, so the test does not depend on the exact
  // glyph widths of the installed font.
  const int width = text.getAtlas().measure("HEH");
  EXPECT_GE(box.x0, 4);
  EXPECT_LE(box.x1, 4 + width);
  EXPECT_GE(box.y0, 6);
  EXPECT_LT(box.y1, 6 + text.getAtlas().getLineHeight());
}

TEST_P(TextRendererTest, PositionsReferToTheViewportAndAlphaBlends) {
  clear();
  // The lower right quarter of the 96x48 target. Text drawn at (0, 0) must therefore start at
  // pixel (48, 24).
  setViewport(48, 24, 48, 24);
  const float halfWhite[4] = {1.0f, 1.0f, 1.0f, 0.5f};
  text.draw(0, 0, halfWhite, "HH");  // outside begin/end: its own pair
  setViewport(0, 0, 96, 48);
  d3dx::Image image;
  read(&image);
  // White at alpha 0.5 over black gives about 128 per channel. FindColour accepts differences
  // below 60, so 255 cannot pass for this grey and unblended text would be missed here.
  Box box = FindColour(image, 128, 128, 128);
  ASSERT_GT(box.count, 5);
  EXPECT_GE(box.x0, 48);
  EXPECT_GE(box.y0, 24);
  EXPECT_EQ(FindColour(image, 255, 255, 255).count, 0) << "alpha 0.5 must blend over black";
}

TEST_P(TextRendererTest, FixedViewportPlacesTextAndGivesTheCallersBack) {
  clear();
  // The test leaves the device's viewport alone this time; the renderer alone must place the text
  // in the lower right quarter.
  text.setFixedViewport(48, 24, 48, 24);
  const float white[4] = {1, 1, 1, 1};
  text.draw(0, 0, white, "HH");
  d3dx::Image image;
  read(&image);
  Box box = FindColour(image, 255, 255, 255);
  ASSERT_GT(box.count, 5);
  EXPECT_GE(box.x0, 48);
  EXPECT_GE(box.y0, 24);
  // The caller's full viewport is back: text at (0, 0) lands top-left.
  text.setFixedViewport(0, 0, 0, 0);
  clear();
  // A zero-sized fixed viewport switches the feature off, so this text follows the device's
  // viewport. Had the earlier draw left its own viewport bound, x0 would be 48 or more instead of
  // below 8.
  text.draw(0, 0, white, "HH");
  read(&image);
  box = FindColour(image, 255, 255, 255);
  ASSERT_GT(box.count, 5);
  EXPECT_LT(box.x0, 8);
  EXPECT_LT(box.y0, 8);
}

TEST_P(TextRendererTest, EndRestoresThePipelineState) {
  if (GetParam() == Api::D3D10) {
    D3D10_BLEND_DESC desc = {};
    desc.SrcBlend = desc.SrcBlendAlpha = D3D10_BLEND_ONE;
    desc.DestBlend = desc.DestBlendAlpha = D3D10_BLEND_ZERO;
    desc.BlendOp = desc.BlendOpAlpha = D3D10_BLEND_OP_ADD;
    desc.RenderTargetWriteMask[0] = D3D10_COLOR_WRITE_ENABLE_ALL;
    ID3D10BlendState *mine = nullptr;
    ASSERT_HRESULT_SUCCEEDED(dev10.device->CreateBlendState(&desc, &mine));
    // The factor, the sample mask and the line strip all differ from the defaults, so a renderer
    // that merely reset the pipeline would not pass.
    const float factor[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    dev10.device->OMSetBlendState(mine, factor, 0x0F);
    dev10.device->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP);
    const float white[4] = {1, 1, 1, 1};
    // Drawn without begin, so this single call has to save the state, change it and restore it.
    text.draw(0, 0, white, "x");
    ID3D10BlendState *bound = nullptr;
    float boundFactor[4];
    UINT mask = 0;
    dev10.device->OMGetBlendState(&bound, boundFactor, &mask);
    EXPECT_EQ(bound, mine);
    EXPECT_FLOAT_EQ(boundFactor[2], 0.3f);
    EXPECT_EQ(mask, 0x0Fu);
    D3D10_PRIMITIVE_TOPOLOGY topology;
    dev10.device->IAGetPrimitiveTopology(&topology);
    EXPECT_EQ(topology, D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP);
    // OMGetBlendState adds a reference to the state it returns, which is dropped here.
    if (bound) bound->Release();
    // The default blend state is bound again before the test releases its own.
    dev10.device->OMSetBlendState(nullptr, factor, 0xFFFFFFFF);
    mine->Release();
  } else {
    // Direct3D 11 keeps blend settings per render target. Independent blending is left off by the
    // zeroed description, so entry 0 applies to all targets.
    D3D11_BLEND_DESC desc = {};
    desc.RenderTarget[0].SrcBlend = desc.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ONE;
    desc.RenderTarget[0].DestBlend = desc.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_ZERO;
    desc.RenderTarget[0].BlendOp = desc.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    desc.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    ID3D11BlendState *mine = nullptr;
    ASSERT_HRESULT_SUCCEEDED(dev11.device->CreateBlendState(&desc, &mine));
    const float factor[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    // In Direct3D 11 the pipeline state belongs to the context, while the device only creates
    // objects; otherwise the steps match the Direct3D 10 branch.
    dev11.context->OMSetBlendState(mine, factor, 0x0F);
    dev11.context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
    const float white[4] = {1, 1, 1, 1};
    text.draw(0, 0, white, "x");
    ID3D11BlendState *bound = nullptr;
    float boundFactor[4];
    UINT mask = 0;
    dev11.context->OMGetBlendState(&bound, boundFactor, &mask);
    EXPECT_EQ(bound, mine);
    EXPECT_FLOAT_EQ(boundFactor[2], 0.3f);
    EXPECT_EQ(mask, 0x0Fu);
    D3D11_PRIMITIVE_TOPOLOGY topology;
    dev11.context->IAGetPrimitiveTopology(&topology);
    EXPECT_EQ(topology, D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
    if (bound) bound->Release();
    dev11.context->OMSetBlendState(nullptr, factor, 0xFFFFFFFF);
    mine->Release();
  }
}

TEST_P(TextRendererTest, TextLongerThanOneBatchStillDrawsItsEnd) {
  clear();
  // 600 characters on one line, then a second line: the second line's
  // glyphs come from a later batch.
  std::string line(d3dx::TextRenderer::kBatchGlyphs + 88, 'I');
  // The row of 'I's alone exceeds kBatchGlyphs by 88, so the glyphs after the line break cannot
  // fit in the first batch. The row also runs past the 96-pixel window, and the part outside is
  // simply clipped.
  std::string all = line + "\nHH";
  const float cyan[4] = {0, 1, 1, 1};
  text.draw(2, 2, cyan, all.c_str());
  d3dx::Image image;
  read(&image);
  Box box = FindColour(image, 0, 255, 255);
  // The first line ends above 2 + line height, so a cyan pixel at or below that row can only come
  // from the final "HH".
  EXPECT_GE(box.y1, 2 + text.getAtlas().getLineHeight()) << "the second line is missing";
}

// Runs every TEST_P above once per API. The function supplies readable name endings in place of
// the indices 0 and 1.
INSTANTIATE_TEST_SUITE_P(Apis, TextRendererTest, ::testing::Values(Api::D3D10, Api::D3D11),
                         [](const ::testing::TestParamInfo<Api> &info) {
                           return info.param == Api::D3D10 ? "D3D10" : "D3D11";
                         });

// Creates a line object on a fresh 64x64 device for each test. The helper draws green on black and
// leaves the result in image for FindColour.
class Line9Test : public ::testing::Test {
protected:
  Line9Test() : window(64, 64) {}
  void SetUp() override {
    ASSERT_NE(window.hwnd, nullptr);
    ASSERT_TRUE(dev.create(window.hwnd));
    ASSERT_HRESULT_SUCCEEDED(d3dx::CreateLine9(dev.device, &line));
  }
  void TearDown() override { d3dx_test::SafeRelease(line); }

  void draw(const D3DXVECTOR2 *points, DWORD count) {
    dev.device->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    dev.device->BeginScene();
    // Begin and End bracket the draw here; the other path, a Draw on its own, is left to
    // DrawOutsideBeginRestoresState.
    line->Begin();
    line->Draw(points, count, D3DCOLOR_ARGB(255, 0, 255, 0));
    line->End();
    dev.device->EndScene();
    ASSERT_TRUE(d3dx::ReadBackD3D9(dev.device, &image));
  }

  d3dx_test::TestWindow window;
  d3dx_test::Device9 dev;
  d3dx::Line9 *line = nullptr;
  d3dx::Image image;
};

TEST_F(Line9Test, StripsDashesAndWidths) {
  // A horizontal run of 45 pixels and a vertical one of 40 make about 85, so the limit of 80
  // leaves a little room for how end points are rasterized.
  const D3DXVECTOR2 strip[3] = {{5, 10}, {50, 10}, {50, 50}};
  draw(strip, 3);
  Box box = FindColour(image, 0, 255, 0);
  EXPECT_GE(box.count, 80);
  EXPECT_NEAR(box.x0, 5, 1);
  EXPECT_NEAR(box.x1, 50, 1);
  EXPECT_NEAR(box.y0, 10, 1);
  EXPECT_NEAR(box.y1, 50, 1);
  const int solid = box.count;

  // Half of the 32 bits are set, in groups of four, so about half of the solid count should
  // remain. The limits of one third and two thirds allow for where the pattern starts and ends.
  line->SetPattern(0xF0F0F0F0u);
  draw(strip, 3);
  box = FindColour(image, 0, 255, 0);
  EXPECT_GT(box.count, solid / 3) << "dashes drawn";
  EXPECT_LT(box.count, solid * 2 / 3) << "gaps left";

  // The full pattern is put back first, so that gaps cannot disturb the width measurement.
  line->SetPattern(0xFFFFFFFFu);
  line->SetWidth(5.0f);
  // Only the first two points are drawn, which leaves the horizontal segment, and the height of
  // its box is then the line's width.
  draw(strip, 2);
  box = FindColour(image, 0, 255, 0);
  EXPECT_NEAR(box.y1 - box.y0 + 1, 5, 1);
}

TEST_F(Line9Test, DrawOutsideBeginRestoresState) {
  // Sets a known value for the caller's state, to be compared after the draw.
  dev.device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  const D3DXVECTOR2 points[2] = {{0, 0}, {10, 10}};
  dev.device->BeginScene();
  ASSERT_HRESULT_SUCCEEDED(line->Draw(points, 2, 0xFFFFFFFF));
  dev.device->EndScene();
  DWORD z = 0;
  dev.device->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, static_cast<DWORD>(D3DZB_TRUE));
  // One point makes no segment, so the call is refused.
  EXPECT_EQ(line->Draw(points, 1, 0xFFFFFFFF), D3DERR_INVALIDCALL);
}

}  // namespace
