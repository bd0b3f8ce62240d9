// HLSL for Direct3D 10 and 11: one entry point compiled with D3DCompile, and
// what the program needs to know of the bytecode (constant buffers and their
// variables, texture and sampler slots, the vertex input signature), read
// with D3DReflect. Both Direct3D 10 and 11 use these; the Direct3D 10 effect
// (effect10.h) is built on them.
//
// Wine's compiler here lacks many intrinsics and can report success while
// emitting nothing useful; see README.md for the subset all texts keep to.
#pragma once

#include <d3dcommon.h>
#include <dxgiformat.h>

#include <cstdint>
#include <string>
#include <vector>

namespace d3dx {

// Compiles entryPoint of the text (size bytes; a zero inside ends it) for
// profile ("vs_4_0", "ps_5_0", ...) with D3DCOMPILE_* flags. sourceName only
// labels messages (may be null). On success *code holds the bytecode. On
// failure *code is null, the result is a failure code and error (when not
// null) holds the compiler's text, or a reason of this layer: no text, or
// bytecode without a shader program in it.
HRESULT CompileShader(const void *source, size_t size, const char *sourceName,
                      const char *entryPoint, const char *profile, unsigned flags, ID3DBlob **code,
                      std::string *error);

// True when code is a DXBC container holding a shader program with at least
// one instruction beyond its declarations' header (SHDR or SHEX chunk).
bool HasShaderProgram(const void *code, size_t size);

enum class VariableClass { Scalar, Vector, MatrixRows, MatrixColumns };

struct ShaderVariableInfo {
  std::string name;
  uint32_t offset;  // bytes from the buffer's start
  uint32_t size;
  VariableClass cls;
  uint32_t rows, columns;
  bool integer;  // int, uint or bool: values are stored as 32-bit integers
};

struct ShaderBufferInfo {
  std::string name;  // "$Globals" for variables outside any cbuffer
  uint32_t size;
  uint32_t slot;
  std::vector<ShaderVariableInfo> variables;
};

enum class BindingKind { Texture, Sampler };

struct ShaderBindingInfo {
  std::string name;
  BindingKind kind;
  uint32_t slot;
};

struct ShaderInputInfo {
  std::string semantic;
  uint32_t index;
  uint32_t mask;       // components present (bit 0 x ... bit 3 w)
  uint32_t component;  // D3D_REGISTER_COMPONENT_TYPE
  bool systemValue;    // SV_ inputs come from the pipeline, not a buffer
};

struct ShaderInfo {
  std::vector<ShaderBufferInfo> buffers;
  std::vector<ShaderBindingInfo> bindings;
  std::vector<ShaderInputInfo> inputs;
};

// Reads the bytecode's constant buffers (numeric variables only), texture
// and sampler bindings and input signature. False with a reason when the
// reflection interface refuses the bytecode.
bool ReflectShader(const void *code, size_t size, ShaderInfo *info, std::string *error);

// One element of an input layout, as both Direct3D 10 and 11 describe it.
struct InputElement {
  std::string semantic;
  uint32_t index;
  DXGI_FORMAT format;
  uint32_t offset;
};

// A layout that feeds every non-system input of the signature from one
// tightly packed vertex in slot 0, in signature order, each element as wide
// as the components the shader reads (float, int or uint). *stride receives
// the vertex size.
std::vector<InputElement> InputElementsFromSignature(const std::vector<ShaderInputInfo> &inputs,
                                                     uint32_t *stride);

// Writes into a constant-buffer image. Matrices are given as D3DX gives them
// (16 floats, row-major, row vectors); a column-major variable stores the
// transpose, so mul(v, M) in the shader computes v x M. Only the variable's
// rows and columns are written. Scalars and vectors take up to their
// component count from values; integer variables receive converted values.
// False (nothing written) when the kinds do not fit.
bool WriteMatrix(uint8_t *image, const ShaderVariableInfo &variable, const float matrix[16]);
bool WriteFloats(uint8_t *image, const ShaderVariableInfo &variable, const float *values,
                 int count);
bool WriteInts(uint8_t *image, const ShaderVariableInfo &variable, const int *values, int count);

}  // namespace d3dx
