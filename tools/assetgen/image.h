// Float RGB images, coverage masks, text and JPEG output for the generator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Rgb {
  float r = 0.0f, g = 0.0f, b = 0.0f;
};
inline Rgb MakeRgb(float r, float g, float b) { return Rgb{r, g, b}; }
inline Rgb Hex(uint32_t rgb) {
  return Rgb{static_cast<float>((rgb >> 16) & 255U) / 255.0f,
             static_cast<float>((rgb >> 8) & 255U) / 255.0f,
             static_cast<float>(rgb & 255U) / 255.0f};
}
inline Rgb Mix(Rgb a, Rgb b, float t) {
  return Rgb{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb Scale(Rgb a, float s) { return Rgb{a.r * s, a.g * s, a.b * s}; }
inline Rgb Add(Rgb a, Rgb b) { return Rgb{a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb Mul(Rgb a, Rgb b) { return Rgb{a.r * b.r, a.g * b.g, a.b * b.b}; }
inline Rgb Grey(float v) { return Rgb{v, v, v}; }

// Pixel (x, y) has its centre at (x + 0.5, y + 0.5); row 0 is the top row of
// the written file.
class Image {
 public:
  Image() = default;
  Image(int width, int height, Rgb fill = Rgb{});
  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return px_[static_cast<size_t>(y) * width_ + x]; }
  const Rgb& at(int x, int y) const { return px_[static_cast<size_t>(y) * width_ + x]; }

  // Sets every pixel from f(u, v) with u, v the pixel centre in [0, 1).
  void Shade(const std::function<Rgb(float u, float v)>& f);

 private:
  int width_ = 0, height_ = 0;
  std::vector<Rgb> px_;
};

// Coverage in [0, 1] per pixel, used for shapes and text before compositing.
class Mask {
 public:
  Mask() = default;
  Mask(int width, int height) : width_(width), height_(height), a_(static_cast<size_t>(width) * height, 0.0f) {}
  int width() const { return width_; }
  int height() const { return height_; }
  float& at(int x, int y) { return a_[static_cast<size_t>(y) * width_ + x]; }
  float at(int x, int y) const { return a_[static_cast<size_t>(y) * width_ + x]; }
  // Union with a signed-distance shape (negative inside, in pixels), anti-aliased.
  void AddSdf(const std::function<float(float x, float y)>& sdf);
  // Box blur of the given radius in pixels (applied three times: near Gaussian).
  Mask Blurred(int radius) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<float> a_;
};

// Paints `colour` over the image with the mask's coverage times `opacity`.
void Composite(Image& img, const Mask& mask, Rgb colour, float opacity = 1.0f);
// As Composite, the colour taken from f(x, y) in pixels.
void CompositeShaded(Image& img, const Mask& mask, const std::function<Rgb(float x, float y)>& f,
                     float opacity = 1.0f);

// Signed distances in pixels, negative inside.
float SdRoundBox(float x, float y, float cx, float cy, float halfW, float halfH, float radius);
float SdCircle(float x, float y, float cx, float cy, float r);
float SdSegment(float x, float y, float ax, float ay, float bx, float by, float halfWidth);
// Convex or concave simple polygon (points as x0, y0, x1, y1, ...).
float SdPolygon(float x, float y, const std::vector<float>& pts);

// TrueType text, drawn into masks. The faces come from the machine's fonts
// folder (given on the command line).
class Font {
 public:
  bool Load(const std::string& path);
  // Width in pixels of `text` at the given pixel height (cap height about 0.73 of it).
  float Measure(const std::string& text, float pixelHeight, float tracking = 0.0f) const;
  // Adds the text with its left end at x and its baseline at y.
  void Draw(Mask& mask, const std::string& text, float x, float baseline, float pixelHeight,
            float tracking = 0.0f) const;
  // Adds the text centred on cx, baseline y.
  void DrawCentred(Mask& mask, const std::string& text, float cx, float baseline, float pixelHeight,
                   float tracking = 0.0f) const;
  const std::vector<unsigned char>& data() const { return ttf_; }

 private:
  std::vector<unsigned char> ttf_;
};

// Baseline JFIF, three channels (stb_image_write). Quality 1..100.
std::vector<uint8_t> EncodeJpeg(const Image& img, int quality);
// An uncompressed 24-bit Windows bitmap file (for bitmap resources).
std::vector<uint8_t> EncodeBmp(const Image& img);
// A Windows icon file with one opaque 32-bit image (at most 256 x 256).
std::vector<uint8_t> EncodeIco(const Image& img);

}  // namespace assetgen
