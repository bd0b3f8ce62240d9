/*
 * Works in float colour and separate coverage masks: shapes and glyphs are rasterised into a Mask,
 * which may then be blurred and used to blend colour into an Image. The encoders come last and
 * clamp to bytes, so colours may leave [0, 1] in between. Compositing walks the image and reads
 * the mask at the same indices unchecked, so the mask must be at least as large. Text needs a Font
 * whose Load returned true, since measuring and drawing set up stb_truetype again from its stored
 * bytes.
 */
#include "image.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

namespace assetgen {

Image::Image(int width, int height, Rgb fill)
    : width_(width), height_(height), px_(static_cast<size_t>(width) * height, fill) {}

void Image::Shade(const std::function<Rgb(float u, float v)>& f) {
  for (int y = 0; y < height_; ++y) {
    float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height_);
    for (int x = 0; x < width_; ++x) {
      float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width_);
      at(x, y) = f(u, v);
    }
  }
}

void Mask::AddSdf(const std::function<float(float x, float y)>& sdf) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      float d = sdf(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
      // Coverage falls linearly across one pixel centred on the edge: d = -0.5 gives 1, d = 0
      // gives 0.5, d = 0.25 gives 0.25.
      float c = std::min(1.0f, std::max(0.0f, 0.5f - d));
      float& a = at(x, y);
      // The larger value is kept instead of a sum, so overlapping shapes stay within [0, 1].
      a = std::max(a, c);
    }
  }
}

// A box blur is separable, so each pass averages rows into tmp and then columns back into cur; the
// cost grows with the radius, not its square. A radius of zero or less returns a plain copy.
Mask Mask::Blurred(int radius) const {
  Mask cur = *this;
  if (radius <= 0) return cur;
  Mask tmp(width_, height_);
  float norm = 1.0f / static_cast<float>(2 * radius + 1);
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        float s = 0.0f;
        for (int k = -radius; k <= radius; ++k) {
          // Edge pixels are repeated outside the mask, so there are always 2 * radius + 1 samples
          // to match norm and a uniform mask does not darken at its border.
          int xx = std::min(width_ - 1, std::max(0, x + k));
          s += cur.at(xx, y);
        }
        tmp.at(x, y) = s * norm;
      }
    }
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        float s = 0.0f;
        for (int k = -radius; k <= radius; ++k) {
          int yy = std::min(height_ - 1, std::max(0, y + k));
          s += tmp.at(x, yy);
        }
        cur.at(x, y) = s * norm;
      }
    }
  }
  return cur;
}

void Composite(Image& img, const Mask& mask, Rgb colour, float opacity) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      float a = mask.at(x, y) * opacity;
      if (a > 0.0f) img.at(x, y) = Mix(img.at(x, y), colour, a);
    }
}

void CompositeShaded(Image& img, const Mask& mask, const std::function<Rgb(float x, float y)>& f,
                     float opacity) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      float a = mask.at(x, y) * opacity;
      // The colour function runs only where there is coverage, and it gets the pixel centre, the
      // same coordinates that AddSdf passes.
      if (a > 0.0f)
        img.at(x, y) = Mix(img.at(x, y), f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), a);
    }
}

float SdRoundBox(float x, float y, float cx, float cy, float halfW, float halfH, float radius) {
  // qx and qy measure how far the point lies beyond the box shrunk by the radius. For half size 10
  // x 5, radius 2 and a point 12 right of the centre, qx = 4 and qy = -3, so the result is 4 + 0 -
  // 2 = 2 pixels outside.
  float qx = std::fabs(x - cx) - halfW + radius;
  float qy = std::fabs(y - cy) - halfH + radius;
  float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float SdCircle(float x, float y, float cx, float cy, float r) {
  return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r;
}

float SdSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth) {
  float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
  float len2 = dx * dx + dy * dy;
  // Clamping the projection to the segment gives round ends; a segment of zero length becomes a
  // circle around its start.
  float t = len2 > 0.0f ? std::min(1.0f, std::max(0.0f, (px * dx + py * dy) / len2)) : 0.0f;
  float ex = px - dx * t, ey = py - dy * t;
  return std::sqrt(ex * ex + ey * ey) - halfWidth;
}

// Takes the nearest distance to the edges and finds the sign by counting crossings of a ray
// towards +x. With no points the loop is skipped and the result is a huge positive distance, which
// means outside.
float SdPolygon(float x, float y, const std::vector<float>& pts) {
  size_t n = pts.size() / 2;
  float d = 1e30f;
  bool inside = false;
  // j trails i and starts at the last point, so the closing edge is included without repeating the
  // first point.
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    float xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
    float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
    float len2 = ex * ex + ey * ey;
    float t = len2 > 0.0f ? std::min(1.0f, std::max(0.0f, (wx * ex + wy * ey) / len2)) : 0.0f;
    float bx = wx - ex * t, by = wy - ey * t;
    d = std::min(d, bx * bx + by * by);
    // The strict comparison on both ends counts a shared vertex once. It also rejects horizontal
    // edges before the division by yj - yi.
    if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
  }
  float dist = std::sqrt(d);
  return inside ? -dist : dist;
}

// Only the raw bytes are kept; the parsed info is dropped after the check. The empty test must
// come first because the offset lookup reads the data.
bool Font::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  ttf_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
  return !ttf_.empty() && stbtt_InitFont(&info, ttf_.data(), stbtt_GetFontOffsetForIndex(ttf_.data(), 0)) != 0;
}

// Sums advances plus kerning and tracking between neighbours, so three characters get tracking
// twice. Each byte is one code point from 0 to 255. The pen steps in Draw must stay the same as
// these, or centred text shifts.
float Font::Measure(const std::string& text, float pixelHeight, float tracking) const {
  stbtt_fontinfo info;
  stbtt_InitFont(&info, ttf_.data(), stbtt_GetFontOffsetForIndex(ttf_.data(), 0));
  float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  float w = 0.0f;
  for (size_t i = 0; i < text.size(); ++i) {
    int adv, lsb;
    int c = static_cast<unsigned char>(text[i]);
    stbtt_GetCodepointHMetrics(&info, c, &adv, &lsb);
    w += static_cast<float>(adv) * scale;
    if (i + 1 < text.size()) {
      w += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, c, static_cast<unsigned char>(text[i + 1]))) * scale;
      w += tracking;
    }
  }
  return w;
}

void Font::Draw(Mask& mask, const std::string& text, float x, float baseline, float pixelHeight,
                float tracking) const {
  stbtt_fontinfo info;
  stbtt_InitFont(&info, ttf_.data(), stbtt_GetFontOffsetForIndex(ttf_.data(), 0));
  float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  float pen = x;
  for (size_t i = 0; i < text.size(); ++i) {
    int c = static_cast<unsigned char>(text[i]);
    int ix0, iy0, ix1, iy1;
    // The rasteriser receives the fraction of the pen position and the whole part goes into ox and
    // oy: a pen at 10.75 gives a shift of 0.75 from column 10. The box and the bitmap must use the
    // same shift.
    float fx = pen - std::floor(pen), fy = baseline - std::floor(baseline);
    stbtt_GetCodepointBitmapBoxSubpixel(&info, c, scale, scale, fx, fy, &ix0, &iy0, &ix1, &iy1);
    int gw = ix1 - ix0, gh = iy1 - iy0;
    // A space has an empty box; it draws nothing but still advances the pen below.
    if (gw > 0 && gh > 0) {
      std::vector<unsigned char> bmp(static_cast<size_t>(gw) * gh);
      stbtt_MakeCodepointBitmapSubpixel(&info, bmp.data(), gw, gh, gw, scale, scale, fx, fy, c);
      int ox = static_cast<int>(std::floor(pen)) + ix0;
      int oy = static_cast<int>(std::floor(baseline)) + iy0;
      for (int gy = 0; gy < gh; ++gy)
        for (int gx = 0; gx < gw; ++gx) {
          int px = ox + gx, py = oy + gy;
          if (px < 0 || py < 0 || px >= mask.width() || py >= mask.height()) continue;
          float a = static_cast<float>(bmp[static_cast<size_t>(gy) * gw + gx]) / 255.0f;
          mask.at(px, py) = std::max(mask.at(px, py), a);
        }
    }
    int adv, lsb;
    stbtt_GetCodepointHMetrics(&info, c, &adv, &lsb);
    pen += static_cast<float>(adv) * scale;
    if (i + 1 < text.size()) {
      pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, c, static_cast<unsigned char>(text[i + 1]))) * scale;
      pen += tracking;
    }
  }
}

void Font::DrawCentred(Mask& mask, const std::string& text, float cx, float baseline, float pixelHeight,
                       float tracking) const {
  Draw(mask, text, cx - Measure(text, pixelHeight, tracking) * 0.5f, baseline, pixelHeight, tracking);
}

namespace {
// stb_image_write hands over the file in successive pieces, so each is appended to the vector
// passed as context.
void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* p = static_cast<const uint8_t*>(data);
  out->insert(out->end(), p, p + size);
}
}  // namespace

std::vector<uint8_t> EncodeJpeg(const Image& img, int quality) {
  std::vector<uint8_t> rgb(static_cast<size_t>(img.width()) * img.height() * 3);
  size_t k = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const Rgb& p = img.at(x, y);
      for (float c : {p.r, p.g, p.b}) {
        // Adding 0.5 before truncation rounds to nearest: 0.5 becomes 128 and 1.0 becomes 255.
        float v = std::min(1.0f, std::max(0.0f, c)) * 255.0f + 0.5f;
        rgb[k++] = static_cast<uint8_t>(v);
      }
    }
  std::vector<uint8_t> out;
  stbi_write_jpg_to_func(AppendBytes, &out, img.width(), img.height(), 3, rgb.data(), quality);
  return out;
}

namespace {
uint8_t Byte255(float c) { return static_cast<uint8_t>(std::min(1.0f, std::max(0.0f, c)) * 255.0f + 0.5f); }
// Little-endian whatever the host's byte order: 0x1234 is written as 34 12, and bits above 16 are
// dropped.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFFu);
  Put16(out, v >> 16);
}
// BITMAPINFOHEADER of a bottom-up, uncompressed image.
void PutInfoHeader(std::vector<uint8_t>& out, int width, int height, int bits, uint32_t imageBytes) {
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, 0);  // BI_RGB
  Put32(out, imageBytes);
  Put32(out, 2835);  // 72 DPI
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
}
}  // namespace

std::vector<uint8_t> EncodeBmp(const Image& img) {
  const int w = img.width(), h = img.height();
  // For a width of 210, 630 bytes of pixels become a stride of 632.
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;  // rows padded to 4 bytes
  const uint32_t imageBytes = stride * static_cast<uint32_t>(h);
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, 14 + 40 + imageBytes);
  Put32(out, 0);
  Put32(out, 14 + 40);
  PutInfoHeader(out, w, h, 24, imageBytes);
  // The header's positive height means bottom-up rows, so the last image row is written first.
  for (int y = h - 1; y >= 0; --y) {
    size_t start = out.size();
    for (int x = 0; x < w; ++x) {
      const Rgb& p = img.at(x, y);
      out.push_back(Byte255(p.b));
      out.push_back(Byte255(p.g));
      out.push_back(Byte255(p.r));
    }
    out.resize(start + stride, 0);
  }
  return out;
}

std::vector<uint8_t> EncodeIco(const Image& img) {
  const int w = img.width(), h = img.height();
  // The directory stores each side in one byte, which limits it to 256. An empty result signals
  // the refusal to the caller.
  if (w < 1 || h < 1 || w > 256 || h > 256) return {};
  // The mask has one bit per pixel with rows padded to 32 bits, so widths 16 and 32 both take 4
  // bytes. A 32 x 32 icon has 4096 + 128 image bytes.
  const uint32_t maskStride = ((static_cast<uint32_t>(w) + 31) / 32) * 4;
  const uint32_t imageBytes = static_cast<uint32_t>(w) * h * 4 + maskStride * h;
  std::vector<uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);  // icon
  Put16(out, 1);  // one image
  out.push_back(static_cast<uint8_t>(w & 255));  // 256 is written as 0
  out.push_back(static_cast<uint8_t>(h & 255));
  out.push_back(0);
  out.push_back(0);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 40 + imageBytes);
  // The image data starts right after the 6-byte header and the single 16-byte directory entry.
  Put32(out, 6 + 16);
  PutInfoHeader(out, w, h * 2, 32, imageBytes);  // colour and mask: twice the height
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) {
      const Rgb& p = img.at(x, y);
      out.push_back(Byte255(p.b));
      out.push_back(Byte255(p.g));
      out.push_back(Byte255(p.r));
      out.push_back(255);
    }
  out.resize(out.size() + maskStride * h, 0);  // opaque everywhere
  return out;
}

}  // namespace assetgen
