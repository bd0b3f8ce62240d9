// Direct3D 10 texture of cTexture.
#include <d3d10.h>

#include <cstring>

#include "com_release.h"
#include "nyx5_log.h"
#include "texture.h"

namespace {

// Rows of the image as R8G8B8A8 at the mapped pitch, from stored bytes read
// as blue, green, red (alpha).
void WritePixels(const cTexture &t, uint8_t *dst, size_t pitch) {
  for (uint32_t y = 0; y < t.height; ++y) {
    // The driver chooses the pitch, which can exceed 4 x width, so each row starts at y x pitch;
    // packing the rows at 4 x width would skew the image.
    uint8_t *row = dst + static_cast<size_t>(y) * pitch;
    for (uint32_t x = 0; x < t.width; ++x) {
      if (t.rgba) {
        const uint8_t *p = t.rgba + (static_cast<size_t>(y) * t.width + x) * 4;
        // Stored bytes 10, 20, 30, 40 come out as 30, 20, 10, 40, because the target format wants
        // red first.
        row[4 * x + 0] = p[2];
        row[4 * x + 1] = p[1];
        row[4 * x + 2] = p[0];
        row[4 * x + 3] = p[3];
      } else {
        const uint8_t *p = t.rgb + (static_cast<size_t>(y) * t.width + x) * 3;
        row[4 * x + 0] = p[2];
        row[4 * x + 1] = p[1];
        row[4 * x + 2] = p[0];
        row[4 * x + 3] = 255;
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- create

bool cTexture::createD3D10() {
  if (!device10) return false;
  if (width > 8192 || height > 8192) {
    g_nyx5Log.log("Direct3D 10 - texture loading failed (texture size must be <= 8192x8192)");
    return false;
  }
  // A 0 x 0 allocation still yields a one-byte buffer, so the pointer test alone would let an
  // empty image through.
  if ((!rgba && !rgb) || width == 0 || height == 0) return false;
  D3D10_TEXTURE2D_DESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D10_USAGE_DYNAMIC;
  desc.BindFlags = D3D10_BIND_SHADER_RESOURCE;
  desc.CPUAccessFlags = D3D10_CPU_ACCESS_WRITE;
  ID3D10Texture2D *texture = nullptr;
  if (FAILED(device10->CreateTexture2D(&desc, nullptr, &texture))) return false;
  D3D10_MAPPED_TEXTURE2D mapped;
  // Discard leaves the mapped memory undefined; that is fine because WritePixels sets all four
  // bytes of every pixel.
  if (FAILED(texture->Map(0, D3D10_MAP_WRITE_DISCARD, 0, &mapped))) {
    texture->Release();
    return false;
  }
  WritePixels(*this, static_cast<uint8_t *>(mapped.pData), mapped.RowPitch);
  texture->Unmap(0);
  D3D10_SHADER_RESOURCE_VIEW_DESC srv;
  std::memset(&srv, 0, sizeof srv);
  srv.Format = desc.Format;
  srv.ViewDimension = D3D10_SRV_DIMENSION_TEXTURE2D;
  srv.Texture2D.MostDetailedMip = 0;
  srv.Texture2D.MipLevels = desc.MipLevels;
  ID3D10ShaderResourceView *view = nullptr;
  if (FAILED(device10->CreateShaderResourceView(texture, &srv, &view))) {
    texture->Release();
    return false;
  }
  // The members change only once both the new texture and its view exist, so a failure above
  // leaves the previous pair in place.
  SafeRelease(view10);
  SafeRelease(texture10);
  texture10 = texture;
  view10 = view;
  return true;
}

// ---------------------------------------------------------------- release

bool cTexture::releaseD3D10() {
  SafeRelease(view10);
  SafeRelease(texture10);
  // setDeviceD3D10 stored the pointer without taking a reference, so it is dropped, not released;
  // createD3D10 then returns false until a device is set again.
  device10 = nullptr;
  return true;
}
