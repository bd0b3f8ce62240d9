// Text assets: the bitmap font (page image and XML descriptor), the scene
// stand-ins of the 64-bit host that have no hand-written file.
#pragma once

#include <string>

#include "image.h"

namespace assetgen {

// Bakes the printable ASCII characters (32..126) of `font` at `pixelHeight`
// into a white-on-black page of pageWidth x pageHeight, and writes the
// descriptor (XML bitmap-font format, one page named `pageFile`) to
// *descriptor. False when the characters do not fit on the page.
bool BakeBitmapFont(const Font& font, const std::string& faceName, int pixelHeight, int pageWidth,
                    int pageHeight, const std::string& pageFile, Image* page, std::string* descriptor);

// Well-formed stand-in for a scene file of the 64-bit host, to be replaced by
// the scene itself. `title`, `width`, `height`, `glMajor`, `glMinor` describe
// its window (an empty title for scenes that no catalogue row runs).
std::string PlaceholderScene(const std::string& key, const std::string& title, int width, int height,
                             int glMajor, int glMinor);

}  // namespace assetgen
