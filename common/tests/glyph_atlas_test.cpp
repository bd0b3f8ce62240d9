// Glyph atlas layout: the pen, line breaks and the caller's bounds.
#include "glyph_atlas.h"

#include <gtest/gtest.h>

TEST(GlyphAtlas, LayoutAdvancesThePenAndBreaksLines) {
  d3dx::GlyphAtlas atlas;
  ASSERT_TRUE(atlas.build(12, 700, "Arial"));
  ASSERT_GT(atlas.getLineHeight(), 0);
  const int a = atlas.getGlyph('A').advance;
  const int space = atlas.getGlyph(' ').advance;
  ASSERT_GT(a, 0);
  EXPECT_TRUE(atlas.getGlyph(' ').blank);
  EXPECT_FALSE(atlas.getGlyph(0xB0).blank);  // the degree sign of the HUD

  d3dx::GlyphQuad quads[8];
  ASSERT_EQ(atlas.layout("A A", 10, 20, quads, 8), 2);  // the space takes no quad
  EXPECT_FLOAT_EQ(quads[1].x0 - quads[0].x0, static_cast<float>(a + space));
  EXPECT_FLOAT_EQ(quads[0].y0, 20.0f);
  ASSERT_EQ(atlas.layout("A\nA", 10, 20, quads, 8), 2);
  EXPECT_FLOAT_EQ(quads[1].x0, quads[0].x0);
  EXPECT_FLOAT_EQ(quads[1].y0, 20.0f + atlas.getLineHeight());
  EXPECT_EQ(atlas.layout("AAAA", 0, 0, quads, 3), 3);  // bounded by the caller's array
  EXPECT_EQ(atlas.layout("\x01\x02", 0, 0, quads, 8), 0);
  EXPECT_EQ(atlas.measure("AA\nA"), 2 * a);
}
