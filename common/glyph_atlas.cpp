/*
 * Draws the characters 32 to 255 of a GDI font into one grid image, then turns strings into
 * textured quads over that grid. build fills the pixels and the glyph table; layout and measure
 * only read them and return 0 while pixels is empty, so build has to succeed first. Both walk the
 * text byte by byte with the same advances, so a measured width agrees with the pen movement in
 * layout.
 */
#include "glyph_atlas.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace d3dx {

namespace {

const int kFirst = 32;
const int kColumns = 16;
const int kRows = (256 - kFirst) / kColumns;  // 14

}  // namespace

GlyphAtlas::GlyphAtlas() : width(0), height(0), cellWidth(0), cellHeight(0), pad(0), glyphs() {}

bool GlyphAtlas::build(int fontHeight, int weight, const char *face) {
  // Emptied before anything can fail, so a failed rebuild leaves the atlas unbuilt rather than
  // showing the previous font.
  pixels.clear();
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  HFONT font = CreateFontA(fontHeight, 0, 0, 0, weight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                           OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH,
                           face ? face : "Arial");
  if (!font) {
    DeleteDC(dc);
    return false;
  }
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICA metrics;
  GetTextMetricsA(dc, &metrics);
  int advances[256] = {};
  int widest = 1;
  for (int c = kFirst; c < 256; ++c) {
    INT w = 0;
    if (!GetCharWidth32A(dc, static_cast<UINT>(c), static_cast<UINT>(c), &w)) w = metrics.tmAveCharWidth;
    advances[c] = w;
    widest = std::max(widest, w);
  }
  // Room for italic and bold overhangs on either side of the advance.
  pad = 2 + static_cast<int>(metrics.tmOverhang);
  // With a widest advance of 20 and no overhang, pad is 2, a cell is 24 pixels wide and the atlas
  // 384.
  cellWidth = widest + 2 * pad;
  cellHeight = std::max(1, static_cast<int>(metrics.tmHeight));
  width = cellWidth * kColumns;
  height = cellHeight * kRows;

  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = bitmap && bits;
  if (ok) {
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    std::memset(bits, 0, static_cast<size_t>(width) * height * 4);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_TOP | TA_LEFT);
    for (int c = kFirst; c < 256; ++c) {
      int cell = c - kFirst;
      Glyph &g = glyphs[c];
      // 'A' (65) is cell 33, which is column 1 of row 2.
      g.x = (cell % kColumns) * cellWidth;
      g.y = (cell / kColumns) * cellHeight;
      g.advance = advances[c];
      char ch = static_cast<char>(c);
      // Ink starts pad pixels inside the cell; layout shifts its quad left by the same pad, so the
      // two cancel out.
      TextOutA(dc, g.x + pad, g.y, &ch, 1);
    }
    // GDI may batch drawing calls, so they must be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    pixels.assign(static_cast<size_t>(width) * height * 4, 0);
    const uint8_t *src = static_cast<const uint8_t *>(bits);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
      // The text is white on black, so the brightest colour byte serves as the coverage.
      uint8_t coverage = std::max(src[4 * i], std::max(src[4 * i + 1], src[4 * i + 2]));
      pixels[4 * i] = 255;
      pixels[4 * i + 1] = 255;
      pixels[4 * i + 2] = 255;
      pixels[4 * i + 3] = coverage;
    }
    for (int c = kFirst; c < 256; ++c) {
      Glyph &g = glyphs[c];
      g.blank = true;
      for (int y = 0; y < cellHeight && g.blank; ++y)
        for (int x = 0; x < cellWidth && g.blank; ++x)
          if (pixels[4 * ((g.y + y) * static_cast<size_t>(width) + g.x + x) + 3] != 0) g.blank = false;
    }
    // A GDI object must not be deleted while it is selected into a device context, so the old
    // bitmap and font go back first.
    SelectObject(dc, oldBitmap);
  }
  if (bitmap) DeleteObject(bitmap);
  SelectObject(dc, oldFont);
  DeleteObject(font);
  DeleteDC(dc);
  return ok;
}

int GlyphAtlas::layout(const char *text, int x, int y, GlyphQuad *quads, int maxQuads) const {
  if (!text || pixels.empty()) return 0;
  int count = 0;
  int penX = x, penY = y;
  const float du = 1.0f / static_cast<float>(width), dv = 1.0f / static_cast<float>(height);
  // Read as unsigned, bytes above 127 index glyphs 128 to 255 instead of turning negative.
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p == '\n') {
      penX = x;
      penY += cellHeight;
      continue;
    }
    if (*p < kFirst) continue;
    const Glyph &g = glyphs[*p];
    if (!g.blank) {
      // Tested only for visible characters, so trailing spaces never end the loop early.
      if (count == maxQuads) break;
      GlyphQuad &q = quads[count++];
      // The quad spans the whole cell, so neighbours overlap: with pad 2, cell width 24 and
      // advance 10, a pen at 100 covers 98 to 122 while the next pen is at 110.
      q.x0 = static_cast<float>(penX - pad);
      q.y0 = static_cast<float>(penY);
      q.x1 = q.x0 + static_cast<float>(cellWidth);
      q.y1 = q.y0 + static_cast<float>(cellHeight);
      q.u0 = static_cast<float>(g.x) * du;
      q.v0 = static_cast<float>(g.y) * dv;
      q.u1 = static_cast<float>(g.x + cellWidth) * du;
      q.v1 = static_cast<float>(g.y + cellHeight) * dv;
    }
    penX += g.advance;
  }
  return count;
}

int GlyphAtlas::measure(const char *text) const {
  if (!text || pixels.empty()) return 0;
  int longest = 0, line = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
    if (*p == '\n') {
      line = 0;
      continue;
    }
    if (*p >= kFirst) line += glyphs[*p].advance;
    // Updated after each character, so the last line counts without a closing newline.
    longest = std::max(longest, line);
  }
  return longest;
}

}  // namespace d3dx
