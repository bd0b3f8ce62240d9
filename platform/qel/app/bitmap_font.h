// Bitmap fonts of the scenes' scripts: a descriptor in the XML bitmap-font
// format (one page) and its page image, white glyphs on black, drawn as
// textured quads in the window's own context. Made, drawn and released on
// the window's render thread.
#pragma once

#include "qel_app.h"

#include <GL/glew.h>

#include <string>
#include <vector>

struct BitmapGlyph {
  bool present = false;
  int x = 0, y = 0, width = 0, height = 0;  // on the page, pixels
  int xoffset = 0, yoffset = 0, xadvance = 0;
};

struct BitmapFont {
  GLuint texture = 0, program = 0, vertexArray = 0, vertices = 0;
  int pageWidth = 0, pageHeight = 0, lineHeight = 0;
  BitmapGlyph glyphs[256];
  std::vector<float> scratch;  // the quads of the text being drawn, kept between draws
};

// Reads `path` and the page it names (beside it) and makes the OpenGL
// objects. False with `error` set when a file cannot be read or decoded, the
// descriptor is not well-formed or the program does not build (traced).
bool LoadBitmapFont(qel::AppEngine &engine, const char *path, BitmapFont *font, std::string *error);

// Draws `text` (bytes 32..255; others are skipped) with its top-left corner at
// (x, y) pixels from the viewport's top-left corner, glyphs scaled by `scale`.
void DrawBitmapText(BitmapFont &font, int viewportWidth, int viewportHeight, float x, float y, const float rgba[4],
                    float scale, const char *text);

void ReleaseBitmapFont(BitmapFont &font);
