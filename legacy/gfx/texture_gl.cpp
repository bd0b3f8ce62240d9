#include "nyx5_gl.h"
#include "nyx5_log.h"
#include "texture.h"

// ------------------------------------------------------------------ create

bool cTexture::createOpenGL(bool mipmaps, bool linear, float anisotropy) {
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  if (width > uint32_t(maxSize) || height > uint32_t(maxSize)) {
    g_nyx5Log.log("OpenGL - texture loading failed (texture size must be <= %dx%d)", maxSize,
                  maxSize);
    return false;
  }
  // A second upload replaces the first texture instead of leaking it.
  releaseOpenGL();
  glGenTextures(1, &glTexture);
  glBindTexture(GL_TEXTURE_2D, glTexture);
  if (anisotropy >= 1.0f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
  // RGB rows are 3 x width bytes: only widths that are multiples of 4 keep
  // every row on a 4-byte boundary.
  const GLint alignment = (width % 4 == 0) ? 4 : (width % 2 == 1) ? 1 : 2;
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  // The format always describes the buffer actually read: after allocRGB
  // and allocRGBA both buffers exist while pixelFormat says GL_RGBA.
  // GL_RGBA (not the legacy component count 4) is the only RGBA internal
  // format a core-profile context accepts.
  if (rgb) {
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internalFormat), GLsizei(width), GLsizei(height), 0,
                 GL_RGB, GL_UNSIGNED_BYTE, rgb);
  } else if (rgba) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(width), GLsizei(height), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba);
  }
  if (mipmaps) {
    if (g_nyx5GLEntryPoints.GenerateMipmap) g_nyx5GLEntryPoints.GenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  }
  return true;
}

// ------------------------------------------------------------------ release

bool cTexture::releaseOpenGL() {
  if (glTexture) {
    glDeleteTextures(1, &glTexture);
    glTexture = 0;
  }
  return true;
}
