// cTexture: one image as 8-bit RGB or RGBA pixels in memory, and the
// textures made from them on each API. Images are decoded from a file or a
// memory blob (the data library's JPEGs) or written by the caller (fur
// layers, colour fills); the pixel operations prepare them for an API before
// the upload.
//
// Pixel rows are tightly packed; after loading, the image's bottom row comes
// first (OpenGL's order). OpenGL reads the bytes of a pixel as red, green,
// blue (alpha). texture.cpp holds the pixels, texture_gl.cpp the OpenGL
// texture; each Direct3D back end has its own file.
#pragma once

#include <cstdint>

#include "nyx5_gl.h"

class cTexture {
public:
  cTexture();  // 0 x 0, pixelFormat GL_BGRA, internalFormat GL_RGBA
  ~cTexture();  // release()
  cTexture(const cTexture &) = delete;
  cTexture &operator=(const cTexture &) = delete;

  // ------------------------------------------------------------ pixels

  // A zeroed RGB (RGBA) buffer of w x h pixels in place of the old one (the
  // other buffer is left alone); pixelFormat GL_RGB (GL_RGBA). False when
  // the size cannot be allocated; the object is then left as it was.
  bool allocRGB(uint32_t w, uint32_t h);
  bool allocRGBA(uint32_t w, uint32_t h);
  // Frees both buffers; size 0 x 0.
  void freePixels();

  // Decodes an image file (any format stb_image reads) into the RGB buffer,
  // bottom row first. False for a null path or an undecodable file.
  bool loadFromFile(const char *path);
  // The same from size bytes in memory; trailing bytes after the image (the
  // data library pads some blobs) are ignored.
  bool loadFromMemory(const uint8_t *data, int size);

  // Each pixel operation returns false when the buffer it works on is
  // missing.
  // Exchanges rows i and height - 1 - i of the RGB buffer.
  bool flipVertical();
  // Exchanges red and blue (bytes 0 and 2) of every RGB (RGBA) pixel; the
  // Direct3D uploads read pixels as blue, green, red.
  bool swapRedBlueRGB();
  bool swapRedBlueRGBA();
  // Every RGBA pixel gets (r, g, b, a) x 255, truncated; components are
  // clamped to 0..1 first.
  bool fillRGBA(float r, float g, float b, float a);
  // Pixels whose grey level (r + g + b) / 3 is below threshold get it as
  // their alpha; the others keep theirs.
  bool setAlphaFromLuminance(uint32_t threshold);
  // Turns the RGB buffer into an RGBA one (the RGB buffer is freed). With a
  // key colour, pixels whose three channels all lie within tolerance of the
  // key get alpha 0, all others 255. Nothing to do (true) when the object
  // already is RGBA.
  bool rgbToRgba(const uint8_t *keyColour, uint8_t tolerance);

  uint32_t getWidth() const { return width; }
  uint32_t getHeight() const { return height; }

  // ------------------------------------------------------------ OpenGL

  // Uploads the pixels as a GL_TEXTURE_2D (the RGB buffer when there is one,
  // else the RGBA buffer) and leaves it bound. Mipmaps are generated when
  // asked; filters linear or nearest; anisotropy as given (1 or more).
  // False, with a log line, when the image exceeds GL_MAX_TEXTURE_SIZE.
  bool createOpenGL(bool mipmaps, bool linear, float anisotropy);
  // Deletes the OpenGL texture; true.
  bool releaseOpenGL();
  GLuint getGLTexture() const { return glTexture; }

  // The Direct3D 9, 10 and 11 members follow here with their back ends.

  // Frees every API's texture and both buffers; size 0 x 0.
  void release();

  // ------------------------------------------------------------ fields

  uint32_t width;
  uint32_t height;
  GLenum pixelFormat;
  GLenum internalFormat;
  uint8_t *rgb;
  uint8_t *rgba;
  GLuint glTexture;

private:
  bool decoded(uint8_t *pixels, int w, int h);
};
