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

// ---------------------------------------------------------------- Direct3D types
struct IDirect3DDevice9;
struct IDirect3DTexture9;
struct ID3D10Device;
struct ID3D10Texture2D;
struct ID3D10ShaderResourceView;
struct ID3D11Device;
struct ID3D11Texture2D;
struct ID3D11ShaderResourceView;
// ---------------------------------------------------------------- end of Direct3D types

class cTexture {
public:
  cTexture();  // 0 x 0, pixelFormat GL_BGRA, internalFormat GL_RGBA
  ~cTexture();  // release()
  cTexture(const cTexture &) = delete;
  cTexture &operator=(const cTexture &) = delete;

  // ------------------------------------------------------------ pixels

  // A zeroed RGB (RGBA) buffer of w x h pixels in place of the old one;
  // pixelFormat GL_RGB (GL_RGBA). The other buffer stays when it has this
  // size and is freed when it has another. False when the size cannot be
  // allocated; the object is then left as it was.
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

  // ================================================================ Direct3D
  // texture_d3d9.cpp, _d3d10.cpp, _d3d11.cpp. Every Direct3D upload reads
  // the bytes of a pixel as blue, green, red (alpha): the Direct3D demos swap
  // red and blue of decoded images first. The RGBA buffer is used when both
  // exist. Too large an image is refused with a log line; the pixels stay.

  // Direct3D 9: A8R8G8B8, managed, full mip chain of which level 0 is
  // written; at most 2048 x 2048.
  void setDeviceD3D9(IDirect3DDevice9 *device) { device9 = device; }
  bool createD3D9();
  bool releaseD3D9();  // releases the texture, forgets the device
  IDirect3DTexture9 *getTextureD3D9() const { return texture9; }

  // Direct3D 10 and 11: R8G8B8A8, one level, dynamic, with a shader-resource
  // view; at most 8192 (10) and 16384 (11) on a side.
  void setDeviceD3D10(ID3D10Device *device) { device10 = device; }
  bool createD3D10();
  bool releaseD3D10();
  ID3D10ShaderResourceView *getViewD3D10() const { return view10; }
  void setDeviceD3D11(ID3D11Device *device) { device11 = device; }
  bool createD3D11();
  bool releaseD3D11();
  ID3D11ShaderResourceView *getViewD3D11() const { return view11; }

  IDirect3DTexture9 *texture9 = nullptr;
  IDirect3DDevice9 *device9 = nullptr;
  ID3D10Device *device10 = nullptr;
  ID3D10Texture2D *texture10 = nullptr;
  ID3D10ShaderResourceView *view10 = nullptr;
  ID3D11Device *device11 = nullptr;
  ID3D11Texture2D *texture11 = nullptr;
  ID3D11ShaderResourceView *view11 = nullptr;
  // ================================================================ end of Direct3D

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
  // Sets the size, freeing both buffers when it changes.
  void resize(uint32_t w, uint32_t h);
};
