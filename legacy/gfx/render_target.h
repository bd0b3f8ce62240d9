// cRenderTarget: an OpenGL off-screen target (a framebuffer object) with a
// colour texture and a depth buffer, a colour and a depth texture, or a depth
// texture alone for shadow maps. Demos render post effects and shadow maps
// into it and then sample its textures. The multisample members exist for
// callers that check them; nothing here makes a multisampled target, so
// isMultisample() is false and callers take their single-sample paths.
//
// Every call needs the context the target was made in to be current; the
// framebuffer calls go through the entry-point table.
#pragma once

#include <cstdint>

#include "nyx5_gl.h"
#include "texture.h"

class cRenderTarget {
public:
  cRenderTarget();  // every name 0, no textures, not bound
  ~cRenderTarget();  // release()
  cRenderTarget(const cRenderTarget &) = delete;
  cRenderTarget &operator=(const cRenderTarget &) = delete;

  // Each create returns true when the framebuffer is complete; what was made
  // stays (release() frees it) either way. The framebuffer is unbound after.

  // Colour texture 0 (RGBA, its pixels filled blue, linear, clamped) and a
  // depth renderbuffer. Logs the framebuffer status.
  bool createColorTargetOpenGL(int w, int h);
  // An RGBA colour texture and a depth texture (getColorTextureId,
  // getDepthTextureId).
  bool createColorDepthTargetOpenGL(int w, int h);
  // A depth texture alone (getDepthTexture), no colour buffer: shadow maps.
  bool createDepthTargetOpenGL(int w, int h);

  // Binds the framebuffer, making an empty one when there is none.
  void bind();
  // Binds the window's framebuffer (0) again.
  void unbind();

  // Colour texture index (0..3; null outside), the depth texture object,
  // and the two texture names of createColorDepthTargetOpenGL.
  cTexture *getColorTexture(int index) const;
  cTexture *getDepthTexture() const { return depthTexture; }
  GLuint getColorTextureId() const { return colorTextureId; }
  GLuint getDepthTextureId() const { return depthTextureId; }
  int getWidth() const { return width; }
  int getHeight() const { return height; }

  bool isMultisample() const { return multisample; }
  bool bindMultisample();
  bool unbindMultisample();
  // Blits the multisample framebuffer into this one (colour and depth);
  // false when the driver has no framebuffer blit.
  bool resolveMultisample();

  // Deletes every GL object (names 0).
  void releaseOpenGL();
  // releaseOpenGL, then frees the texture objects.
  void release();

  // ------------------------------------------------------------ fields

  GLuint framebuffer;
  GLuint colorTextureId;
  GLuint depthTextureId;
  GLuint multisampleFramebuffer;  // never made here
  bool multisample;               // never set here
  GLuint multisampleColorBuffer;
  GLuint multisampleDepthBuffer;
  GLuint depthRenderbuffer;
  cTexture *colorTextures[4];  // owned; index 0 used
  cTexture *depthTexture;      // owned
  int32_t width;
  int32_t height;
  bool bound;
};
