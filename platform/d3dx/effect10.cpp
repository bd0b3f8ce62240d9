/*
 * Builds an effect from HLSL text and plays it onto a Direct3D 10 device. CreateEffect10FromMemory
 * runs build, which makes the sampler states, compiles and reflects the entry points, creates the
 * constant buffers and lastly fills in techniques and passes. Setters write numbers into CPU
 * images of the buffers and mark these dirty; a pass's Apply sets its shaders, then uploads the
 * dirty images they use and binds their resources. Shaders refer to buffers, textures and samplers
 * by index, while variables, techniques and passes reach the effect through a raw pointer and so
 * live only as long as it does.
 */
#include "effect10.h"

#include <cstring>

#include "com_release.h"
#include "d3dx_util.h"
#include "effect10_text.h"

namespace d3dx {

namespace {

// Names are not compared, since the caller has already matched them. Equality here means that one
// write into the shared image suits both shaders.
bool SameLayout(const ShaderVariableInfo &a, const ShaderVariableInfo &b) {
  return a.offset == b.offset && a.size == b.size && a.cls == b.cls && a.rows == b.rows &&
         a.columns == b.columns && a.integer == b.integer;
}

}  // namespace

// ------------------------------------------------------------------ variables

bool Effect10Variable::isClass(VariableClass a, VariableClass b) const {
  // Only the first location is looked at, even when the variable sits in several buffers. Textures
  // and the invalid variable stop at the kind test.
  if (kind != Kind::Numeric || locations.empty()) return false;
  VariableClass c = locations.front().info.cls;
  return c == a || c == b;
}

Effect10Variable *Effect10Variable::AsMatrix() {
  if (isClass(VariableClass::MatrixRows, VariableClass::MatrixColumns)) return this;
  // A mismatch yields the effect's shared invalid variable rather than null, so a chain such as
  // GetVariableByName(n)->AsMatrix()->SetMatrix(m) ends in E_FAIL instead of a null access.
  return effect ? &effect->invalidVariable : this;
}

Effect10Variable *Effect10Variable::AsScalar() {
  if (isClass(VariableClass::Scalar, VariableClass::Scalar)) return this;
  return effect ? &effect->invalidVariable : this;
}

Effect10Variable *Effect10Variable::AsVector() {
  if (isClass(VariableClass::Vector, VariableClass::Vector)) return this;
  return effect ? &effect->invalidVariable : this;
}

Effect10Variable *Effect10Variable::AsShaderResource() {
  if (kind == Kind::Texture) return this;
  return effect ? &effect->invalidVariable : this;
}

void Effect10Variable::markDirty() {
  // Each buffer that holds the variable has its own flag, because a pass may use one of them and
  // not the others.
  for (const Location &l : locations) effect->buffers[l.buffer].dirty = true;
}

HRESULT Effect10Variable::SetMatrix(const float *matrix) {
  if (!matrix || !isClass(VariableClass::MatrixRows, VariableClass::MatrixColumns)) return E_FAIL;
  // Every location carries its own offset and row or column order in info, so the matrix is
  // written afresh for each buffer, not copied from one image to the next.
  for (const Location &l : locations) WriteMatrix(effect->buffers[l.buffer].image.data(), l.info, matrix);
  markDirty();
  return S_OK;
}

HRESULT Effect10Variable::SetFloatVector(const float *values) {
  if (!values || !isClass(VariableClass::Scalar, VariableClass::Vector)) return E_FAIL;
  for (const Location &l : locations)
    WriteFloats(effect->buffers[l.buffer].image.data(), l.info, values, 4);
  markDirty();
  return S_OK;
}

HRESULT Effect10Variable::SetIntVector(const int *values) {
  if (!values || !isClass(VariableClass::Scalar, VariableClass::Vector)) return E_FAIL;
  for (const Location &l : locations)
    WriteInts(effect->buffers[l.buffer].image.data(), l.info, values, 4);
  markDirty();
  return S_OK;
}

HRESULT Effect10Variable::SetFloat(float value) {
  return SetFloatVector(&value) == S_OK ? S_OK : E_FAIL;
}

HRESULT Effect10Variable::SetInt(int value) {
  if (!isClass(VariableClass::Scalar, VariableClass::Vector)) return E_FAIL;
  // The count is one because value is a single int, not an array of four.
  for (const Location &l : locations) WriteInts(effect->buffers[l.buffer].image.data(), l.info, &value, 1);
  markDirty();
  return S_OK;
}

HRESULT Effect10Variable::SetBool(BOOL value) {
  // Folds every nonzero BOOL to 1, so that -1 or 2 does not reach the shader as a different
  // number.
  return SetInt(value ? 1 : 0);
}

HRESULT Effect10Variable::SetResource(ID3D10ShaderResourceView *resource) {
  if (kind != Kind::Texture) return E_FAIL;
  // The new view gains its reference before the old one loses its own. In the other order, setting
  // the same view again could destroy it and then store a dead pointer. No dirty flag is needed,
  // as Apply binds the view each time.
  if (resource) resource->AddRef();
  SafeRelease(view);
  view = resource;
  return S_OK;
}

HRESULT Effect10Variable::GetRawValue(void *data, uint32_t offset, uint32_t count) const {
  if (kind != Kind::Numeric || locations.empty() || !data) return E_FAIL;
  const Location &l = locations.front();
  if (offset + count > l.info.size) return E_INVALIDARG;
  // Reads the CPU image, so a value shows up here as soon as it is set, before any Apply. With the
  // variable at byte 64 of its buffer, offset 4 reads from byte 68.
  std::memcpy(data, effect->buffers[l.buffer].image.data() + l.info.offset + offset, count);
  return S_OK;
}

// ------------------------------------------------------------ passes, techniques

HRESULT Effect10Pass::GetDesc(D3D10_PASS_DESC *desc) const {
  if (!desc || !valid) return E_FAIL;
  std::memset(desc, 0, sizeof *desc);
  desc->Name = name.c_str();
  desc->SampleMask = 0xFFFFFFFFu;
  if (vertexShader >= 0) {
    // The signature points into the blob the effect holds, and Name into the pass's own string;
    // neither is a copy, so both end with the effect.
    ID3DBlob *code = effect->shaders[vertexShader].code;
    desc->pIAInputSignature = static_cast<BYTE *>(code->GetBufferPointer());
    desc->IAInputSignatureSize = code->GetBufferSize();
  }
  return S_OK;
}

HRESULT Effect10Pass::Apply(UINT flags) {
  if (!valid || flags != 0) return E_FAIL;
  ID3D10Device *device = effect->device;
  // A stage the pass does not name is set to null, or the shader of an earlier pass would stay
  // active.
  device->VSSetShader(vertexShader >= 0 ? effect->shaders[vertexShader].vs : nullptr);
  device->GSSetShader(nullptr);
  device->PSSetShader(pixelShader >= 0 ? effect->shaders[pixelShader].ps : nullptr);
  // A buffer used by both stages is uploaded in the first of these calls, which clears its dirty
  // flag; the second only binds it.
  if (vertexShader >= 0) effect->apply(effect->shaders[vertexShader]);
  if (pixelShader >= 0) effect->apply(effect->shaders[pixelShader]);
  return S_OK;
}

HRESULT Effect10Technique::GetDesc(D3D10_TECHNIQUE_DESC *desc) const {
  if (!desc || !valid) return E_FAIL;
  std::memset(desc, 0, sizeof *desc);
  desc->Name = name.c_str();
  desc->Passes = static_cast<UINT>(passes.size());
  return S_OK;
}

Effect10Pass *Effect10Technique::GetPassByIndex(UINT index) {
  // Also works on the invalid technique, whose effect pointer is set by the Effect10 constructor.
  // The address stays good because build sizes passes once.
  return valid && index < passes.size() ? &passes[index] : &effect->invalidPass;
}

Effect10Pass *Effect10Technique::GetPassByName(const char *passName) {
  if (valid && passName)
    for (Effect10Pass &p : passes)
      if (p.name == passName) return &p;
  return &effect->invalidPass;
}

// --------------------------------------------------------------------- effect

Effect10::Effect10(ID3D10Device *dev) : refs(1), device(dev) {
  device->AddRef();
  // The placeholders need this pointer too: the As calls and the pass getters made on them go
  // through it to return another placeholder.
  invalidVariable.effect = this;
  invalidTechnique.effect = this;
  invalidPass.effect = this;
}

Effect10::~Effect10() {
  // Also runs after a failed build, when some of these handles are still null.
  for (Effect10Variable &v : variables) SafeRelease(v.view);
  for (Buffer &b : buffers) SafeRelease(b.gpu);
  for (Sampler &s : samplers) SafeRelease(s.state);
  for (Shader &s : shaders) {
    SafeRelease(s.code);
    SafeRelease(s.vs);
    SafeRelease(s.ps);
  }
  device->Release();
}

ULONG Effect10::AddRef() {
  return ++refs;
}

ULONG Effect10::Release() {
  // The count is copied first because refs is gone once the object is deleted.
  ULONG left = --refs;
  if (left == 0) delete this;
  return left;
}

Effect10Variable *Effect10::GetVariableByName(const char *name) {
  if (name)
    for (Effect10Variable &v : variables)
      if (v.name == name) return &v;
  return &invalidVariable;
}

Effect10Technique *Effect10::GetTechniqueByName(const char *name) {
  if (name)
    for (Effect10Technique &t : techniques)
      if (t.name == name) return &t;
  return &invalidTechnique;
}

Effect10Technique *Effect10::GetTechniqueByIndex(UINT index) {
  return index < techniques.size() ? &techniques[index] : &invalidTechnique;
}

void Effect10::apply(const Shader &shader) {
  for (const Binding &b : shader.buffers) {
    Buffer &buffer = buffers[b.index];
    if (buffer.dirty) {
      // The whole image goes up even when one variable changed, as Direct3D 10 does not allow
      // partial updates of a constant buffer.
      device->UpdateSubresource(buffer.gpu, 0, nullptr, buffer.image.data(), 0, 0);
      buffer.dirty = false;
    }
    // Bound even when nothing was uploaded, since another pass or effect may have used the slot in
    // between.
    if (shader.vertex) device->VSSetConstantBuffers(b.slot, 1, &buffer.gpu);
    else device->PSSetConstantBuffers(b.slot, 1, &buffer.gpu);
  }
  for (const Binding &b : shader.textures) {
    // A texture that was never set has a null view, which clears whatever the slot held before.
    ID3D10ShaderResourceView *view = variables[b.index].view;
    if (shader.vertex) device->VSSetShaderResources(b.slot, 1, &view);
    else device->PSSetShaderResources(b.slot, 1, &view);
  }
  for (const Binding &b : shader.samplers) {
    if (shader.vertex) device->VSSetSamplers(b.slot, 1, &samplers[b.index].state);
    else device->PSSetSamplers(b.slot, 1, &samplers[b.index].state);
  }
}

bool Effect10::addBuffers(const ShaderInfo &info, Shader *shader, std::string *error) {
  for (const ShaderBufferInfo &sb : info.buffers) {
    int index = -1;
    // Buffers are matched by name across entry points, so a value set once reaches each shader
    // that declares the same buffer.
    for (size_t i = 0; i < buffers.size(); ++i)
      if (buffers[i].name == sb.name) index = static_cast<int>(i);
    if (index < 0) {
      Buffer b;
      b.name = sb.name;
      b.size = sb.size;
      // Direct3D 10 wants constant buffer sizes in multiples of 16, so the image is rounded up: 20
      // bytes become (20 + 15) & ~15 = 32.
      b.image.assign((sb.size + 15) & ~15u, 0);
      b.gpu = nullptr;
      // Starts dirty because the GPU buffer is created without initial data; the first Apply
      // brings it the zeros or the values set by then.
      b.dirty = true;
      buffers.push_back(b);
      index = static_cast<int>(buffers.size()) - 1;
    } else if (buffers[index].size != sb.size) {
      *error = "constant buffer " + sb.name + " has two different sizes in " + shader->entry;
      return false;
    }
    // The slot belongs to the shader's binding and not to the buffer, as two shaders may place the
    // same buffer at different slots.
    shader->buffers.push_back(Binding{index, sb.slot});
    for (const ShaderVariableInfo &var : sb.variables) {
      Effect10Variable *v = nullptr;
      for (Effect10Variable &existing : variables)
        if (existing.name == var.name) v = &existing;
      if (!v) {
        // Growing the vector can move its elements, so v is looked up anew for each reflected
        // variable and not kept across turns of the loop.
        variables.push_back(Effect10Variable());
        v = &variables.back();
        v->name = var.name;
        v->kind = Effect10Variable::Kind::Numeric;
      }
      if (v->kind != Effect10Variable::Kind::Numeric) {
        *error = var.name + " is both a texture and a number";
        return false;
      }
      bool known = false;
      // The same name in another buffer simply becomes a further location. Within this buffer the
      // layout must agree, and a known entry is not added again, or each setter would write it
      // twice.
      for (const Effect10Variable::Location &l : v->locations) {
        if (l.buffer != index) continue;
        if (!SameLayout(l.info, var)) {
          *error = "variable " + var.name + " of " + sb.name + " is laid out differently in " +
                   shader->entry;
          return false;
        }
        known = true;
      }
      if (!known) v->locations.push_back(Effect10Variable::Location{index, var});
    }
  }
  return true;
}

int Effect10::compile(const std::string &hlsl, const char *sourceName, const std::string &entry,
                      const std::string &profile, bool vertex, UINT flags, std::string *error) {
  // Passes that name the same entry point with the same profile share one shader and its bindings;
  // main under vs_4_0 and main under ps_4_0 are two.
  for (size_t i = 0; i < shaders.size(); ++i)
    if (shaders[i].entry == entry && shaders[i].profile == profile) return static_cast<int>(i);
  if (profile.compare(0, 3, vertex ? "vs_" : "ps_") != 0) {
    *error = entry + ": profile " + profile + " does not fit a " + (vertex ? "vertex" : "pixel") +
             " shader";
    return -1;
  }
  Shader s{entry, profile, vertex, nullptr, nullptr, nullptr, {}, {}, {}};
  std::string message;
  if (FAILED(CompileShader(hlsl.data(), hlsl.size(), sourceName, entry.c_str(), profile.c_str(), flags,
                           &s.code, &message))) {
    *error = message;
    return -1;
  }
  // Stored before the device objects are made, so that on a later failure the destructor releases
  // the bytecode. The reference made stays good because nothing below adds to shaders.
  shaders.push_back(s);
  Shader &made = shaders.back();
  HRESULT hr = vertex ? device->CreateVertexShader(made.code->GetBufferPointer(),
                                                   made.code->GetBufferSize(), &made.vs)
                      : device->CreatePixelShader(made.code->GetBufferPointer(),
                                                  made.code->GetBufferSize(), &made.ps);
  if (FAILED(hr)) {
    *error = entry + ": the device refused the shader (" + HresultText(hr) + ")";
    return -1;
  }
  ShaderInfo info;
  if (!ReflectShader(made.code->GetBufferPointer(), made.code->GetBufferSize(), &info, error))
    return -1;
  if (!addBuffers(info, &made, error)) return -1;
  for (const ShaderBindingInfo &b : info.bindings) {
    if (b.kind == BindingKind::Texture) {
      int index = -1;
      for (size_t i = 0; i < variables.size(); ++i)
        if (variables[i].name == b.name) index = static_cast<int>(i);
      // Unlike samplers, textures are not set up beforehand: the first shader that reads one
      // creates its variable, and later shaders find it by name.
      if (index < 0) {
        variables.push_back(Effect10Variable());
        variables.back().name = b.name;
        variables.back().kind = Effect10Variable::Kind::Texture;
        index = static_cast<int>(variables.size()) - 1;
      } else if (variables[index].kind != Effect10Variable::Kind::Texture) {
        *error = b.name + " is both a texture and a number";
        return -1;
      }
      // An index is kept instead of a pointer because variables may still grow while other entry
      // points are compiled.
      made.textures.push_back(Binding{index, b.slot});
    } else {
      int index = -1;
      for (size_t i = 0; i < samplers.size(); ++i)
        if (samplers[i].name == b.name) index = static_cast<int>(i);
      if (index < 0) {
        *error = entry + ": sampler " + b.name + " is not declared at file scope";
        return -1;
      }
      made.samplers.push_back(Binding{index, b.slot});
    }
  }
  return static_cast<int>(shaders.size()) - 1;
}

bool Effect10::build(const char *text, size_t size, const char *sourceName, UINT flags,
                     std::string *error) {
  Effect10Text parsed;
  if (!ParseEffect10Text(text, size, &parsed, error)) return false;

  // Sampler states come first because compile looks them up by name and fails on one it cannot
  // find.
  for (const Effect10SamplerDecl &decl : parsed.samplers) {
    Sampler s{decl.name, nullptr};
    HRESULT hr = device->CreateSamplerState(&decl.desc, &s.state);
    samplers.push_back(s);
    if (FAILED(hr)) {
      *error = "sampler " + decl.name + ": the device refused its state (" + HresultText(hr) + ")";
      return false;
    }
  }

  // Shaders and variables first; pointers into the vectors are handed out
  // only after they stop growing.
  std::vector<std::vector<std::pair<int, int>>> passShaders(parsed.techniques.size());
  for (size_t t = 0; t < parsed.techniques.size(); ++t) {
    for (const Effect10PassDecl &pd : parsed.techniques[t].passes) {
      // -1 marks a stage the pass leaves out, and compile returns -1 for failure. Calling it only
      // for named entry points keeps the two meanings apart.
      int vs = -1, ps = -1;
      if (!pd.vertexEntry.empty()) {
        vs = compile(parsed.hlsl, sourceName, pd.vertexEntry, pd.vertexProfile, true, flags, error);
        if (vs < 0) return false;
      }
      if (!pd.pixelEntry.empty()) {
        ps = compile(parsed.hlsl, sourceName, pd.pixelEntry, pd.pixelProfile, false, flags, error);
        if (ps < 0) return false;
      }
      // Added for every pass, even one with neither shader, so that index p below matches the
      // parsed pass.
      passShaders[t].push_back(std::make_pair(vs, ps));
    }
  }

  // Waits until all entry points are reflected, so a buffer they share gets one GPU object.
  for (Buffer &b : buffers) {
    D3D10_BUFFER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    // Taken from the rounded image rather than b.size, so the upload in apply reads exactly what
    // the image holds.
    desc.ByteWidth = static_cast<UINT>(b.image.size());
    // Default usage permits the UpdateSubresource call in apply, which dynamic and immutable
    // resources do not.
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_CONSTANT_BUFFER;
    HRESULT hr = device->CreateBuffer(&desc, nullptr, &b.gpu);
    if (FAILED(hr)) {
      *error = "constant buffer " + b.name + ": the device refused it (" + HresultText(hr) + ")";
      return false;
    }
  }

  for (Effect10Variable &v : variables) v.effect = this;
  techniques.resize(parsed.techniques.size());
  for (size_t t = 0; t < parsed.techniques.size(); ++t) {
    Effect10Technique &tech = techniques[t];
    tech.effect = this;
    tech.valid = true;
    tech.name = parsed.techniques[t].name;
    tech.passes.resize(parsed.techniques[t].passes.size());
    for (size_t p = 0; p < tech.passes.size(); ++p) {
      tech.passes[p].effect = this;
      tech.passes[p].valid = true;
      tech.passes[p].name = parsed.techniques[t].passes[p].name;
      tech.passes[p].vertexShader = passShaders[t][p].first;
      tech.passes[p].pixelShader = passShaders[t][p].second;
    }
  }
  return true;
}

HRESULT CreateEffect10FromMemory(const void *data, SIZE_T size, const char *sourceName,
                                 UINT shaderFlags, ID3D10Device *device, Effect10 **effect,
                                 ID3DBlob **errors) {
  if (errors) *errors = nullptr;
  if (!effect) return E_INVALIDARG;
  *effect = nullptr;
  std::string error;
  // Stays E_INVALIDARG when input is missing; a failed build turns it into E_FAIL. Both cases
  // leave a message in errors.
  HRESULT hr = E_INVALIDARG;
  if (!device || !data || size == 0) {
    error = "no device or no effect text";
  } else {
    // The constructor starts the count at 1, and on success that reference passes to the caller.
    Effect10 *made = new Effect10(device);
    if (made->build(static_cast<const char *>(data), size, sourceName, shaderFlags, &error)) {
      *effect = made;
      return S_OK;
    }
    // Drops the only reference, so the destructor frees whatever build had made before it failed.
    made->Release();
    hr = E_FAIL;
  }
  if (errors) *errors = MakeTextBlob(error);
  return hr;
}

}  // namespace d3dx
