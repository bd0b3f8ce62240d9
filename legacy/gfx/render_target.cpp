/*
 * Construction, texture lookup and teardown of a render target that owns its cTexture objects and
 * deletes them when it dies.
 */
#include "render_target.h"

cRenderTarget::cRenderTarget()
    : framebuffer(0), colorTextureId(0), depthTextureId(0), multisampleFramebuffer(0),
      multisample(false), multisampleColorBuffer(0), multisampleDepthBuffer(0),
      depthRenderbuffer(0), colorTextures(), depthTexture(nullptr), width(0), height(0),
      bound(false) {}

cRenderTarget::~cRenderTarget() {
  release();
}

cTexture *cRenderTarget::getColorTexture(int index) const {
  if (index < 0 || index > 3) return nullptr;
  return colorTextures[index];
}

// Each freed pointer is set to null, so a second call, or the destructor afterwards, deletes
// nothing twice.
void cRenderTarget::release() {
  releaseOpenGL();
  if (depthTexture) {
    depthTexture->release();
    delete depthTexture;
    depthTexture = nullptr;
  }
  for (cTexture *&texture : colorTextures) {
    if (!texture) continue;
    texture->release();
    delete texture;
    texture = nullptr;
  }
}
