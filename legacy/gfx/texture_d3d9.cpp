// Direct3D 9 texture of cTexture.
#include <d3d9.h>

#include <cstring>

#include "com_release.h"
#include "nyx5_log.h"
#include "texture.h"

// ---------------------------------------------------------------- create

bool cTexture::createD3D9() {
  if (!device9) return false;
  if (width > 2048 || height > 2048) {
    g_nyx5Log.log("Direct3D 9 - texture loading failed (texture size must be <= 2048x2048)");
    return false;
  }
  if ((!rgba && !rgb) || width == 0 || height == 0) return false;
  IDirect3DTexture9 *texture = nullptr;
  // Level count 0 asks for the whole mip chain down to 1 x 1, so a 256 x 64 image gets 9 levels.
  // The managed pool keeps a system-memory copy, so the texture survives a device reset.
  if (FAILED(device9->CreateTexture(width, height, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                    nullptr)))
    return false;
  D3DLOCKED_RECT locked;
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
    texture->Release();
    return false;
  }
  // The stored bytes go to memory unchanged: A8R8G8B8 reads them as blue,
  // green, red, alpha.
  for (uint32_t y = 0; y < height; ++y) {
    // Pitch is the byte distance between rows and may be larger than 4 x width, so the image is
    // copied row by row, not in one block.
    uint8_t *row = static_cast<uint8_t *>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
    if (rgba) {
      std::memcpy(row, rgba + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
    } else {
      const uint8_t *src = rgb + static_cast<size_t>(y) * width * 3;
      for (uint32_t x = 0; x < width; ++x) {
        row[4 * x + 0] = src[3 * x + 0];
        row[4 * x + 1] = src[3 * x + 1];
        row[4 * x + 2] = src[3 * x + 2];
        // The RGB buffer has no alpha byte; 255 makes the pixel opaque.
        row[4 * x + 3] = 255;
      }
    }
  }
  texture->UnlockRect(0);
  // The earlier texture is replaced only now, so it outlives a failed create or lock.
  SafeRelease(texture9);
  texture9 = texture;
  return true;
}

// ---------------------------------------------------------------- release

bool cTexture::releaseD3D9() {
  SafeRelease(texture9);
  device9 = nullptr;
  return true;
}
