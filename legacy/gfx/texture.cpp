#include "texture.h"

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Bytes of a w x h buffer of the given pixel size, or 0 when that does not
// fit in memory at all (32-bit programs).
size_t BufferBytes(uint32_t w, uint32_t h, uint32_t bytesPerPixel) {
  // w x h fits in 64 bits, w x h x bytesPerPixel need not (2^31 x 2^31 x 4
  // wraps to 0), so the limit is divided rather than the count multiplied.
  const uint64_t pixels = uint64_t(w) * uint64_t(h);
  if (pixels > uint64_t(SIZE_MAX) / 2 / bytesPerPixel) return 0;
  const uint64_t bytes = pixels * bytesPerPixel;
  // A zero-sized image still gets a buffer, so that it counts as present.
  return bytes == 0 ? 1 : size_t(bytes);
}

uint8_t *NewBuffer(uint32_t w, uint32_t h, uint32_t bytesPerPixel) {
  const size_t bytes = BufferBytes(w, h, bytesPerPixel);
  if (!bytes) return nullptr;
  return static_cast<uint8_t *>(std::calloc(bytes, 1));
}

uint8_t ToByte(float component) {
  const float scaled = std::min(std::max(component, 0.0f), 1.0f) * 255.0f;
  return static_cast<uint8_t>(scaled);
}

}  // namespace

cTexture::cTexture()
    : width(0), height(0), pixelFormat(GL_BGRA), internalFormat(GL_RGBA), rgb(nullptr),
      rgba(nullptr), glTexture(0) {}

cTexture::~cTexture() {
  release();
}

void cTexture::release() {
  releaseOpenGL();
  releaseD3D9();
  releaseD3D10();
  releaseD3D11();
  freePixels();
}

// ------------------------------------------------------------------ buffers

bool cTexture::allocRGB(uint32_t w, uint32_t h) {
  uint8_t *buffer = NewBuffer(w, h, 3);
  if (!buffer) return false;
  resize(w, h);
  std::free(rgb);
  rgb = buffer;
  pixelFormat = GL_RGB;
  return true;
}

bool cTexture::allocRGBA(uint32_t w, uint32_t h) {
  uint8_t *buffer = NewBuffer(w, h, 4);
  if (!buffer) return false;
  resize(w, h);
  std::free(rgba);
  rgba = buffer;
  pixelFormat = GL_RGBA;
  return true;
}

void cTexture::resize(uint32_t w, uint32_t h) {
  if (w != width || h != height) {
    // A buffer of the old size no longer holds the image: the uploads,
    // which read width x height pixels from whichever buffer they take,
    // would run past its end.
    std::free(rgb);
    rgb = nullptr;
    std::free(rgba);
    rgba = nullptr;
  }
  width = w;
  height = h;
}

void cTexture::freePixels() {
  std::free(rgb);
  rgb = nullptr;
  std::free(rgba);
  rgba = nullptr;
  width = height = 0;
}

// ------------------------------------------------------------------ loading

bool cTexture::decoded(uint8_t *pixels, int w, int h) {
  if (!pixels) return false;
  const bool ok = w > 0 && h > 0 && allocRGB(uint32_t(w), uint32_t(h));
  if (ok) std::memcpy(rgb, pixels, size_t(w) * size_t(h) * 3);
  stbi_image_free(pixels);
  if (ok) flipVertical();
  return ok;
}

bool cTexture::loadFromFile(const char *path) {
  if (!path) return false;
  int w = 0, h = 0, channels = 0;
  uint8_t *pixels = stbi_load(path, &w, &h, &channels, 3);
  return decoded(pixels, w, h);
}

bool cTexture::loadFromMemory(const uint8_t *data, int size) {
  if (!data || size <= 0) return false;
  int w = 0, h = 0, channels = 0;
  uint8_t *pixels = stbi_load_from_memory(data, size, &w, &h, &channels, 3);
  return decoded(pixels, w, h);
}

// ------------------------------------------------------------------ pixel operations

bool cTexture::flipVertical() {
  if (!rgb) return false;
  const size_t row = size_t(width) * 3;
  for (uint32_t i = 0; i < height / 2; ++i) {
    uint8_t *a = rgb + row * i;
    uint8_t *b = rgb + row * (height - 1 - i);
    std::swap_ranges(a, a + row, b);
  }
  return true;
}

bool cTexture::swapRedBlueRGB() {
  if (!rgb) return false;
  const size_t pixels = size_t(width) * height;
  for (size_t i = 0; i < pixels; ++i) std::swap(rgb[3 * i], rgb[3 * i + 2]);
  return true;
}

bool cTexture::swapRedBlueRGBA() {
  if (!rgba) return false;
  const size_t pixels = size_t(width) * height;
  for (size_t i = 0; i < pixels; ++i) std::swap(rgba[4 * i], rgba[4 * i + 2]);
  return true;
}

bool cTexture::fillRGBA(float r, float g, float b, float a) {
  if (!rgba) return false;
  const uint8_t colour[4] = {ToByte(r), ToByte(g), ToByte(b), ToByte(a)};
  const size_t pixels = size_t(width) * height;
  for (size_t i = 0; i < pixels; ++i) std::memcpy(rgba + 4 * i, colour, 4);
  return true;
}

bool cTexture::setAlphaFromLuminance(uint32_t threshold) {
  if (!rgba) return false;
  const size_t pixels = size_t(width) * height;
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t *p = rgba + 4 * i;
    const uint32_t grey = (uint32_t(p[0]) + p[1] + p[2]) / 3;
    if (grey < threshold) p[3] = uint8_t(grey);
  }
  return true;
}

bool cTexture::rgbToRgba(const uint8_t *keyColour, uint8_t tolerance) {
  if (pixelFormat == GL_RGBA) return true;
  pixelFormat = GL_RGBA;
  if (!rgb) return false;
  uint8_t *buffer = NewBuffer(width, height, 4);
  if (!buffer) return false;
  const size_t pixels = size_t(width) * height;
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t *src = rgb + 3 * i;
    uint8_t *dst = buffer + 4 * i;
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
    bool keyed = keyColour != nullptr;
    for (int c = 0; keyed && c < 3; ++c) {
      const int low = int(keyColour[c]) - tolerance;
      const int high = int(keyColour[c]) + tolerance;
      keyed = low <= src[c] && src[c] <= high;
    }
    dst[3] = keyed ? 0 : 255;
  }
  std::free(rgba);
  rgba = buffer;
  std::free(rgb);
  rgb = nullptr;
  return true;
}
