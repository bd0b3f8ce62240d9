// Screen-space lines for Direct3D 9 in place of ID3DXLine, whose Draw Wine
// does not implement here (it returns E_NOTIMPL and draws nothing). Same
// calls and meaning: points in pixels of the render target (x right, y down),
// a width in pixels, a 32-bit stipple pattern (bit 0 first, each bit
// covering `scale` pixels, continued from one segment to the next).
//
// Drawn as pre-transformed vertices without shaders; Begin captures the
// device state and End puts it back. Nothing is allocated per call.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

namespace d3dx {

class Line9 {
public:
  ULONG AddRef();
  ULONG Release();

  // Saves the device state and sets the line state (no shaders, no texture,
  // no depth test, no culling, alpha blending by the colour's alpha).
  HRESULT Begin();
  // A strip through count points (count >= 2) in one colour. Outside a
  // Begin/End pair it saves and restores the state itself.
  HRESULT Draw(const D3DXVECTOR2 *points, DWORD count, D3DCOLOR color);
  HRESULT End();

  HRESULT SetWidth(float width);       // 1 after creation
  HRESULT SetPattern(DWORD pattern);   // 0xFFFFFFFF (solid) after creation
  HRESULT SetPatternScale(float scale);  // 1 after creation
  HRESULT SetGLLines(BOOL on);         // accepted; lines are always pixel-exact
  HRESULT SetAntialias(BOOL on);       // accepted; no antialiasing here
  float GetWidth() const { return width; }
  DWORD GetPattern() const { return pattern; }
  float GetPatternScale() const { return patternScale; }

private:
  friend HRESULT CreateLine9(IDirect3DDevice9 *, Line9 **);
  struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
  };
  enum { kBatch = 600 };  // vertices per draw call, a multiple of 2 and 6

  explicit Line9(IDirect3DDevice9 *device);
  ~Line9();
  Line9(const Line9 &) = delete;
  Line9 &operator=(const Line9 &) = delete;

  void addPiece(float x0, float y0, float x1, float y1, D3DCOLOR color);
  void flush();

  ULONG refs;
  IDirect3DDevice9 *device;  // referenced
  IDirect3DStateBlock9 *saved;
  bool begun;
  float width;
  DWORD pattern;
  float patternScale;
  Vertex batch[kBatch];
  int batchCount;
};

HRESULT CreateLine9(IDirect3DDevice9 *device, Line9 **line);

}  // namespace d3dx
