// Direct3D 10 text of cFont, through the project's glyph-atlas renderer
// (Wine's D3DX10 font draws nothing here).
#include <d3d10.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "font.h"
#include "nyx5_log.h"
#include "text_renderer.h"

// ---------------------------------------------------------------- create

bool cFont::createD3D10(int /*reserved*/, int height, const char *faceName) {
  // Checked before the release below, so a call without a face or device leaves an existing
  // renderer in place.
  if (!faceName || !device10) return false;
  releaseD3D10();
  text10 = new d3dx::TextRenderer();
  std::string error;
  if (!text10->createD3D10(device10, height, 700, faceName, &error)) {
    g_nyx5Log.log("Direct3D 10 - font creation failed: %s", error.c_str());
    // Dropping the failed renderer leaves text10 null, which turns begin, end and draw into
    // no-ops.
    releaseD3D10();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- state setters

void cFont::beginD3D10() {
  if (text10) text10->begin();
}

void cFont::endD3D10() {
  if (text10) text10->end();
}

// ---------------------------------------------------------------- draw

void cFont::drawTextD3D10(int x, int y, float r, float g, float b, float a, const char *format, ...) {
  if (!format || !text10) return;
  char text[4096];
  va_list args;
  va_start(args, format);
  // The size includes the terminator, so at most 4095 characters are kept.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  const float colour[4] = {r, g, b, a};
  text10->draw(x, y, colour, text);
}

// ---------------------------------------------------------------- release

void cFont::releaseD3D10() {
  delete text10;
  // The other methods test this pointer, and both createD3D10 and the destructor come through here
  // again, so it must not keep the deleted address.
  text10 = nullptr;
}
