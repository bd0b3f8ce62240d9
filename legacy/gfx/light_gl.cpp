/*
 * Turns the light off in a current OpenGL compatibility context.
 */
#include "light.h"
#include "nyx5_gl.h"

void cLight::disableOpenGL() {
  if (!wglGetCurrentContext() || NYX5_IsCoreProfileOpenGL()) return;
  glDisable(GLenum(GL_LIGHT0 + index));
}
