// cPolyline: one line strip of points in one colour (the temperature
// graphs). OpenGL draws the points as given through the current transform:
// the fixed-function matrices in a compatibility context, the render
// window's overlay matrix (setOrthoOpenGL) in a core-profile context. The
// Direct3D back ends draw the screen positions kept beside the points.
#pragma once

#include <cstdint>

#include "vec4.h"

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

  // The Direct3D 9, 10 and 11 members follow here with their back ends.

  vec4 *points;
  uint32_t count;
  float color[4];
  int32_t screenWidth;
  int32_t screenHeight;
  float *screenPositions;  // two floats a point
};
