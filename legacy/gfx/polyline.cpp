/*
 * Keeps a line strip's points and their screen positions in two parallel arrays, both replaced by
 * setNumPoints and filled by setPoint. Set the screen size before the points, since setScreenSize
 * leaves stored positions as they are.
 */
#include "polyline.h"

#include <cstdlib>

cPolyline::cPolyline()
    : points(nullptr), count(0), color{1.0f, 1.0f, 0.0f, 1.0f}, screenWidth(0), screenHeight(0),
      screenPositions(nullptr) {}

cPolyline::~cPolyline() {
  release();
}

void cPolyline::setNumPoints(uint32_t n) {
  release();
  if (n == 0) return;
  points = static_cast<vec4 *>(std::malloc(sizeof(vec4) * n));
  screenPositions = static_cast<float *>(std::calloc(size_t(n) * 2, sizeof(float)));
  // If either allocation fails, release() frees the other and the polyline stays empty with count
  // 0.
  if (!points || !screenPositions) {
    release();
    return;
  }
  for (uint32_t i = 0; i < n; ++i) points[i] = {0.0f, 0.0f, 0.0f, 1.0f};
  count = n;
}

void cPolyline::setPoint(uint32_t index, const vec4 *point) {
  if (index >= count || !point || !points) return;
  points[index] = *point;
  // A width of 801 and an x of 10 give 400 + 10 = 410.
  screenPositions[2 * index] = float(screenWidth / 2) + point->x;
  screenPositions[2 * index + 1] = float(screenHeight / 2) - point->y;
}

void cPolyline::setScreenSize(int width, int height) {
  screenWidth = width;
  screenHeight = height;
}

void cPolyline::setColor(float r, float g, float b, float a) {
  color[0] = r;
  color[1] = g;
  color[2] = b;
  color[3] = a;
}

const float *cPolyline::getScreenPosition(uint32_t index) const {
  if (index >= count || !screenPositions) return nullptr;
  return screenPositions + 2 * index;
}

void cPolyline::release() {
  releaseD3D9();
  releaseD3D10();
  releaseD3D11();
  std::free(points);
  // Nulled so that a repeated release() frees nothing twice.
  points = nullptr;
  std::free(screenPositions);
  screenPositions = nullptr;
  count = 0;
}
