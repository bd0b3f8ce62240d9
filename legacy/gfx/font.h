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

// ---------------------------------------------------------------- Direct3D types
struct IDirect3DDevice9;
struct ID3DXFont;
struct ID3DXSprite;
struct ID3D10Device;
struct ID3D11Device;
namespace d3dx {
class TextRenderer;
}
// ---------------------------------------------------------------- end of Direct3D types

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

  // ================================================================ Direct3D
  // font_d3d9.cpp, _d3d10.cpp, _d3d11.cpp. Text positions are pixels from
  // the top-left corner of the current viewport. Texts are Windows-1252
  // bytes on every API (0xB0 is the degree sign), formatted into 4096 bytes
  // (Direct3D 9, 10) or 256 bytes (Direct3D 11, one line); longer ones are
  // cut. Draws outside begin/end work too.

  // A colour component as a Direct3D 9 byte: 255 from 1 up, 0 from 0 down,
  // else c x 255 + 0.5 truncated (text and lines).
  static uint8_t colorByteD3D9(float c);

  // Direct3D 9 through Wine's D3DX font and sprite (bold, 1 mip level).
  // False without a device or a face, or when D3DX cannot make them.
  void setDeviceD3D9(IDirect3DDevice9 *device) { device9 = device; }
  bool createD3D9(int reserved, int height, const char *faceName);
  void beginD3D9();  // sprite with alpha blending, sorted by texture
  void endD3D9();
  // The colour components are clamped to 0..1 and rounded to bytes.
  void drawTextD3D9(int x, int y, float r, float g, float b, float a, const char *format, ...)
      __attribute__((format(gnu_printf, 8, 9)));

  // Direct3D 10 and 11 through the project's glyph-atlas text renderer
  // (platform/d3dx): Wine's D3DX10 font draws nothing and the DXUT text
  // helper is not available. begin saves the pipeline state, end restores
  // it. False without a device (or, on Direct3D 10, a face) or when the
  // renderer cannot be made (logged).
  void setDeviceD3D10(ID3D10Device *device) { device10 = device; }
  bool createD3D10(int reserved, int height, const char *faceName);
  void beginD3D10();
  void endD3D10();
  void drawTextD3D10(int x, int y, float r, float g, float b, float a, const char *format, ...)
      __attribute__((format(gnu_printf, 8, 9)));
  void setDeviceD3D11(ID3D11Device *device) { device11 = device; }
  // The face is used when given, else "Arial". The text keeps the viewport
  // set before creation (setViewport) whatever viewport is current when it
  // draws; Direct3D 10 text uses the current one.
  bool createD3D11(int reserved, int height, const char *faceName);
  void beginD3D11();
  void endD3D11();
  void drawTextD3D11(int x, int y, float r, float g, float b, float a, const char *format, ...)
      __attribute__((format(gnu_printf, 8, 9)));

  // The objects of one API.
  void releaseD3D9();
  void releaseD3D10();
  void releaseD3D11();

  IDirect3DDevice9 *device9 = nullptr;
  ID3DXFont *font9 = nullptr;
  ID3DXSprite *sprite9 = nullptr;
  ID3D10Device *device10 = nullptr;
  d3dx::TextRenderer *text10 = nullptr;  // in place of the D3DX10 font and sprite
  ID3D11Device *device11 = nullptr;
  d3dx::TextRenderer *text11 = nullptr;  // in place of the DXUT text object
  // ================================================================ end of Direct3D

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
