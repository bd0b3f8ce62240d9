// Drawing helpers for core-profile OpenGL contexts, which have no matrix
// stacks, immediate mode, display lists or line stipple: one small program,
// one vertex array object and one vertex buffer that the render window's
// line, the polylines and the text of this library draw through. One set
// per context, owned by its render window; library-internal.
#pragma once

#include "matrix.h"
#include "nyx5_gl.h"

class cNyx5GLOverlay {
public:
  cNyx5GLOverlay();
  // Does not touch OpenGL: the objects die with their context, or release()
  // frees them while the context is current.
  ~cNyx5GLOverlay() {}
  cNyx5GLOverlay(const cNyx5GLOverlay &) = delete;
  cNyx5GLOverlay &operator=(const cNyx5GLOverlay &) = delete;

  // Builds the program, the array object and the buffer in the current
  // context; false (with a log line) when the program does not build. A
  // failure is not tried again on every draw.
  bool create();
  // Deletes the objects; the owning context must be current.
  void release();

  // Lines through count points (x, y, z, w each, transformed by matrix) as
  // mode (GL_LINES or GL_LINE_STRIP). colors holds four floats per point, or
  // is null for the single colour. A stipple factor of 1 or more with a
  // pattern other than 0xFFFF stipples a single GL_LINES segment the way the
  // fixed-function stipple does (16-bit pattern, low bit first, counted in
  // pixels along the major axis from the segment's start). Line width is the
  // caller's glLineWidth state.
  void drawLines(GLenum mode, const float *positions, const float *colors, int count,
                 const float color[4], const Mat44 &matrix, int stippleFactor, int stipplePattern);

  // Triangles of glyph quads: x, y in normalised device coordinates and the
  // atlas coordinates u, v per vertex (four floats). Texels of the atlas
  // (red channel) at or above one half are drawn in color, others discarded.
  void drawGlyphs(const float *xyuv, int vertexCount, GLuint atlas, const float color[4]);

private:
  struct SavedState {
    GLint program, vertexArray, arrayBuffer;
  };
  void saveState(SavedState &state) const;
  void restoreState(const SavedState &state) const;
  bool upload(const void *data, GLsizeiptr bytes);

  bool failed;
  GLuint program;
  GLuint vertexArray;
  GLuint buffer;
  GLsizeiptr bufferSize;
  GLint uMatrix, uColor, uMode, uGlyphs, uStippleStart, uStippleFactor, uStipplePattern,
      uStippleXMajor;
};
