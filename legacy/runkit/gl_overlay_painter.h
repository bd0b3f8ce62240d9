// The OpenGL side of the overlays that the fur demos and the 3D tests
// share: the overlay painter, the 2D pass of a compatibility context, the
// graph's lines and texts, texture units and the anisotropy to ask for.
// Render thread, on the context that draws.
#pragma once

#include "mesh.h"
#include "nyx5_gl.h"
#include "overlay_painter.h"

class NYX5_RenderWindow;
class cFont;
class cGpuShader;
class cPolyline;
struct vec4;

// The overlay pass of a compatibility context (OpenGL 2 and the Zelbench
// demo): begin pushes every attribute, switches depth test, texturing of
// units 0 and 1, lighting and blending off, pushes both matrices and sets
// an orthographic projection centred on the window moved to z = -1; end
// pops them and switches the depth test on.
void Begin2DCompatOpenGL(NYX5_RenderWindow *window, int width, int height, float zNear, float zFar);
void End2DCompatOpenGL();
// The graph polyline's first `count` points in green; one line with a
// stipple pattern (0xFFFF solid); the graph caption in font 0.
void DrawLineStripOpenGL(cPolyline *line, int count);
void DrawLineOpenGL(NYX5_RenderWindow *window, bool coreProfile, const vec4 &p0, const vec4 &c0,
                    const vec4 &p1, const vec4 &c1, float width, int stippleFactor,
                    unsigned short stipplePattern);
void DrawGraphTextOpenGL(cFont *font0, int x, int y, const char *text);

// The anisotropy to ask for in the current context: `requested`, or 1 on
// a software rasteriser (Mesa's llvmpipe samples anisotropically without
// mipmaps by brute force: a frame of fur shells then takes over a minute
// instead of a fraction of a second). Logs the choice once per context.
float FurTextureAnisotropy(float requested);

// The OpenGL painter of the overlays (overlay_painter.h): quads through a
// textured-quad and a colour program on unit quads, the fixed attribute
// path for OpenGL 2 and the generic one for OpenGL 3; texts in two fonts.
// Used by the fur demos and the 3D tests, on the render thread.
struct GLOverlayResources {
  cGpuShader *texturedProgram, *colorProgram;
  cMesh *quad, *quad2;
  cFont *fonts[2];
  int width, height;  // client area, pixels
  // Programs that place the unit quad by a "WorldViewProjectionMatrix"
  // get this one (16 floats); null: no matrix is set.
  const float *worldViewProjection = nullptr;
  // The quad's texture-coordinate attribute in the programs.
  const char *uvAttribute = "In_UV";
};

class GLOverlayPainter : public OverlayPainter {
public:
  GLOverlayPainter(const GLOverlayResources &resources, bool genericAttributes, bool coreProfile);
  void quad(cTexture *texture, const float color[4], int x, int y, int width, int height,
            OverlayBlend blend, bool secondQuad) override;
  void unbindTextures() override;
  void scissor(bool on, int x, int y, int width, int height) override;
  void multisample(bool on) override;
  void fullViewport() override;
  void fontViewport(int font, int x, int y, int width, int height) override;
  void text(int font, int x, int y, const float color[4], const char *text) override;

private:
  GLOverlayResources res;
  bool generic;
  bool core;
  cMeshDrawSettings settings;
};

// Binds texture on a unit (0 or 1); in a compatibility context also
// switches 2D texturing of that unit on (off for a null texture). The active
// unit is 0 afterwards.
void BindTextureUnit(int unit, GLuint texture, bool coreProfile);
