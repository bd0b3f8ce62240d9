/*
 * Builds framebuffer objects with their attachments, switches rendering into and out of them, and
 * deletes them again. Each create makes its textures first, attaches them to the framebuffer, asks
 * GL whether the result is complete and goes back to framebuffer 0. Two kinds of texture are kept
 * apart: plain GL names held by the target itself, and cTexture objects that carry their own name.
 * The GL names double as state, 0 meaning that nothing is held, which decides what is generated,
 * reused or deleted.
 */
#include "nyx5_gl.h"
#include "nyx5_log.h"
#include "render_target.h"

namespace {

// A reference, not a copy, so entry points loaded into the table later are seen here.
const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;

// The calls every create checks for; the renderbuffer calls are checked only by
// createColorTargetOpenGL, which alone makes a renderbuffer.
bool HaveFramebufferEntryPoints() {
  return gl.GenFramebuffersEXT && gl.BindFramebufferEXT && gl.FramebufferTexture2DEXT &&
         gl.CheckFramebufferStatusEXT && gl.DeleteFramebuffersEXT;
}

// Texture parameters of the fixed-function era: a core-profile context
// refuses them (automatic mipmaps, depth texture mode, GL_CLAMP, texture
// enables) and has no use for them.
void SetNoAutomaticMipmaps(bool core) {
  if (!core) glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_FALSE);
}

// Acts on the texture bound to GL_TEXTURE_2D, so bind first. GL's default minifying filter expects
// mipmaps; with only level 0 present the texture would be incomplete without GL_LINEAR.
void SetLinearClamped(GLint wrap) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

void DeleteTexture(GLuint &name) {
  if (name) glDeleteTextures(1, &name);
  name = 0;
}

}  // namespace

// ------------------------------------------------------------------ create

bool cRenderTarget::createColorTargetOpenGL(int w, int h) {
  // The size is stored before the checks, so getWidth() and getHeight() give the requested size
  // even after a failure.
  width = w;
  height = h;
  if (!HaveFramebufferEntryPoints() || !gl.GenRenderbuffersEXT || !gl.BindRenderbufferEXT ||
      !gl.RenderbufferStorageEXT || !gl.FramebufferRenderbufferEXT || w <= 0 || h <= 0) {
    return false;
  }
  const bool core = NYX5_IsCoreProfileOpenGL();
  if (!framebuffer) gl.GenFramebuffersEXT(1, &framebuffer);
  gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);

  // An existing object is emptied and reused, so a pointer from getColorTexture() still points to
  // the same object after a second create.
  if (colorTextures[0]) {
    colorTextures[0]->release();
  } else {
    colorTextures[0] = new cTexture();
  }
  cTexture &colour = *colorTextures[0];
  if (colour.allocRGBA(uint32_t(w), uint32_t(h))) colour.fillRGBA(0.0f, 0.0f, 1.0f, 1.0f);
  glGenTextures(1, &colour.glTexture);
  glBindTexture(GL_TEXTURE_2D, colour.glTexture);
  SetNoAutomaticMipmaps(core);
  SetLinearClamped(GL_CLAMP_TO_EDGE);
  // RGBA rows are 4 * w bytes, so an alignment of 4 adds no padding (w = 3 gives 12 bytes), and
  // this replaces whatever alignment earlier uploads left.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, colour.rgba);
  glBindTexture(GL_TEXTURE_2D, 0);

  if (!depthRenderbuffer) gl.GenRenderbuffersEXT(1, &depthRenderbuffer);
  gl.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthRenderbuffer);
  // New storage replaces the old under the same name; depth and colour share the size w x h.
  gl.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT, w, h);
  gl.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

  gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                             colour.glTexture, 0);
  gl.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                depthRenderbuffer);
  // The check reports on the bound framebuffer, so it has to come before the unbind.
  const GLenum status = gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  g_nyx5Log.log("FBO status init: %.4X", unsigned(status));
  gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  bound = false;
  return status == GL_FRAMEBUFFER_COMPLETE_EXT;
}

bool cRenderTarget::createColorDepthTargetOpenGL(int w, int h) {
  width = w;
  height = h;
  if (!HaveFramebufferEntryPoints() || w <= 0 || h <= 0) return false;
  const bool core = NYX5_IsCoreProfileOpenGL();
  // This path generates fresh texture names, so the old ones go first or they would leak.
  DeleteTexture(colorTextureId);
  DeleteTexture(depthTextureId);

  glGenTextures(1, &colorTextureId);
  glBindTexture(GL_TEXTURE_2D, colorTextureId);
  SetNoAutomaticMipmaps(core);
  SetLinearClamped(GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  if (!core) glEnable(GL_TEXTURE_2D);

  glGenTextures(1, &depthTextureId);
  glBindTexture(GL_TEXTURE_2D, depthTextureId);
  SetLinearClamped(core ? GL_CLAMP_TO_EDGE : GL_CLAMP);
  // With a null pointer no pixels are read: the byte type says nothing about stored precision,
  // which the unsized format leaves to the driver.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE,
               nullptr);
  glBindTexture(GL_TEXTURE_2D, 0);

  // Starting from a new framebuffer drops earlier attachments and draw-buffer settings, such as
  // the GL_NONE of createDepthTargetOpenGL.
  if (framebuffer) gl.DeleteFramebuffersEXT(1, &framebuffer);
  gl.GenFramebuffersEXT(1, &framebuffer);
  gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                             colorTextureId, 0);
  gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                             depthTextureId, 0);
  const GLenum status = gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
    g_nyx5Log.log("FBO creation error: %.4X", unsigned(status));
  }
  gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  bound = false;
  return status == GL_FRAMEBUFFER_COMPLETE_EXT;
}

bool cRenderTarget::createDepthTargetOpenGL(int w, int h) {
  width = w;
  height = h;
  if (!HaveFramebufferEntryPoints() || w <= 0 || h <= 0) return false;
  const bool core = NYX5_IsCoreProfileOpenGL();
  if (depthTexture) {
    depthTexture->release();
  } else {
    depthTexture = new cTexture();
  }
  // No pixel memory is allocated for a depth texture here, so its size is filled in by hand.
  depthTexture->width = uint32_t(w);
  depthTexture->height = uint32_t(h);
  if (!core) glEnable(GL_TEXTURE_2D);
  glGenTextures(1, &depthTexture->glTexture);
  glBindTexture(GL_TEXTURE_2D, depthTexture->glTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_BYTE,
               nullptr);
  SetLinearClamped(GL_CLAMP_TO_EDGE);
  SetNoAutomaticMipmaps(core);
  // Limits the texture to its single level, 0.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Makes a depth d sample as (d, d, d, 1) in the compatibility profile.
  if (!core) glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_LUMINANCE);
  glBindTexture(GL_TEXTURE_2D, 0);

  if (!framebuffer) gl.GenFramebuffersEXT(1, &framebuffer);
  if (!framebuffer) gl.GenFramebuffersEXT(1, &framebuffer);
  gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  bound = true;
  gl.FramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                             depthTexture->glTexture, 0);
  // With no colour attachment, drawing and reading must be set to GL_NONE, or older framebuffer
  // rules report the target incomplete. The setting belongs to the bound framebuffer, so it goes
  // before the check.
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const GLenum status = gl.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  if (status != GL_FRAMEBUFFER_COMPLETE_EXT) {
    g_nyx5Log.log("cRenderTarget::createDepthTargetOpenGL() error: %.4X", unsigned(status));
  }
  gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  bound = false;
  return status == GL_FRAMEBUFFER_COMPLETE_EXT;
}

// ------------------------------------------------------------------ state

void cRenderTarget::bind() {
  if (!gl.GenFramebuffersEXT || !gl.BindFramebufferEXT) return;
  if (!framebuffer) gl.GenFramebuffersEXT(1, &framebuffer);
  gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
  bound = true;
}

void cRenderTarget::unbind() {
  if (gl.BindFramebufferEXT) gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
  bound = false;
}

// Changes the draw binding only; the read binding stays as it was.
bool cRenderTarget::bindMultisample() {
  if (gl.BindFramebufferEXT) gl.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, multisampleFramebuffer);
  return true;
}

bool cRenderTarget::unbindMultisample() {
  if (gl.BindFramebufferEXT) gl.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
  return true;
}

bool cRenderTarget::resolveMultisample() {
  if (!gl.BlitFramebufferEXT || !gl.BindFramebufferEXT) return false;
  gl.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, multisampleFramebuffer);
  gl.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, framebuffer);
  // Both rectangles are equal and the filter is GL_NEAREST because a multisample blit may not
  // scale and a depth blit accepts no other filter.
  gl.BlitFramebufferEXT(0, 0, width, height, 0, 0, width, height,
                        GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  gl.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
  gl.BindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, 0);
  return true;
}

// ------------------------------------------------------------------ release

void cRenderTarget::releaseOpenGL() {
  auto dropRenderbuffer = [](GLuint &name) {
    if (name && gl.DeleteRenderbuffersEXT) gl.DeleteRenderbuffersEXT(1, &name);
    // Cleared even when there is no delete call, so the name is not used again.
    name = 0;
  };
  auto dropFramebuffer = [](GLuint &name) {
    if (name && gl.DeleteFramebuffersEXT) gl.DeleteFramebuffersEXT(1, &name);
    name = 0;
  };
  dropRenderbuffer(depthRenderbuffer);
  dropFramebuffer(framebuffer);
  dropRenderbuffer(multisampleColorBuffer);
  dropRenderbuffer(multisampleDepthBuffer);
  dropFramebuffer(multisampleFramebuffer);
  // Only the plain names are deleted here; textures inside cTexture objects are left to release().
  DeleteTexture(colorTextureId);
  DeleteTexture(depthTextureId);
  bound = false;
}
