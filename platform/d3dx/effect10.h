// The Direct3D 10 effect of this project, in place of a D3DX10 effect (Wine
// cannot compile "fx_4_0" here). The text is HLSL with technique10 blocks
// (effect10_text.h); each entry point that a pass names is compiled with
// D3DCompile, its variables are found with D3DReflect and kept in a mirror of
// each constant buffer that Apply uploads when it changed. The calls are
// those the program makes of ID3D10Effect and its variable, technique and
// pass interfaces, with the same shapes: an unknown name gives an object
// whose IsValid() is false and whose setters do nothing.
//
// Matrices follow D3DX: SetMatrix takes 16 floats row-major, and a
// column_major variable (the default) stores the transpose, so that
// mul(position, M) in the shader computes position x M.
//
// Use from the render thread that owns the device only.
#pragma once

#include <d3d10.h>
#include <d3d10effect.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shader_compile.h"

namespace d3dx {

class Effect10;

class Effect10Variable {
public:
  BOOL IsValid() const { return kind != Kind::Invalid; }
  const char *getName() const { return name.c_str(); }

  // This variable when it is of that kind (a matrix; a scalar; a vector; a
  // texture), else an invalid one.
  Effect10Variable *AsMatrix();
  Effect10Variable *AsScalar();
  Effect10Variable *AsVector();
  Effect10Variable *AsShaderResource();

  // Each returns E_FAIL on an invalid variable or one of another kind. The
  // value is uploaded by the next Apply of a pass that reads it.
  HRESULT SetMatrix(const float *matrix);
  HRESULT SetFloat(float value);
  HRESULT SetInt(int value);
  HRESULT SetBool(BOOL value);
  HRESULT SetFloatVector(const float *values);  // as many as the vector has
  HRESULT SetIntVector(const int *values);
  HRESULT SetResource(ID3D10ShaderResourceView *view);  // referenced until replaced

  // The bytes the shaders will read (tests).
  HRESULT GetRawValue(void *data, uint32_t offset, uint32_t count) const;

private:
  friend class Effect10;
  enum class Kind { Invalid, Numeric, Texture };
  struct Location {
    int buffer;
    ShaderVariableInfo info;
  };

  Effect10Variable() : effect(nullptr), kind(Kind::Invalid), view(nullptr) {}
  bool isClass(VariableClass a, VariableClass b) const;
  void markDirty();

  Effect10 *effect;
  std::string name;
  Kind kind;
  std::vector<Location> locations;  // every buffer image that holds it
  ID3D10ShaderResourceView *view;
};

class Effect10Pass {
public:
  BOOL IsValid() const { return valid; }
  // Name and the vertex shader's bytecode as the input signature (for
  // CreateInputLayout); the signature is null without a vertex shader.
  HRESULT GetDesc(D3D10_PASS_DESC *desc) const;
  // Binds the pass's shaders (no geometry shader), uploads the constant
  // buffers that changed and binds them, the textures and the samplers at
  // the slots the shaders read. flags must be 0.
  HRESULT Apply(UINT flags);

  // An invalid pass; effects make the valid ones.
  Effect10Pass() : effect(nullptr), valid(false), vertexShader(-1), pixelShader(-1) {}

private:
  friend class Effect10;
  friend class Effect10Technique;
  Effect10 *effect;
  bool valid;
  std::string name;
  int vertexShader;
  int pixelShader;
};

class Effect10Technique {
public:
  BOOL IsValid() const { return valid; }
  HRESULT GetDesc(D3D10_TECHNIQUE_DESC *desc) const;
  // An invalid pass for an index out of range.
  Effect10Pass *GetPassByIndex(UINT index);
  Effect10Pass *GetPassByName(const char *name);

  // An invalid technique; effects make the valid ones.
  Effect10Technique() : effect(nullptr), valid(false) {}

private:
  friend class Effect10;
  Effect10 *effect;
  bool valid;
  std::string name;
  std::vector<Effect10Pass> passes;
};

class Effect10 {
public:
  ULONG AddRef();
  ULONG Release();

  Effect10Variable *GetVariableByName(const char *name);
  Effect10Technique *GetTechniqueByName(const char *name);
  Effect10Technique *GetTechniqueByIndex(UINT index);
  UINT GetTechniqueCount() const { return static_cast<UINT>(techniques.size()); }
  ID3D10Device *GetDevice() const { return device; }

private:
  friend class Effect10Variable;
  friend class Effect10Pass;
  friend class Effect10Technique;
  friend HRESULT CreateEffect10FromMemory(const void *, SIZE_T, const char *, UINT, ID3D10Device *,
                                          Effect10 **, ID3DBlob **);

  struct Buffer {
    std::string name;
    uint32_t size;
    std::vector<uint8_t> image;
    ID3D10Buffer *gpu;
    bool dirty;
  };
  struct Binding {
    int index;  // buffer, variable (texture) or sampler
    uint32_t slot;
  };
  struct Shader {
    std::string entry, profile;
    bool vertex;
    ID3DBlob *code;
    ID3D10VertexShader *vs;
    ID3D10PixelShader *ps;
    std::vector<Binding> buffers, textures, samplers;
  };
  struct Sampler {
    std::string name;
    ID3D10SamplerState *state;
  };

  explicit Effect10(ID3D10Device *device);
  ~Effect10();
  Effect10(const Effect10 &) = delete;
  Effect10 &operator=(const Effect10 &) = delete;

  bool build(const char *text, size_t size, const char *sourceName, UINT flags, std::string *error);
  int compile(const std::string &hlsl, const char *sourceName, const std::string &entry,
              const std::string &profile, bool vertex, UINT flags, std::string *error);
  bool addBuffers(const ShaderInfo &info, Shader *shader, std::string *error);
  void apply(const Shader &shader);

  ULONG refs;
  ID3D10Device *device;  // referenced
  std::vector<Buffer> buffers;
  std::vector<Effect10Variable> variables;
  std::vector<Sampler> samplers;
  std::vector<Shader> shaders;
  std::vector<Effect10Technique> techniques;
  Effect10Variable invalidVariable;
  Effect10Technique invalidTechnique;
  Effect10Pass invalidPass;
};

// Reads the text, compiles every entry point its passes name (shaderFlags are
// D3DCOMPILE_* flags), reflects them, makes the constant buffers and sampler
// states. sourceName labels compiler messages (may be null). On failure
// *effect is null and *errors (when errors is not null) holds the message:
// the parse fault with its line, or the compiler's text, or a reason of this
// layer (no shader program in the bytecode, buffers of one name laid out
// differently by two entry points).
HRESULT CreateEffect10FromMemory(const void *data, SIZE_T size, const char *sourceName,
                                 UINT shaderFlags, ID3D10Device *device, Effect10 **effect,
                                 ID3DBlob **errors);

}  // namespace d3dx
