// The Direct3D 9 effect of this project: named techniques whose passes are
// pairs of assembly shaders (Wine has no usable HLSL compiler for Direct3D 9
// here), parameters looked up by name and kept in shader registers. It
// answers the calls the program makes of a D3DX effect, with the same
// handles, results and matrix convention, so that a real binding could take
// its place. The text format is in effect9_text.h and README.md.
//
// Matrices follow D3DX: SetMatrix takes a row-major D3DXMATRIX, and a
// float4x4 parameter (column_major, the default) holds its columns in four
// consecutive registers, so "m4x4 oPos, v0, c0" computes mul(v0, M) with v0 a
// row vector. A row_major parameter holds the rows instead.
//
// Use from the render thread that owns the device only.
#pragma once

#include <d3d9.h>
#include <d3dx9.h>

#include <string>
#include <vector>

#include "effect9_text.h"

namespace d3dx {

class Effect9 {
public:
  ULONG AddRef();
  // Frees the effect, its shaders and its texture references at zero.
  ULONG Release();

  // Handles are stable for the effect's life; a handle argument may also be
  // the name itself, as D3DX allows. Unknown names give null, and every
  // setter given null (or an unknown name) returns D3DERR_INVALIDCALL and
  // changes nothing. parent must be null (no structures here).
  D3DXHANDLE GetParameterByName(D3DXHANDLE parent, const char *name);
  D3DXHANDLE GetTechniqueByName(const char *name);
  D3DXHANDLE GetTechnique(UINT index);
  D3DXHANDLE GetCurrentTechnique() const;
  HRESULT GetDesc(D3DXEFFECT_DESC *desc) const;
  HRESULT GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC *desc);

  // The first technique is current after creation.
  HRESULT SetTechnique(D3DXHANDLE technique);
  // Starts the current technique; *passes receives its pass count. Unless
  // flags holds D3DXFX_DONOTSAVESTATE the vertex and pixel shaders bound now
  // are put back by End (the only device state the passes replace besides
  // constants and the samplers of textures given to SetTexture).
  HRESULT Begin(UINT *passes, DWORD flags);
  // Binds the pass's shaders and writes every parameter it uses into their
  // registers (and each set texture into its sampler).
  HRESULT BeginPass(UINT pass);
  // Inside a pass every setter writes its registers at once; kept for
  // callers written against D3DX.
  HRESULT CommitChanges();
  HRESULT EndPass();
  HRESULT End();

  // Conversions as D3DX makes them: SetFloat/SetInt on a vector write its x
  // (an int register gets (n, 0, 1, 0), the form rep and loop read); SetVector
  // writes the parameter's components; SetMatrix needs a float4x4.
  HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX *matrix);
  HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4 *vector);
  HRESULT SetFloat(D3DXHANDLE parameter, FLOAT value);
  HRESULT SetInt(D3DXHANDLE parameter, INT value);
  // The texture goes to the parameter's sampler at each BeginPass; a sampler
  // whose parameter never got a texture keeps what the caller bound there.
  HRESULT SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9 *texture);

  // The values as they will be written (register layout: a column_major
  // matrix reads back transposed). For tests.
  HRESULT GetRegisterValues(D3DXHANDLE parameter, float values[16]) const;

  IDirect3DDevice9 *getDevice() const { return device; }

private:
  friend HRESULT CreateEffect9(IDirect3DDevice9 *, const void *, UINT, DWORD, Effect9 **,
                               ID3DXBuffer **);

  struct Param {
    Effect9ParamDecl decl;
    float values[16];
    int intValues[4];
    IDirect3DBaseTexture9 *texture;  // referenced
  };
  struct Shader {
    int stage;
    IDirect3DVertexShader9 *vertex;
    IDirect3DPixelShader9 *pixel;
  };
  struct Upload {
    int param;
    Effect9Binding binding;
  };
  struct Pass {
    std::string name;
    int vertexShader;
    int pixelShader;
    std::vector<Upload> uploads;  // what this pass's shaders read
  };
  struct Technique {
    std::string name;
    std::vector<Pass> passes;
  };

  explicit Effect9(IDirect3DDevice9 *device);
  ~Effect9();
  Effect9(const Effect9 &) = delete;
  Effect9 &operator=(const Effect9 &) = delete;

  bool build(const Effect9Text &text, std::string *error);
  int findParam(D3DXHANDLE handle) const;
  int findTechnique(D3DXHANDLE handle) const;
  void upload(const Upload &u);
  void uploadParamInPass(int param);

  ULONG refs;
  IDirect3DDevice9 *device;  // referenced
  std::vector<Param> params;
  std::vector<Shader> shaders;
  std::vector<Technique> techniques;
  int currentTechnique;
  bool begun;
  int activePass;  // -1 outside BeginPass/EndPass
  bool restoreState;
  IDirect3DVertexShader9 *savedVertexShader;
  IDirect3DPixelShader9 *savedPixelShader;
};

// Parses the text, assembles every shader with D3DXAssembleShader and creates
// it on device. flags (D3DXFX_*, D3DXSHADER_*) are accepted and ignored.
// On failure *effect is null and, when errors is not null, *errors receives
// a buffer with the message (zero-terminated): a parse fault with its line,
// or the assembler's text after the shader's name, or a shader that gave no
// bytecode or one of the wrong stage.
HRESULT CreateEffect9(IDirect3DDevice9 *device, const void *source, UINT sourceLength, DWORD flags,
                      Effect9 **effect, ID3DXBuffer **errors);

}  // namespace d3dx
