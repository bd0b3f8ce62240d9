/*
 * Produces XML text for the generator, and the glyph page that goes with one of the two kinds. The
 * font baker packs the glyphs into a coverage bitmap, reads the font's vertical metrics at the
 * same scale, then copies the bitmap to the page and writes each glyph's box and offsets into the
 * descriptor. Both outputs are assigned only after packing has succeeded, so a failed call leaves
 * them untouched. The scene builder only joins strings.
 */
#include "texts.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include <stb/stb_truetype.h>

namespace assetgen {

bool BakeBitmapFont(const Font& font, const std::string& faceName, int pixelHeight, int pageWidth,
                    int pageHeight, const std::string& pageFile, Image* page, std::string* descriptor) {
  const int first = 32, count = 95;
  const unsigned char* ttf = font.data().data();
  std::vector<unsigned char> bitmap(static_cast<size_t>(pageWidth) * pageHeight);
  std::vector<stbtt_packedchar> chars(count);
  // Three pixels between glyphs, so that JPEG ringing around one glyph does
  // not reach its neighbour's box.
  stbtt_pack_context pack;
  if (stbtt_PackBegin(&pack, bitmap.data(), pageWidth, pageHeight, 0, 3, nullptr) == 0) return false;
  // The result is 0 as soon as one glyph finds no room. It is tested after stbtt_PackEnd, so that
  // the packing context is released on failure too.
  int packed = stbtt_PackFontRange(&pack, ttf, 0, static_cast<float>(pixelHeight), first, count, chars.data());
  stbtt_PackEnd(&pack);
  if (packed == 0) return false;

  stbtt_fontinfo info;
  stbtt_InitFont(&info, ttf, stbtt_GetFontOffsetForIndex(ttf, 0));
  float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixelHeight));
  int ascent, descent, lineGap;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &lineGap);
  int base = static_cast<int>(std::lround(ascent * scale));
  // descent is negative below the baseline, so subtracting it adds to the height: ascent 1900,
  // descent -500 and gap 0 at scale 0.02 give a line of 48 and a base of 38.
  int lineHeight = static_cast<int>(std::lround((ascent - descent + lineGap) * scale));

  *page = Image(pageWidth, pageHeight);
  for (int y = 0; y < pageHeight; ++y)
    for (int x = 0; x < pageWidth; ++x)
      page->at(x, y) = Grey(static_cast<float>(bitmap[static_cast<size_t>(y) * pageWidth + x]) / 255.0f);

  std::string xml;
  char line[512];
  xml += "<?xml version=\"1.0\"?>\n<font>\n";
  std::snprintf(line, sizeof line,
                "  <info face=\"%s\" size=\"%d\" bold=\"0\" italic=\"0\" charset=\"\" unicode=\"1\" "
                "stretchH=\"100\" smooth=\"1\" aa=\"1\" padding=\"0,0,0,0\" spacing=\"1,1\" outline=\"0\"/>\n",
                faceName.c_str(), pixelHeight);
  xml += line;
  std::snprintf(line, sizeof line,
                "  <common lineHeight=\"%d\" base=\"%d\" scaleW=\"%d\" scaleH=\"%d\" pages=\"1\" packed=\"0\" "
                "alphaChnl=\"0\" redChnl=\"4\" greenChnl=\"4\" blueChnl=\"4\"/>\n",
                lineHeight, base, pageWidth, pageHeight);
  xml += line;
  xml += "  <pages>\n    <page id=\"0\" file=\"" + pageFile + "\"/>\n  </pages>\n";
  std::snprintf(line, sizeof line, "  <chars count=\"%d\">\n", count);
  xml += line;
  for (int i = 0; i < count; ++i) {
    const stbtt_packedchar& c = chars[i];
    // yoff counts from the baseline, negative upwards, while the descriptor counts from the top of
    // the line, hence the added base: with base 38, a yoff of -30.4 is written as 8.
    std::snprintf(line, sizeof line,
                  "    <char id=\"%d\" x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" xoffset=\"%d\" yoffset=\"%d\" "
                  "xadvance=\"%d\" page=\"0\" chnl=\"15\"/>\n",
                  first + i, c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0, static_cast<int>(std::lround(c.xoff)),
                  base + static_cast<int>(std::lround(c.yoff)), static_cast<int>(std::lround(c.xadvance)));
    xml += line;
  }
  xml += "  </chars>\n</font>\n";
  *descriptor = xml;
  return true;
}

std::string PlaceholderScene(const std::string& key, const std::string& title, int width, int height,
                             int glMajor, int glMinor) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"yes\"?>\n";
  xml += "<!-- Vexa Emberon scene " + key + ": stand-in until the scene itself is written. -->\n";
  xml += "<scene name=\"" + key + "\" placeholder=\"1\">\n";
  // An empty title leaves out the window element, so the scene then has no size or GL version. The
  // title is appended outside the fixed buffer and cannot be cut short by it; key and title go in
  // unescaped and must already be valid XML text.
  if (!title.empty()) {
    char line[256];
    std::snprintf(line, sizeof line, "  <window width=\"%d\" height=\"%d\" gl_major=\"%d\" gl_minor=\"%d\"",
                  width, height, glMajor, glMinor);
    xml += line;
    xml += " title=\"" + title + "\"/>\n";
  }
  xml += "</scene>\n";
  return xml;
}

}  // namespace assetgen
