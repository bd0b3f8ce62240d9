// What the three Direct3D fur demos share.
#include <cmath>
#include <cstring>

#include "demo_table.h"
#include "message_boxes.h"
#include "nyx5_demo_d3d.h"
#include "option_flags.h"
#include "run_options.h"
#include "texture.h"

// Sways the model by up to 20 about x and 15 about y. At time 0 the x angle is 20 + extraX, so 110
// for kinds that need the extra quarter turn.
void TurnFurryObject(cNyx5Demo &demo) {
  const float t = demo.sceneTime;
  const int kind = g_runOptions.furry_object;
  const float extraX = (kind == kFurryVexa || kind == kFurryHd6970) ? 0.0f : 90.0f;
  demo.model.Mat44RotationEuler(20.0f * std::cos(t) + extraX, 15.0f * std::sin(t), 0.0f);
}

// Scales pixels measured from the centre to clip space: width 800 gives 1/400, so x = 400 lands on
// 1. Halves below 1 become 1, which avoids dividing by zero.
Mat44 FurPixelMatrix(int width, int height) {
  Mat44 m;
  std::memset(&m, 0, sizeof m);
  const int halfW = width / 2 > 0 ? width / 2 : 1, halfH = height / 2 > 0 ? height / 2 : 1;
  m.m[0] = 2.0f / (2.0f * static_cast<float>(halfW));
  m.m[5] = 2.0f / (2.0f * static_cast<float>(halfH));
  m.m[10] = -1.0f;
  m.m[14] = -0.0f;
  m.m[15] = 1.0f;
  return m;
}

// Swaps in place, so a second call on the same pixels would undo the first.
bool SwapRedBlueForD3D(cTexture &texture) {
  return texture.rgba ? texture.swapRedBlueRGBA() : texture.swapRedBlueRGB();
}

bool UploadDemoImagesD3D(cNyx5Demo &demo, const std::function<bool(cTexture &)> &upload) {
  const struct {
    cTexture *texture;
    const char *failure;
  } images[] = {
      {demo.backgroundTexture, "Bkg texture loading failed (see the log file for more details)."},
      {demo.furColorTexture, "Fur texture loading failed (see the log file for more details)."},
  };
  for (const auto &image : images) {
    // A missing image is skipped, not treated as a failure.
    if (!image.texture) continue;
    image.texture->swapRedBlueRGB();
    if (!upload(*image.texture)) {
      ShowErrorBox("%s", image.failure);
      return false;
    }
  }
  // The vendor logo is swapped as four-channel data, the other logos as three-channel.
  if (demo.vendorLogoTexture) demo.vendorLogoTexture->swapRedBlueRGBA();
  for (cTexture *logo : {demo.productLogoTexture, demo.direct3DLogoTexture, demo.gpuLogoTexture})
    if (logo) logo->swapRedBlueRGB();
  // Upload results are ignored here, so a failed logo never ends init.
  for (cTexture *logo : {demo.vendorLogoTexture, demo.productLogoTexture, demo.direct3DLogoTexture, demo.gpuLogoTexture})
    if (logo) upload(*logo);
  return true;
}
