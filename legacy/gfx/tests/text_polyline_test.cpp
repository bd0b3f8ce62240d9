// Text, polylines and the render window's line: pixels where the position
// rules put them, and the same pixels in a core-profile context as in a
// compatibility one.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "font.h"
#include "gl_test_support.h"
#include "polyline.h"

using namespace gltest;

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Every pixel of the 64 x 64 window whose channel is above the threshold.
PixelSet LitPixels(int channel, int threshold = 128) {
  std::vector<unsigned char> rgba(64 * 64 * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  PixelSet lit;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (rgba[size_t(y * 64 + x) * 4 + size_t(channel)] > threshold) lit.insert({x, y});
    }
  }
  return lit;
}

struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
};

Box Bounds(const PixelSet &pixels) {
  Box box;
  for (const auto &p : pixels) {
    box.minX = std::min(box.minX, p.first);
    box.maxX = std::max(box.maxX, p.first);
    box.minY = std::min(box.minY, p.second);
    box.maxY = std::max(box.maxY, p.second);
  }
  return box;
}

// Equal pixel sets, or the pixels only one of them has.
::testing::AssertionResult SamePixels(const PixelSet &a, const PixelSet &b) {
  std::string onlyA, onlyB;
  for (const auto &p : a) {
    if (!b.count(p)) onlyA += " (" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
  }
  for (const auto &p : b) {
    if (!a.count(p)) onlyB += " (" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
  }
  if (onlyA.empty() && onlyB.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "only in the first:" << onlyA << "; only in the second:" << onlyB;
}

void ClearBlack() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

std::string Profile(bool core) { return core ? "core" : "compatibility"; }

// What one profile drew, kept to compare the profiles with each other.
struct TextDrawing {
  PixelSet atFiveTen, atTwentyThree, inViewport, spaced;
};

TextDrawing DrawText(bool core) {
  TextDrawing out;
  GLContext gl(3, core);
  EXPECT_TRUE(gl.ok());
  if (!gl.ok()) return out;
  cFont font;
  EXPECT_TRUE(font.createOpenGL(gl.window().dc, 14, "Arial"));
  EXPECT_EQ(14, font.fontHeight);
  EXPECT_EQ(GL_NO_ERROR, glGetError()) << "after creation";
  font.setViewport(0, 0, 64, 64);

  ClearBlack();
  font.drawTextOpenGL(5, 10, 1.0f, 0.0f, 0.0f, 1.0f, "%s", "H");
  out.atFiveTen = LitPixels(0);
  ClearBlack();
  font.drawTextOpenGL(20, 3, 1.0f, 0.0f, 0.0f, 1.0f, "H");
  out.atTwentyThree = LitPixels(0);
  // Red only: the colour is the one asked for.
  EXPECT_TRUE(LitPixels(1).empty() && LitPixels(2).empty()) << Profile(core);
  EXPECT_EQ(GL_NO_ERROR, glGetError()) << "after the first texts";

  ClearBlack();
  font.drawTextOpenGL(2, 30, 1.0f, 0.0f, 0.0f, 1.0f, "%d %s\xB0", 42, "H");
  out.spaced = LitPixels(0);

  // The viewport moves the origin: (0, 0) of a 40 x 50 viewport at (10, 5).
  font.setViewport(10, 5, 40, 50);
  ClearBlack();
  font.drawTextOpenGL(0, 0, 1.0f, 1.0f, 1.0f, 1.0f, "H");
  out.inViewport = LitPixels(0);

  // A null format, and a text longer than the buffer, cut rather than
  // overrun.
  ClearBlack();
  font.drawTextOpenGL(5, 10, 1, 1, 1, 1, nullptr);
  EXPECT_TRUE(LitPixels(0).empty());
  font.setViewport(0, 0, 64, 64);
  EXPECT_EQ(GL_NO_ERROR, glGetError()) << "before the long text";
  font.drawTextOpenGL(5, 10, 1, 1, 1, 1, "%-9000d|", 7);
  EXPECT_FALSE(LitPixels(0).empty()) << "the first characters of the cut text";
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(GL_NO_ERROR, glGetError()) << Profile(core);
  font.release();
  EXPECT_EQ(0u, font.listBase);
  return out;
}

// The baseline of text at (x, y) lies at window row viewportY +
// viewportHeight - fontHeight - y - 1 and it starts at column
// viewportX + x - 1 (plus the glyph's own left bearing).
TEST(FontOpenGL, TextLandsWhereThePositionRulesSay) {
  TextDrawing drawn[2];
  for (bool core : {false, true}) {
    SCOPED_TRACE(Profile(core));
    TextDrawing &d = drawn[core ? 1 : 0];
    d = DrawText(core);
    ASSERT_FALSE(d.atFiveTen.empty());
    const Box a = Bounds(d.atFiveTen);
    EXPECT_EQ(64 - 14 - 10 - 1, a.minY) << "baseline row of an H";
    EXPECT_GE(a.minX, 5 - 1);
    EXPECT_LE(a.minX, 5 - 1 + 3);
    EXPECT_GE(a.maxY - a.minY, 5) << "a glyph, not a dot";
    const Box b = Bounds(d.atTwentyThree);
    EXPECT_EQ(a.minX + 15, b.minX);
    EXPECT_EQ(a.minY + 7, b.minY) << "y runs down from the top";
    const Box c = Bounds(d.inViewport);
    EXPECT_EQ(5 + 50 - 14 - 0 - 1, c.minY);
    EXPECT_EQ(a.minX - 5 + 10, c.minX);
  }
  EXPECT_TRUE(SamePixels(drawn[0].atFiveTen, drawn[1].atFiveTen)) << "the same glyph pixels in both profiles";
  EXPECT_TRUE(SamePixels(drawn[0].inViewport, drawn[1].inViewport));
  EXPECT_TRUE(SamePixels(drawn[0].spaced, drawn[1].spaced)) << "spaces and the degree sign advance alike";
  EXPECT_GT(Bounds(drawn[0].spaced).maxX - Bounds(drawn[0].spaced).minX, 20);
}

TEST(FontOpenGL, NothingBeforeCreationOrWithoutAFace) {
  GLContext gl(2);
  ASSERT_TRUE(gl.ok());
  cFont font;
  EXPECT_EQ(14, font.fontHeight);
  EXPECT_FALSE(font.createOpenGL(gl.window().dc, 12, nullptr));
  font.setViewport(0, 0, 64, 64);
  ClearBlack();
  font.drawTextOpenGL(5, 10, 1, 1, 1, 1, "H");
  EXPECT_TRUE(LitPixels(0).empty());
}

TEST(Polyline, ScreenPositionsAndRanges) {
  cPolyline line;
  EXPECT_EQ(1.0f, line.color[0]);
  EXPECT_EQ(0.0f, line.color[2]);
  line.setScreenSize(640, 480);
  line.setNumPoints(3);
  const vec4 p = {10, 20, 0, 1};
  line.setPoint(2, &p);
  ASSERT_NE(nullptr, line.getScreenPosition(2));
  EXPECT_EQ(330.0f, line.getScreenPosition(2)[0]);
  EXPECT_EQ(220.0f, line.getScreenPosition(2)[1]);
  EXPECT_EQ(10.0f, line.points[2].x);
  line.setPoint(3, &p);  // past the end: nothing
  line.setPoint(0, nullptr);
  EXPECT_EQ(0.0f, line.points[0].x);
  EXPECT_EQ(1.0f, line.points[0].w);
  line.setScreenSize(641, 481);  // odd sizes halve in integers
  line.setPoint(1, &p);
  EXPECT_EQ(330.0f, line.getScreenPosition(1)[0]);
  line.setNumPoints(0);
  EXPECT_EQ(nullptr, line.points);
  EXPECT_EQ(0u, line.getNumPoints());
}

struct LineDrawing {
  PixelSet all, secondSegment, none, stippled, gradientRed, gradientBlue;
};

LineDrawing DrawLines(bool core) {
  LineDrawing out;
  GLContext gl(3, core);
  EXPECT_TRUE(gl.ok());
  if (!gl.ok()) return out;
  NYX5_RenderWindow &rw = gl.window();
  // Pixel coordinates with y up, as the overlays use them.
  rw.setOrthoOpenGL(0, 64, 0, 64, -1, 1);
  Mat44 expected;
  expected.Mat44Ortho(0, 64, 0, 64, -1, 1);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(expected.m[i], rw.getOrthoMatrixOpenGL().m[i]);
  if (!core) {
    EXPECT_EQ(GL_MODELVIEW, GetInteger(GL_MATRIX_MODE));
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(expected.m[i], projection[i], 1e-6);
  }

  cPolyline line;
  line.setColor(0, 1, 0, 1);
  line.setNumPoints(3);
  const vec4 points[3] = {{10.5f, 10.5f, 0, 1}, {50.5f, 10.5f, 0, 1}, {50.5f, 50.5f, 0, 1}};
  for (uint32_t i = 0; i < 3; ++i) line.setPoint(i, &points[i]);
  ClearBlack();
  line.drawOpenGL(0, 0);
  out.all = LitPixels(1);
  ClearBlack();
  line.drawOpenGL(1, 0);
  out.secondSegment = LitPixels(1);
  ClearBlack();
  line.drawOpenGL(3, 0);  // first at the end: nothing
  line.drawOpenGL(1, 1);
  out.none = LitPixels(1);

  // The render window's line: a gradient, then stippled.
  const vec4 from = {4.5f, 20.5f, 0, 1}, to = {60.5f, 20.5f, 0, 1};
  const vec4 red = {1, 0, 0, 1}, blue = {0, 0, 1, 1};
  ClearBlack();
  rw.drawLineOpenGL(&from, &red, &to, &blue, 1.0f, 1, 0xFFFF);
  out.gradientRed = LitPixels(0);
  out.gradientBlue = LitPixels(2);
  ClearBlack();
  if (!core) glEnable(GL_LINE_STIPPLE);  // a core context has no switch: the pattern applies
  rw.drawLineOpenGL(&from, &red, &to, &red, 1.0f, 2, 0x00FF);
  if (!core) glDisable(GL_LINE_STIPPLE);
  out.stippled = LitPixels(0);
  EXPECT_EQ(GL_NO_ERROR, glGetError()) << Profile(core);
  return out;
}

TEST(Polyline, LinesLandWhereTheirPointsSay) {
  LineDrawing drawn[2];
  for (bool core : {false, true}) {
    SCOPED_TRACE(Profile(core));
    LineDrawing &d = drawn[core ? 1 : 0];
    d = DrawLines(core);
    EXPECT_TRUE(d.all.count({30, 10})) << "first segment";
    EXPECT_TRUE(d.all.count({50, 30})) << "second segment";
    EXPECT_FALSE(d.all.count({30, 30}));
    EXPECT_FALSE(d.all.count({30, 11}));
    EXPECT_FALSE(d.secondSegment.count({30, 10})) << "drawn from point 1";
    EXPECT_TRUE(d.secondSegment.count({50, 30}));
    EXPECT_TRUE(d.none.empty());
    // Red fades out along the line, blue in.
    EXPECT_TRUE(d.gradientRed.count({8, 20}));
    EXPECT_FALSE(d.gradientRed.count({57, 20}));
    EXPECT_TRUE(d.gradientBlue.count({57, 20}));
    EXPECT_FALSE(d.gradientBlue.count({8, 20}));
    // 0x00FF with factor 2: 16 pixels on, 16 off.
    EXPECT_TRUE(d.stippled.count({6, 20}));
    EXPECT_FALSE(d.stippled.count({28, 20}));
    EXPECT_TRUE(d.stippled.count({44, 20}));
  }
  EXPECT_TRUE(SamePixels(drawn[0].all, drawn[1].all));
  EXPECT_TRUE(SamePixels(drawn[0].secondSegment, drawn[1].secondSegment));
  EXPECT_TRUE(SamePixels(drawn[0].stippled, drawn[1].stippled));
}

}  // namespace
