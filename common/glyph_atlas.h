// The characters of a GDI font rasterised once into one image, and text laid
// out as quads over it: the base of the Direct3D 10 and 11 text renderer
// (platform/d3dx) and of the engine stand-in's bitmap fonts.
// Characters are single bytes in the Windows-1252 code page (the HUD's degree
// sign is 0xB0), 32 to 255; others are skipped.
#pragma once

#include <cstdint>
#include <vector>

namespace d3dx {

struct Glyph {
  int x, y;     // top-left corner of the glyph's cell in the atlas
  int advance;  // pen movement in pixels
  bool blank;   // nothing to draw (a space)
};

// Quad corners in pixels (x right, y down, from the text's origin space) and
// texture coordinates in the atlas.
struct GlyphQuad {
  float x0, y0, x1, y1;
  float u0, v0, u1, v1;
};

class GlyphAtlas {
public:
  GlyphAtlas();

  // Rasterises the font (CreateFontA with this cell height, weight and face,
  // antialiased) into a white image whose alpha is the coverage. False when
  // GDI cannot make the font or its bitmap.
  bool build(int height, int weight, const char *face);

  bool isBuilt() const { return !pixels.empty(); }
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  const uint8_t *getPixels() const { return pixels.data(); }  // RGBA, rows top-down
  int getLineHeight() const { return cellHeight; }
  const Glyph &getGlyph(unsigned char c) const { return glyphs[c]; }

  // Lays text out with the top-left of its first line at (x, y); '\n' starts
  // a new line below. Writes at most maxQuads quads and returns how many it
  // wrote (blank characters take none). Pen positions are whole pixels, so
  // the glyphs land on the pixel grid.
  int layout(const char *text, int x, int y, GlyphQuad *quads, int maxQuads) const;
  // The width in pixels of the longest line of text.
  int measure(const char *text) const;

private:
  int width, height;
  int cellWidth, cellHeight;
  int pad;  // pixels left of the pen position kept in each cell (overhangs)
  std::vector<uint8_t> pixels;
  Glyph glyphs[256];
};

}  // namespace d3dx
