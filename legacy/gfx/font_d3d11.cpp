// Direct3D 11 text of cFont, through the project's glyph-atlas renderer in
// place of the DXUT text helper.
#include <d3d11.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "font.h"
#include "nyx5_log.h"
#include "text_renderer.h"

// ---------------------------------------------------------------- create

bool cFont::createD3D11(int /*reserved*/, int height, const char *faceName) {
  if (!device11) return false;
  releaseD3D11();
  text11 = new d3dx::TextRenderer();
  std::string error;
  if (!text11->createD3D11(device11, height, 700, faceName ? faceName : "Arial", &error)) {
    g_nyx5Log.log("Direct3D 11 - font creation failed: %s", error.c_str());
    releaseD3D11();
    return false;
  }
  // The text helper took the viewport's size at creation and drew within
  // it whatever viewport the caller had set since.
  text11->setFixedViewport(viewportX, viewportY, viewportWidth, viewportHeight);
  return true;
}

// ---------------------------------------------------------------- state setters

void cFont::beginD3D11() {
  if (text11) text11->begin();
}

void cFont::endD3D11() {
  if (text11) text11->end();
}

// ---------------------------------------------------------------- draw

void cFont::drawTextD3D11(int x, int y, float r, float g, float b, float a, const char *format, ...) {
  if (!format || !text11) return;
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // One line, as the text helper drew it.
  for (char *p = text; *p; ++p)
    if (*p == '\n' || *p == '\r') *p = ' ';
  const float colour[4] = {r, g, b, a};
  text11->draw(x, y, colour, text);
}

// ---------------------------------------------------------------- release

void cFont::releaseD3D11() {
  delete text11;
  text11 = nullptr;
}
