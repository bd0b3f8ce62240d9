/*
 * Draws lines and glyph triangles through one GLSL program, one vertex array object and one
 * streaming vertex buffer. create() builds these in the current context and has to succeed first,
 * since drawLines() and drawGlyphs() return at once while program is 0. Each draw saves the
 * bindings it replaces, fills the shared buffer, sets the attributes and uniforms for its fragment
 * mode, issues glDrawArrays and puts the bindings back. Both draws share bufferSize, which tracks
 * the bytes allocated for the buffer.
 */
#include "gl_overlay.h"

#include <cmath>

#include "nyx5_log.h"

namespace {

// Attribute locations, bound before linking.
constexpr GLuint kPosition = 0;
constexpr GLuint kColor = 1;
constexpr GLuint kUV = 2;

// Modes of the fragment stage.
constexpr int kModeColor = 0;
// The fragment source compares Mode with the literals 1 and 2, so these values and that text must
// change together.
constexpr int kModeGlyphs = 1;
constexpr int kModeStipple = 2;

const char kVertexSource[] =
    "#version 150\n"
    "in vec4 In_Position;\n"
    "in vec4 In_Color;\n"
    "in vec2 In_UV;\n"
    "uniform mat4 Matrix;\n"
    "out vec4 Vertex_Color;\n"
    "out vec2 Vertex_UV;\n"
    "void main() {\n"
    "  gl_Position = Matrix * In_Position;\n"
    "  Vertex_Color = In_Color;\n"
    "  Vertex_UV = In_UV;\n"
    "}\n";

// In mode 2 the distance from StippleStart along the major axis selects a pattern bit: with
// StippleFactor 2 and a distance of 21.5, 21 / 2 = 10 tests bit 10, and a clear bit discards the
// fragment. The & 15 repeats the pattern every 16 * StippleFactor pixels.
const char kFragmentSource[] =
    "#version 150\n"
    "uniform vec4 Color;\n"
    "uniform int Mode;\n"
    "uniform sampler2D Glyphs;\n"
    "uniform vec2 StippleStart;\n"
    "uniform int StippleFactor;\n"
    "uniform int StipplePattern;\n"
    "uniform int StippleXMajor;\n"
    "in vec4 Vertex_Color;\n"
    "in vec2 Vertex_UV;\n"
    "out vec4 Out_Color;\n"
    "void main() {\n"
    "  if (Mode == 1) {\n"
    "    if (texture(Glyphs, Vertex_UV).r < 0.5) discard;\n"
    "    Out_Color = Color;\n"
    "    return;\n"
    "  }\n"
    "  if (Mode == 2) {\n"
    "    float d = StippleXMajor != 0 ? abs(gl_FragCoord.x - StippleStart.x)\n"
    "                                 : abs(gl_FragCoord.y - StippleStart.y);\n"
    "    int bit = (int(d) / StippleFactor) & 15;\n"
    "    if (((StipplePattern >> bit) & 1) == 0) discard;\n"
    "  }\n"
    "  Out_Color = Vertex_Color;\n"
    "}\n";

// Returns 0 on a compile error, after logging the driver's text cut to 1023 characters; otherwise
// the caller owns the shader.
GLuint CompileStage(GLenum type, const char *source) {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  GLuint shader = gl.CreateShader(type);
  gl.ShaderSource(shader, 1, &source, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char text[1024] = {};
    gl.GetShaderInfoLog(shader, sizeof(text), nullptr, text);
    g_nyx5Log.log("cNyx5GLOverlay::create - shader error: %s", text);
    gl.DeleteShader(shader);
    return 0;
  }
  return shader;
}

bool HaveEntryPoints() {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  return gl.CreateShader && gl.ShaderSource && gl.CompileShader && gl.GetShaderiv &&
         gl.CreateProgram && gl.AttachShader && gl.LinkProgram && gl.GetProgramiv &&
         gl.BindAttribLocation && gl.GenVertexArrays && gl.BindVertexArray && gl.GenBuffers &&
         gl.BindBuffer && gl.BufferData && gl.BufferSubData && gl.VertexAttribPointer &&
         gl.EnableVertexAttribArray && gl.DisableVertexAttribArray && gl.UseProgram &&
         gl.GetUniformLocation && gl.Uniform1i && gl.Uniform2f && gl.Uniform4fv &&
         gl.UniformMatrix4fv && gl.VertexAttrib4fv && gl.ActiveTexture;
}

const Mat44 kIdentity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

}  // namespace

// Uniform locations start at -1, which OpenGL ignores in uniform calls, because 0 is a valid
// location.
cNyx5GLOverlay::cNyx5GLOverlay()
    : failed(false), program(0), vertexArray(0), buffer(0), bufferSize(0), uMatrix(-1),
      uColor(-1), uMode(-1), uGlyphs(-1), uStippleStart(-1), uStippleFactor(-1),
      uStipplePattern(-1), uStippleXMajor(-1) {}

// Repeated calls are cheap: a built program returns true, an earlier build failure returns false.
// Absent entry points do not set failed, so a later call checks them again.
bool cNyx5GLOverlay::create() {
  if (program) return true;
  if (failed || !HaveEntryPoints()) return false;
  failed = true;  // until the end of this call proves otherwise
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  GLuint vs = CompileStage(GL_VERTEX_SHADER, kVertexSource);
  // The fragment stage is skipped when the vertex stage failed, so the single test of fs below
  // covers both failures.
  GLuint fs = vs ? CompileStage(GL_FRAGMENT_SHADER, kFragmentSource) : 0;
  if (!fs) {
    if (vs) gl.DeleteShader(vs);
    return false;
  }
  GLuint made = gl.CreateProgram();
  gl.AttachShader(made, vs);
  gl.AttachShader(made, fs);
  // Attribute locations take effect only at link time, so they must be bound before LinkProgram.
  gl.BindAttribLocation(made, kPosition, "In_Position");
  gl.BindAttribLocation(made, kColor, "In_Color");
  gl.BindAttribLocation(made, kUV, "In_UV");
  gl.LinkProgram(made);
  // The program keeps its stages alive; they go with it.
  gl.DeleteShader(vs);
  gl.DeleteShader(fs);
  GLint linked = 0;
  gl.GetProgramiv(made, GL_LINK_STATUS, &linked);
  if (!linked) {
    g_nyx5Log.log("cNyx5GLOverlay::create - program link failed");
    gl.DeleteProgram(made);
    return false;
  }
  program = made;
  failed = false;
  uMatrix = gl.GetUniformLocation(program, "Matrix");
  uColor = gl.GetUniformLocation(program, "Color");
  uMode = gl.GetUniformLocation(program, "Mode");
  uGlyphs = gl.GetUniformLocation(program, "Glyphs");
  uStippleStart = gl.GetUniformLocation(program, "StippleStart");
  uStippleFactor = gl.GetUniformLocation(program, "StippleFactor");
  uStipplePattern = gl.GetUniformLocation(program, "StipplePattern");
  uStippleXMajor = gl.GetUniformLocation(program, "StippleXMajor");
  gl.GenVertexArrays(1, &vertexArray);
  gl.GenBuffers(1, &buffer);
  bufferSize = 0;
  return true;
}

// Zeroing the handles makes a second call harmless and stops the draw methods. Clearing failed
// lets create() try again, for example in a new context.
void cNyx5GLOverlay::release() {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  if (buffer && gl.DeleteBuffers) gl.DeleteBuffers(1, &buffer);
  if (vertexArray && gl.DeleteVertexArrays) gl.DeleteVertexArrays(1, &vertexArray);
  if (program && gl.DeleteProgram) gl.DeleteProgram(program);
  buffer = vertexArray = program = 0;
  bufferSize = 0;
  failed = false;
}

void cNyx5GLOverlay::saveState(SavedState &state) const {
  glGetIntegerv(GL_CURRENT_PROGRAM, &state.program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &state.vertexArray);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &state.arrayBuffer);
}

// Expects the values that saveState() read at the start of the same draw.
void cNyx5GLOverlay::restoreState(const SavedState &state) const {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(state.arrayBuffer));
  gl.BindVertexArray(static_cast<GLuint>(state.vertexArray));
  gl.UseProgram(static_cast<GLuint>(state.program));
}

// The buffer only grows, so steady overlays re-use its storage every frame.
bool cNyx5GLOverlay::upload(const void *data, GLsizeiptr bytes) {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
  if (bytes > bufferSize) {
    gl.BufferData(GL_ARRAY_BUFFER, bytes, data, GL_STREAM_DRAW);
    bufferSize = bytes;
  } else {
    // The old storage is large enough, so only its first bytes are overwritten; bufferSize keeps
    // the larger allocation.
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, bytes, data);
  }
  return true;
}

void cNyx5GLOverlay::drawLines(GLenum mode, const float *positions, const float *colors,
                               int count, const float color[4], const Mat44 &matrix,
                               int stippleFactor, int stipplePattern) {
  if (!program || !positions || count < 1) return;
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  SavedState saved;
  saveState(saved);
  gl.UseProgram(program);
  gl.BindVertexArray(vertexArray);

  // Bytes of one array of four floats per point: 2 points take 2 * 4 * 4 = 32 bytes, so positions
  // start at offset 0 and colours at offset 32.
  const GLsizeiptr block = static_cast<GLsizeiptr>(count) * 4 * sizeof(float);
  gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
  // Room for both arrays is reserved even without colors. BufferData discards the old contents, so
  // it has to come before the uploads.
  if (2 * block > bufferSize) {
    gl.BufferData(GL_ARRAY_BUFFER, 2 * block, nullptr, GL_STREAM_DRAW);
    bufferSize = 2 * block;
  }
  gl.BufferSubData(GL_ARRAY_BUFFER, 0, block, positions);
  // The pointer call records the buffer bound to GL_ARRAY_BUFFER at that moment, so the buffer
  // must already be bound here.
  gl.VertexAttribPointer(kPosition, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
  gl.EnableVertexAttribArray(kPosition);
  if (colors) {
    gl.BufferSubData(GL_ARRAY_BUFFER, block, block, colors);
    gl.VertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void *>(block));
    gl.EnableVertexAttribArray(kColor);
  } else {
    gl.DisableVertexAttribArray(kColor);
    // With its array disabled, the attribute gives every vertex this constant value, so the shader
    // needs no separate single-colour mode.
    gl.VertexAttrib4fv(kColor, color);
  }
  // The vertex array object is shared with drawGlyphs(), so each draw sets the state of all three
  // attributes itself.
  gl.DisableVertexAttribArray(kUV);
  gl.UniformMatrix4fv(uMatrix, 1, GL_FALSE, matrix.m);

  // Only a lone segment has one start point and one major axis for the shader to measure from;
  // strips and longer lists are drawn solid. A factor of at least 1 also keeps the shader from
  // dividing by zero.
  const bool stipple = mode == GL_LINES && count == 2 && stippleFactor >= 1 &&
                       (stipplePattern & 0xFFFF) != 0xFFFF;
  if (stipple) {
    // Window position of both ends, as the rasterizer will see them.
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    float window[2][2];
    for (int p = 0; p < 2; ++p) {
      const float *v = positions + 4 * p;
      float clip[4];
      for (int r = 0; r < 4; ++r) {
        // Column-major product: the elements of row r lie at r, 4 + r, 8 + r and 12 + r.
        clip[r] = matrix.m[r] * v[0] + matrix.m[4 + r] * v[1] + matrix.m[8 + r] * v[2] +
                  matrix.m[12 + r] * v[3];
      }
      // Avoids a division by zero in the perspective divide. With viewport x 0 and width 800, a
      // clip x of 0.5 and w of 1 give (0.5 + 1) * 0.5 * 800 = 600.
      const float w = clip[3] != 0.0f ? clip[3] : 1.0f;
      window[p][0] = viewport[0] + (clip[0] / w + 1.0f) * 0.5f * viewport[2];
      window[p][1] = viewport[1] + (clip[1] / w + 1.0f) * 0.5f * viewport[3];
    }
    // A segment at exactly 45 degrees counts as x-major.
    const bool xMajor =
        std::fabs(window[1][0] - window[0][0]) >= std::fabs(window[1][1] - window[0][1]);
    gl.Uniform1i(uMode, kModeStipple);
    gl.Uniform2f(uStippleStart, window[0][0], window[0][1]);
    gl.Uniform1i(uStippleFactor, stippleFactor);
    gl.Uniform1i(uStipplePattern, stipplePattern & 0xFFFF);
    gl.Uniform1i(uStippleXMajor, xMajor ? 1 : 0);
  } else {
    gl.Uniform1i(uMode, kModeColor);
  }
  glDrawArrays(mode, 0, count);

  gl.DisableVertexAttribArray(kPosition);
  gl.DisableVertexAttribArray(kColor);
  restoreState(saved);
}

void cNyx5GLOverlay::drawGlyphs(const float *xyuv, int vertexCount, GLuint atlas,
                                const float color[4]) {
  // Fewer than three vertices make no triangle.
  if (!program || !xyuv || vertexCount < 3) return;
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  SavedState saved;
  saveState(saved);
  GLint activeTexture = GL_TEXTURE0, boundTexture = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  // The 2D texture binding belongs to the active unit, so the caller's unit is read first, then
  // unit 0 is selected, and only then is its binding read.
  gl.ActiveTexture(GL_TEXTURE0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);

  gl.UseProgram(program);
  gl.BindVertexArray(vertexArray);
  upload(xyuv, static_cast<GLsizeiptr>(vertexCount) * 4 * sizeof(float));
  const GLsizei stride = 4 * sizeof(float);
  // Each vertex is 16 bytes, with x, y at offset 0 and u, v at offset 8. OpenGL fills in z = 0 and
  // w = 1 for the two-component position.
  gl.VertexAttribPointer(kPosition, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
  gl.EnableVertexAttribArray(kPosition);
  gl.VertexAttribPointer(kUV, 2, GL_FLOAT, GL_FALSE, stride,
                         reinterpret_cast<const void *>(2 * sizeof(float)));
  gl.EnableVertexAttribArray(kUV);
  gl.DisableVertexAttribArray(kColor);
  glBindTexture(GL_TEXTURE_2D, atlas);
  // Glyph positions are already in normalised device coordinates, so the matrix must leave them
  // unchanged.
  gl.UniformMatrix4fv(uMatrix, 1, GL_FALSE, kIdentity.m);
  gl.Uniform1i(uMode, kModeGlyphs);
  gl.Uniform1i(uGlyphs, 0);
  gl.Uniform4fv(uColor, 1, color);
  glDrawArrays(GL_TRIANGLES, 0, vertexCount);

  gl.DisableVertexAttribArray(kPosition);
  gl.DisableVertexAttribArray(kUV);
  // The texture goes back while unit 0 is still active; switching units first would rebind it on
  // the caller's unit.
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
  gl.ActiveTexture(static_cast<GLenum>(activeTexture));
  restoreState(saved);
}
