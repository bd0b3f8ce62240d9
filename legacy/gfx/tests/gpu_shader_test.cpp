/*
 * Drives cGpuShader through loading, linking, uniform setting, drawing and release on a real
 * OpenGL context, and checks the outcome by read-back pixels, GL errors and captured log text. A
 * test opens its GLContext first, then feeds GLSL text to the loaders. Loading only compiles; the
 * first bind after a load links, so link failures show up at bind and not at load. Drawing uses
 * whichever program is bound at that moment. Two tests run once per profile, with GLSL 120 or 330
 * texts chosen by the bool parameter.
 */
#include "gpu_shader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gl_test_support.h"

using namespace gltest;

namespace {

// A triangle that covers the whole viewport, per profile.
const char kCompatVertex[] =
    "#version 120\n"
    "void main() { gl_Position = gl_Vertex; }\n";
// removedByTheLinker is declared but never read, so linking drops it and its location becomes -1.
// The uniform test relies on that.
const char kCompatPixel[] =
    "#version 120\n"
    "uniform vec4 color;\n"
    "uniform float removedByTheLinker;\n"
    "void main() { gl_FragColor = color; }\n";
// Builds the corners from gl_VertexID alone, so no vertex buffer is needed: ids 0, 1 and 2 give
// (-1, -1), (3, -1) and (-1, 3). The long edge passes through (1, 1), so the whole -1..1 square
// lies inside.
const char kCoreVertex[] =
    "#version 330\n"
    "void main() {\n"
    "  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);\n"
    "}\n";
const char kCorePixel[] =
    "#version 330\n"
    "uniform vec4 color;\n"
    "uniform float removedByTheLinker;\n"
    "out vec4 Out_Color;\n"
    "void main() { Out_Color = color; }\n";

// Draws with the program that is bound on entry; the caller binds it beforehand and unbinds it
// afterwards.
void DrawCoveringTriangle(bool core) {
  if (core) {
    // A core context refuses to draw with no vertex array object bound, so an empty one is bound
    // for the call even though the shader reads no attributes.
    GLuint vao = 0;
    g_nyx5GLEntryPoints.GenVertexArrays(1, &vao);
    g_nyx5GLEntryPoints.BindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    g_nyx5GLEntryPoints.BindVertexArray(0);
    g_nyx5GLEntryPoints.DeleteVertexArrays(1, &vao);
  } else {
    // The same three corners as the core vertex shader computes, here fed to gl_Vertex in
    // immediate mode.
    glBegin(GL_TRIANGLES);
    glVertex2f(-1, -1);
    glVertex2f(3, -1);
    glVertex2f(-1, 3);
    glEnd();
  }
}

// A data-library text carries no terminator: what follows its counted
// bytes must not reach the compiler.
std::string WithTrailingJunk(const char *text) {
  // The shader texts end in a line break, so the #error starts its own line. A loader that read
  // past the given size would hit it and fail to compile.
  return std::string(text) + "#error not part of the shader {{{";
}

class GpuShaderProfiles : public ::testing::TestWithParam<bool> {};

TEST_P(GpuShaderProfiles, CompilesLinksOnceAndDraws) {
  const bool core = GetParam();
  // Declared before the shader so that it is destroyed after it, which keeps the context alive
  // while the shader is torn down.
  GLContext gl(core ? 3 : 2, core);
  ASSERT_TRUE(gl.ok());
  const char *vertex = core ? kCoreVertex : kCompatVertex;
  const char *pixel = core ? kCorePixel : kCompatPixel;
  const std::string vertexBlob = WithTrailingJunk(vertex);
  const std::string pixelBlob = WithTrailingJunk(pixel);

  cGpuShader shader;
  // Exact sizes without a terminator, as the data library gives them.
  ASSERT_TRUE(shader.loadVertexShaderFromMemory(vertexBlob.data(), int(std::strlen(vertex))))
      << (shader.getErrorLog() ? shader.getErrorLog() : "");
  ASSERT_TRUE(shader.loadPixelShaderFromMemory(pixelBlob.data(), int(std::strlen(pixel))))
      << (shader.getErrorLog() ? shader.getErrorLog() : "");
  // The recorded size is the counted one, not the length of the longer blob.
  EXPECT_EQ(int(std::strlen(vertex)), shader.vertexSourceSize);
  EXPECT_FALSE(shader.isLinked()) << "linking waits for the first bind";
  ASSERT_TRUE(shader.bind());
  EXPECT_TRUE(shader.isLinked());
  ASSERT_TRUE(shader.bind()) << "bound again without linking again";

  // Uniform setters act on the bound program, so these calls stay between bind and unbind.
  shader.setUniform4f("color", 1.0f, 0.5f, 0.0f, 1.0f);
  shader.setUniform1f("removedByTheLinker", 2.0f);
  shader.setUniform1f("notDeclaredAtAll", 2.0f);
  const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  shader.setUniformMatrix4fv("removedByTheLinker", matrix);
  EXPECT_EQ(GL_NO_ERROR, glGetError()) << "setting absent uniforms must raise nothing";
  EXPECT_EQ(-1, shader.getUniformLocation("removedByTheLinker"));

  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  DrawCoveringTriangle(core);
  shader.unbind();
  // 0.5 may be stored as 127 or 128, which the tolerance of 2 absorbs.
  EXPECT_TRUE(PixelNear(20, 40, {255, 128, 0, 255}, 2));

  // The id is copied first because releaseOpenGL resets it to 0. The unbind above matters as well:
  // a program that is still current is only marked for deletion, and IsProgram would go on
  // reporting it.
  const GLuint program = shader.getProgramId();
  shader.releaseOpenGL();
  EXPECT_EQ(0u, shader.getProgramId());
  EXPECT_FALSE(shader.isLinked());
  EXPECT_EQ(GL_FALSE, g_nyx5GLEntryPoints.IsProgram(program));
  EXPECT_EQ(GL_NO_ERROR, glGetError());
}

// Counts occurrences of part. The search resumes one character after each hit, so overlapping ones
// count too: "aa" is found twice in "aaa".
int Count(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A stage loaded again after the program was linked: the next bind links
// again and the new stage draws. A replacement that compiles but cannot link
// is reported at that bind (false, the linker's text, one log line however
// often it is bound) instead of the old program running on; a good stage
// after it links again. Both loaders: the vertex/pixel pair and the stages.
TEST_P(GpuShaderProfiles, ReplacedStageIsLinkedAgain) {
  const bool core = GetParam();
  GLContext gl(core ? 3 : 2, core);
  ASSERT_TRUE(gl.ok());
  const std::string version = core ? "#version 330\nout vec4 Out_Color;\n" : "#version 120\n";
  const std::string out = core ? "Out_Color" : "gl_FragColor";
  // Wraps four components in a complete pixel shader for the current profile; "1.0, 0.0, 0.0, 1.0"
  // gives a main that writes opaque red.
  auto pixel = [&](const char *colour) { return version + "void main() { " + out + " = vec4(" + colour + "); }\n"; };
  const std::string red = pixel("1.0, 0.0, 0.0, 1.0"), green = pixel("0.0, 1.0, 0.0, 1.0"),
                    blue = pixel("0.0, 0.0, 1.0, 1.0");
  const std::string noMain = version + "void notMain() { " + out + " = vec4(1.0); }\n";
  const char *vertex = core ? kCoreVertex : kCompatVertex;

  const struct {
    const char *loader;
    bool stages;
  } loaders[] = {{"vertex and pixel loaders", false}, {"stage loader", true}};
  for (const auto &l : loaders) {
    SCOPED_TRACE(l.loader);
    cGpuShader shader;
    auto loadPixel = [&](const std::string &text) {
      return l.stages ? shader.loadShaderStageFromMemory(cGpuShader::kStagePixel, text.c_str(), int(text.size()))
                      : shader.loadPixelShaderFromMemory(text.c_str(), int(text.size()));
    };
    // Clears to black first so that a colour left from an earlier draw cannot pass. It also
    // unbinds, so each check needs a successful bind before it.
    auto drawn = [&](const Rgba &colour) {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      DrawCoveringTriangle(core);
      shader.unbind();
      return PixelNear(20, 40, colour, 2);
    };
    ASSERT_TRUE(l.stages ? shader.loadShaderStageFromMemory(cGpuShader::kStageVertex, vertex, int(std::strlen(vertex)))
                         : shader.loadVertexShaderFromMemory(vertex, int(std::strlen(vertex))));
    ASSERT_TRUE(loadPixel(red));
    ASSERT_TRUE(shader.bind());
    EXPECT_TRUE(drawn({255, 0, 0, 255}));

    ASSERT_TRUE(loadPixel(green));
    EXPECT_FALSE(shader.isLinked()) << "a replaced stage waits for the next link";
    ASSERT_TRUE(shader.bind());
    EXPECT_TRUE(shader.isLinked());
    EXPECT_TRUE(drawn({0, 255, 0, 255})) << "the program was not linked again";

    // Opened only now, so the count below covers the failing link alone. It closes at the end of
    // the loop body, before the next loader opens its own.
    LogCapture log;
    ASSERT_TRUE(loadPixel(noMain)) << "it compiles; only the link fails";
    EXPECT_FALSE(shader.bind()) << "the failed link went unreported";
    // The second bind must repeat the failure without a new link; a second link would add a second
    // report to the log.
    EXPECT_FALSE(shader.bind());
    EXPECT_FALSE(shader.isLinked());
    ASSERT_NE(nullptr, shader.getErrorLog());
    EXPECT_TRUE(log.contains(shader.getErrorLog())) << log.text();
    EXPECT_EQ(1, Count(log.text(), "Shader program error: ")) << "one link, one report:\n" << log.text();

    // Only the pixel stage is loaded again; the vertex stage from the start of the loop is still
    // in place and is linked with it.
    ASSERT_TRUE(loadPixel(blue));
    ASSERT_TRUE(shader.bind());
    EXPECT_TRUE(drawn({0, 0, 255, 255}));
    EXPECT_EQ(GL_NO_ERROR, glGetError());
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, GpuShaderProfiles, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           // Names the instances, as test names may hold only letters, digits and
                           // underscores.
                           return std::string(info.param ? "Core" : "Compatibility");
                         });

// Compile errors: false, the compiler's text kept and logged under the
// stage's heading; the program and other stages stay.
TEST(GpuShader, CompileErrorsKeepTheCompilerText) {
  GLContext gl(3, true);
  ASSERT_TRUE(gl.ok());
  const char kBroken[] = "#version 330\nvoid main() { this is not glsl }\n";
  enum Loader { kVertex, kPixel, kStage };
  const struct {
    // Selects the entry point under test; stage is read only in the kStage rows.
    Loader loader;
    int stage;
    const char *heading;
  } cases[] = {
      {kVertex, 0, "Vertex Shader Error: "},
      {kPixel, 1, "Pixel Shader Error: "},
      {kStage, cGpuShader::kStageGeometry, "Geometry shader error: "},
      {kStage, cGpuShader::kStageTessControl, "Tessellation control shader error: "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.heading);
    LogCapture log;
    cGpuShader shader;
    // Gives the program a good stage before the broken one arrives, so the checks below can show
    // that both survive. sizeof also counts the closing zero, unlike the strlen sizes used
    // elsewhere.
    ASSERT_TRUE(shader.loadShaderStageFromMemory(cGpuShader::kStageVertex, kCoreVertex,
                                                 sizeof(kCoreVertex)));
    // Starts as true so that a row matching no case fails the check after the switch.
    bool ok = true;
    switch (c.loader) {
      case kVertex: ok = shader.loadVertexShaderFromMemory(kBroken, sizeof(kBroken)); break;
      case kPixel: ok = shader.loadPixelShaderFromMemory(kBroken, sizeof(kBroken)); break;
      case kStage: ok = shader.loadShaderStageFromMemory(c.stage, kBroken, sizeof(kBroken)); break;
    }
    EXPECT_FALSE(ok);
    ASSERT_NE(nullptr, shader.getErrorLog());
    const std::string message = shader.getErrorLog();
    EXPECT_NE(std::string::npos, message.find("error")) << message;
    EXPECT_TRUE(log.contains(c.heading)) << log.text();
    EXPECT_TRUE(log.contains(message)) << "the compiler's text is a line of the log:\n"
                                       << log.text() << "\nmessage:\n" << message;
    EXPECT_NE(0u, shader.getProgramId());
    EXPECT_NE(0u, shader.stageShaders[cGpuShader::kStageVertex]) << "other stages stay";
    if (c.loader == kStage) {
      // The stage that failed to compile leaves its slot empty.
      EXPECT_EQ(0u, shader.stageShaders[c.stage]);
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
  }
}

TEST(GpuShader, RefusesWhatCannotBeAShader) {
  GLContext gl(2);
  ASSERT_TRUE(gl.ok());
  cGpuShader shader;
  EXPECT_FALSE(shader.loadVertexShaderFromMemory(nullptr, 10));
  EXPECT_FALSE(shader.loadPixelShaderFromMemory(kCompatPixel, 0));
  EXPECT_FALSE(shader.loadPixelShaderFromMemory(kCompatPixel, -5));
  // Text and size are good here, so the stage number alone causes the refusal.
  EXPECT_FALSE(shader.loadShaderStageFromMemory(5, kCompatPixel, sizeof(kCompatPixel)));
  EXPECT_FALSE(shader.loadShaderStageFromMemory(-1, kCompatPixel, sizeof(kCompatPixel)));
  // Since no load was accepted, no program was ever created: bind fails and the id stays 0.
  EXPECT_FALSE(shader.bind()) << "no program";
  EXPECT_EQ(0u, shader.getProgramId());
}

TEST(GpuShader, LinkErrorsKeepTheLinkerText) {
  GLContext gl(3, true);
  ASSERT_TRUE(gl.ok());
  // Must be open before the bind, where the linker's text is logged.
  LogCapture log;
  // Compiles, but a program without an entry point cannot link.
  const char kNoMain[] =
      "#version 330\n"
      "out vec4 Out_Color;\n"
      "void notMain() { Out_Color = vec4(1.0); }\n";
  cGpuShader shader;
  ASSERT_TRUE(shader.loadVertexShaderFromMemory(kCoreVertex, sizeof(kCoreVertex)));
  ASSERT_TRUE(shader.loadPixelShaderFromMemory(kNoMain, sizeof(kNoMain)));
  EXPECT_FALSE(shader.bind());
  EXPECT_FALSE(shader.isLinked());
  ASSERT_NE(nullptr, shader.getErrorLog());
  EXPECT_TRUE(log.contains("Shader program error: ")) << log.text();
  EXPECT_TRUE(log.contains(shader.getErrorLog()));
}

// Vertex, tessellation control and evaluation, geometry and pixel stages in
// one program, drawn as one patch.
TEST(GpuShader, FiveStageProgramLinksAndDraws) {
  GLContext gl(4, true);
  ASSERT_TRUE(gl.ok());
  // Passes the three corners through and splits each outer edge in two.
  const char kControl[] =
      "#version 410\n"
      "layout(vertices = 3) out;\n"
      "void main() {\n"
      "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n"
      "  gl_TessLevelOuter[0] = 2.0; gl_TessLevelOuter[1] = 2.0; gl_TessLevelOuter[2] = 2.0;\n"
      "  gl_TessLevelInner[0] = 2.0;\n"
      "}\n";
  // Weights the corners by the tessellation coordinates, which add up to 1: (1, 0, 0) lands on
  // corner 0 and w stays 1. The subdivided patch therefore covers the same area as the plain
  // triangle.
  const char kEvaluation[] =
      "#version 410\n"
      "layout(triangles) in;\n"
      "void main() {\n"
      "  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position\n"
      "              + gl_TessCoord.z * gl_in[2].gl_Position;\n"
      "}\n";
  // Emits each incoming triangle unchanged, so the pixel check depends on the stages being linked
  // together and not on new geometry.
  const char kGeometry[] =
      "#version 410\n"
      "layout(triangles) in;\n"
      "layout(triangle_strip, max_vertices = 3) out;\n"
      "void main() {\n"
      "  for (int i = 0; i < 3; ++i) { gl_Position = gl_in[i].gl_Position; EmitVertex(); }\n"
      "  EndPrimitive();\n"
      "}\n";
  cGpuShader shader;
  const struct {
    int stage;
    const char *text;
  } stages[] = {
      {cGpuShader::kStageVertex, kCoreVertex},
      {cGpuShader::kStageTessControl, kControl},
      {cGpuShader::kStageTessEvaluation, kEvaluation},
      {cGpuShader::kStageGeometry, kGeometry},
      {cGpuShader::kStagePixel, kCorePixel},
  };
  for (const auto &s : stages) {
    ASSERT_TRUE(shader.loadShaderStageFromMemory(s.stage, s.text, int(std::strlen(s.text))))
        << s.stage << ": " << (shader.getErrorLog() ? shader.getErrorLog() : "");
    ASSERT_NE(nullptr, shader.stageSources[s.stage]);
    // The size passed in leaves out the terminator, so this comparison also needs the kept copy to
    // end in a zero of its own.
    EXPECT_STREQ(s.text, shader.stageSources[s.stage]);
  }
  ASSERT_TRUE(shader.bind()) << (shader.getErrorLog() ? shader.getErrorLog() : "");
  shader.setUniform4f("color", 0.0f, 0.0f, 1.0f, 1.0f);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  GLuint vao = 0;
  g_nyx5GLEntryPoints.GenVertexArrays(1, &vao);
  g_nyx5GLEntryPoints.BindVertexArray(vao);
  // Three vertices make exactly one patch, because GL_PATCH_VERTICES is 3 by default and nothing
  // here changes it.
  glDrawArrays(GL_PATCHES, 0, 3);
  g_nyx5GLEntryPoints.BindVertexArray(0);
  g_nyx5GLEntryPoints.DeleteVertexArrays(1, &vao);
  EXPECT_TRUE(PixelNear(20, 40, {0, 0, 255, 255}, 2));
  EXPECT_EQ(GL_NO_ERROR, glGetError());
  // Must drop the shader objects and the kept source texts alike, for every stage slot.
  shader.release();
  for (GLuint s : shader.stageShaders) EXPECT_EQ(0u, s);
  for (char *s : shader.stageSources) EXPECT_EQ(nullptr, s);
}

}  // namespace
