/*
 * Holds the CPU side of a mesh: its arrays, the shape generators, and the normals and tangents
 * computed from them. A generator frees the old arrays, allocates vertices and then faces, and
 * fills both; the compute methods read triangles through getIndex, which hides the index width.
 * Allocating or freeing arrays goes through arraysReplaced, so that buffers built from old arrays
 * are dropped. Methods that only change values do not, and callers must then have the data
 * uploaded again. The order matters: allocVertices before allocFaces, and face normals before
 * tangents.
 */
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// Allocates at least one element, so that n = 0 still gives a pointer and null means only that
// memory ran out.
vec4 *NewVec4Array(uint32_t n, const vec4 &fill) {
  vec4 *array = static_cast<vec4 *>(std::malloc(sizeof(vec4) * std::max<size_t>(n, 1)));
  if (!array) return nullptr;
  for (uint32_t i = 0; i < n; ++i) array[i] = fill;
  return array;
}

// Takes the pointer by reference and nulls it, so freeing the same member twice does nothing.
template <typename T>
void FreeArray(T *&array) {
  std::free(array);
  array = nullptr;
}

vec4 Sub(const vec4 &a, const vec4 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0f}; }
vec4 Cross(const vec4 &a, const vec4 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
float Dot(const vec4 &a, const vec4 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
vec4 Scale(const vec4 &a, float s) { return {a.x * s, a.y * s, a.z * s, 0.0f}; }
// Unit vector, or zero for a zero vector; w as given.
vec4 Normalise(const vec4 &a, float w) {
  const float length = std::sqrt(Dot(a, a));
  if (length == 0.0f) return {0.0f, 0.0f, 0.0f, w};
  return {a.x / length, a.y / length, a.z / length, w};
}

const vec4 kOrigin = {0.0f, 0.0f, 0.0f, 1.0f};
const vec4 kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

GLenum NYX5_InitMeshDrawSettings(cMeshDrawSettings *settings) {
  if (settings) {
    std::memset(settings, 0, sizeof(*settings));
    settings->useNormals = 1;
    settings->useTexcoords = 1;
    settings->vboUsage = GL_STATIC_DRAW;
    settings->iboUsage = GL_STATIC_DRAW;
  }
  return GL_STATIC_DRAW;
}

cMesh::cMesh()
    : name(), modelMatrix(), materialColors{{0.4f, 0.4f, 0.4f, 1.0f},
                                            {0.9f, 0.9f, 0.9f, 1.0f},
                                            {0.9f, 0.9f, 0.9f, 1.0f}},
      positions(nullptr), normals(nullptr), colors(nullptr), texcoords(nullptr),
      tangents(nullptr), vertexCount(0), drawParams{1.0f, 2.0f, 8.0f, 8.0f}, attribBuffers(),
      positions2(nullptr), normals2(nullptr), texcoords2(nullptr), vertexCount2(0),
      indexCount2(0), indices2_16(nullptr), indices2_32(nullptr), buffers2(), indexBuffer2(0),
      locations2{-1, -1, -1}, instanceCount(0), instanceBuffers(), instanceArrays(),
      instanceLocations{4, 5, 6}, vertexArray(0), positionLocation(0), normalLocation(-1),
      colorLocation(-1), texcoordLocation(-1), tangentLocation(-1), indices16(nullptr),
      indices32(nullptr), faceNormals(nullptr), faceCount(0), indexSize(1), vertexBuffer(0),
      indexBuffer(0), coreVertexArray(0), coreArrayBound(false),
      fixedOffsets{-1, -1, -1, -1, -1}, enabledLocations(0), instanceBufferCounts(),
      buffers2Vertices(0), indexBuffer2Count(0), fixedClientArrays(0),
      fixedTangents(false) {
  // The indices divisible by 5 are 0, 5, 10 and 15, the diagonal, which makes this the identity.
  for (int i = 0; i < 16; ++i) modelMatrix.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

cMesh::~cMesh() {
  release();
}

void cMesh::release() {
  releaseOpenGL();
  releaseD3D9();
  releaseD3D10();
  releaseD3D11();
  freeArrays();
}

// ------------------------------------------------------------------ arrays

void cMesh::arraysReplaced() {
  // The Direct3D buffers go at once (a COM release needs no context); the
  // GL ones at the next GL draw, where the context that made them is
  // current.
  releaseD3D9();
  releaseD3D10();
  releaseD3D11();
  // Only a mark: deleting GL buffers here could run with no context, or the wrong one, current.
  glBuffersStale = true;
}

bool cMesh::allocVertices(uint32_t n) {
  arraysReplaced();
  FreeArray(positions);
  FreeArray(normals);
  FreeArray(colors);
  FreeArray(texcoords);
  FreeArray(tangents);
  // Stays 0 until all five arrays exist, so a failure leaves no count that points past null
  // arrays. Index arrays are not touched: faces from before keep their old indices until
  // allocFaces or freeArrays.
  vertexCount = 0;
  // Worked out in 64 bits so that the product cannot wrap. In a 32-bit build this caps each array
  // at about 512 MB; in a 64-bit build no 32-bit n reaches the limit.
  if (uint64_t(n) * sizeof(vec4) > uint64_t(SIZE_MAX) / 8) return false;
  positions = NewVec4Array(n, kOrigin);
  normals = NewVec4Array(n, kOrigin);
  colors = NewVec4Array(n, kOrigin);
  texcoords = NewVec4Array(n, kOrigin);
  tangents = NewVec4Array(n, kOrigin);
  if (!positions || !normals || !colors || !texcoords || !tangents) {
    FreeArray(positions);
    FreeArray(normals);
    FreeArray(colors);
    FreeArray(texcoords);
    FreeArray(tangents);
    return false;
  }
  vertexCount = n;
  return true;
}

bool cMesh::allocFaces(uint32_t n, bool force32) {
  arraysReplaced();
  FreeArray(indices16);
  FreeArray(indices32);
  FreeArray(faceNormals);
  faceCount = 0;
  if (uint64_t(n) * sizeof(vec4) > uint64_t(SIZE_MAX) / 8) return false;
  // Looks at the current vertexCount, so the vertices must be allocated first. 65535 vertices
  // still get 16-bit indices, 65536 get 32-bit ones.
  indexSize = (force32 || vertexCount > 65535) ? 2 : 1;
  const size_t indices = std::max<size_t>(size_t(n) * 3, 1);
  if (indexSize == 2) {
    indices32 = static_cast<uint32_t *>(std::calloc(indices, sizeof(uint32_t)));
  } else {
    indices16 = static_cast<uint16_t *>(std::calloc(indices, sizeof(uint16_t)));
  }
  faceNormals = NewVec4Array(n, kOrigin);
  // Just one of the two index arrays was asked for, so only both being null means a failure.
  if ((!indices16 && !indices32) || !faceNormals) {
    FreeArray(indices16);
    FreeArray(indices32);
    FreeArray(faceNormals);
    return false;
  }
  faceCount = n;
  return true;
}

void cMesh::freeArrays() {
  arraysReplaced();
  FreeArray(positions);
  FreeArray(normals);
  FreeArray(colors);
  FreeArray(texcoords);
  FreeArray(tangents);
  vertexCount = 0;
  FreeArray(positions2);
  FreeArray(normals2);
  FreeArray(texcoords2);
  FreeArray(indices2_16);
  FreeArray(indices2_32);
  vertexCount2 = 0;
  indexCount2 = 0;
  FreeArray(indices16);
  FreeArray(indices32);
  FreeArray(faceNormals);
  faceCount = 0;
  // Forgotten, not freed, since the caller owns them. The third entry is left as it is.
  instanceArrays[0] = nullptr;
  instanceArrays[1] = nullptr;
}

// Changes the array only. GL buffers already made keep the old colours until a draw whose settings
// have dirtyColors set.
void cMesh::setColor(const vec4 *colour) {
  if (!colour || !colors) return;
  for (uint32_t i = 0; i < vertexCount; ++i) colors[i] = *colour;
}

uint32_t cMesh::getIndex(uint32_t f, int c) const {
  // Widened before multiplying so that a large f cannot wrap in a 64-bit build. Triangle 2, corner
  // 1 is entry 7. Nothing is range-checked: f must be below faceCount and c within 0..2.
  const size_t at = size_t(f) * 3 + size_t(c);
  if (indexSize == 2) return indices32 ? indices32[at] : 0;
  return indices16 ? indices16[at] : 0;
}

void cMesh::setIndex(uint32_t f, int c, uint32_t vertex) {
  const size_t at = size_t(f) * 3 + size_t(c);
  if (indexSize == 2) {
    if (indices32) indices32[at] = vertex;
  } else if (indices16) {
    // Keeps the low 16 bits only, so a vertex number above 65535 would name another vertex.
    indices16[at] = uint16_t(vertex);
  }
}

// ------------------------------------------------------------------ shapes

void cMesh::createTriangle() {
  // Frees more than the allocations below would: the second vertex set goes too, and the first two
  // instance arrays are forgotten.
  freeArrays();
  if (!allocVertices(3) || !allocFaces(1, false)) return;
  const vec4 corners[3] = {{-1, -1, 0, 1}, {1, -1, 0, 1}, {0, 1, 0, 1}};
  const vec4 colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const vec4 uv[3] = {{0, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    positions[i] = corners[i];
    colors[i] = colours[i];
    texcoords[i] = uv[i];
    setIndex(0, i, uint32_t(i));
  }
}

void cMesh::createQuad() {
  freeArrays();
  if (!allocVertices(4) || !allocFaces(2, false)) return;
  const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    positions[i] = {corners[i][0], corners[i][1], 0, 1};
    normals[i] = {0, 0, 1, 0};
    texcoords[i] = {corners[i][0], corners[i][1], 0, 1};
    colors[i] = kWhite;
  }
  // Both triangles share the diagonal from corner 0 to corner 2.
  const uint32_t faces[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) setIndex(uint32_t(i / 3), i % 3, faces[i]);
}

void cMesh::createSphere(float radius, int stacks, int slices) {
  stacks = std::max(stacks, 2);
  slices = std::max(slices, 3);
  freeArrays();
  // One column more than slices: the first and last columns share positions but have u = 0 and u =
  // 1, so the texture does not run backwards across the seam.
  const uint32_t columns = uint32_t(slices) + 1;
  if (!allocVertices((uint32_t(stacks) + 1) * columns) ||
      !allocFaces(2 * uint32_t(stacks) * uint32_t(slices), false)) {
    return;
  }
  for (int s = 0; s <= stacks; ++s) {
    // phi runs from 0 at the +z pole to pi at the -z pole. With 2 stacks and 4 slices, s = 1 and i
    // = 1 give vertex 6 with phi and theta both pi / 2, hence the normal (1, 0, 0).
    const float phi = kPi * float(s) / float(stacks);
    for (int i = 0; i <= slices; ++i) {
      const float theta = 2.0f * kPi * float(i) / float(slices);
      const uint32_t v = uint32_t(s) * columns + uint32_t(i);
      const vec4 n = {std::sin(phi) * std::sin(theta), std::sin(phi) * std::cos(theta),
                      std::cos(phi), 0.0f};
      normals[v] = n;
      positions[v] = {radius * n.x, radius * n.y, radius * n.z, 1.0f};
      texcoords[v] = {float(i) / float(slices), float(s) / float(stacks), 0.0f, 1.0f};
      colors[v] = kWhite;
    }
  }
  uint32_t f = 0;
  for (int s = 0; s < stacks; ++s) {
    for (int i = 0; i < slices; ++i) {
      // a and a + 1 are neighbours in one row, b and b + 1 lie below them in the next. Each cell
      // gives two triangles wound to face outward. In the rows at the poles one of the two
      // collapses, because a whole row of vertices sits on the pole.
      const uint32_t a = uint32_t(s) * columns + uint32_t(i);
      const uint32_t b = a + columns;
      setIndex(f, 0, a);
      setIndex(f, 1, a + 1);
      setIndex(f, 2, b);
      ++f;
      setIndex(f, 0, b);
      setIndex(f, 1, a + 1);
      setIndex(f, 2, b + 1);
      ++f;
    }
  }
}

void cMesh::createTorus(float ringRadius, float tubeRadius, int segments) {
  const int n = std::max(segments, 3);
  freeArrays();
  // The first ring and the first tube column are both repeated at the end, so the texture
  // coordinates can finish their run at the seams.
  const uint32_t columns = uint32_t(n) + 1;
  if (!allocVertices(columns * columns) || !allocFaces(2 * uint32_t(n) * uint32_t(n), false)) {
    return;
  }
  const float toRadians = kPi / 180.0f;
  for (int k = 0; k <= n; ++k) {
    const float ring = 360.0f * float(k) / float(n) * toRadians;
    const float c = std::cos(ring), s = std::sin(ring);
    for (int j = 0; j <= n; ++j) {
      const float t = 360.0f * float(j) / float(n) * toRadians;
      // A point of the tube circle in the XY plane, its centre ringRadius out along +x. A quarter
      // turn (c = 0, s = 1) then takes (x, y, 0) to (0, y, -x).
      const vec4 p = {ringRadius + tubeRadius * std::cos(t), tubeRadius * std::sin(t), 0.0f, 1.0f};
      const vec4 nrm = {std::cos(t), std::sin(t), 0.0f, 0.0f};
      const uint32_t v = uint32_t(k) * columns + uint32_t(j);
      // Ring k is ring 0 turned about +y.
      positions[v] = {p.x * c + p.z * s, p.y, p.z * c - p.x * s, 1.0f};
      // The same turn as the position, but with w = 0, as a normal is a direction.
      normals[v] = {nrm.x * c + nrm.z * s, nrm.y, nrm.z * c - nrm.x * s, 0.0f};
      // u runs 0..2 around the ring, so a repeating texture appears twice, while v runs 0..1
      // around the tube.
      texcoords[v] = {2.0f * float(k) / float(n), float(j) / float(n), 0.0f, 1.0f};
      colors[v] = kWhite;
    }
  }
  uint32_t f = 0;
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < n; ++j) {
      const uint32_t a = uint32_t(k) * columns + uint32_t(j);
      const uint32_t b = a + columns;
      setIndex(f, 0, a);
      setIndex(f, 1, b);
      setIndex(f, 2, a + 1);
      ++f;
      setIndex(f, 0, a + 1);
      setIndex(f, 1, b);
      setIndex(f, 2, b + 1);
      ++f;
    }
  }
}

void cMesh::createPlane(float width, float depth, int xSegments, int zSegments, bool force32) {
  const int xs = std::max(xSegments, 1);
  const int zs = std::max(zSegments, 1);
  freeArrays();
  const uint32_t columns = uint32_t(xs) + 1;
  if (!allocVertices((uint32_t(zs) + 1) * columns) ||
      !allocFaces(2 * uint32_t(xs) * uint32_t(zs), force32)) {
    return;
  }
  for (int i = 0; i <= zs; ++i) {
    for (int j = 0; j <= xs; ++j) {
      const uint32_t v = uint32_t(i) * columns + uint32_t(j);
      // Subtracting half the size centres the grid: width 4 with 2 segments puts the columns at x
      // = -2, 0 and 2.
      positions[v] = {width * float(j) / float(xs) - width / 2.0f, 0.0f,
                      depth * float(i) / float(zs) - depth / 2.0f, 1.0f};
      normals[v] = {0.0f, 1.0f, 0.0f, 0.0f};
      // v is turned over: the row at -depth / 2 gets 1 and the row at +depth / 2 gets 0.
      texcoords[v] = {float(j) / float(xs), float(zs - i) / float(zs), 0.0f, 1.0f};
      colors[v] = kWhite;
    }
  }
  uint32_t f = 0;
  for (int i = 0; i < zs; ++i) {
    for (int j = 0; j < xs; ++j) {
      const uint32_t a = uint32_t(i) * columns + uint32_t(j);
      setIndex(f, 0, a);
      // Going first along +z and then along +x makes the triangle face +y, in line with the stored
      // normal.
      setIndex(f, 1, a + columns);
      setIndex(f, 2, a + 1);
      ++f;
      setIndex(f, 0, a + 1);
      setIndex(f, 1, a + columns);
      setIndex(f, 2, a + columns + 1);
      ++f;
    }
  }
}

void cMesh::createBox(float width, float height, float depth, int xSegments, int ySegments,
                      int zSegments) {
  const int xs = std::max(xSegments, 1), ys = std::max(ySegments, 1), zs = std::max(zSegments, 1);
  // Each face: its outward axis, the two in-plane directions (u, v) with
  // u x v pointing outward, their extents and segment counts.
  struct Face {
    vec4 normal, u, v;
    float uSize, vSize, halfDepth;
    int uSegments, vSegments;
  };
  const Face faces[6] = {
      {{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, depth, height, width / 2, zs, ys},
      {{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, depth, height, width / 2, zs, ys},
      {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}, width, depth, height / 2, xs, zs},
      {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, width, depth, height / 2, xs, zs},
      {{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, width, height, depth / 2, xs, ys},
      {{0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, width, height, depth / 2, xs, ys},
  };
  // Counted from the table so that the allocation matches the loops below. Segments 1, 2 and 3
  // give 2 * (6 + 3 + 2) = 22 cells, so 132 vertices and 44 triangles.
  uint32_t cells = 0;
  for (const Face &face : faces) cells += uint32_t(face.uSegments) * uint32_t(face.vSegments);
  freeArrays();
  if (!allocVertices(cells * 6) || !allocFaces(cells * 2, false)) return;
  uint32_t v = 0;
  for (const Face &face : faces) {
    // Grid point (i, j) of the face: i = 0 lies at -uSize / 2 and i = uSegments at +uSize / 2,
    // likewise for j, and halfDepth moves the point out along the normal.
    auto corner = [&face](int i, int j) {
      const float a = face.uSize * (float(i) / float(face.uSegments) - 0.5f);
      const float b = face.vSize * (float(j) / float(face.vSegments) - 0.5f);
      return vec4{face.normal.x * face.halfDepth + face.u.x * a + face.v.x * b,
                  face.normal.y * face.halfDepth + face.u.y * a + face.v.y * b,
                  face.normal.z * face.halfDepth + face.u.z * a + face.v.z * b, 1.0f};
    };
    for (int j = 0; j < face.vSegments; ++j) {
      for (int i = 0; i < face.uSegments; ++i) {
        // Two triangles that walk the cell counter-clockwise in (u, v). They face outward only
        // because u x v does, so a changed row of the face table must keep that.
        const int cornerOrder[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
        for (const auto &c : cornerOrder) {
          positions[v] = corner(i + c[0], j + c[1]);
          texcoords[v] = {float(i + c[0]) / float(face.uSegments),
                          float(j + c[1]) / float(face.vSegments), 0.0f, 1.0f};
          colors[v] = kWhite;
          // No vertex is shared, so each index is the vertex's own number: vertex 7 is corner 1 of
          // triangle 2. This is what keeps the computed normals flat.
          setIndex(v / 3, int(v % 3), v);
          ++v;
        }
      }
    }
  }
}

// ------------------------------------------------------------------ normals

void cMesh::computeFaceNormals() {
  if (!positions || !faceNormals) return;
  for (uint32_t f = 0; f < faceCount; ++f) {
    const uint32_t i0 = getIndex(f, 0), i1 = getIndex(f, 1), i2 = getIndex(f, 2);
    // A skipped triangle keeps the face normal it had.
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
    // Equal to (P1 - P0) x (P2 - P0), with both edges taken from corner 1. The first triangle of
    // createQuad, (0, 0), (0, 1), (1, 1), gives (0, 0, -1), so computeNormals reverses the normals
    // that shape starts with.
    const vec4 n = Cross(Sub(positions[i2], positions[i1]), Sub(positions[i0], positions[i1]));
    faceNormals[f] = Normalise(n, 1.0f);
  }
}

void cMesh::computeNormals() {
  if (!positions || !normals || !faceNormals) return;
  computeFaceNormals();
  // Unit face normals are summed, so a small triangle weighs as much as a large one. Vertices
  // repeated at a seam are averaged apart; smoothNormalsAtSeams joins them.
  std::vector<vec4> sums(vertexCount, vec4{0, 0, 0, 0});
  std::vector<uint32_t> counts(vertexCount, 0);
  for (uint32_t f = 0; f < faceCount; ++f) {
    const uint32_t corners[3] = {getIndex(f, 0), getIndex(f, 1), getIndex(f, 2)};
    if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount) {
      continue;
    }
    for (uint32_t v : corners) {
      sums[v] = {sums[v].x + faceNormals[f].x, sums[v].y + faceNormals[f].y,
                 sums[v].z + faceNormals[f].z, 0.0f};
      ++counts[v];
    }
  }
  for (uint32_t v = 0; v < vertexCount; ++v) {
    // Skipping unused vertices also avoids dividing by a zero count.
    if (counts[v] == 0) continue;
    normals[v] = Normalise(Scale(sums[v], 1.0f / float(counts[v])), 0.0f);
  }
}

void cMesh::computeTangents() {
  if (!positions || !texcoords || !tangents || !faceNormals) return;
  std::vector<vec4> sums(vertexCount, vec4{0, 0, 0, 0});
  std::vector<uint32_t> counts(vertexCount, 0);
  for (uint32_t f = 0; f < faceCount; ++f) {
    const uint32_t i0 = getIndex(f, 0), i1 = getIndex(f, 1), i2 = getIndex(f, 2);
    if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
    // Both edges start at corner 1, and the texture differences below must use the same corner and
    // order.
    const vec4 e1 = Sub(positions[i0], positions[i1]);
    const vec4 e2 = Sub(positions[i2], positions[i1]);
    const float ds1 = texcoords[i0].x - texcoords[i1].x, dt1 = texcoords[i0].y - texcoords[i1].y;
    const float ds2 = texcoords[i2].x - texcoords[i1].x, dt2 = texcoords[i2].y - texcoords[i1].y;
    // Eliminates the t direction from the two edge equations. The determinant is not divided out:
    // Normalise removes its size, and the test below deals with its sign. Edges that cancel give a
    // zero tangent.
    vec4 t = Normalise(Sub(Scale(e1, dt2), Scale(e2, dt1)), 0.0f);
    const vec4 b = Normalise(Sub(Scale(e1, ds2), Scale(e2, ds1)), 0.0f);
    // Flips t when the two directions disagree with the face normal, as on mirrored textures. The
    // first triangle of a 1 x 1 plane with single segments gives t = (-1, 0, 0) and b = (0, 0,
    // -1); their cross product is +y like the face normal, so t stays.
    if (Dot(faceNormals[f], Cross(b, t)) < 0.0f) t = Scale(t, -1.0f);
    for (uint32_t v : {i0, i1, i2}) {
      sums[v] = {sums[v].x + t.x, sums[v].y + t.y, sums[v].z + t.z, 0.0f};
      ++counts[v];
    }
  }
  for (uint32_t v = 0; v < vertexCount; ++v) {
    if (counts[v] == 0) continue;
    // Only the direction is averaged. Tangents that cancel out leave a zero vector.
    tangents[v] = Normalise(Scale(sums[v], 1.0f / float(counts[v])), 0.0f);
  }
}

bool cMesh::smoothNormalsAtSeams() {
  if (!normals || !positions) return false;
  std::vector<char> merged(vertexCount, 0);
  std::vector<uint32_t> group;
  for (uint32_t i = 0; i < vertexCount; ++i) {
    if (merged[i]) continue;
    group.clear();
    group.push_back(i);
    for (uint32_t j = i + 1; j < vertexCount; ++j) {
      if (merged[j]) continue;
      // Compared with vertex i only, not with the rest of the group. With x at 0, 0.08 and 0.16,
      // the first two merge and the third stays alone, so the result depends on vertex order.
      if (std::fabs(positions[j].x - positions[i].x) <= 0.1f &&
          std::fabs(positions[j].y - positions[i].y) <= 0.1f &&
          std::fabs(positions[j].z - positions[i].z) <= 0.1f) {
        group.push_back(j);
      }
    }
    // A vertex with no neighbour keeps its normal exactly, not even normalised.
    if (group.size() < 2) continue;
    vec4 sum = {0, 0, 0, 0};
    for (uint32_t v : group) sum = {sum.x + normals[v].x, sum.y + normals[v].y, sum.z + normals[v].z, 0};
    // Opposite normals cancel to a zero vector, as on the two sides of a sheet thinner than the
    // tolerance.
    const vec4 average = Normalise(Scale(sum, 1.0f / float(group.size())), 0.0f);
    for (uint32_t v : group) {
      normals[v] = average;
      // Keeps a vertex out of later groups, so that an average is not averaged again.
      merged[v] = 1;
    }
  }
  // True means that the arrays were there, not that something was merged.
  return true;
}
