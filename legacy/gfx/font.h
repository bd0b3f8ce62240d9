// cFont: printf-style text in pixels. OpenGL draws it from a GDI font: as
// 256 bitmap display lists in a compatibility context; a core-profile
// context has no display lists or bitmaps, so there the same glyph bitmaps
// sit in a texture and are drawn as quads, pixel for pixel where the lists
// would put them. Each Direct3D back end has its own file.
//
// Positions are pixels from the top-left corner of the font's viewport; the
// text's baseline lies fontHeight + 1 pixels below y. Use it on the render
// thread between the caller's begin and end of its 2D overlay.
#pragma once

#include <windows.h>

#include <cstdint>

#include "nyx5_gl.h"

class cFont {
public:
  cFont();  // fontHeight 14, nothing made
  ~cFont();  // release()
  cFont(const cFont &) = delete;
  cFont &operator=(const cFont &) = delete;

  // The pixel rectangle text positions refer to (x, y from the window's
  // lower left as OpenGL viewports are; text y runs down from its top).
  void setViewport(int x, int y, int width, int height);
  // Frees the glyphs of every API and the GDI font.
  void release();

  // ------------------------------------------------------------ OpenGL

  // A bold, antialiased GDI font of the given height and face, made into
  // glyphs for the current context through dc. False for a null face or
  // when the glyphs cannot be made (logged).
  bool createOpenGL(HDC dc, int height, const char *faceName);
  // Formats the text (at most 4095 characters; longer texts are cut) and
  // draws it at (x, y) in the colour. Blending and the depth test are left
  // disabled, the current colour white. Nothing for a null format or before
  // createOpenGL.
  void drawTextOpenGL(int x, int y, float r, float g, float b, float a, const char *format, ...)
      __attribute__((format(gnu_printf, 8, 9)));

  // The Direct3D 9, 10 and 11 members follow here with their back ends.

  // ------------------------------------------------------------ fields

  int32_t viewportX, viewportY, viewportWidth, viewportHeight;
  int32_t fontHeight;
  GLuint listBase;  // first of 256 display lists; 0 when none
  HFONT gdiFont;

private:
  // One glyph of the core-profile atlas: its texels, its bitmap's offset
  // from the pen position, and the pen's advance.
  struct Glyph {
    int16_t atlasX, atlasY, width, height, originX, originY, advanceX, advanceY;
  };
  bool createGlyphAtlas(HDC dc);
  void recordEmptyGlyphs(HDC dc);
  void drawTextCore(const char *text, int x, int y, const float colour[4]);
  void releaseOpenGL();

  GLuint glyphAtlas;   // core profile: R8 texture of every glyph
  int32_t atlasWidth, atlasHeight;
  Glyph *glyphs;       // 256 entries, core profile
  float *quadVertices; // room for one batch of glyph quads
};
