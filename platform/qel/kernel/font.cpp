// Bitmap fonts: the glyph atlas of a GDI face in one texture, text drawn as
// textured quads by a small GLSL program (GLSL 1.20 in compatibility
// contexts, 1.50 in core ones, which also need a vertex array object).

#include "glyph_atlas.h"
#include "qel3d_render.h"

#include <GL/glew.h>

#include <cstring>
#include <vector>

namespace qel3d {

namespace {

// Draws strings as textured triangles with OpenGL. With a context current, create builds the glyph
// atlas, compiles the shader pair that suits the window's profile and uploads the atlas as a
// texture. After that draw_text has the atlas lay the string out as pixel quads, expands each into
// two triangles and draws them in one call, scaled by the viewport last given to set_viewport. The
// GL names sit in FontImpl, where zero means not created; release deletes them, while the
// destructor frees only the C++ object.
const char kVertex120[] =
    "#version 120\n"
    "attribute vec4 a_quad;\n"  // x, y in pixels from the top-left; u, v
    "uniform vec2 u_viewport;\n"
    "varying vec2 v_uv;\n"
    "void main() {\n"
    "  v_uv = a_quad.zw;\n"
    "  gl_Position = vec4(a_quad.x / u_viewport.x * 2.0 - 1.0, 1.0 - a_quad.y / u_viewport.y * 2.0, 0.0, 1.0);\n"
    "}\n";
// Only the alpha of the atlas is sampled, as coverage: it scales the alpha of u_color, and the rgb
// comes from the uniform alone.
const char kFragment120[] =
    "#version 120\n"
    "uniform sampler2D u_atlas;\n"
    "uniform vec4 u_color;\n"
    "varying vec2 v_uv;\n"
    "void main() { gl_FragColor = vec4(u_color.rgb, u_color.a * texture2D(u_atlas, v_uv).a); }\n";
// Maps pixels to clip space with y flipped, as the 1.20 shader does: in an 800 x 600 viewport the
// point (200, 150) becomes (-0.5, 0.5).
const char kVertex150[] =
    "#version 150\n"
    "in vec4 a_quad;\n"
    "uniform vec2 u_viewport;\n"
    "out vec2 v_uv;\n"
    "void main() {\n"
    "  v_uv = a_quad.zw;\n"
    "  gl_Position = vec4(a_quad.x / u_viewport.x * 2.0 - 1.0, 1.0 - a_quad.y / u_viewport.y * 2.0, 0.0, 1.0);\n"
    "}\n";
const char kFragment150[] =
    "#version 150\n"
    "uniform sampler2D u_atlas;\n"
    "uniform vec4 u_color;\n"
    "in vec2 v_uv;\n"
    "out vec4 o_color;\n"
    "void main() { o_color = vec4(u_color.rgb, u_color.a * texture(u_atlas, v_uv).a); }\n";

// Sizes both the quad and the vertex array in FontImpl and is the limit passed to the atlas
// layout, so the three must stay in step.
const int kMaxQuads = 256;  // characters drawn per call

GLuint Compile(GLenum type, const char *source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

class FontImpl {
public:
  d3dx::GlyphAtlas atlas;
  GLuint texture = 0, program = 0, buffer = 0, vertexArray = 0;
  GLint viewportLocation = -1, colorLocation = -1, atlasLocation = -1, quadLocation = -1;
  int viewport[4] = {0, 0, 1, 1};
  std::vector<d3dx::GlyphQuad> quads = std::vector<d3dx::GlyphQuad>(kMaxQuads);
  // Six vertices of four floats (x, y, u, v) per quad, allocated once so that drawing needs no
  // allocation here.
  std::vector<float> vertices = std::vector<float>(kMaxQuads * 6 * 4);
};

Font::Font() : impl_(new FontImpl) {}

Font::~Font() { delete impl_; }

bool Font::create(Renderer *, RenderWindow *window, const char *face, int height) {
  FontImpl &f = *impl_;
  // The context test comes first, so without a context the atlas is not built at all.
  if (wglGetCurrentContext() == nullptr || !f.atlas.build(height, FW_NORMAL, face)) {
    GetKernelLogPtr()->tracef(kTraceError, "qel3d::Font::create - unable to build the font %s (%d).",
                              face ? face : "(none)", height);
    return false;
  }
  const bool core = window != nullptr && window->is_core_profile();
  GLuint vs = Compile(GL_VERTEX_SHADER, core ? kVertex150 : kVertex120);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, core ? kFragment150 : kFragment120);
  if (vs == 0 || fs == 0) {
    // One of the two may be 0, which glDeleteShader ignores.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GetKernelLogPtr()->trace(kTraceError, "qel3d::Font::create - the text program does not compile.");
    return false;
  }
  f.program = glCreateProgram();
  glAttachShader(f.program, vs);
  glAttachShader(f.program, fs);
  // Takes effect only at link time, so it must precede glLinkProgram; the attribute setup here and
  // in draw_text relies on index 0.
  glBindAttribLocation(f.program, 0, "a_quad");
  if (core)
    glBindFragDataLocation(f.program, 0, "o_color");
  glLinkProgram(f.program);
  // The shaders stay attached, so GL only marks them now and frees them together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  f.viewportLocation = glGetUniformLocation(f.program, "u_viewport");
  f.colorLocation = glGetUniformLocation(f.program, "u_color");
  f.atlasLocation = glGetUniformLocation(f.program, "u_atlas");
  glGenTextures(1, &f.texture);
  glBindTexture(GL_TEXTURE_2D, f.texture);
  // Only level 0 is uploaded, and the default minifying filter expects mipmaps; without this
  // setting the texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, f.atlas.getWidth(), f.atlas.getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               f.atlas.getPixels());
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenBuffers(1, &f.buffer);
  // A core context cannot draw without a vertex array object. This one records the enabled
  // attribute and, through the buffer bound at the time of glVertexAttribPointer, where its data
  // comes from.
  if (core) {
    glGenVertexArrays(1, &f.vertexArray);
    glBindVertexArray(f.vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, f.buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);
  }
  return true;
}

void Font::set_viewport(int x, int y, int width, int height) {
  impl_->viewport[0] = x;
  impl_->viewport[1] = y;
  // The vertex shader divides by the size, so zero or negative values become 1.
  impl_->viewport[2] = width > 0 ? width : 1;
  impl_->viewport[3] = height > 0 ? height : 1;
}

void Font::draw_text(int x, int y, const vec4 &color, const char *text) {
  FontImpl &f = *impl_;
  // A zero program means create has not succeeded or release has run, so the call does nothing.
  if (f.program == 0 || text == nullptr)
    return;
  const int count = f.atlas.layout(text, x, y, f.quads.data(), kMaxQuads);
  if (count == 0)
    return;
  float *v = f.vertices.data();
  for (int i = 0; i < count; ++i) {
    const d3dx::GlyphQuad &q = f.quads[i];
    // Two triangles that share the diagonal from (x0, y0) to (x1, y1).
    const float corners[6][4] = {{q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y0, q.u1, q.v0}, {q.x1, q.y1, q.u1, q.v1},
                                 {q.x0, q.y0, q.u0, q.v0}, {q.x1, q.y1, q.u1, q.v1}, {q.x0, q.y1, q.u0, q.v1}};
    for (const auto &c : corners) {
      *v++ = c[0];
      *v++ = c[1];
      *v++ = c[2];
      *v++ = c[3];
    }
  }
  glViewport(f.viewport[0], f.viewport[1], f.viewport[2], f.viewport[3]);
  glUseProgram(f.program);
  glUniform2f(f.viewportLocation, float(f.viewport[2]), float(f.viewport[3]));
  glUniform4f(f.colorLocation, color.x, color.y, color.z, color.w);
  glUniform1i(f.atlasLocation, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, f.texture);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_DEPTH_TEST);
  glBindBuffer(GL_ARRAY_BUFFER, f.buffer);
  // Uploads just the part in use: 10 glyphs give 60 vertices, 240 floats or 960 bytes. The store
  // is specified anew on each call, so its size can follow the text.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * 6 * 4 * sizeof(float), f.vertices.data(), GL_STREAM_DRAW);
  // A non-zero vertex array stands for a core context; otherwise the attribute is set up for this
  // draw and disabled again below.
  if (f.vertexArray != 0) {
    glBindVertexArray(f.vertexArray);
  } else {
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  }
  glDrawArrays(GL_TRIANGLES, 0, count * 6);
  if (f.vertexArray != 0)
    glBindVertexArray(0);
  else
    glDisableVertexAttribArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_BLEND);
  glUseProgram(0);
}

// The context that owns these names must be current. Zeroing them afterwards makes a second call
// harmless and turns draw_text into a no-op.
void Font::release(Renderer *) {
  FontImpl &f = *impl_;
  if (f.vertexArray != 0)
    glDeleteVertexArrays(1, &f.vertexArray);
  if (f.buffer != 0)
    glDeleteBuffers(1, &f.buffer);
  if (f.texture != 0)
    glDeleteTextures(1, &f.texture);
  if (f.program != 0)
    glDeleteProgram(f.program);
  f.vertexArray = f.buffer = f.texture = f.program = 0;
}

}  // namespace qel3d
