/*
 * Draws points first up to end as one connected strip, through the window's overlay in a core
 * profile and in immediate mode otherwise.
 */
#include "gl_overlay.h"
#include "nyx5_gl.h"
#include "polyline.h"
#include "render_window.h"

void cPolyline::drawOpenGL(uint32_t first, uint32_t last) {
  // A last of 0 or past count means the end: with count 10, (4, 0) draws points 4 to 9.
  const uint32_t end = (last == 0 || last > count) ? count : last;
  if (!points || first >= end) return;
  if (NYX5_IsCoreProfileOpenGL()) {
    NYX5_RenderWindow *window = NYX5_RenderWindow::getCurrentOpenGL();
    cNyx5GLOverlay *overlay = window ? window->getOverlayOpenGL() : nullptr;
    if (!overlay) return;
    overlay->drawLines(GL_LINE_STRIP, &points[first].x, nullptr, int(end - first), color,
                       window->getOrthoMatrixOpenGL(), 0, 0xFFFF);
    return;
  }
  glColor4f(color[0], color[1], color[2], color[3]);
  glBegin(GL_LINE_STRIP);
  for (uint32_t i = first; i < end; ++i) glVertex4fv(&points[i].x);
  glEnd();
}
