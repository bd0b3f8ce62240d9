// cMesh: an indexed triangle mesh. Every vertex attribute is a vec4;
// triangles index the vertices with 16-bit indices, or 32-bit ones when the
// mesh has more than 65535 vertices (or asks for them). The demos fill
// meshes from the data library's records or the generators here, and draw
// them through the path their API and shaders need.
//
// mesh.cpp holds the arrays, generators, normals and tangents (no API);
// mesh_gl.cpp the OpenGL draw paths; each Direct3D back end has its own
// file. The mesh owns its arrays (not the instance arrays), its GL buffers
// and array objects; every GL call needs the context that drew it current.
#pragma once

#include <cstdint>

#include "matrix.h"
#include "nyx5_gl.h"
#include "vec4.h"

// Which attributes the OpenGL draw paths use and which arrays changed. A
// path that re-uploads a block whose dirty flag is set clears the flag.
struct cMeshDrawSettings {
  int32_t useNormals;    // 1
  int32_t useTexcoords;  // 1
  int32_t useColors;     // 0
  int32_t useTangents;   // 0 (the fixed-function path needs exactly 1)
  GLenum vboUsage;       // GL_STATIC_DRAW, fixed-function path
  GLenum iboUsage;       // GL_STATIC_DRAW, fixed-function path
  uint8_t dirtyPositions;
  uint8_t dirtyNormals;
  uint8_t dirtyTexcoords;
  uint8_t dirtyColors;
  uint8_t dirtyTangents;
  uint8_t patches;        // draw GL_PATCHES instead of GL_TRIANGLES
  int32_t instanceCount;  // used when the mesh's own count is below 2
};

// Zeroes *settings and sets the defaults above; a null pointer is left
// alone. Returns GL_STATIC_DRAW.
GLenum NYX5_InitMeshDrawSettings(cMeshDrawSettings *settings);

// ---------------------------------------------------------------- Direct3D types
struct IDirect3DDevice9;
struct IDirect3DVertexBuffer9;
struct IDirect3DIndexBuffer9;
struct ID3D10Device;
struct ID3D10Buffer;
struct ID3D11Device;
struct ID3D11Buffer;
// ---------------------------------------------------------------- end of Direct3D types

class cMesh {
public:
  // Attribute slots of the per-attribute buffers.
  enum Attribute { kPositions = 0, kNormals, kColors, kTexcoords, kTangents, kAttributeCount };

  cMesh();
  ~cMesh();  // release()
  cMesh(const cMesh &) = delete;
  cMesh &operator=(const cMesh &) = delete;

  // ------------------------------------------------------------ arrays

  // vertexCount = n; the five vertex arrays (replacing older ones), every
  // entry (0, 0, 0, 1). False when they cannot be allocated (the mesh is
  // then empty).
  bool allocVertices(uint32_t n);
  // faceCount = n; the index array (32-bit when force32 is set or the mesh
  // has more than 65535 vertices) and the face normals, (0, 0, 0, 1) each.
  bool allocFaces(uint32_t n, bool force32);
  // Frees the vertex, index and face-normal arrays and the second vertex
  // set; forgets the first two instance arrays (the caller owns them all).
  void freeArrays();
  // Every vertex colour.
  void setColor(const vec4 *colour);
  // Vertex index of corner c (0..2) of triangle f.
  uint32_t getIndex(uint32_t f, int c) const;
  void setIndex(uint32_t f, int c, uint32_t vertex);

  // ------------------------------------------------------------ shapes
  // Each frees the old arrays and builds new ones, colours white unless
  // said otherwise. Buffers an API made from the old arrays are made again
  // at the next draw (as after allocVertices, allocFaces and freeArrays).

  // (-1, -1, 0), (1, -1, 0), (0, 1, 0) in red, green and blue; no normals.
  void createTriangle();
  // The unit square (0..1 in x and y, z = 0) as two triangles whose winding
  // faces -z; normals (0, 0, 1); texture coordinates equal to x, y.
  void createQuad();
  // Sphere about the z axis; stacks raised to 2, slices to 3 at least.
  void createSphere(float radius, int stacks, int slices);
  // Torus about the y axis: ring radius R, tube radius r, n segments both
  // ways (raised to 3 at least).
  void createTorus(float ringRadius, float tubeRadius, int segments);
  // Grid in the XZ plane centred on the origin, facing +y; segments raised
  // to 1 at least.
  void createPlane(float width, float depth, int xSegments, int zSegments, bool force32);
  // Box centred on the origin, faces +X, -X, +Y, -Y, +Z, -Z, each a grid of
  // cells with six vertices of their own; triangles wind counter-clockwise
  // seen from outside and texture coordinates run 0..1 across each face.
  // Normals are left zero: computeNormals gives the flat face normals.
  void createBox(float width, float height, float depth, int xSegments, int ySegments,
                 int zSegments);

  // ------------------------------------------------------------ normals

  // Unit normal of every triangle, (P1 - P0) x (P2 - P0), w = 1; zero for a
  // degenerate one. Triangles with an index past the vertices are skipped.
  void computeFaceNormals();
  // Face normals, then each vertex normal as the normalised mean of the
  // normals of the triangles that use it (w = 0). A vertex no triangle uses
  // keeps the normal it had.
  void computeNormals();
  // Per-vertex tangents (w = 0) from positions and texture coordinates;
  // needs the face normals (computeFaceNormals or computeNormals first).
  void computeTangents();
  // Vertices within 0.1 of each other on every axis share the normalised
  // mean of their normals (closes the seams of generated shapes). False
  // without normals or positions. Quadratic in the vertex count: init only.
  bool smoothNormalsAtSeams();

  // ------------------------------------------------------------ OpenGL
  // Settings may be null (the defaults). Each path makes its GL buffers at
  // its first draw and keeps them; later draws upload only the blocks whose
  // dirty flag is set. False when the context lacks an entry point the path
  // needs.

  // Fixed-function client arrays from one buffer of consecutive blocks
  // (compatibility contexts only).
  bool renderOpenGL(cMeshDrawSettings *settings);
  bool bindOpenGL(cMeshDrawSettings *settings);
  bool drawOpenGL(cMeshDrawSettings *settings);
  // Triangles [firstFace, firstFace + count) of the bound mesh, the count
  // clipped to the mesh: a large mesh drawn in parts between bindOpenGL and
  // unbindOpenGL.
  bool drawFacesOpenGL(uint32_t firstFace, uint32_t count);
  void unbindOpenGL(cMeshDrawSettings *settings);

  // Generic attributes at the locations set by the caller (one buffer per
  // attribute; -1 skips an attribute). The bind/draw/unbind variant adds
  // the instance arrays at their locations with divisor 1 and draws
  // instances and patches as the settings ask. In a core-profile context
  // both bind a vertex array object of the mesh's own while they draw.
  bool renderAttribsOpenGL(cMeshDrawSettings *settings);
  bool renderInstancedOpenGL(cMeshDrawSettings *settings);
  bool bindAttribsOpenGL(cMeshDrawSettings *settings);
  bool drawAttribsOpenGL(cMeshDrawSettings *settings);
  void unbindAttribsOpenGL(cMeshDrawSettings *settings);

  // A vertex array object built at the first bind like bindAttribsOpenGL
  // (the arrays and locations of that moment are kept for good).
  static bool isVaoSupported();
  bool bindVAO(cMeshDrawSettings *settings);
  bool drawVAO(cMeshDrawSettings *settings);
  void unbindVAO();

  // The second vertex set (positions2, normals2, texcoords2 and its own
  // indices) at the second-set locations; nothing without positions2.
  bool renderDynamicOpenGL(cMeshDrawSettings *settings);

  // Deletes every GL buffer and array object of the mesh.
  void releaseOpenGL();

  // ================================================================ Direct3D
  // mesh_d3d9.cpp, _d3d10.cpp, _d3d11.cpp. One vertex layout on every
  // Direct3D API: 32 bytes, position x y z, normal x y z, texcoord u v. The
  // buffers are made at the first draw from the arrays of that moment and
  // kept. Draws return false without a device or when the buffers cannot be
  // made (an empty mesh has none).

  void setDeviceD3D9(IDirect3DDevice9 *device) { device9 = device; }
  // Stream 0, the indices, one indexed triangle-list draw. The caller sets
  // the vertex declaration.
  bool renderD3D9();

  void setDeviceD3D10(ID3D10Device *device) { device10 = device; }
  // Vertex buffer in slot 0 (stride 32), index buffer, triangle list.
  bool bindD3D10();
  bool drawD3D10();  // DrawIndexed of every triangle

  void setDeviceD3D11(ID3D11Device *device) { device11 = device; }
  bool bindD3D11();
  bool drawD3D11();
  bool renderD3D11();  // bind + draw

  // The buffers of one API.
  void releaseD3D9();
  void releaseD3D10();
  void releaseD3D11();

  IDirect3DDevice9 *device9 = nullptr;
  IDirect3DVertexBuffer9 *vertexBuffer9 = nullptr;
  IDirect3DIndexBuffer9 *indexBuffer9 = nullptr;
  ID3D10Device *device10 = nullptr;
  ID3D10Buffer *vertexBuffer10 = nullptr;
  ID3D10Buffer *indexBuffer10 = nullptr;
  ID3D11Device *device11 = nullptr;
  ID3D11Buffer *vertexBuffer11 = nullptr;
  ID3D11Buffer *indexBuffer11 = nullptr;
  // ================================================================ end of Direct3D

  // Frees every API's objects and the arrays.
  void release();

  // ------------------------------------------------------------ fields

  char name[128];
  Mat44 modelMatrix;
  vec4 materialColors[3];  // ambient, diffuse, specular (w: shininess)
  vec4 *positions;
  vec4 *normals;
  vec4 *colors;
  vec4 *texcoords;
  vec4 *tangents;
  uint32_t vertexCount;
  float drawParams[4];  // UV scale, bump scale, outer and inner tessellation
  GLuint attribBuffers[kAttributeCount];

  // Second vertex set (the cloth simulation writes it).
  vec4 *positions2;
  vec4 *normals2;
  vec4 *texcoords2;
  int32_t vertexCount2;
  int32_t indexCount2;  // indices, not triangles
  uint16_t *indices2_16;
  uint32_t *indices2_32;
  GLuint buffers2[3];
  GLuint indexBuffer2;
  int32_t locations2[3];  // positions2, normals2, texcoords2; -1

  int32_t instanceCount;  // instancing from 2 on
  GLuint instanceBuffers[3];
  vec4 *instanceArrays[3];  // owned by the caller
  int32_t instanceLocations[3];  // 4, 5, 6

  GLuint vertexArray;
  int32_t positionLocation;  // 0
  int32_t normalLocation;    // -1
  int32_t colorLocation;     // -1
  int32_t texcoordLocation;  // -1
  int32_t tangentLocation;   // -1

  uint16_t *indices16;
  uint32_t *indices32;
  vec4 *faceNormals;
  uint32_t faceCount;
  int32_t indexSize;  // 1: 16-bit, 2: 32-bit

  GLuint vertexBuffer;  // fixed-function blocks
  GLuint indexBuffer;   // shared by the GL paths

private:
  vec4 *attributeArray(int attribute) const;
  int32_t attributeLocation(int attribute) const;
  bool attributeSelected(int attribute, const cMeshDrawSettings &settings) const;
  static uint8_t *dirtyFlag(int attribute, cMeshDrawSettings &settings);
  bool ensureIndexBuffer(GLenum usage);
  uint32_t setUpAttributes(cMeshDrawSettings &settings, bool withInstances);
  void tearDownAttributes();
  GLenum indexType() const;
  void beginCoreArray();
  void endCoreArray();
  // The arrays were replaced: the Direct3D buffers are released, the GL
  // ones marked for release at the next GL draw.
  void arraysReplaced();
  void dropStaleBuffersOpenGL();

  GLuint coreVertexArray;        // generic-attribute and second-set paths, core contexts
  bool coreArrayBound;
  GLintptr fixedOffsets[kAttributeCount];  // -1: block not in vertexBuffer
  uint32_t enabledLocations;     // generic locations enabled by the last bind
  int32_t instanceBufferCounts[3];  // entries each instance buffer holds
  int32_t buffers2Vertices;      // vertices the second-set buffers hold
  int32_t indexBuffer2Count;     // indices the second-set index buffer holds
  uint32_t fixedClientArrays;    // client arrays enabled by the last bindOpenGL
  bool fixedTangents;
  bool glBuffersStale = false;  // made from arrays replaced since
};
