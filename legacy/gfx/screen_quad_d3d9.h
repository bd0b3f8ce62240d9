// cScreenQuadD3D9: a white, textured quad filling a pixel rectangle with
// fixed-function Direct3D 9 state (the Direct3D 9 demo's background and
// overlays). The texture and its stage states are the caller's.
#pragma once

#include "matrix.h"

struct IDirect3DDevice9;
struct IDirect3DVertexBuffer9;

class cScreenQuadD3D9 {
public:
  cScreenQuadD3D9();  // nothing made, firstDraw true
  ~cScreenQuadD3D9();  // release()
  cScreenQuadD3D9(const cScreenQuadD3D9 &) = delete;
  cScreenQuadD3D9 &operator=(const cScreenQuadD3D9 &) = delete;

  // The device to draw on (not owned).
  void setDevice(IDirect3DDevice9 *device) { this->device = device; }
  // Fills the rectangle of width x height pixels at (x, y) (note the order:
  // size first). Lighting off, solid fill, no culling, no shaders; the depth
  // test is off while it draws and on afterwards; the viewport stays at the
  // rectangle. The vertex buffer is made by the first draw. False without a
  // device or when the buffer cannot be made or filled.
  bool draw(int width, int height, int x, int y);
  // Releases the vertex buffer.
  void release();

  bool firstDraw;
  IDirect3DDevice9 *device;
  IDirect3DVertexBuffer9 *vertexBuffer;
  Mat44 projection;  // Mat44Ortho(0, 1, 0, 1, -1, 1), set by the first draw
  Mat44 viewWorld;   // identity, set by the first draw
};
