// cGpuShader: one GPU program of one API, compiled from text in memory (the
// program's own or the data library's; never from files). Demos and tests
// make one object per effect, compile it at init, bind it per draw and set
// uniforms by name. Everything runs on the render thread that owns the
// context or device.
//
// gpu_shader.cpp holds what every API shares, gpu_shader_gl.cpp the GLSL
// path; each Direct3D path has its own file.
#pragma once

#include <cstdint>

#include "nyx5_gl.h"

// ---------------------------------------------------------------- Direct3D types
struct IDirect3DDevice9;
struct IDirect3DVertexDeclaration9;
struct ID3D10Device;
struct ID3D11Device;
struct ID3D11VertexShader;
struct ID3D11PixelShader;
struct ID3D11InputLayout;
struct D3D11_INPUT_ELEMENT_DESC;
namespace d3dx {
class Effect9;
class Effect10;
}
// ---------------------------------------------------------------- end of Direct3D types

class cGpuShader {
public:
  // GLSL stages of loadShaderStageFromMemory.
  enum Stage {
    kStageVertex = 0,
    kStagePixel = 1,
    kStageGeometry = 2,
    kStageTessControl = 3,
    kStageTessEvaluation = 4,
    kStageCount = 5
  };

  cGpuShader();
  ~cGpuShader();  // release()
  cGpuShader(const cGpuShader &) = delete;
  cGpuShader &operator=(const cGpuShader &) = delete;

  // Frees every API's objects and all heap texts.
  void release();
  // Text of the last compile, link or effect error; null when none. Owned.
  const char *getErrorLog() const { return errorLog; }

  // ---------------------------------------------------------------- OpenGL

  // Compiles a vertex (pixel) shader from size bytes of source and attaches
  // it to the program, made on first use. The text need not end with a zero
  // inside size (data-library texts do not); a zero inside size ends it.
  // False for a null source, a size of 0 or less, or a compile error (its
  // text in getErrorLog() and the library log).
  bool loadVertexShaderFromMemory(const char *source, int size);
  bool loadPixelShaderFromMemory(const char *source, int size);
  // The same for any stage (Stage); a failed stage leaves its slot 0 and the
  // program and the other stages as they were. False for a stage outside
  // 0..4.
  bool loadShaderStageFromMemory(int stage, const char *source, int size);

  // Links at the first call after the stages were loaded, and again at the
  // first call after a stage was replaced, then makes the program current.
  // False when there is no program or linking fails (text in getErrorLog()
  // and the library log); a failed link is not tried again until a stage
  // changes.
  bool bind();
  void unbind();
  // Takes effect at the link, so call it before the first bind().
  void bindAttribLocation(const char *name, GLuint index);
  int getAttribLocation(const char *name);
  int getUniformLocation(const char *name);

  // Uniform setters act on the current program (bind first). Each looks its
  // name up and does nothing for a name the program lacks, for example one
  // the linker removed. Matrices are column-major, not transposed (a Mat44
  // passes unchanged).
  void setUniform1i(const char *name, int value);
  void setUniform1f(const char *name, float value);
  void setUniform4f(const char *name, float x, float y, float z, float w);
  void setUniform4fv(const char *name, int count, const float *values);
  void setUniformMatrix3fv(const char *name, const float *values);
  void setUniformMatrix4fv(const char *name, const float *values);

  // Deletes the program and its shaders and frees the vertex and pixel
  // source copies; nothing when there is no program.
  void releaseOpenGL();

  GLuint getProgramId() const { return m_program_id; }
  bool isLinked() const { return linked; }

  // ================================================================ Direct3D
  // gpu_shader_d3d9.cpp, _d3d10.cpp, _d3d11.cpp. The devices are the
  // caller's (not owned); the effects, shaders and layout are this object's.
  // Effect texts follow platform/d3dx/README.md (Wine has no D3DX effect
  // compiler here).

  // Direct3D 9: an effect of assembly shader pairs (d3dx::Effect9). False
  // without a device or when the text fails (the message in getErrorLog()).
  void setDeviceD3D9(IDirect3DDevice9 *device) { device9 = device; }
  bool createShaderFromMemoryEffectD3D9(const char *source, int size);
  // Releases effect9 and vertexDeclaration9 (which the Direct3D 9 demo makes).
  void releaseD3D9();

  // Direct3D 10: an HLSL effect with technique10 blocks (d3dx::Effect10).
  // False without a device or when the text fails (message in
  // getErrorLog(), no log line).
  void setDeviceD3D10(ID3D10Device *device) { device10 = device; }
  bool createShaderFromMemoryEffectD3D10(const char *source, int size);
  void releaseD3D10();

  // Direct3D 11: the vertex shader of entryPoint ("vs_5_0") and its input
  // layout (the given elements, or POSITION, NORMAL, TEXCOORD of the 32-byte
  // mesh vertex when layout is null). False without a device, on a compile
  // error (text in getErrorLog()), or when the device refuses the shader or
  // the layout ("Direct3D 11 - Vertex shader creation failed.", "Direct3D 11
  // - Input layout creation failed."); nothing is kept on false.
  void setDeviceD3D11(ID3D11Device *device) { device11 = device; }
  bool createVertexShaderFromMemoryD3D11(const char *source, int size, const char *entryPoint,
                                         const D3D11_INPUT_ELEMENT_DESC *layout, int layoutCount);
  // The pixel shader of entryPoint ("ps_5_0"); false as above.
  bool createPixelShaderFromMemoryD3D11(const char *source, int size, const char *entryPoint);
  ID3D11InputLayout *getInputLayoutD3D11() const { return inputLayout11; }
  // Sets the two shaders that exist on the immediate context (nothing
  // without a device). The caller sets the input layout.
  void bindD3D11();
  void releaseD3D11();

  IDirect3DDevice9 *device9 = nullptr;
  IDirect3DVertexDeclaration9 *vertexDeclaration9 = nullptr;
  d3dx::Effect9 *effect9 = nullptr;
  ID3D10Device *device10 = nullptr;
  d3dx::Effect10 *effect10 = nullptr;
  ID3D11Device *device11 = nullptr;
  ID3D11VertexShader *vertexShader11 = nullptr;
  ID3D11PixelShader *pixelShader11 = nullptr;
  ID3D11InputLayout *inputLayout11 = nullptr;
  // ================================================================ end of Direct3D

  // ---------------------------------------------------------------- fields

  GLuint m_program_id;
  bool linked;
  GLuint vertexShader;
  GLuint pixelShader;
  GLuint stageShaders[kStageCount];
  char *stageSources[kStageCount];  // heap copies, zero-terminated
  char *vertexSource;
  int32_t vertexSourceSize;
  char *pixelSource;
  int32_t pixelSourceSize;
  char *errorLog;

private:
  bool loadShaderFromMemory(GLenum type, const char *fn, const char *source, int size,
                            GLuint &shader, char *&copy, int32_t &copySize);
  bool ensureProgram(const char *fn, bool traceProgramId);
  // The program's stages differ from what it was last linked with.
  void stagesChanged();
  void _printShaderInfoLog(int stage);
  void _printVertexShaderInfoLog();
  void _printPixelShaderInfoLog();
  void _printProgramInfoLog();
  void readShaderInfoLog(GLuint shader, const char *heading);

  bool linkFailed = false;  // the last link failed and no stage changed since
};
