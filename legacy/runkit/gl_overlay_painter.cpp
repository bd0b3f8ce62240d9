/*
 * Draws 2D overlays over a rendered scene by changing global OpenGL state around each draw.
 * Compatibility contexts can bracket their drawing with the begin and end functions, which save
 * and restore attributes and matrices. The painter instead sets the state each quad needs and
 * afterwards puts back fixed values. Both go through BindTextureUnit, which hides the difference
 * between core and compatibility texturing and leaves unit 0 active.
 */
#include "gl_overlay_painter.h"

#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "font.h"
#include "gpu_shader.h"
#include "polyline.h"
#include "render_window.h"
#include "texture.h"
#include "vec4.h"

float FurTextureAnisotropy(float requested) {
  static thread_local HGLRC checked = nullptr;
  static thread_local bool software = false;
  HGLRC context = wglGetCurrentContext();
  // The renderer string is queried only when the current context differs from the last one this
  // thread checked; later calls reuse the stored answer. Without a current context both are null,
  // so nothing is queried.
  if (context != checked) {
    checked = context;
    const char *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    software = renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                            std::strstr(renderer, "swrast"));
    if (software)
      WriteLog(&g_appLog, "Software rasteriser (%s): anisotropic filtering off.", renderer);
  }
  return software ? 1.0f : requested;
}

void Begin2DCompatOpenGL(NYX5_RenderWindow *window, int width, int height, float zNear, float zFar) {
  // Saved before any other change, so that the switches below are undone by glPopAttrib. The
  // current program is not part of the attribute stack: program 0 stays in use after
  // End2DCompatOpenGL.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_DEPTH_TEST);
  BindTextureUnit(1, 0, false);
  BindTextureUnit(0, 0, false);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  g_nyx5GLEntryPoints.UseProgram(0);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  const float w = static_cast<float>(width) * 0.5f, h = static_cast<float>(height) * 0.5f;
  window->setOrthoOpenGL(-w, w, -h, h, zNear, zFar);
  glTranslatef(0.0f, 0.0f, -1.0f);
}

void End2DCompatOpenGL() {
  // The matrices are popped before the attributes because glPopAttrib also restores the matrix
  // mode that was current at the start.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
  glEnable(GL_DEPTH_TEST);
}

void DrawLineStripOpenGL(cPolyline *line, int count) {
  if (!line) return;
  line->setColor(0.0f, 1.0f, 0.2f, 1.0f);
  line->drawOpenGL(0, count);
}

void DrawLineOpenGL(NYX5_RenderWindow *window, bool coreProfile, const vec4 &p0, const vec4 &c0,
                    const vec4 &p1, const vec4 &c1, float width, int stippleFactor,
                    unsigned short stipplePattern) {
  // A core context has no stipple switch: the render window's line applies
  // the pattern itself there.
  if (!coreProfile && stipplePattern != 0xFFFF) glEnable(GL_LINE_STIPPLE);
  window->drawLineOpenGL(&p0, &c0, &p1, &c1, width, stippleFactor, stipplePattern);
  if (!coreProfile) glDisable(GL_LINE_STIPPLE);
}

void DrawGraphTextOpenGL(cFont *font, int x, int y, const char *text) {
  if (font) font->drawTextOpenGL(x, y, 1.0f, 1.0f, 1.0f, 1.0f, "%s", text);
}

void BindTextureUnit(int unit, GLuint texture, bool coreProfile) {
  // The unit is selected first because both the GL_TEXTURE_2D switch and the binding act on the
  // active unit. A core context has no such switch, so only the binding is done there.
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0 + unit);
  if (!coreProfile) {
    if (texture)
      glEnable(GL_TEXTURE_2D);
    else
      glDisable(GL_TEXTURE_2D);
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  g_nyx5GLEntryPoints.ActiveTexture(GL_TEXTURE0);
}

// ---------------------------------------------------------------- painter

GLOverlayPainter::GLOverlayPainter(const GLOverlayResources &r, bool genericAttributes, bool coreProfile)
    : res(r), generic(genericAttributes), core(coreProfile) {
  NYX5_InitMeshDrawSettings(&settings);
  settings.useNormals = 0;
  settings.useTexcoords = 1;
}

void GLOverlayPainter::quad(cTexture *texture, const float color[4], int x, int y, int width,
                            int height, OverlayBlend blend, bool secondQuad) {
  cGpuShader *program = texture ? res.texturedProgram : res.colorProgram;
  cMesh *mesh = secondQuad ? res.quad2 : res.quad;
  if (!program || !mesh || width <= 0 || height <= 0) return;
  // The target rectangle becomes the viewport and is not reset afterwards; fullViewport brings
  // back the whole client area.
  glViewport(x, y, width, height);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Glow multiplies the source by itself before adding, InvGlow by its complement: a component of
  // 0.8 adds 0.64 with Glow and 0.16 with InvGlow.
  switch (blend) {
    case OverlayBlend::Alpha: glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); break;
    case OverlayBlend::Additive: glBlendFunc(GL_ONE, GL_ONE); break;
    case OverlayBlend::Glow: glBlendFunc(GL_SRC_COLOR, GL_ONE); break;
    case OverlayBlend::InvGlow: glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_ONE); break;
  }
  if (texture) BindTextureUnit(0, texture->glTexture, core);
  program->bind();
  // Uniform calls act on the program in use, hence after bind. The colour is ignored for a
  // textured quad.
  if (!texture && color) program->setUniform4f("color", color[0], color[1], color[2], color[3]);
  if (res.worldViewProjection)
    program->setUniformMatrix4fv("WorldViewProjectionMatrix", res.worldViewProjection);
  if (generic) {
    // Looked up for every draw because the same mesh serves both the textured and the colour
    // program, whose attribute locations may differ.
    mesh->positionLocation = program->getAttribLocation("In_Position");
    mesh->texcoordLocation = program->getAttribLocation(res.uvAttribute);
    mesh->normalLocation = -1;
    mesh->renderAttribsOpenGL(&settings);
  } else {
    mesh->renderOpenGL(&settings);
  }
  program->unbind();
  if (texture) BindTextureUnit(0, 0, core);
  // These are fixed values, not the caller's earlier state: blending ends up off, depth writes and
  // the depth test on.
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
}

void GLOverlayPainter::unbindTextures() {
  BindTextureUnit(1, 0, core);
  BindTextureUnit(0, 0, core);
}

void GLOverlayPainter::scissor(bool on, int x, int y, int width, int height) {
  if (on) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
  } else {
    glDisable(GL_SCISSOR_TEST);
  }
}

void GLOverlayPainter::multisample(bool on) {
  if (on)
    glEnable(GL_MULTISAMPLE);
  else
    glDisable(GL_MULTISAMPLE);
}

void GLOverlayPainter::fullViewport() { glViewport(0, 0, res.width, res.height); }

void GLOverlayPainter::fontViewport(int font, int x, int y, int width, int height) {
  if (font >= 0 && font < 2 && res.fonts[font]) res.fonts[font]->setViewport(x, y, width, height);
}

void GLOverlayPainter::text(int font, int x, int y, const float color[4], const char *text) {
  if (font < 0 || font > 1 || !res.fonts[font] || !text) return;
  if (!core) glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  // Passing the text through "%s" keeps a percent sign in it from being read as a format.
  res.fonts[font]->drawTextOpenGL(x, y, color[0], color[1], color[2], color[3], "%s", text);
}
