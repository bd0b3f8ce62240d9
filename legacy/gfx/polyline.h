// cPolyline: one line strip of points in one colour (the temperature
// graphs). OpenGL draws the points as given through the current transform:
// the fixed-function matrices in a compatibility context, the render
// window's overlay matrix (setOrthoOpenGL) in a core-profile context. The
// Direct3D back ends draw the screen positions kept beside the points.
#pragma once

#include <cstdint>

#include "vec4.h"

// ---------------------------------------------------------------- Direct3D types
struct IDirect3DDevice9;
struct ID3D10Device;
struct ID3D10Buffer;
struct ID3D11Device;
struct ID3D11Buffer;
namespace d3dx {
class Line9;
}
// ---------------------------------------------------------------- end of Direct3D types

class cPolyline {
public:
  cPolyline();  // no points, colour (1, 1, 0, 1)
  ~cPolyline();  // release()
  cPolyline(const cPolyline &) = delete;
  cPolyline &operator=(const cPolyline &) = delete;

  // n points, each (0, 0, 0, 1), in place of the old ones.
  void setNumPoints(uint32_t n);
  // Point index and its screen position (screenWidth / 2 + x,
  // screenHeight / 2 - y, integer halves). Nothing for an index past the
  // points or a null vector.
  void setPoint(uint32_t index, const vec4 *point);
  void setScreenSize(int width, int height);
  void setColor(float r, float g, float b, float a);
  // Frees the points and every API's objects.
  void release();

  uint32_t getNumPoints() const { return count; }
  const float *getScreenPosition(uint32_t index) const;

  // Draws points first up to last - 1 (a last of 0 or past the end means
  // all); nothing when first is not below that end.
  void drawOpenGL(uint32_t first, uint32_t last);

  // ================================================================ Direct3D
  // polyline_d3d9.cpp, _d3d10.cpp, _d3d11.cpp; draws take (first, last) as
  // drawOpenGL does. Direct3D 9 draws the screen positions with the
  // project's line (Wine's ID3DXLine draws nothing). Direct3D 10 and 11
  // write the points with the colour (28 bytes a vertex: x y z, r g b a)
  // into a dynamic vertex buffer, made again larger when the point count
  // has grown, and draw a line strip; the caller binds a shader and layout.
  void setDeviceD3D9(IDirect3DDevice9 *device) { device9 = device; }
  void drawD3D9(uint32_t first, uint32_t last);
  void setDeviceD3D10(ID3D10Device *device) { device10 = device; }
  void drawD3D10(uint32_t first, uint32_t last);
  void setDeviceD3D11(ID3D11Device *device) { device11 = device; }
  void drawD3D11(uint32_t first, uint32_t last);
  // The objects of one API.
  void releaseD3D9();
  void releaseD3D10();
  void releaseD3D11();

  IDirect3DDevice9 *device9 = nullptr;
  d3dx::Line9 *line9 = nullptr;
  ID3D10Device *device10 = nullptr;
  ID3D10Buffer *vertexBuffer10 = nullptr;
  uint32_t vertexCapacity10 = 0;  // points the buffer holds
  ID3D11Device *device11 = nullptr;
  ID3D11Buffer *vertexBuffer11 = nullptr;
  uint32_t vertexCapacity11 = 0;
  // ================================================================ end of Direct3D

  vec4 *points;
  uint32_t count;
  float color[4];
  int32_t screenWidth;
  int32_t screenHeight;
  float *screenPositions;  // two floats a point
};
