#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "font.h"
#include "gl_overlay.h"
#include "nyx5_gl.h"
#include "nyx5_log.h"
#include "render_window.h"

namespace {

constexpr size_t kTextBufferSize = 4096;
constexpr int kGlyphCount = 255;  // characters 0..254, as the display lists
constexpr int kBatchGlyphs = 256;  // glyph quads drawn per call
constexpr int kFloatsPerGlyph = 6 * 4;

// The pen position of text at (x, y) in window pixels: the lower-left
// corner of a zero-sized viewport where the fixed-function path sets its
// raster position.
void PenPosition(const cFont &font, int x, int y, int &penX, int &penY) {
  penX = font.viewportX + x - 1;
  penY = font.viewportY + font.viewportHeight - font.fontHeight - y - 1;
}

}  // namespace

// ------------------------------------------------------------------ create

bool cFont::createOpenGL(HDC dc, int height, const char *faceName) {
  if (!faceName) return false;
  release();
  const bool core = NYX5_IsCoreProfileOpenGL();
  if (!core) listBase = glGenLists(256);
  fontHeight = height;
  gdiFont = CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH, faceName);
  HGDIOBJ previous = SelectObject(dc, gdiFont);
  bool made = false;
  // The driver can fail a first attempt while it is still busy; ten
  // retries have always been enough.
  for (int attempt = 0; attempt < 11 && !made; ++attempt) {
    made = core ? createGlyphAtlas(dc) : wglUseFontBitmapsW(dc, 0, kGlyphCount, listBase) != FALSE;
  }
  if (made && !core) recordEmptyGlyphs(dc);
  SelectObject(dc, previous);
  if (!made) {
    releaseOpenGL();
    g_nyx5Log.log("Unable to create a wgl font. Very strange...");
    return false;
  }
  return true;
}

// wglUseFontBitmaps records an empty glyph (the space) as a zero-sized
// bitmap; under Wine with Mesa such a list compiles with GL_OUT_OF_MEMORY
// and then does not move the pen, so words run together. Those lists are
// recorded again as a one-texel bitmap with its bit clear: nothing drawn,
// the pen moved by the glyph's advance, as the driver should have done.
void cFont::recordEmptyGlyphs(HDC dc) {
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  static const GLubyte kClearTexel[4] = {0, 0, 0, 0};
  bool any = false;
  for (int c = 0; c < kGlyphCount; ++c) {
    GLYPHMETRICS gm;
    if (GetGlyphOutlineW(dc, UINT(c), GGO_BITMAP, &gm, 0, nullptr, &kIdentity) != 0) continue;
    glNewList(listBase + GLuint(c), GL_COMPILE);
    glBitmap(1, 1, 0.0f, 0.0f, float(gm.gmCellIncX), float(gm.gmCellIncY), kClearTexel);
    glEndList();
    any = true;
  }
  // The error the driver recorded for the replaced lists.
  if (any) {
    while (glGetError() == GL_OUT_OF_MEMORY) {
    }
  }
}

// The glyph bitmaps that wglUseFontBitmaps would put in display lists, in
// one texture: 1-bit rows from GDI (top row first, 32-bit aligned) become
// one byte per texel, bottom row first.
bool cFont::createGlyphAtlas(HDC dc) {
  static const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};
  std::vector<GLYPHMETRICS> metrics(kGlyphCount);
  std::vector<std::vector<uint8_t>> bitmaps(kGlyphCount);
  int cellWidth = 1, cellHeight = 1;
  for (int c = 0; c < kGlyphCount; ++c) {
    GLYPHMETRICS &gm = metrics[c];
    const DWORD size = GetGlyphOutlineW(dc, UINT(c), GGO_BITMAP, &gm, 0, nullptr, &kIdentity);
    if (size == GDI_ERROR) return false;
    if (size) {
      bitmaps[c].resize(size);
      if (GetGlyphOutlineW(dc, UINT(c), GGO_BITMAP, &gm, size, bitmaps[c].data(), &kIdentity) ==
          GDI_ERROR) {
        return false;
      }
      cellWidth = std::max(cellWidth, int(gm.gmBlackBoxX));
      cellHeight = std::max(cellHeight, int(gm.gmBlackBoxY));
    }
  }
  const int columns = 16;
  atlasWidth = cellWidth * columns;
  atlasHeight = cellHeight * ((kGlyphCount + columns - 1) / columns);
  std::vector<uint8_t> texels(size_t(atlasWidth) * size_t(atlasHeight), 0);
  if (!glyphs) glyphs = static_cast<Glyph *>(std::calloc(256, sizeof(Glyph)));
  if (!quadVertices) {
    const size_t floats = size_t(kFloatsPerGlyph) * kBatchGlyphs;
    quadVertices = static_cast<float *>(std::malloc(sizeof(float) * floats));
  }
  if (!glyphs || !quadVertices) return false;
  for (int c = 0; c < kGlyphCount; ++c) {
    const GLYPHMETRICS &gm = metrics[c];
    Glyph &glyph = glyphs[c];
    glyph.atlasX = int16_t((c % columns) * cellWidth);
    glyph.atlasY = int16_t((c / columns) * cellHeight);
    const bool hasBitmap = !bitmaps[c].empty();
    glyph.width = int16_t(hasBitmap ? gm.gmBlackBoxX : 0);
    glyph.height = int16_t(hasBitmap ? gm.gmBlackBoxY : 0);
    glyph.originX = int16_t(gm.gmptGlyphOrigin.x);
    glyph.originY = int16_t(gm.gmptGlyphOrigin.y);
    glyph.advanceX = int16_t(gm.gmCellIncX);
    glyph.advanceY = int16_t(gm.gmCellIncY);
    const size_t stride = ((size_t(glyph.width) + 31) / 32) * 4;
    for (int row = 0; row < glyph.height; ++row) {
      const uint8_t *bits = bitmaps[c].data() + stride * size_t(row);
      const size_t outRow = size_t(glyph.atlasY + glyph.height - 1 - row);
      uint8_t *out = texels.data() + outRow * size_t(atlasWidth) + size_t(glyph.atlasX);
      for (int column = 0; column < glyph.width; ++column) {
        out[column] = (bits[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
      }
    }
  }
  glyphs[255] = Glyph{};  // list 255 is never made: the character draws nothing

  GLint previousAlignment = 4, previousTexture = 0;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  if (!glyphAtlas) glGenTextures(1, &glyphAtlas);
  glBindTexture(GL_TEXTURE_2D, glyphAtlas);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlasWidth, atlasHeight, 0, GL_RED, GL_UNSIGNED_BYTE,
               texels.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
  glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture));
  return true;
}

// ------------------------------------------------------------------ draw

void cFont::drawTextOpenGL(int x, int y, float r, float g, float b, float a, const char *format,
                           ...) {
  if (!format) return;
  if (!listBase && !glyphAtlas) return;
  char text[kTextBufferSize];
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  if (written < 0) return;
  const size_t length = std::strlen(text);

  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  if (glyphAtlas) {
    const float colour[4] = {r, g, b, a};
    drawTextCore(text, x, y, colour);
    return;
  }
  int penX = 0, penY = 0;
  PenPosition(*this, x, y, penX, penY);
  glColor4f(r, g, b, a);
  // The raster position is set through a zero-sized viewport at the pen so
  // that no projection can move it.
  glPushAttrib(GL_TRANSFORM_BIT | GL_VIEWPORT_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glViewport(penX, penY, 0, 0);
  glRasterPos4f(0.0f, 0.0f, 0.0f, 1.0f);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
  glListBase(listBase);
  glCallLists(GLsizei(length), GL_UNSIGNED_BYTE, text);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

// Glyph quads in batches; each batch is drawn through a viewport around its
// own quads, so that its pixels land exactly where the bitmaps would (also
// outside the caller's viewport, as bitmaps do).
void cFont::drawTextCore(const char *text, int x, int y, const float colour[4]) {
  NYX5_RenderWindow *window = NYX5_RenderWindow::getCurrentOpenGL();
  cNyx5GLOverlay *overlay = window ? window->getOverlayOpenGL() : nullptr;
  if (!overlay || !glyphs || !quadVertices) return;
  GLint savedViewport[4];
  glGetIntegerv(GL_VIEWPORT, savedViewport);
  int penX = 0, penY = 0;
  PenPosition(*this, x, y, penX, penY);
  const size_t length = std::strlen(text);
  struct Quad {
    int x0, y0, x1, y1;
    const Glyph *glyph;
  };
  Quad batch[kBatchGlyphs];
  size_t at = 0;
  while (at < length) {
    int quads = 0;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (; at < length && quads < kBatchGlyphs; ++at) {
      const Glyph &glyph = glyphs[static_cast<unsigned char>(text[at])];
      if (glyph.width > 0 && glyph.height > 0) {
        Quad &q = batch[quads++];
        q.x0 = penX + glyph.originX;
        q.y0 = penY + glyph.originY - glyph.height;
        q.x1 = q.x0 + glyph.width;
        q.y1 = q.y0 + glyph.height;
        q.glyph = &glyph;
        if (quads == 1) {
          minX = q.x0, minY = q.y0, maxX = q.x1, maxY = q.y1;
        } else {
          minX = std::min(minX, q.x0), minY = std::min(minY, q.y0);
          maxX = std::max(maxX, q.x1), maxY = std::max(maxY, q.y1);
        }
      }
      penX += glyph.advanceX;
      penY += glyph.advanceY;
    }
    if (quads == 0) continue;
    const float width = float(maxX - minX), height = float(maxY - minY);
    float *v = quadVertices;
    for (int i = 0; i < quads; ++i) {
      const Quad &q = batch[i];
      const float nx0 = 2.0f * float(q.x0 - minX) / width - 1.0f;
      const float nx1 = 2.0f * float(q.x1 - minX) / width - 1.0f;
      const float ny0 = 2.0f * float(q.y0 - minY) / height - 1.0f;
      const float ny1 = 2.0f * float(q.y1 - minY) / height - 1.0f;
      const float u0 = float(q.glyph->atlasX) / float(atlasWidth);
      const float u1 = float(q.glyph->atlasX + q.glyph->width) / float(atlasWidth);
      const float v0 = float(q.glyph->atlasY) / float(atlasHeight);
      const float v1 = float(q.glyph->atlasY + q.glyph->height) / float(atlasHeight);
      const float corners[6][4] = {{nx0, ny0, u0, v0}, {nx1, ny0, u1, v0}, {nx1, ny1, u1, v1},
                                   {nx1, ny1, u1, v1}, {nx0, ny1, u0, v1}, {nx0, ny0, u0, v0}};
      std::memcpy(v, corners, sizeof(corners));
      v += kFloatsPerGlyph;
    }
    glViewport(minX, minY, maxX - minX, maxY - minY);
    overlay->drawGlyphs(quadVertices, quads * 6, glyphAtlas, colour);
  }
  glViewport(savedViewport[0], savedViewport[1], savedViewport[2], savedViewport[3]);
}

// ------------------------------------------------------------------ release

void cFont::releaseOpenGL() {
  if (listBase) {
    glDeleteLists(listBase, 256);
    listBase = 0;
  }
  if (glyphAtlas) {
    glDeleteTextures(1, &glyphAtlas);
    glyphAtlas = 0;
  }
  std::free(glyphs);
  glyphs = nullptr;
  std::free(quadVertices);
  quadVertices = nullptr;
}
