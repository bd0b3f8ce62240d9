// Every OpenGL draw path of cMesh draws into a render target; changed
// arrays reach the GPU only with their dirty flag set.
#include "mesh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "gl_test_support.h"
#include "gpu_shader.h"
#include "render_target.h"

using namespace gltest;

namespace {

const Rgba kBlack = {0, 0, 0, 255};
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};

// Sample points of the four quadrants of a 64 x 64 target.
struct Quadrants {
  bool lowerLeft, lowerRight, upperLeft, upperRight;
};

::testing::AssertionResult QuadrantsAre(const Quadrants &lit, const Rgba &colour) {
  const struct {
    int x, y;
    bool on;
  } points[] = {{16, 16, lit.lowerLeft}, {48, 16, lit.lowerRight}, {16, 48, lit.upperLeft},
                {48, 48, lit.upperRight}};
  for (const auto &p : points) {
    ::testing::AssertionResult r = PixelNear(p.x, p.y, p.on ? colour : kBlack, 4);
    if (!r) return r;
  }
  return ::testing::AssertionSuccess();
}

// A program that takes positions at location 0, colours at 1 and a
// per-instance offset at 4 (left at 0 when no array feeds it).
bool BuildProgram(cGpuShader &shader, bool core) {
  const char *vertex =
      core ? "#version 330\n"
             "in vec4 In_Position; in vec4 In_Color; in vec4 In_Offset;\n"
             "out vec4 colour;\n"
             "void main() { gl_Position = In_Position + vec4(In_Offset.xyz, 0.0); colour = In_Color; }\n"
           : "#version 120\n"
             "attribute vec4 In_Position; attribute vec4 In_Color; attribute vec4 In_Offset;\n"
             "varying vec4 colour;\n"
             "void main() { gl_Position = In_Position + vec4(In_Offset.xyz, 0.0); colour = In_Color; }\n";
  const char *pixel = core ? "#version 330\n"
                             "in vec4 colour; out vec4 Out_Color;\n"
                             "void main() { Out_Color = colour; }\n"
                           : "#version 120\n"
                             "varying vec4 colour;\n"
                             "void main() { gl_FragColor = colour; }\n";
  if (!shader.loadVertexShaderFromMemory(vertex, int(std::strlen(vertex)))) return false;
  if (!shader.loadPixelShaderFromMemory(pixel, int(std::strlen(pixel)))) return false;
  shader.bindAttribLocation("In_Position", 0);
  shader.bindAttribLocation("In_Color", 1);
  shader.bindAttribLocation("In_Offset", 4);
  return shader.bind();
}

// The quad over the upper-right quadrant (0..1 in both axes), in colour.
void MakeQuad(cMesh &mesh, const Rgba &colour) {
  mesh.createQuad();
  const vec4 c = {colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f};
  mesh.setColor(&c);
  mesh.positionLocation = 0;
  mesh.colorLocation = 1;
}

cMeshDrawSettings ColourSettings() {
  cMeshDrawSettings settings;
  NYX5_InitMeshDrawSettings(&settings);
  settings.useColors = 1;
  settings.useNormals = 0;
  settings.useTexcoords = 0;
  return settings;
}

class Target {
public:
  bool create() {
    if (!target.createColorTargetOpenGL(64, 64)) return false;
    target.bind();
    glViewport(0, 0, 64, 64);
    clear();
    return true;
  }
  void clear() {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  cRenderTarget target;
};

// Clears the target, makes the program current (none for the
// fixed-function path) and runs one draw, which succeeds without a GL error.
void DrawInto(Target &target, cGpuShader &shader, bool program, const std::function<bool()> &draw) {
  target.clear();
  if (program) {
    shader.bind();
  } else {
    shader.unbind();
  }
  EXPECT_TRUE(draw());
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

struct PathCase {
  const char *path;
  std::function<void(cMesh &)> prepare;
  std::function<bool(cMesh &, cMeshDrawSettings &)> draw;
  Quadrants lit;
};

class MeshGenericPaths : public ::testing::TestWithParam<bool> {};

// The generic-attribute family, in a compatibility and a core context (a
// core context draws nothing without a vertex array object bound).
TEST_P(MeshGenericPaths, DrawIntoARenderTarget) {
  const bool core = GetParam();
  GLContext gl(3, core);
  ASSERT_TRUE(gl.ok());
  static vec4 offsets[2] = {{-1, -1, 0, 0}, {0, 0, 0, 0}};
  const PathCase cases[] = {
      {"renderAttribsOpenGL", [](cMesh &) {},
       [](cMesh &m, cMeshDrawSettings &s) { return m.renderAttribsOpenGL(&s); },
       {false, false, false, true}},
      {"renderInstancedOpenGL, two instances",
       [](cMesh &m) {
         m.instanceCount = 2;
         m.instanceArrays[0] = offsets;
       },
       [](cMesh &m, cMeshDrawSettings &s) { return m.renderInstancedOpenGL(&s); },
       {true, false, false, true}},
      {"bind, draw, unbind with the settings' instance count", [](cMesh &) {},
       [](cMesh &m, cMeshDrawSettings &s) {
         s.instanceCount = 3;  // no instance arrays: three copies on top of each other
         const bool ok = m.bindAttribsOpenGL(&s) && m.drawAttribsOpenGL(&s);
         m.unbindAttribsOpenGL(&s);
         return ok;
       },
       {false, false, false, true}},
      {"vertex array object",
       [](cMesh &m) {
         m.instanceCount = 2;
         m.instanceArrays[0] = offsets;
       },
       [](cMesh &m, cMeshDrawSettings &s) {
         const bool ok = m.bindVAO(&s) && m.drawVAO(&s);
         m.unbindVAO();
         // Drawn a second time from the recorded array object alone.
         return ok && m.bindVAO(&s) && m.drawVAO(&s);
       },
       {true, false, false, true}},
      {"second vertex set",
       [](cMesh &m) {
         // A quad over the lower-left quadrant, 16-bit indices like the mesh.
         m.vertexCount2 = 4;
         m.indexCount2 = 6;
         m.positions2 = static_cast<vec4 *>(std::malloc(4 * sizeof(vec4)));
         m.indices2_16 = static_cast<uint16_t *>(std::malloc(6 * sizeof(uint16_t)));
         const vec4 corners[4] = {{-1, -1, 0, 1}, {0, -1, 0, 1}, {0, 0, 0, 1}, {-1, 0, 0, 1}};
         const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
         std::memcpy(m.positions2, corners, sizeof(corners));
         std::memcpy(m.indices2_16, indices, sizeof(indices));
         m.locations2[0] = 0;
       },
       [](cMesh &m, cMeshDrawSettings &s) {
         // Colour from the current generic value: the second set has none.
         const float green[4] = {0, 1, 0, 1};
         g_nyx5GLEntryPoints.VertexAttrib4fv(1, green);
         return m.renderDynamicOpenGL(&s);
       },
       {true, false, false, false}},
      {"32-bit indices (over 65535 vertices)",
       [](cMesh &m) {
         m.createPlane(2, 2, 300, 300, false);
         for (uint32_t v = 0; v < m.vertexCount; ++v) {
           m.positions[v] = {m.positions[v].x, m.positions[v].z, 0, 1};  // stand it up
         }
         const vec4 red = {1, 0, 0, 1};
         m.setColor(&red);
       },
       [](cMesh &m, cMeshDrawSettings &s) { return m.renderAttribsOpenGL(&s); },
       {true, true, true, true}},
  };
  cGpuShader shader;
  ASSERT_TRUE(BuildProgram(shader, core)) << (shader.getErrorLog() ? shader.getErrorLog() : "");
  Target target;
  ASSERT_TRUE(target.create());
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.path);
    target.clear();
    cMesh mesh;
    MakeQuad(mesh, kRed);
    c.prepare(mesh);
    cMeshDrawSettings settings = ColourSettings();
    ASSERT_TRUE(shader.bind());
    EXPECT_TRUE(c.draw(mesh, settings));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    const bool secondSet = mesh.positions2 != nullptr;
    EXPECT_TRUE(QuadrantsAre(c.lit, secondSet ? kGreen : kRed));
    mesh.releaseOpenGL();
    mesh.instanceArrays[0] = nullptr;
  }
  EXPECT_EQ(0, GetInteger(GL_VERTEX_ARRAY_BINDING)) << "no array object left bound";
}

INSTANTIATE_TEST_SUITE_P(Profiles, MeshGenericPaths, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "Core" : "Compatibility");
                         });

// A mesh drawn, then generated again as another shape, on every path that
// keeps buffers: the next draw shows the new shape (a triangle over the
// lower middle), not the old quad's buffers (the old buffers would draw the
// quad's first half, over the upper right, with the triangle's one face).
TEST(MeshRegenerated, EveryPathDrawsTheNewShape) {
  GLContext gl(3, false);
  ASSERT_TRUE(gl.ok());
  Target target;
  ASSERT_TRUE(target.create());
  cGpuShader shader;
  ASSERT_TRUE(BuildProgram(shader, false)) << (shader.getErrorLog() ? shader.getErrorLog() : "");
  const struct {
    const char *path;
    bool program;
    std::function<bool(cMesh &, cMeshDrawSettings &)> draw;
  } paths[] = {
      {"fixed function", false, [](cMesh &m, cMeshDrawSettings &s) { return m.renderOpenGL(&s); }},
      {"generic attributes", true, [](cMesh &m, cMeshDrawSettings &s) { return m.renderAttribsOpenGL(&s); }},
      {"bind, draw, unbind", true,
       [](cMesh &m, cMeshDrawSettings &s) {
         const bool ok = m.bindAttribsOpenGL(&s) && m.drawAttribsOpenGL(&s);
         m.unbindAttribsOpenGL(&s);
         return ok;
       }},
      {"vertex array object", true,
       [](cMesh &m, cMeshDrawSettings &s) {
         const bool ok = m.bindVAO(&s) && m.drawVAO(&s);
         m.unbindVAO();
         return ok;
       }},
  };
  const vec4 red = {1, 0, 0, 1};
  for (const auto &p : paths) {
    SCOPED_TRACE(p.path);
    cMesh mesh;
    MakeQuad(mesh, kRed);
    cMeshDrawSettings settings = ColourSettings();
    auto draw = [&] { DrawInto(target, shader, p.program, [&] { return p.draw(mesh, settings); }); };
    draw();
    EXPECT_TRUE(QuadrantsAre({false, false, false, true}, kRed));
    mesh.createTriangle();
    mesh.setColor(&red);
    draw();
    EXPECT_TRUE(QuadrantsAre({true, true, false, false}, kRed));
    mesh.releaseOpenGL();
  }
}

// The fixed-function path (compatibility only) and the generic path: a
// changed array is uploaded again only when its dirty flag says so, and
// the flag is cleared by the upload.
TEST(MeshDirtyFlags, ChangesShowOnlyWhenFlagged) {
  GLContext gl(2);
  ASSERT_TRUE(gl.ok());
  Target target;
  ASSERT_TRUE(target.create());
  cGpuShader shader;
  ASSERT_TRUE(BuildProgram(shader, false));
  const struct {
    const char *path;
    bool program;
    bool (cMesh::*render)(cMeshDrawSettings *);
  } paths[] = {
      {"fixed function", false, &cMesh::renderOpenGL},
      {"generic attributes", true, &cMesh::renderAttribsOpenGL},
  };
  for (const auto &p : paths) {
    SCOPED_TRACE(p.path);
    cMesh mesh;
    MakeQuad(mesh, kRed);
    cMeshDrawSettings settings = ColourSettings();
    auto draw = [&] { DrawInto(target, shader, p.program, [&] { return (mesh.*p.render)(&settings); }); };
    draw();
    EXPECT_TRUE(QuadrantsAre({false, false, false, true}, kRed));

    // New colours and a quad moved to the lower left, not flagged: the
    // buffers keep what they had.
    const vec4 green = {0, 1, 0, 1};
    mesh.setColor(&green);
    for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
      mesh.positions[v].x -= 1;
      mesh.positions[v].y -= 1;
    }
    draw();
    EXPECT_TRUE(QuadrantsAre({false, false, false, true}, kRed));

    settings.dirtyColors = 1;
    draw();
    EXPECT_EQ(0, settings.dirtyColors) << "cleared by the upload";
    EXPECT_TRUE(QuadrantsAre({false, false, false, true}, kGreen));

    settings.dirtyPositions = 1;
    draw();
    EXPECT_EQ(0, settings.dirtyPositions);
    EXPECT_TRUE(QuadrantsAre({true, false, false, false}, kGreen));
    mesh.releaseOpenGL();
  }
}

}  // namespace
