/*
 * Runs the mesh generators and checks the counts, index width and contents they leave in the
 * public arrays, then the normals and tangents computed from them, and last which pointers the
 * mesh clears. A test fills a local mesh through a generator or the alloc calls, applies a compute
 * step where one is needed, and reads the result back. The compute steps work on what the mesh
 * already holds, so filling it comes first. Expected values are constants or simple functions of a
 * position.
 */
#include "mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

::testing::AssertionResult VecNear(const vec4 &expected, const vec4 &actual, float tolerance = 1e-5f) {
  // Compares w as well, so at the default tolerance a direction (w 0) does not match a point (w
  // 1). A NaN makes its comparison false and therefore fails.
  if (std::fabs(expected.x - actual.x) <= tolerance && std::fabs(expected.y - actual.y) <= tolerance &&
      std::fabs(expected.z - actual.z) <= tolerance && std::fabs(expected.w - actual.w) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "expected (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
         << expected.w << "), actual (" << actual.x << ", " << actual.y << ", " << actual.z << ", "
         << actual.w << ")";
}

// Rows and columns count their end points, so seam vertices appear twice: the 8 x 16 sphere has 9
// * 17 = 153 vertices and 2 * 8 * 16 = 256 faces. Box faces share no vertices: 2 x 3 x 4 segments
// give 2 * 2 * (6 + 12 + 8) = 104 triangles and 3 * 104 = 312 vertices.
TEST(MeshGenerators, Counts) {
  const struct {
    const char *shape;
    std::function<void(cMesh &)> make;
    uint32_t vertices, faces;
    // Not a byte count: 2 means 32-bit indices and 1 the narrower ones that serve up to 65535
    // vertices.
    int indexSize;
  } cases[] = {
      {"triangle", [](cMesh &m) { m.createTriangle(); }, 3, 1, 1},
      {"quad", [](cMesh &m) { m.createQuad(); }, 4, 2, 1},
      {"sphere raised to 2 stacks, 3 slices", [](cMesh &m) { m.createSphere(1, 1, 2); }, 12, 12, 1},
      {"sphere 8 x 16", [](cMesh &m) { m.createSphere(2, 8, 16); }, 9 * 17, 2 * 8 * 16, 1},
      {"torus 8", [](cMesh &m) { m.createTorus(3, 1, 8); }, 81, 128, 1},
      {"torus raised to 3 segments", [](cMesh &m) { m.createTorus(3, 1, 0); }, 16, 18, 1},
      {"plane 4 x 3", [](cMesh &m) { m.createPlane(10, 10, 4, 3, false); }, 20, 24, 1},
      {"plane forced to 32-bit", [](cMesh &m) { m.createPlane(10, 10, 2, 2, true); }, 9, 8, 2},
      {"plane 300 x 300: 32-bit above 65535 vertices",
       [](cMesh &m) { m.createPlane(10, 10, 300, 300, false); }, 301 * 301, 180000, 2},
      {"plane segments raised to 1", [](cMesh &m) { m.createPlane(1, 1, 0, -3, false); }, 4, 2, 1},
      {"box 1 x 1 x 1", [](cMesh &m) { m.createBox(2, 2, 2, 1, 1, 1); }, 36, 12, 1},
      {"box 2 x 3 x 4", [](cMesh &m) { m.createBox(1, 2, 3, 2, 3, 4); }, 312, 104, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shape);
    cMesh mesh;
    c.make(mesh);
    EXPECT_EQ(c.vertices, mesh.vertexCount);
    EXPECT_EQ(c.faces, mesh.faceCount);
    EXPECT_EQ(c.indexSize, mesh.indexSize);
    // The largest index over all corners must be exactly vertexCount - 1, for example 152 for the
    // 9 * 17 sphere.
    uint32_t highest = 0;
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
      for (int k = 0; k < 3; ++k) highest = std::max(highest, mesh.getIndex(f, k));
    }
    EXPECT_LT(highest, mesh.vertexCount) << "every index names a vertex";
    EXPECT_EQ(mesh.vertexCount - 1, highest) << "every vertex is used";
  }
}

// The width follows the vertex count in force when the faces are allocated, so allocVertices has
// to come first. The false flag does not force 32 bits, so the change from 1 to 2 comes from the
// count alone.
TEST(MeshGenerators, SixtyFiveThousandFiveHundredThirtySixVerticesNeed32BitIndices) {
  cMesh mesh;
  ASSERT_TRUE(mesh.allocVertices(65535));
  ASSERT_TRUE(mesh.allocFaces(1, false));
  EXPECT_EQ(1, mesh.indexSize);
  ASSERT_TRUE(mesh.allocVertices(65536));
  ASSERT_TRUE(mesh.allocFaces(1, false));
  EXPECT_EQ(2, mesh.indexSize);
  // 65535 is the highest valid index for 65536 vertices.
  mesh.setIndex(0, 0, 65535);
  EXPECT_EQ(65535u, mesh.getIndex(0, 0));
}

TEST(MeshGenerators, TriangleAndQuadContents) {
  cMesh triangle;
  triangle.createTriangle();
  EXPECT_TRUE(VecNear({1, -1, 0, 1}, triangle.positions[1]));
  EXPECT_TRUE(VecNear({0, 0, 1, 1}, triangle.colors[2]));
  EXPECT_TRUE(VecNear({0, 1, 0, 1}, triangle.texcoords[1]));

  cMesh quad;
  quad.createQuad();
  EXPECT_TRUE(VecNear({1, 1, 0, 1}, quad.positions[2]));
  EXPECT_TRUE(VecNear({1, 0, 0, 1}, quad.texcoords[3]));
  // createQuad stores +z normals itself; the face normals computed from the winding in the next
  // test point to -z.
  for (uint32_t v = 0; v < 4; ++v) EXPECT_TRUE(VecNear({0, 0, 1, 0}, quad.normals[v]));
  // The triangles share the diagonal from 0 to 2. i / 3 picks the face and i % 3 the corner, so i
  // = 4 is corner 1 of face 1, vertex 3.
  const uint32_t faces[6] = {0, 1, 2, 2, 3, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(faces[i], quad.getIndex(uint32_t(i / 3), i % 3));
}

// The quad winds towards -z, so its face normal points there; with
// texture coordinates equal to x, y every tangent is -x.
TEST(MeshNormals, QuadFaceNormalAndTangents) {
  cMesh quad;
  quad.createQuad();
  quad.computeFaceNormals();
  // Face normals carry w 1, whereas vertex normals and tangents carry w 0.
  EXPECT_TRUE(VecNear({0, 0, -1, 1}, quad.faceNormals[0]));
  EXPECT_TRUE(VecNear({0, 0, -1, 1}, quad.faceNormals[1]));
  quad.computeTangents();
  for (uint32_t v = 0; v < quad.vertexCount; ++v) {
    EXPECT_TRUE(VecNear({-1, 0, 0, 0}, quad.tangents[v])) << "vertex " << v;
  }
}

// computeNormals against shapes whose true normals are known.
TEST(MeshNormals, ComputedNormalsPointOutward) {
  const struct {
    const char *shape;
    std::function<void(cMesh &)> make;
    std::function<vec4(const vec4 &position)> expected;
    // Cosine of the largest angle allowed between computed and true normal; 0.9999 is about 0.8
    // degrees.
    float minDot;
  } cases[] = {
      {"plane faces +y", [](cMesh &m) { m.createPlane(4, 4, 3, 3, false); },
       [](const vec4 &) { return vec4{0, 1, 0, 0}; }, 0.9999f},
      {"box faces outward (flat)", [](cMesh &m) { m.createBox(2, 4, 6, 2, 2, 2); },
       [](const vec4 &p) {
         // The axis on which the point lies on the surface.
         if (std::fabs(std::fabs(p.x) - 1) < 1e-4f && std::fabs(p.y) < 2 - 1e-4f && std::fabs(p.z) < 3 - 1e-4f)
           return vec4{p.x > 0 ? 1.0f : -1.0f, 0, 0, 0};
         // The box measures 2 x 4 x 6, so its faces lie at x = ±1, y = ±2 and z = ±3. The 1e-4
         // margin keeps a point on an edge from matching two faces.
         if (std::fabs(std::fabs(p.y) - 2) < 1e-4f && std::fabs(p.z) < 3 - 1e-4f && std::fabs(p.x) < 1 - 1e-4f)
           return vec4{0, p.y > 0 ? 1.0f : -1.0f, 0, 0};
         if (std::fabs(std::fabs(p.z) - 3) < 1e-4f && std::fabs(p.x) < 1 - 1e-4f && std::fabs(p.y) < 2 - 1e-4f)
           return vec4{0, 0, p.z > 0 ? 1.0f : -1.0f, 0};
         return vec4{0, 0, 0, 0};  // an edge or corner: checked by its own face
       },
       0.9999f},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shape);
    cMesh mesh;
    c.make(mesh);
    // Has to fill faceNormals as well as the vertex normals, because the loop below reads only the
    // former.
    mesh.computeNormals();
    for (uint32_t f = 0; f < mesh.faceCount; ++f) {
      // The centre of each triangle lies inside its face.
      vec4 centre = {0, 0, 0, 1};
      for (int k = 0; k < 3; ++k) {
        const vec4 &p = mesh.positions[mesh.getIndex(f, k)];
        centre.x += p.x / 3;
        centre.y += p.y / 3;
        centre.z += p.z / 3;
      }
      const vec4 want = c.expected(centre);
      const vec4 &got = mesh.faceNormals[f];
      EXPECT_GE(want.x * got.x + want.y * got.y + want.z * got.z, c.minDot) << "face " << f;
    }
  }
}

TEST(MeshNormals, SmoothingMakesSphereSeamsEqual) {
  cMesh sphere;
  sphere.createSphere(1.5f, 8, 16);
  EXPECT_TRUE(sphere.smoothNormalsAtSeams());
  for (int s = 0; s <= 8; ++s) {
    // With 16 slices a row holds 17 columns, so row s starts at s * 17, and columns 0 and 16 meet
    // at the seam. The comparison is exact: even a difference in the last bit would fail.
    const vec4 &first = sphere.normals[s * 17 + 0];
    const vec4 &last = sphere.normals[s * 17 + 16];
    EXPECT_EQ(first.x, last.x) << "stack " << s;
    EXPECT_EQ(first.y, last.y) << "stack " << s;
    EXPECT_EQ(first.z, last.z) << "stack " << s;
    EXPECT_EQ(0.0f, last.w);
  }
  // The poles collapse to one normal each.
  EXPECT_TRUE(VecNear({0, 0, 1, 0}, sphere.normals[3]));
  EXPECT_TRUE(VecNear({0, 0, -1, 0}, sphere.normals[8 * 17 + 5]));
  cMesh empty;
  EXPECT_FALSE(empty.smoothNormalsAtSeams());
}

TEST(MeshNormals, SkipsTrianglesWithForeignIndices) {
  cMesh mesh;
  ASSERT_TRUE(mesh.allocVertices(3));
  ASSERT_TRUE(mesh.allocFaces(2, false));
  mesh.positions[0] = {0, 0, 0, 1};
  mesh.positions[1] = {1, 0, 0, 1};
  mesh.positions[2] = {0, 1, 0, 1};
  // Index 999 lies beyond the three vertices, so face 1 must be left out whole. Vertex 0 belongs
  // to both faces, yet its normal comes from face 0 alone: (1,0,0) x (0,1,0) = (0,0,1).
  const uint32_t faces[6] = {0, 1, 2, 0, 1, 999};
  for (int i = 0; i < 6; ++i) mesh.setIndex(uint32_t(i / 3), i % 3, faces[i]);
  mesh.computeNormals();
  EXPECT_TRUE(VecNear({0, 0, 1, 0}, mesh.normals[0]));
  EXPECT_TRUE(VecNear({0, 0, 0, 1}, mesh.faceNormals[1])) << "skipped, left as allocated";
}

TEST(MeshArrays, SettingsAndOwnership) {
  cMeshDrawSettings settings;
  // Filled with a non-zero pattern first, so a field the call leaves unset does not pass for a
  // default.
  std::memset(&settings, 0xAB, sizeof(settings));
  EXPECT_EQ(GLenum(GL_STATIC_DRAW), NYX5_InitMeshDrawSettings(&settings));
  EXPECT_EQ(1, settings.useNormals);
  EXPECT_EQ(1, settings.useTexcoords);
  EXPECT_EQ(0, settings.useColors);
  EXPECT_EQ(0, settings.useTangents);
  EXPECT_EQ(GLenum(GL_STATIC_DRAW), settings.vboUsage);
  EXPECT_EQ(GLenum(GL_STATIC_DRAW), settings.iboUsage);
  EXPECT_EQ(0, settings.dirtyPositions + settings.dirtyNormals + settings.dirtyTexcoords +
                   settings.dirtyColors + settings.dirtyTangents + settings.patches);
  EXPECT_EQ(0, settings.instanceCount);
  EXPECT_EQ(GLenum(GL_STATIC_DRAW), NYX5_InitMeshDrawSettings(nullptr));

  cMesh mesh;
  EXPECT_EQ(0, mesh.positionLocation);
  EXPECT_EQ(-1, mesh.normalLocation);
  EXPECT_EQ(4, mesh.instanceLocations[0]);
  EXPECT_EQ(1.0f, mesh.modelMatrix.m[0]);
  EXPECT_EQ(8.0f, mesh.drawParams[3]);
  vec4 caller[3][2] = {};
  // These pointers lead to a local array, so the mesh may clear them but must not free them.
  for (int i = 0; i < 3; ++i) mesh.instanceArrays[i] = caller[i];
  mesh.createQuad();  // frees the old arrays first
  EXPECT_EQ(nullptr, mesh.instanceArrays[0]);
  EXPECT_EQ(nullptr, mesh.instanceArrays[1]);
  EXPECT_EQ(caller[2], mesh.instanceArrays[2]) << "the third instance array is the caller's";
  const vec4 red = {1, 0, 0, 1};
  mesh.setColor(&red);
  EXPECT_TRUE(VecNear(red, mesh.colors[3]));
  mesh.freeArrays();
  EXPECT_EQ(0u, mesh.vertexCount);
  EXPECT_EQ(0u, mesh.faceCount);
  EXPECT_EQ(nullptr, mesh.positions);
}

}  // namespace
