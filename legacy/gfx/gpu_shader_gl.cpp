/*
 * Builds one OpenGL program from shaders compiled out of memory, links it when it is first bound,
 * and sets its uniforms by name. A load copies the source, makes the program if needed, compiles,
 * and attaches the shader; it also clears the link flags, so the next bind links again. Compile
 * and link messages go to the log and replace errorLog. Calls therefore run in the order load,
 * bindAttribLocation, bind, uniforms, and all of them need the program's context to be current.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gpu_shader.h"
#include "nyx5_log.h"

namespace {

// Indexed by stage number, like kStageNames below; the two tables must keep the same order or
// errors name the wrong stage.
const GLenum kStageTypes[cGpuShader::kStageCount] = {
    GL_VERTEX_SHADER, GL_FRAGMENT_SHADER, GL_GEOMETRY_SHADER, GL_TESS_CONTROL_SHADER,
    GL_TESS_EVALUATION_SHADER};

const char *const kStageNames[cGpuShader::kStageCount] = {
    "Vertex", "Pixel", "Geometry", "Tessellation control", "Tessellation evaluation"};

// A zero-terminated heap copy of size bytes: data-library texts carry no
// terminator, and the compiler reads up to the first zero.
char *CopyText(const char *source, int size) {
  // One byte more than the text: size 5 allocates 6 and puts the zero at index 5. The caller owns
  // the copy and frees it with free.
  char *copy = static_cast<char *>(std::malloc(static_cast<size_t>(size) + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, source, static_cast<size_t>(size));
  copy[size] = '\0';
  return copy;
}

// Lets the loaders return false before they change anything when the context lacks one of these
// calls.
bool HaveShaderEntryPoints() {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  return gl.IsProgram && gl.CreateProgram && gl.CreateShader && gl.ShaderSource &&
         gl.CompileShader && gl.GetShaderiv && gl.GetShaderInfoLog && gl.AttachShader &&
         gl.DeleteShader;
}

}  // namespace

// ------------------------------------------------------------------ create

bool cGpuShader::ensureProgram(const char *fn, bool traceProgramId) {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  // A stored id is not enough: glIsProgram also rejects a name that the current context does not
  // know as a program, and a new one is then made.
  const bool exists = m_program_id != 0 && gl.IsProgram(m_program_id);
  g_nyx5Log.logVerbose("%s - glIsProgram PASSED.", fn);
  if (exists) return true;
  m_program_id = gl.CreateProgram();
  stagesChanged();
  if (traceProgramId) {
    g_nyx5Log.logVerbose("%s - glCreateProgram PASSED.", fn);
    if (m_program_id) {
      g_nyx5Log.logVerbose("%s - glCreateProgram - m_program_id OK.", fn);
    } else {
      g_nyx5Log.logVerbose("%s - glCreateProgram - m_program_id=0", fn);
    }
  }
  return m_program_id != 0;
}

bool cGpuShader::loadShaderFromMemory(GLenum type, const char *fn, const char *source, int size,
                                      GLuint &shader, char *&copy, int32_t &copySize) {
  g_nyx5Log.logVerbose("%s - entering...", fn);
  // A refusal here leaves the shader and source of an earlier load in place.
  if (!source || size <= 0 || !HaveShaderEntryPoints()) return false;
  char *text = CopyText(source, size);
  if (!text) return false;
  // The old text is freed only after the new copy exists, so source may be the stored text itself
  // and a failed allocation loses nothing.
  std::free(copy);
  copy = text;
  copySize = size;
  if (!ensureProgram(fn, type == GL_VERTEX_SHADER)) return false;

  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  stagesChanged();
  if (shader) {
    // A second load replaces the first shader instead of leaking it.
    gl.DetachShader(m_program_id, shader);
    // Detached first, because GL only marks an attached shader for deletion and keeps it alive
    // until it is detached.
    gl.DeleteShader(shader);
  }
  shader = gl.CreateShader(type);
  g_nyx5Log.logVerbose("%s - glCreateShader(%s) PASSED.", fn,
                       type == GL_VERTEX_SHADER ? "GL_VERTEX_SHADER" : "GL_FRAGMENT_SHADER");
  const GLchar *texts[1] = {copy};
  // Null lengths tell GL that the string ends at its zero, which is why CopyText adds one.
  gl.ShaderSource(shader, 1, texts, nullptr);
  g_nyx5Log.logVerbose("%s - glShaderSource PASSED.", fn);
  gl.CompileShader(shader);
  g_nyx5Log.logVerbose("%s - glCompileShader PASSED.", fn);
  GLint compiled = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  g_nyx5Log.logVerbose("%s - glGetShaderiv PASSED.", fn);
  if (!compiled) {
    // The printers read the member vertexShader or pixelShader. The parameter shader is a
    // reference to that member, so it already holds the failed shader, which must not be deleted
    // before its log is read.
    if (type == GL_VERTEX_SHADER) {
      g_nyx5Log.logVerbose("%s - entering in _printVertexShaderInfoLog...", fn);
      _printVertexShaderInfoLog();
    } else {
      g_nyx5Log.logVerbose("%s - entering in _printPixelShaderInfoLog...", fn);
      _printPixelShaderInfoLog();
    }
    // Never attached: dropped at once so that no release detaches it.
    gl.DeleteShader(shader);
    shader = 0;
    return false;
  }
  gl.AttachShader(m_program_id, shader);
  g_nyx5Log.logVerbose("%s - glAttachShader PASSED.", fn);
  return true;
}

bool cGpuShader::loadVertexShaderFromMemory(const char *source, int size) {
  return loadShaderFromMemory(GL_VERTEX_SHADER, "cGpuShader::loadVertexShaderFromMemory", source,
                              size, vertexShader, vertexSource, vertexSourceSize);
}

bool cGpuShader::loadPixelShaderFromMemory(const char *source, int size) {
  return loadShaderFromMemory(GL_FRAGMENT_SHADER, "cGpuShader::loadPixelShaderFromMemory", source,
                              size, pixelShader, pixelSource, pixelSourceSize);
}

// Keeps its shaders in stageShaders, apart from vertexShader and pixelShader. Stage 0 is a vertex
// shader too, but loading it does not replace the one from loadVertexShaderFromMemory; both would
// be attached to the same program.
bool cGpuShader::loadShaderStageFromMemory(int stage, const char *source, int size) {
  if (stage < 0 || stage >= kStageCount || !source || size <= 0 || !HaveShaderEntryPoints()) {
    return false;
  }
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  if (!m_program_id || !gl.IsProgram(m_program_id)) {
    m_program_id = gl.CreateProgram();
    stagesChanged();
    if (!m_program_id) return false;
  }
  char *copy = CopyText(source, size);
  if (!copy) return false;
  std::free(stageSources[stage]);
  stageSources[stage] = copy;
  stagesChanged();
  if (stageShaders[stage]) {
    gl.DetachShader(m_program_id, stageShaders[stage]);
    gl.DeleteShader(stageShaders[stage]);
  }
  GLuint shader = gl.CreateShader(kStageTypes[stage]);
  // Stored before compiling because _printShaderInfoLog finds the shader through its stage number.
  stageShaders[stage] = shader;
  const GLchar *texts[1] = {copy};
  gl.ShaderSource(shader, 1, texts, nullptr);
  gl.CompileShader(shader);
  GLint compiled = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (!compiled) {
    _printShaderInfoLog(stage);
    gl.DeleteShader(shader);
    stageShaders[stage] = 0;
    return false;
  }
  gl.AttachShader(m_program_id, shader);
  return true;
}

// ------------------------------------------------------------------ state

void cGpuShader::stagesChanged() {
  // Called when the program is new or a stage is about to change. Clearing linked makes the next
  // bind link, and clearing linkFailed allows that attempt after an earlier failure.
  linked = false;
  linkFailed = false;
}

// Links lazily: after a vertex and a pixel load the first bind links once, and later binds only
// select the program. On false the program that was current before stays in use.
bool cGpuShader::bind() {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  if (!m_program_id || !gl.UseProgram) return false;
  if (!linked) {
    // A program that failed to link fails again until a stage changes: no
    // link attempt and log line every frame.
    if (linkFailed) return false;
    gl.LinkProgram(m_program_id);
    GLint status = 0;
    gl.GetProgramiv(m_program_id, GL_LINK_STATUS, &status);
    if (!status) {
      linkFailed = true;
      _printProgramInfoLog();
      return false;
    }
    linked = true;
  }
  gl.UseProgram(m_program_id);
  return true;
}

void cGpuShader::unbind() {
  if (g_nyx5GLEntryPoints.UseProgram) g_nyx5GLEntryPoints.UseProgram(0);
}

// GL applies the binding at the next link, and this does not clear linked. Call it after a load
// has made the program and before the bind that links it.
void cGpuShader::bindAttribLocation(const char *name, GLuint index) {
  if (!m_program_id || !name) return;
  g_nyx5GLEntryPoints.BindAttribLocation(m_program_id, index, name);
}

int cGpuShader::getAttribLocation(const char *name) {
  if (!m_program_id || !name) return -1;
  return g_nyx5GLEntryPoints.GetAttribLocation(m_program_id, name);
}

// Also -1 when the linked program has no active uniform of that name, which the setters below take
// as nothing to do.
int cGpuShader::getUniformLocation(const char *name) {
  if (!m_program_id || !name) return -1;
  return g_nyx5GLEntryPoints.GetUniformLocation(m_program_id, name);
}

// The location comes from m_program_id, but glUniform writes to the program in use, so bind must
// come first. Location 0 is valid, hence the test for >= 0.
void cGpuShader::setUniform1i(const char *name, int value) {
  const int location = getUniformLocation(name);
  if (location >= 0) g_nyx5GLEntryPoints.Uniform1i(location, value);
}

void cGpuShader::setUniform1f(const char *name, float value) {
  const int location = getUniformLocation(name);
  if (location >= 0) g_nyx5GLEntryPoints.Uniform1f(location, value);
}

void cGpuShader::setUniform4f(const char *name, float x, float y, float z, float w) {
  const int location = getUniformLocation(name);
  if (location >= 0) g_nyx5GLEntryPoints.Uniform4f(location, x, y, z, w);
}

// count is in vec4s, not floats: a count of 2 reads 8 values.
void cGpuShader::setUniform4fv(const char *name, int count, const float *values) {
  const int location = getUniformLocation(name);
  if (location >= 0 && values) g_nyx5GLEntryPoints.Uniform4fv(location, count, values);
}

void cGpuShader::setUniformMatrix3fv(const char *name, const float *values) {
  const int location = getUniformLocation(name);
  if (location >= 0 && values) g_nyx5GLEntryPoints.UniformMatrix3fv(location, 1, GL_FALSE, values);
}

// Reads 16 floats in column-major order, since GL_FALSE asks for no transpose.
void cGpuShader::setUniformMatrix4fv(const char *name, const float *values) {
  const int location = getUniformLocation(name);
  if (location >= 0 && values) g_nyx5GLEntryPoints.UniformMatrix4fv(location, 1, GL_FALSE, values);
}

// ------------------------------------------------------------------ errors

void cGpuShader::readShaderInfoLog(GLuint shader, const char *heading) {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  GLint length = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // GL counts the terminator in the length, so 0 means there is no log; errorLog then keeps its
  // earlier text.
  if (length < 1) return;
  std::free(errorLog);
  errorLog = static_cast<char *>(std::calloc(static_cast<size_t>(length) + 1, 1));
  if (!errorLog) return;
  gl.GetShaderInfoLog(shader, length, nullptr, errorLog);
  g_nyx5Log.log("%s", heading);
  g_nyx5Log.write(errorLog);
}

void cGpuShader::_printShaderInfoLog(int stage) {
  char heading[64];
  // The longest heading, for tessellation evaluation, is 38 characters plus the terminator and
  // fits.
  std::snprintf(heading, sizeof(heading), "%s shader error: ", kStageNames[stage]);
  readShaderInfoLog(stageShaders[stage], heading);
}

void cGpuShader::_printVertexShaderInfoLog() {
  readShaderInfoLog(vertexShader, "Vertex Shader Error: ");
}

void cGpuShader::_printPixelShaderInfoLog() {
  readShaderInfoLog(pixelShader, "Pixel Shader Error: ");
}

void cGpuShader::_printProgramInfoLog() {
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  GLint length = 0;
  // Same steps as readShaderInfoLog, but a program needs its own pair of GL queries.
  gl.GetProgramiv(m_program_id, GL_INFO_LOG_LENGTH, &length);
  if (length < 1) return;
  std::free(errorLog);
  errorLog = static_cast<char *>(std::calloc(static_cast<size_t>(length) + 1, 1));
  if (!errorLog) return;
  gl.GetProgramInfoLog(m_program_id, length, nullptr, errorLog);
  g_nyx5Log.log("Shader program error: ");
  g_nyx5Log.write(errorLog);
}

// ------------------------------------------------------------------ release

void cGpuShader::releaseOpenGL() {
  if (!m_program_id) return;
  const NYX5_GLEntryPoints &gl = g_nyx5GLEntryPoints;
  for (GLuint &shader : stageShaders) {
    if (!shader) continue;
    // The program must still exist for the detach calls, so it is deleted after all its shaders.
    gl.DetachShader(m_program_id, shader);
    gl.DeleteShader(shader);
    shader = 0;
  }
  if (vertexShader) {
    gl.DetachShader(m_program_id, vertexShader);
    gl.DeleteShader(vertexShader);
    vertexShader = 0;
  }
  if (pixelShader) {
    gl.DetachShader(m_program_id, pixelShader);
    gl.DeleteShader(pixelShader);
    pixelShader = 0;
  }
  std::free(vertexSource);
  vertexSource = nullptr;
  vertexSourceSize = 0;
  std::free(pixelSource);
  pixelSource = nullptr;
  pixelSourceSize = 0;
  gl.DeleteProgram(m_program_id);
  m_program_id = 0;
  // Clears the link state with the program, so that a program made later starts unlinked.
  stagesChanged();
}
