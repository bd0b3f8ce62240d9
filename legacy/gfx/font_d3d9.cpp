// Direct3D 9 text of cFont, through Wine's D3DX font and sprite (they work
// here, unlike the Direct3D 10 ones).
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdarg>
#include <cstdio>

#include "com_release.h"
#include "font.h"

uint8_t cFont::colorByteD3D9(float c) {
  // Both limits are handled before the cast, because converting a float outside the byte's range
  // is undefined. In between, adding 0.5 rounds: 0.5 gives 127.5 + 0.5 = 128.
  if (c >= 1.0f) return 255;
  if (c <= 0.0f) return 0;
  return static_cast<uint8_t>(c * 255.0f + 0.5f);
}

// ---------------------------------------------------------------- create

bool cFont::createD3D9(int /*reserved*/, int height, const char *faceName) {
  if (!faceName || !device9) return false;
  releaseD3D9();
  if (FAILED(D3DXCreateFontA(device9, height, 0, 700, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH, faceName, &font9)))
    font9 = nullptr;
  if (FAILED(D3DXCreateSprite(device9, &sprite9))) sprite9 = nullptr;
  // When only one of the two was made, it stays held until releaseD3D9 even though the result is
  // false.
  return font9 != nullptr && sprite9 != nullptr;
}

// ---------------------------------------------------------------- state setters

void cFont::beginD3D9() {
  if (sprite9) sprite9->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE);
}

void cFont::endD3D9() {
  if (sprite9) sprite9->End();
}

// ---------------------------------------------------------------- draw

void cFont::drawTextD3D9(int x, int y, float r, float g, float b, float a, const char *format, ...) {
  if (!format || !font9) return;
  char text[4096];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // Only the corner matters: the rectangle is empty, and DT_NOCLIP lets the text run beyond it.
  RECT rect = {x, y, 0, 0};
  // The macro takes alpha first, unlike this method's parameters.
  const D3DCOLOR colour = D3DCOLOR_ARGB(colorByteD3D9(a), colorByteD3D9(r), colorByteD3D9(g), colorByteD3D9(b));
  font9->DrawTextA(sprite9, text, -1, &rect, DT_NOCLIP, colour);
}

// ---------------------------------------------------------------- release

void cFont::releaseD3D9() {
  SafeRelease(font9);
  SafeRelease(sprite9);
}
