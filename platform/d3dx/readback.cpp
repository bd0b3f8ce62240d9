/*
 * Copies the contents of a render target into an Image with four bytes per pixel in red, green,
 * blue, alpha order, for Direct3D 9, 10 and 11. Each reader takes the same path: find the surface
 * behind the target, resolve it if it is multisampled, copy it to memory the CPU can read, map
 * that and let CopyRows reorder the bytes. The Image is written only after the mapping has
 * succeeded, so a false result leaves it as it was. Interfaces obtained on the way are released at
 * the end on success and failure alike.
 */
#include "readback.h"

#include <cstring>

#include "com_release.h"

namespace d3dx {

namespace {

bool IsBgra(DXGI_FORMAT format) {
  return format == DXGI_FORMAT_B8G8R8A8_UNORM || format == DXGI_FORMAT_B8G8R8X8_UNORM ||
         format == DXGI_FORMAT_B8G8R8A8_UNORM_SRGB;
}

// Expects width and height to be set already and four bytes per source pixel. pitch is the
// source's row distance and may include padding: at width 3 and pitch 16, row 1 is read from byte
// 16 and written to byte 12.
void CopyRows(const uint8_t *src, size_t pitch, bool bgra, Image *image) {
  image->rgba.resize(static_cast<size_t>(image->width) * image->height * 4);
  for (int y = 0; y < image->height; ++y) {
    const uint8_t *row = src + y * pitch;
    uint8_t *out = &image->rgba[static_cast<size_t>(y) * image->width * 4];
    for (int x = 0; x < image->width; ++x) {
      // For BGRA sources bytes 0 and 2 change places: 10, 20, 30, 40 becomes 30, 20, 10, 40.
      out[4 * x + 0] = row[4 * x + (bgra ? 2 : 0)];
      out[4 * x + 1] = row[4 * x + 1];
      out[4 * x + 2] = row[4 * x + (bgra ? 0 : 2)];
      out[4 * x + 3] = row[4 * x + 3];
    }
  }
}

}  // namespace

bool ReadBackD3D9(IDirect3DDevice9 *device, Image *image) {
  if (!device || !image) return false;
  IDirect3DSurface9 *target = nullptr, *resolved = nullptr, *system = nullptr;
  bool ok = false;
  if (SUCCEEDED(device->GetRenderTarget(0, &target))) {
    D3DSURFACE_DESC desc;
    target->GetDesc(&desc);
    IDirect3DSurface9 *source = target;
    // GetRenderTargetData does not accept a multisampled source, so StretchRect first resolves
    // into a plain target of equal size and format. source moves to the copy only when both calls
    // succeed.
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE &&
        SUCCEEDED(device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE,
                                             0, FALSE, &resolved, nullptr)) &&
        SUCCEEDED(device->StretchRect(target, nullptr, resolved, nullptr, D3DTEXF_NONE))) {
      source = resolved;
    }
    D3DLOCKED_RECT locked;
    // GetRenderTargetData requires a system-memory destination with the size and format of the
    // source, which is why all three come from desc.
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                      D3DPOOL_SYSTEMMEM, &system, nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(source, system)) &&
        SUCCEEDED(system->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
      image->width = static_cast<int>(desc.Width);
      image->height = static_cast<int>(desc.Height);
      CopyRows(static_cast<const uint8_t *>(locked.pBits), static_cast<size_t>(locked.Pitch), true, image);
      // The X byte of this format has no defined content, so alpha is set to opaque.
      if (desc.Format == D3DFMT_X8R8G8B8)
        for (size_t i = 3; i < image->rgba.size(); i += 4) image->rgba[i] = 255;
      system->UnlockRect();
      ok = true;
    }
  }
  SafeRelease(system);
  SafeRelease(resolved);
  SafeRelease(target);
  return ok;
}

bool ReadBackD3D10(ID3D10Device *device, ID3D10RenderTargetView *view, Image *image) {
  if (!device || !view || !image) return false;
  ID3D10Resource *resource = nullptr;
  view->GetResource(&resource);
  ID3D10Texture2D *texture = nullptr, *resolved = nullptr, *staging = nullptr;
  bool ok = false;
  // A view can also refer to a buffer or another kind of texture; the query then fails and so does
  // the call.
  if (resource && SUCCEEDED(resource->QueryInterface(IID_ID3D10Texture2D, reinterpret_cast<void **>(&texture)))) {
    D3D10_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    ID3D10Texture2D *source = texture;
    // Describes a one-mip, one-slice, single-sampled texture of the same size and format. It
    // serves first for the resolve target and then, with other usage flags, for the staging copy.
    // MiscFlags is cleared because flags such as mip generation are not valid for a staging
    // texture.
    D3D10_TEXTURE2D_DESC plain = desc;
    plain.MipLevels = 1;
    plain.ArraySize = 1;
    plain.SampleDesc.Count = 1;
    plain.SampleDesc.Quality = 0;
    plain.MiscFlags = 0;
    // A staging texture cannot be multisampled, and a resolve needs a destination with default
    // usage, so this intermediate texture stands between the two.
    if (desc.SampleDesc.Count > 1) {
      plain.Usage = D3D10_USAGE_DEFAULT;
      plain.BindFlags = 0;
      plain.CPUAccessFlags = 0;
      if (SUCCEEDED(device->CreateTexture2D(&plain, nullptr, &resolved))) {
        device->ResolveSubresource(resolved, 0, texture, 0, desc.Format);
        source = resolved;
      }
    }
    plain.Usage = D3D10_USAGE_STAGING;
    plain.BindFlags = 0;
    plain.CPUAccessFlags = D3D10_CPU_ACCESS_READ;
    D3D10_MAPPED_TEXTURE2D mapped;
    if (SUCCEEDED(device->CreateTexture2D(&plain, nullptr, &staging))) {
      // Copies a single subresource, as the staging texture may have fewer mips or slices than the
      // source and a whole-resource copy needs them to match.
      device->CopySubresourceRegion(staging, 0, 0, 0, 0, source, 0, nullptr);
      // Without the do-not-wait flag, Map blocks until the GPU has finished the copy.
      if (SUCCEEDED(staging->Map(0, D3D10_MAP_READ, 0, &mapped))) {
        image->width = static_cast<int>(desc.Width);
        image->height = static_cast<int>(desc.Height);
        CopyRows(static_cast<const uint8_t *>(mapped.pData), mapped.RowPitch, IsBgra(desc.Format), image);
        staging->Unmap(0);
        ok = true;
      }
    }
  }
  SafeRelease(staging);
  SafeRelease(resolved);
  SafeRelease(texture);
  SafeRelease(resource);
  return ok;
}

// Follows the steps of ReadBackD3D10, except that resolving, copying and mapping go through the
// immediate context and not the device. A change to one of the two usually belongs in the other.
bool ReadBackD3D11(ID3D11Device *device, ID3D11RenderTargetView *view, Image *image) {
  if (!device || !view || !image) return false;
  ID3D11DeviceContext *context = nullptr;
  // Adds a reference to the context, which is given back at the end with the others.
  device->GetImmediateContext(&context);
  ID3D11Resource *resource = nullptr;
  view->GetResource(&resource);
  ID3D11Texture2D *texture = nullptr, *resolved = nullptr, *staging = nullptr;
  bool ok = false;
  if (resource && SUCCEEDED(resource->QueryInterface(IID_ID3D11Texture2D, reinterpret_cast<void **>(&texture)))) {
    D3D11_TEXTURE2D_DESC desc;
    texture->GetDesc(&desc);
    ID3D11Texture2D *source = texture;
    D3D11_TEXTURE2D_DESC plain = desc;
    plain.MipLevels = 1;
    plain.ArraySize = 1;
    plain.SampleDesc.Count = 1;
    plain.SampleDesc.Quality = 0;
    plain.MiscFlags = 0;
    if (desc.SampleDesc.Count > 1) {
      plain.Usage = D3D11_USAGE_DEFAULT;
      plain.BindFlags = 0;
      plain.CPUAccessFlags = 0;
      if (SUCCEEDED(device->CreateTexture2D(&plain, nullptr, &resolved))) {
        context->ResolveSubresource(resolved, 0, texture, 0, desc.Format);
        source = resolved;
      }
    }
    plain.Usage = D3D11_USAGE_STAGING;
    plain.BindFlags = 0;
    plain.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
    D3D11_MAPPED_SUBRESOURCE mapped;
    if (SUCCEEDED(device->CreateTexture2D(&plain, nullptr, &staging))) {
      context->CopySubresourceRegion(staging, 0, 0, 0, 0, source, 0, nullptr);
      if (SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped))) {
        image->width = static_cast<int>(desc.Width);
        image->height = static_cast<int>(desc.Height);
        CopyRows(static_cast<const uint8_t *>(mapped.pData), mapped.RowPitch, IsBgra(desc.Format), image);
        context->Unmap(staging, 0);
        ok = true;
      }
    }
  }
  SafeRelease(staging);
  SafeRelease(resolved);
  SafeRelease(texture);
  SafeRelease(resource);
  SafeRelease(context);
  return ok;
}

}  // namespace d3dx
