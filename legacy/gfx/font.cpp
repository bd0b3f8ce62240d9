/*
 * Holds the part of the font that no single API owns: starting values, the text rectangle, and a
 * teardown that runs every back end's release before deleting the GDI font.
 */
#include "font.h"

#include <cstdlib>

cFont::cFont()
    : viewportX(0), viewportY(0), viewportWidth(0), viewportHeight(0), fontHeight(14),
      listBase(0), gdiFont(nullptr), glyphAtlas(0), atlasWidth(0), atlasHeight(0),
      glyphs(nullptr), quadVertices(nullptr) {}

cFont::~cFont() {
  release();
}

void cFont::setViewport(int x, int y, int width, int height) {
  viewportX = x;
  viewportY = y;
  viewportWidth = width;
  viewportHeight = height;
}

void cFont::release() {
  releaseOpenGL();
  releaseD3D9();
  releaseD3D10();
  releaseD3D11();
  if (gdiFont) {
    DeleteObject(gdiFont);
    gdiFont = nullptr;
  }
}
