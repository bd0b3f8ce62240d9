/*
 * Draws a white quad over a pixel rectangle by setting the viewport to that rectangle and
 * stretching a unit square across it. The first draw makes the vertex buffer and both matrices;
 * later draws set the state again and reuse them. Calls belong between BeginScene and EndScene,
 * after setDevice.
 */
#include "com_release.h"
#include "screen_quad_d3d9.h"

#include <d3d9.h>

#include <cstring>

namespace {

// The field order must match kQuadFvf: position, diffuse colour, one texture coordinate pair. That
// makes 12 + 4 + 8 = 24 bytes, the stride given to SetStreamSource.
struct QuadVertex {
  float x, y, z;
  DWORD colour;
  float u, v;
};

const DWORD kQuadFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Two triangles over the unit square, opaque white, texture coordinates
// equal to x, y.
const QuadVertex kQuad[6] = {
    {0, 0, 0, 0xFFFFFFFFu, 0, 0}, {0, 1, 0, 0xFFFFFFFFu, 0, 1}, {1, 1, 0, 0xFFFFFFFFu, 1, 1},
    {1, 1, 0, 0xFFFFFFFFu, 1, 1}, {1, 0, 0, 0xFFFFFFFFu, 1, 0}, {0, 0, 0, 0xFFFFFFFFu, 0, 0},
};

// A Mat44 handed to Direct3D unchanged: its column-major floats read as the
// row-major, row-vector matrix Direct3D expects.
const D3DMATRIX *AsD3D(const Mat44 &m) {
  return reinterpret_cast<const D3DMATRIX *>(m.m);
}

}  // namespace

cScreenQuadD3D9::cScreenQuadD3D9()
    : firstDraw(true), device(nullptr), vertexBuffer(nullptr), projection(), viewWorld() {
  std::memset(projection.m, 0, sizeof projection.m);
  std::memset(viewWorld.m, 0, sizeof viewWorld.m);
}

cScreenQuadD3D9::~cScreenQuadD3D9() {
  release();
}

// ---------------------------------------------------------------- create

// (The vertex buffer is made by the first draw.)

// ---------------------------------------------------------------- draw

bool cScreenQuadD3D9::draw(int width, int height, int x, int y) {
  if (!device) return false;
  if (!vertexBuffer) {
    // A buffer in the default pool blocks a device Reset, so release must be called before one;
    // the next draw makes the buffer again.
    if (FAILED(device->CreateVertexBuffer(sizeof kQuad, 0, kQuadFvf, D3DPOOL_DEFAULT, &vertexBuffer,
                                          nullptr))) {
      vertexBuffer = nullptr;
      return false;
    }
    void *data = nullptr;
    if (FAILED(vertexBuffer->Lock(0, sizeof kQuad, &data, 0))) {
      // Drops the unfilled buffer, so the next draw starts over and does not draw from it.
      release();
      return false;
    }
    std::memcpy(data, kQuad, sizeof kQuad);
    vertexBuffer->Unlock();
    // release leaves firstDraw false, so a buffer made again later reuses these matrices.
    if (firstDraw) {
      projection.Mat44Ortho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
      std::memset(viewWorld.m, 0, sizeof viewWorld.m);
      viewWorld.m[0] = viewWorld.m[5] = viewWorld.m[10] = viewWorld.m[15] = 1.0f;
      firstDraw = false;
    }
  }
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  D3DVIEWPORT9 viewport = {static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                           static_cast<DWORD>(height), 0.0f, 1.0f};
  device->SetViewport(&viewport);
  device->SetTransform(D3DTS_PROJECTION, AsD3D(projection));
  device->SetTransform(D3DTS_VIEW, AsD3D(viewWorld));
  device->SetTransform(D3DTS_WORLD, AsD3D(viewWorld));
  device->SetStreamSource(0, vertexBuffer, 0, sizeof(QuadVertex));
  // With no vertex or pixel shader the fixed-function pipeline runs, which is what reads the three
  // transforms above.
  device->SetVertexShader(nullptr);
  device->SetFVF(kQuadFvf);
  device->SetPixelShader(nullptr);
  device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  return true;
}

// ---------------------------------------------------------------- release

void cScreenQuadD3D9::release() {
  SafeRelease(vertexBuffer);
}
