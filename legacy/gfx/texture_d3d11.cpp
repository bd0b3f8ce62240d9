// Direct3D 11 texture of cTexture.
#include <d3d11.h>

#include <cstring>

#include "com_release.h"
#include "nyx5_log.h"
#include "texture.h"

namespace {

// Rows of the image as R8G8B8A8 at the mapped pitch, from stored bytes read
// as blue, green, red (alpha).
void WritePixels(const cTexture &t, uint8_t *dst, size_t pitch) {
  for (uint32_t y = 0; y < t.height; ++y) {
    // With 5 pixels per row and a pitch of 32, row 2 starts at byte 64, not at 40.
    uint8_t *row = dst + static_cast<size_t>(y) * pitch;
    for (uint32_t x = 0; x < t.width; ++x) {
      if (t.rgba) {
        const uint8_t *p = t.rgba + (static_cast<size_t>(y) * t.width + x) * 4;
        row[4 * x + 0] = p[2];
        row[4 * x + 1] = p[1];
        row[4 * x + 2] = p[0];
        row[4 * x + 3] = p[3];
      } else {
        // The source has no padding, unlike the target: at width 5, pixel x = 1, y = 2 lies at
        // byte (2 x 5 + 1) x 3 = 33.
        const uint8_t *p = t.rgb + (static_cast<size_t>(y) * t.width + x) * 3;
        row[4 * x + 0] = p[2];
        row[4 * x + 1] = p[1];
        row[4 * x + 2] = p[0];
        // RGB pixels carry no alpha, so they become fully opaque.
        row[4 * x + 3] = 255;
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------- create

bool cTexture::createD3D11() {
  if (!device11) return false;
  if (width > 16384 || height > 16384) {
    g_nyx5Log.log("Direct3D 11 - texture loading failed (texture size must be <= 16384x16384)");
    return false;
  }
  if ((!rgba && !rgb) || width == 0 || height == 0) return false;
  D3D11_TEXTURE2D_DESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  desc.SampleDesc.Count = 1;
  // A dynamic texture can be mapped for writing by the CPU, which needs the write access flag
  // below and a single mip level.
  desc.Usage = D3D11_USAGE_DYNAMIC;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  ID3D11Texture2D *texture = nullptr;
  if (FAILED(device11->CreateTexture2D(&desc, nullptr, &texture))) return false;
  // The mapping goes through the device's immediate context.
  ID3D11DeviceContext *context = nullptr;
  // This call adds a reference to the context, so each path below has to give it back. The
  // immediate context is not thread-safe, so the upload must not overlap its use on another
  // thread.
  device11->GetImmediateContext(&context);
  D3D11_MAPPED_SUBRESOURCE mapped;
  // The null test comes first so that Map is never called through a missing context.
  if (!context || FAILED(context->Map(texture, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped))) {
    SafeRelease(context);
    texture->Release();
    return false;
  }
  WritePixels(*this, static_cast<uint8_t *>(mapped.pData), mapped.RowPitch);
  context->Unmap(texture, 0);
  context->Release();
  D3D11_SHADER_RESOURCE_VIEW_DESC srv;
  std::memset(&srv, 0, sizeof srv);
  srv.Format = desc.Format;
  srv.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
  srv.Texture2D.MostDetailedMip = 0;
  srv.Texture2D.MipLevels = desc.MipLevels;
  ID3D11ShaderResourceView *view = nullptr;
  if (FAILED(device11->CreateShaderResourceView(texture, &srv, &view))) {
    texture->Release();
    return false;
  }
  // The old pair is given up only after the last call that can fail, so a failed re-upload keeps
  // the earlier texture and view.
  SafeRelease(view11);
  SafeRelease(texture11);
  texture11 = texture;
  view11 = view;
  return true;
}

// ---------------------------------------------------------------- release

bool cTexture::releaseD3D11() {
  SafeRelease(view11);
  SafeRelease(texture11);
  // Uploading again needs a new setDeviceD3D11 call first, since createD3D11 refuses a null
  // device.
  device11 = nullptr;
  return true;
}
