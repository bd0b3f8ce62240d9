// Pixels of a render target copied back to memory: RGBA, 8 bits a channel,
// rows top-down, tightly packed. Multisampled targets are resolved first.
// For tests and screenshots; each call allocates and waits for the GPU.
#pragma once

#include <d3d9.h>
#include <d3d10.h>
#include <d3d11.h>

#include <cstdint>
#include <vector>

namespace d3dx {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;

  // Channel c (0 red ... 3 alpha) of pixel (x, y); 0 outside the image.
  int at(int x, int y, int c) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return rgba[(static_cast<size_t>(y) * width + x) * 4 + c];
  }
};

// Render target 0 of the device (X8R8G8B8 or A8R8G8B8). False when it cannot
// be read.
bool ReadBackD3D9(IDirect3DDevice9 *device, Image *image);
// The texture behind a render-target view (R8G8B8A8 or B8G8R8A8 formats).
bool ReadBackD3D10(ID3D10Device *device, ID3D10RenderTargetView *view, Image *image);
bool ReadBackD3D11(ID3D11Device *device, ID3D11RenderTargetView *view, Image *image);

}  // namespace d3dx
