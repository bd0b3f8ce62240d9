// Pieces shared by the OpenGL 4 tests' scenes (test_apps_gl3_gl4.cpp and
// test_app_gl4_spheres.cpp). Render thread, with the test's context current.
#pragma once

#include <atomic>
#include <cstddef>

#include "test_app_gl.h"

// An image of the program's data library, with mipmaps, linear filtering
// and anisotropy 16 (1 on a software rasteriser); false after the box
// `failure` (formatted with the test's name).
bool LoadDataTexture(const char *testName, const char *key, const char *failure, cTexture *&texture);

// Projection of the tessellation tests (60 degrees, near 1, far 500) and
// the fixed view from `eye` onto the origin; identity model.
void SetUpTessCamera(cVexa_3DTestApp &t, const float eye[4]);

// Binds a texture to a unit (nothing for null); unbinds units count-1..0.
void BindUnit(int unit, const cTexture *texture);
void UnbindUnits(int count);

// Draw settings with normals and texture coordinates at `program`'s
// locations of the mesh's generic attributes; patches or triangles.
cMeshDrawSettings MeshSettingsFor(cMesh *mesh, cGpuShader *program, bool patches);

// Mesa's software rasteriser loses patches of a draw whose tessellated
// output passes 65535 vertices (the sphere of GF OC Test at level 32 came
// out as loose bands): a mesh's patches go in draws that stay below that.
constexpr int kTessVerticesPerDraw = 65535;
// Patches per draw when no level of the draw exceeds maxLevel (at least 1).
int PatchesPerDraw(float maxLevel);
// The bound mesh's triangles as patches of three vertices, in as many draws
// as PatchesPerDraw asks (attributes bound with bindAttribsOpenGL). The
// tessellated vertices are shaded on the calling thread, which keeps to the
// first processor: when `stop` turns non-zero the draws end after the
// current one, so that a stop request waits for one draw, not the frame.
void DrawPatchBatches(cMesh *mesh, float maxLevel, const std::atomic<unsigned char> *stop = nullptr);
// The mesh once through `program`: as patches (levels up to maxLevel, ended
// early by `stop` as above), or as plain triangles.
void DrawTessMesh(cMesh *mesh, cGpuShader *program, float maxLevel,
                  const std::atomic<unsigned char> *stop = nullptr);
void DrawMeshTriangles(cMesh *mesh, cGpuShader *program);

// Score parameters, extra information and the information line shared by
// the tessellation tests.
bool FormatTessScoreParams(const cVexa_3DTestApp &t, float inner, float outer, char *text, size_t size);
bool FormatTessExtraInfo(float inner, float outer, char *text, size_t size);
void FormatTessInfoLine(const char *name, float inner, float outer, char *line, size_t size);
// The line at (10, textCursorY) in orange; the cursor moves 20 down.
void DrawInfoLine(cVexa_3DTestApp &t, const char *line);
