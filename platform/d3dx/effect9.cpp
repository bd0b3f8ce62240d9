/*
 * Runs a parsed Direct3D 9 effect on a device: it assembles the shaders, stores parameter values
 * in register layout and sends them when a pass is active. CreateEffect9 parses the text and calls
 * build(), which fills the parameters, shaders and techniques in that order, since passes refer to
 * the other two by index. Drawing goes Begin, BeginPass, EndPass, End, and calls out of order
 * return D3DERR_INVALIDCALL. The setters store a value at any time and also upload it at once
 * while a pass is active. Handles are pointers to the stored names, so those vectors must not
 * change after build().
 */
#include "effect9.h"

#include <cstring>

#include "com_release.h"
#include "d3dx_util.h"

namespace d3dx {

namespace {

// The assembler's version token: 0xFFFE for vertex, 0xFFFF for pixel shaders.
bool TokenMatchesStage(const ID3DXBuffer *code, int stage) {
  // The buffer's methods are not const in D3DX, hence the cast; nothing is written.
  ID3DXBuffer *buffer = const_cast<ID3DXBuffer *>(code);
  // Asks for at least two DWORDs, so reading the version below stays inside the buffer.
  if (buffer->GetBufferSize() < 8) return false;
  DWORD version = *static_cast<const DWORD *>(buffer->GetBufferPointer());
  // The high half holds the stage and the low half the version: 0xFFFE0101 shifted right by 16 is
  // 0xFFFE, a vertex shader.
  return (version >> 16) == (stage == kEffect9Vertex ? 0xFFFEu : 0xFFFFu);
}

}  // namespace

// Starts with one reference, which belongs to the creator, and holds its own reference on the
// device until destruction.
Effect9::Effect9(IDirect3DDevice9 *dev)
    : refs(1), device(dev), currentTechnique(0), begun(false), activePass(-1),
      restoreState(false), savedVertexShader(nullptr), savedPixelShader(nullptr) {
  device->AddRef();
}

Effect9::~Effect9() {
  // These are still set if the effect is destroyed between Begin and End. The device reference
  // goes last, after the objects that were made from it.
  SafeRelease(savedVertexShader);
  SafeRelease(savedPixelShader);
  for (Param &p : params) SafeRelease(p.texture);
  for (Shader &s : shaders) {
    SafeRelease(s.vertex);
    SafeRelease(s.pixel);
  }
  device->Release();
}

ULONG Effect9::AddRef() {
  return ++refs;
}

ULONG Effect9::Release() {
  ULONG left = --refs;
  if (left == 0) delete this;
  return left;
}

// Called once, right after construction. On failure it sets *error and returns false, leaving what
// was already made in the members; the caller's Release then frees it through the destructor.
bool Effect9::build(const Effect9Text &text, std::string *error) {
  params.reserve(text.params.size());
  for (const Effect9ParamDecl &decl : text.params) {
    Param p;
    p.decl = decl;
    std::memset(p.values, 0, sizeof p.values);
    std::memset(p.intValues, 0, sizeof p.intValues);
    p.texture = nullptr;
    params.push_back(p);
    // Initial values go through the public setters so that they get the same register layout as
    // later ones. No pass is active yet, so nothing is sent to the device.
    if (decl.hasInit) {
      Param &added = params.back();
      if (decl.type == Effect9Type::Float4x4) {
        D3DXMATRIX m(decl.init);
        SetMatrix(added.decl.name.c_str(), &m);
      } else if (decl.type == Effect9Type::Int) {
        SetInt(added.decl.name.c_str(), static_cast<INT>(decl.init[0]));
      } else {
        D3DXVECTOR4 v(decl.init[0], decl.init[1], decl.init[2], decl.init[3]);
        SetVector(added.decl.name.c_str(), &v);
      }
    }
  }

  shaders.reserve(text.shaders.size());
  for (const Effect9ShaderDecl &decl : text.shaders) {
    Shader s{decl.stage, nullptr, nullptr};
    // Added before it is created, so the destructor can free it after a later failure. Each
    // declaration keeps its position, because passes hold indices into this list.
    shaders.push_back(s);
    std::string label = decl.name.empty() ? std::string("inline shader") : "shader " + decl.name;
    label += " (line " + std::to_string(decl.line) + ")";
    ID3DXBuffer *code = nullptr;
    ID3DXBuffer *messages = nullptr;
    HRESULT hr = D3DXAssembleShader(decl.source.c_str(), static_cast<UINT>(decl.source.size()),
                                    nullptr, nullptr, 0, &code, &messages);
    // A success code alone is not enough: a missing or empty buffer also counts as failure and
    // gets its own message.
    if (FAILED(hr) || !code || code->GetBufferSize() == 0) {
      *error = label + ": ";
      // strnlen ends the message at its terminator, or at the buffer size if it has none.
      if (messages && messages->GetBufferSize() > 0)
        *error += std::string(static_cast<const char *>(messages->GetBufferPointer()),
                              strnlen(static_cast<const char *>(messages->GetBufferPointer()),
                                      messages->GetBufferSize()));
      else
        *error += SUCCEEDED(hr) ? "the assembler produced no bytecode" : "assembly failed";
      SafeRelease(code);
      SafeRelease(messages);
      return false;
    }
    SafeRelease(messages);
    if (!TokenMatchesStage(code, decl.stage)) {
      *error = label + ": the version line does not match the shader's stage";
      code->Release();
      return false;
    }
    const DWORD *function = static_cast<const DWORD *>(code->GetBufferPointer());
    Shader &made = shaders.back();
    hr = decl.stage == kEffect9Vertex ? device->CreateVertexShader(function, &made.vertex)
                                      : device->CreatePixelShader(function, &made.pixel);
    // The device keeps its own copy of the bytecode, so the buffer can go before the result is
    // checked.
    code->Release();
    if (FAILED(hr)) {
      *error = label + ": the device refused the shader (" + HresultText(hr) + ")";
      return false;
    }
  }

  techniques.reserve(text.techniques.size());
  for (const Effect9TechniqueDecl &decl : text.techniques) {
    Technique t;
    t.name = decl.name;
    for (const Effect9PassDecl &pd : decl.passes) {
      Pass pass;
      pass.name = pd.name;
      pass.vertexShader = pd.vertexShader;
      pass.pixelShader = pd.pixelShader;
      // Works out once per pass which parameters go to which registers, so BeginPass has no names
      // to look up. A parameter bound in both stages gives two uploads if the pass has both
      // shaders, and one if it has only a pixel shader.
      for (size_t i = 0; i < params.size(); ++i) {
        for (const Effect9Binding &b : params[i].decl.bindings) {
          bool used = (b.stage == kEffect9Vertex && pd.vertexShader >= 0) ||
                      (b.stage == kEffect9Pixel && pd.pixelShader >= 0);
          if (used) pass.uploads.push_back(Upload{static_cast<int>(i), b});
        }
      }
      t.passes.push_back(pass);
    }
    techniques.push_back(t);
  }
  return true;
}

// Takes either a handle from this effect or a plain name, since D3DXHANDLE is a string pointer.
// Pointers are compared first over the whole list, so a real handle is matched without comparing
// text. Null or unknown gives -1.
int Effect9::findParam(D3DXHANDLE handle) const {
  if (!handle) return -1;
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].decl.name.c_str() == handle) return static_cast<int>(i);
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].decl.name == handle) return static_cast<int>(i);
  return -1;
}

int Effect9::findTechnique(D3DXHANDLE handle) const {
  if (!handle) return -1;
  for (size_t i = 0; i < techniques.size(); ++i)
    if (techniques[i].name.c_str() == handle) return static_cast<int>(i);
  for (size_t i = 0; i < techniques.size(); ++i)
    if (techniques[i].name == handle) return static_cast<int>(i);
  return -1;
}

D3DXHANDLE Effect9::GetParameterByName(D3DXHANDLE parent, const char *name) {
  // Parameters have no members here, so a lookup under a parent finds nothing.
  if (parent || !name) return nullptr;
  int i = findParam(name);
  return i < 0 ? nullptr : params[i].decl.name.c_str();
}

D3DXHANDLE Effect9::GetTechniqueByName(const char *name) {
  int i = findTechnique(name);
  return i < 0 ? nullptr : techniques[i].name.c_str();
}

D3DXHANDLE Effect9::GetTechnique(UINT index) {
  return index < techniques.size() ? techniques[index].name.c_str() : nullptr;
}

D3DXHANDLE Effect9::GetCurrentTechnique() const {
  return techniques.empty() ? nullptr : techniques[currentTechnique].name.c_str();
}

HRESULT Effect9::GetDesc(D3DXEFFECT_DESC *desc) const {
  if (!desc) return D3DERR_INVALIDCALL;
  std::memset(desc, 0, sizeof *desc);
  desc->Creator = "Vexa Emberon effect layer";
  desc->Parameters = static_cast<UINT>(params.size());
  desc->Techniques = static_cast<UINT>(techniques.size());
  return D3D_OK;
}

HRESULT Effect9::GetTechniqueDesc(D3DXHANDLE technique, D3DXTECHNIQUE_DESC *desc) {
  int i = findTechnique(technique);
  if (i < 0 || !desc) return D3DERR_INVALIDCALL;
  std::memset(desc, 0, sizeof *desc);
  desc->Name = techniques[i].name.c_str();
  desc->Passes = static_cast<UINT>(techniques[i].passes.size());
  return D3D_OK;
}

HRESULT Effect9::SetTechnique(D3DXHANDLE technique) {
  int i = findTechnique(technique);
  // The technique cannot change between Begin and End: the pass count Begin returned and
  // activePass both refer to the current one.
  if (i < 0 || begun) return D3DERR_INVALIDCALL;
  currentTechnique = i;
  return D3D_OK;
}

HRESULT Effect9::Begin(UINT *passes, DWORD flags) {
  if (begun || techniques.empty()) return D3DERR_INVALIDCALL;
  begun = true;
  activePass = -1;
  // Remembered in a member because End receives no flags and must match what was done here.
  restoreState = (flags & D3DXFX_DONOTSAVESTATE) == 0;
  if (restoreState) {
    // The getters add a reference, which End gives up. Saving covers the two shaders only, not
    // constants or textures.
    device->GetVertexShader(&savedVertexShader);
    device->GetPixelShader(&savedPixelShader);
  }
  if (passes) *passes = static_cast<UINT>(techniques[currentTechnique].passes.size());
  return D3D_OK;
}

// Sends one parameter to one register of one stage. The binding's register set picks the stored
// form: values for 'c', intValues for 'i', the texture for 's'.
void Effect9::upload(const Upload &u) {
  const Param &p = params[u.param];
  const bool vertex = u.binding.stage == kEffect9Vertex;
  switch (u.binding.set) {
    case 'c': {
      UINT count = static_cast<UINT>(Effect9RegisterCount(p.decl.type));
      if (vertex) device->SetVertexShaderConstantF(u.binding.index, p.values, count);
      else device->SetPixelShaderConstantF(u.binding.index, p.values, count);
      break;
    }
    case 'i':
      if (vertex) device->SetVertexShaderConstantI(u.binding.index, p.intValues, 1);
      else device->SetPixelShaderConstantI(u.binding.index, p.intValues, 1);
      break;
    case 's':
      if (p.texture) {
        // Vertex textures have sampler numbers of their own that start at D3DVERTEXTEXTURESAMPLER0
        // (257), so vertex sampler 1 is 258 while pixel sampler 1 is plain 1.
        DWORD sampler = vertex ? D3DVERTEXTEXTURESAMPLER0 + u.binding.index : u.binding.index;
        device->SetTexture(sampler, p.texture);
      }
      break;
  }
}

HRESULT Effect9::BeginPass(UINT pass) {
  // Passes do not nest: the previous one must be closed by EndPass first.
  if (!begun || activePass >= 0) return D3DERR_INVALIDCALL;
  const Technique &t = techniques[currentTechnique];
  if (pass >= t.passes.size()) return D3DERR_INVALIDCALL;
  const Pass &p = t.passes[pass];
  activePass = static_cast<int>(pass);
  // A negative index means the pass names no shader for this stage, and the device keeps the one
  // it has.
  if (p.vertexShader >= 0) device->SetVertexShader(shaders[p.vertexShader].vertex);
  if (p.pixelShader >= 0) device->SetPixelShader(shaders[p.pixelShader].pixel);
  for (const Upload &u : p.uploads) upload(u);
  return D3D_OK;
}

// Called by each setter after it has stored its value. Outside a pass it does nothing, as
// BeginPass will send the stored value anyway.
void Effect9::uploadParamInPass(int param) {
  if (activePass < 0) return;
  for (const Upload &u : techniques[currentTechnique].passes[activePass].uploads)
    if (u.param == param) upload(u);
}

HRESULT Effect9::CommitChanges() {
  // Nothing is left to send, because setters upload immediately during a pass. The call only
  // checks that a pass is active.
  return activePass >= 0 ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Effect9::EndPass() {
  if (activePass < 0) return D3DERR_INVALIDCALL;
  activePass = -1;
  return D3D_OK;
}

// Also closes a pass that is still active. A null saved shader is put back too, which unbinds the
// effect's own.
HRESULT Effect9::End() {
  if (!begun) return D3DERR_INVALIDCALL;
  begun = false;
  activePass = -1;
  if (restoreState) {
    device->SetVertexShader(savedVertexShader);
    device->SetPixelShader(savedPixelShader);
    SafeRelease(savedVertexShader);
    SafeRelease(savedPixelShader);
  }
  return D3D_OK;
}

HRESULT Effect9::SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX *matrix) {
  int i = findParam(parameter);
  if (i < 0 || !matrix || params[i].decl.type != Effect9Type::Float4x4) return D3DERR_INVALIDCALL;
  Param &p = params[i];
  const float *m = static_cast<const float *>(*matrix);
  // Stores the matrix as the registers will read it. With column_major, m[6] (row 1, column 2)
  // goes to values[9], register 2 component 1; with row_major it stays at 6.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // column_major: register c holds column c of the row-major matrix.
      if (p.decl.rowMajor) p.values[4 * r + c] = m[4 * r + c];
      else p.values[4 * c + r] = m[4 * r + c];
    }
  }
  uploadParamInPass(i);
  return D3D_OK;
}

HRESULT Effect9::SetVector(D3DXHANDLE parameter, const D3DXVECTOR4 *vector) {
  int i = findParam(parameter);
  if (i < 0 || !vector) return D3DERR_INVALIDCALL;
  Param &p = params[i];
  const float v[4] = {vector->x, vector->y, vector->z, vector->w};
  switch (p.decl.type) {
    case Effect9Type::Float4x4:
    case Effect9Type::Texture:
      return D3DERR_INVALIDCALL;
    case Effect9Type::Int:
      // An int parameter takes only x, cut toward zero: 2.7 becomes 2.
      return SetInt(parameter, static_cast<INT>(v[0]));
    default: {
      int n = p.decl.type == Effect9Type::Float    ? 1
              : p.decl.type == Effect9Type::Float2 ? 2
              : p.decl.type == Effect9Type::Float3 ? 3
                                                   : 4;
      // Components beyond the declared type are cleared: a Float2 given (1, 2, 3, 4) stores (1, 2,
      // 0, 0).
      for (int k = 0; k < 4; ++k) p.values[k] = k < n ? v[k] : 0.0f;
    }
  }
  uploadParamInPass(i);
  return D3D_OK;
}

HRESULT Effect9::SetFloat(D3DXHANDLE parameter, FLOAT value) {
  int i = findParam(parameter);
  if (i < 0) return D3DERR_INVALIDCALL;
  Param &p = params[i];
  if (p.decl.type == Effect9Type::Float4x4 || p.decl.type == Effect9Type::Texture)
    return D3DERR_INVALIDCALL;
  if (p.decl.type == Effect9Type::Int) return SetInt(parameter, static_cast<INT>(value));
  // Writes the first component only; on a Float2 to Float4 parameter the others keep their values,
  // unlike in SetVector.
  p.values[0] = value;
  uploadParamInPass(i);
  return D3D_OK;
}

HRESULT Effect9::SetInt(D3DXHANDLE parameter, INT value) {
  int i = findParam(parameter);
  if (i < 0) return D3DERR_INVALIDCALL;
  Param &p = params[i];
  if (p.decl.type == Effect9Type::Float4x4 || p.decl.type == Effect9Type::Texture)
    return D3DERR_INVALIDCALL;
  // Both forms are kept because the parameter may be bound to a float or an integer register.
  // SetInt with 5 stores 5.0f here and (5, 0, 1, 0) below.
  p.values[0] = static_cast<float>(value);
  // The integer register of a rep/loop: count, start 0, step 1.
  p.intValues[0] = value;
  p.intValues[1] = 0;
  p.intValues[2] = 1;
  p.intValues[3] = 0;
  uploadParamInPass(i);
  return D3D_OK;
}

HRESULT Effect9::SetTexture(D3DXHANDLE parameter, IDirect3DBaseTexture9 *texture) {
  int i = findParam(parameter);
  if (i < 0 || params[i].decl.type != Effect9Type::Texture) return D3DERR_INVALIDCALL;
  Param &p = params[i];
  // The new reference is taken before the old one is dropped, so setting the same texture again
  // cannot free it in between.
  if (texture) texture->AddRef();
  SafeRelease(p.texture);
  p.texture = texture;
  uploadParamInPass(i);
  return D3D_OK;
}

// Copies all 16 floats in register layout, so a column_major matrix comes back transposed from
// what SetMatrix was given.
HRESULT Effect9::GetRegisterValues(D3DXHANDLE parameter, float values[16]) const {
  int i = findParam(parameter);
  if (i < 0 || !values) return D3DERR_INVALIDCALL;
  std::memcpy(values, params[i].values, sizeof params[i].values);
  return D3D_OK;
}

// On success the caller owns the one reference in *effect and *errors stays null. On failure
// *effect is null and *errors, if asked for, holds the message. Text that does not parse returns
// D3DERR_INVALIDCALL, and a shader that cannot be built returns E_FAIL.
HRESULT CreateEffect9(IDirect3DDevice9 *device, const void *source, UINT sourceLength,
                      DWORD /*flags*/, Effect9 **effect, ID3DXBuffer **errors) {
  if (errors) *errors = nullptr;
  if (!effect) return D3DERR_INVALIDCALL;
  *effect = nullptr;
  std::string error;
  Effect9Text text;
  HRESULT hr = D3DERR_INVALIDCALL;
  if (!device || !source || sourceLength == 0) {
    error = "no device or no effect text";
  } else if (ParseEffect9Text(static_cast<const char *>(source), sourceLength, &text, &error)) {
    Effect9 *made = new Effect9(device);
    if (made->build(text, &error)) {
      *effect = made;
      return D3D_OK;
    }
    // Drops the only reference, which deletes the effect along with whatever build() had made.
    made->Release();
    hr = E_FAIL;
  }
  if (errors) *errors = MakeTextBuffer9(error);
  return hr;
}

}  // namespace d3dx
