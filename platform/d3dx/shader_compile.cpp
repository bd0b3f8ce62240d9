/*
 * Turns HLSL text into checked bytecode, describes that bytecode, and fills constant-buffer images
 * from the description. A compiled blob is accepted only after its container has been searched for
 * a real program. Reflection then yields plain structs that outlive the reflection object: the
 * inputs lead to a vertex layout, and each variable's offset, size and class steer the Write
 * functions. No state is kept between calls, and the image passed to a Write function belongs to
 * the caller and must cover the variable's offset plus its size.
 */
#include "shader_compile.h"

#include <d3dcompiler.h>
#include <d3d11shader.h>

#include <cstring>

#include "d3dx_util.h"
#include "text_lexer.h"

namespace d3dx {

namespace {

// Copies the bytes because a chunk offset read from the container need not be aligned for a direct
// 32-bit load.
uint32_t ReadU32(const uint8_t *p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Gives the position of the highest component present, not the number of bits set: mask 5 (x and
// z) gives 3, so the unused y still takes up space. An empty mask gives 0.
uint32_t ComponentCount(uint32_t mask) {
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
    if (mask & (1u << i)) n = static_cast<uint32_t>(i + 1);
  return n;
}

}  // namespace

// Follows the chunk offset table to the first SHDR or SHEX chunk and judges by its length in
// tokens. Every offset and length comes from the data, so each is checked against size before it
// is used to read.
bool HasShaderProgram(const void *code, size_t size) {
  const uint8_t *bytes = static_cast<const uint8_t *>(code);
  // 32 bytes are the fixed header; with them present, the reads at 24 and 28 stay inside the
  // buffer.
  if (!bytes || size < 32 || std::memcmp(bytes, "DXBC", 4) != 0) return false;
  uint32_t total = ReadU32(bytes + 24);
  uint32_t chunks = ReadU32(bytes + 28);
  if (total > size || 32 + static_cast<size_t>(chunks) * 4 > size) return false;
  for (uint32_t i = 0; i < chunks; ++i) {
    uint32_t at = ReadU32(bytes + 32 + 4 * i);
    if (static_cast<size_t>(at) + 8 > size) return false;
    if (std::memcmp(bytes + at, "SHDR", 4) != 0 && std::memcmp(bytes + at, "SHEX", 4) != 0)
      continue;
    uint32_t length = ReadU32(bytes + at + 4);
    // At least 8 bytes of content are needed for the two tokens that follow the chunk's tag and
    // length.
    if (static_cast<size_t>(at) + 8 + length > size || length < 8) return false;
    // Version token, then the program's length in tokens; beyond those two
    // there must be something (a bare "ret" is one token).
    uint32_t tokens = ReadU32(bytes + at + 12);
    return tokens > 2;
  }
  return false;
}

// Success needs three things: a success code, a blob, and a program inside the blob. Compiler
// messages are returned only on failure; after a success that came with warnings, error is left
// untouched.
HRESULT CompileShader(const void *source, size_t size, const char *sourceName,
                      const char *entryPoint, const char *profile, unsigned flags, ID3DBlob **code,
                      std::string *error) {
  if (code) *code = nullptr;
  if (!code || !entryPoint || !profile) return E_INVALIDARG;
  size_t length = source ? BoundedLength(static_cast<const char *>(source), size) : 0;
  if (length == 0) {
    if (error) *error = "no shader text";
    return E_INVALIDARG;
  }
  ID3DBlob *blob = nullptr;
  ID3DBlob *messages = nullptr;
  HRESULT hr = D3DCompile(source, length, sourceName, nullptr, nullptr, entryPoint, profile, flags, 0,
                          &blob, &messages);
  // The text is taken before the blob that holds it is released.
  std::string text = BlobText(messages);
  if (messages) messages->Release();
  if (FAILED(hr) || !blob) {
    if (blob) blob->Release();
    if (error) *error = text.empty() ? std::string("compilation failed (") + HresultText(hr) + ")" : text;
    // A success code without a blob becomes E_FAIL, so the caller cannot see success together with
    // a null *code.
    return FAILED(hr) ? hr : E_FAIL;
  }
  if (!HasShaderProgram(blob->GetBufferPointer(), blob->GetBufferSize())) {
    blob->Release();
    if (error)
      *error = std::string(entryPoint) + " (" + profile +
               "): the compiler reported success but produced no shader program";
    return E_FAIL;
  }
  *code = blob;
  return S_OK;
}

// info must not be null and is emptied first, so nothing from an earlier call remains; error may
// be null. Bindings are fetched before the buffers because a buffer's own description does not
// give its slot.
bool ReflectShader(const void *code, size_t size, ShaderInfo *info, std::string *error) {
  *info = ShaderInfo();
  ID3D11ShaderReflection *reflection = nullptr;
  HRESULT hr = D3DReflect(code, size, IID_ID3D11ShaderReflection, reinterpret_cast<void **>(&reflection));
  if (FAILED(hr) || !reflection) {
    if (error) *error = "the reflection interface refused the bytecode (" + HresultText(hr) + ")";
    return false;
  }
  D3D11_SHADER_DESC desc;
  reflection->GetDesc(&desc);

  std::vector<D3D11_SHADER_INPUT_BIND_DESC> binds(desc.BoundResources);
  for (UINT i = 0; i < desc.BoundResources; ++i) reflection->GetResourceBindingDesc(i, &binds[i]);

  for (UINT i = 0; i < desc.ConstantBuffers; ++i) {
    ID3D11ShaderReflectionConstantBuffer *cb = reflection->GetConstantBufferByIndex(i);
    D3D11_SHADER_BUFFER_DESC bd;
    if (FAILED(cb->GetDesc(&bd)) || bd.Type != D3D_CT_CBUFFER) continue;
    ShaderBufferInfo buffer;
    buffer.name = bd.Name ? bd.Name : "";
    buffer.size = bd.Size;
    buffer.slot = 0;
    bool bound = false;
    // The slot is found by matching the buffer's name with a constant-buffer binding. Without a
    // match the buffer is dropped below, since slot 0 would then be only a default.
    for (const D3D11_SHADER_INPUT_BIND_DESC &b : binds) {
      if (b.Type == D3D_SIT_CBUFFER && b.Name && buffer.name == b.Name) {
        buffer.slot = b.BindPoint;
        bound = true;
      }
    }
    if (!bound) continue;  // declared, not read by this shader
    for (UINT v = 0; v < bd.Variables; ++v) {
      ID3D11ShaderReflectionVariable *var = cb->GetVariableByIndex(v);
      D3D11_SHADER_VARIABLE_DESC vd;
      D3D11_SHADER_TYPE_DESC td;
      if (FAILED(var->GetDesc(&vd)) || FAILED(var->GetType()->GetDesc(&td))) continue;
      // Wine lists textures and samplers of $Globals as empty variables.
      if (vd.Size == 0) continue;
      ShaderVariableInfo info1;
      info1.name = vd.Name ? vd.Name : "";
      info1.offset = vd.StartOffset;
      info1.size = vd.Size;
      info1.rows = td.Rows;
      info1.columns = td.Columns;
      info1.integer = td.Type == D3D_SVT_INT || td.Type == D3D_SVT_UINT || td.Type == D3D_SVT_BOOL;
      // The continue in the default case applies to the loop over variables, so such a variable is
      // not added at all.
      switch (td.Class) {
        case D3D_SVC_SCALAR: info1.cls = VariableClass::Scalar; break;
        case D3D_SVC_VECTOR: info1.cls = VariableClass::Vector; break;
        case D3D_SVC_MATRIX_ROWS: info1.cls = VariableClass::MatrixRows; break;
        case D3D_SVC_MATRIX_COLUMNS: info1.cls = VariableClass::MatrixColumns; break;
        default: continue;  // structures and arrays of them are not used here
      }
      // What remains is 32-bit data that the Write functions can store as float or integer; other
      // component types are left out.
      if (td.Type != D3D_SVT_FLOAT && !info1.integer) continue;
      buffer.variables.push_back(info1);
    }
    // buffer.size is still the full size even when some variables were skipped, so the recorded
    // offsets stay valid in an image of that size.
    info->buffers.push_back(buffer);
  }

  for (const D3D11_SHADER_INPUT_BIND_DESC &b : binds) {
    if (b.Type == D3D_SIT_TEXTURE)
      info->bindings.push_back(ShaderBindingInfo{b.Name ? b.Name : "", BindingKind::Texture, b.BindPoint});
    else if (b.Type == D3D_SIT_SAMPLER)
      info->bindings.push_back(ShaderBindingInfo{b.Name ? b.Name : "", BindingKind::Sampler, b.BindPoint});
  }

  for (UINT i = 0; i < desc.InputParameters; ++i) {
    D3D11_SIGNATURE_PARAMETER_DESC p;
    if (FAILED(reflection->GetInputParameterDesc(i, &p))) continue;
    ShaderInputInfo in;
    in.semantic = p.SemanticName ? p.SemanticName : "";
    in.index = p.SemanticIndex;
    in.mask = p.Mask;
    in.component = p.ComponentType;
    // The name is tested as well, so an input spelled with an SV_ prefix counts as a system value
    // even if its type is reported as undefined.
    in.systemValue = p.SystemValueType != D3D_NAME_UNDEFINED ||
                     in.semantic.compare(0, 3, "SV_") == 0 || in.semantic.compare(0, 3, "sv_") == 0;
    info->inputs.push_back(in);
  }
  reflection->Release();
  return true;
}

// Offsets add up in signature order at 4 bytes a component. POSITION xyz, NORMAL xyz and TEXCOORD
// xy give offsets 0, 12 and 24 and a stride of 32. System values take no space.
std::vector<InputElement> InputElementsFromSignature(const std::vector<ShaderInputInfo> &inputs,
                                                     uint32_t *stride) {
  static const DXGI_FORMAT kFloat[4] = {DXGI_FORMAT_R32_FLOAT, DXGI_FORMAT_R32G32_FLOAT,
                                        DXGI_FORMAT_R32G32B32_FLOAT, DXGI_FORMAT_R32G32B32A32_FLOAT};
  static const DXGI_FORMAT kUint[4] = {DXGI_FORMAT_R32_UINT, DXGI_FORMAT_R32G32_UINT,
                                       DXGI_FORMAT_R32G32B32_UINT, DXGI_FORMAT_R32G32B32A32_UINT};
  static const DXGI_FORMAT kSint[4] = {DXGI_FORMAT_R32_SINT, DXGI_FORMAT_R32G32_SINT,
                                       DXGI_FORMAT_R32G32B32_SINT, DXGI_FORMAT_R32G32B32A32_SINT};
  std::vector<InputElement> elements;
  uint32_t offset = 0;
  for (const ShaderInputInfo &in : inputs) {
    if (in.systemValue) continue;
    uint32_t n = ComponentCount(in.mask);
    // Also guards the format tables, which are indexed with n - 1.
    if (n == 0) continue;
    DXGI_FORMAT format = in.component == D3D_REGISTER_COMPONENT_UINT32   ? kUint[n - 1]
                         : in.component == D3D_REGISTER_COMPONENT_SINT32 ? kSint[n - 1]
                                                                         : kFloat[n - 1];
    elements.push_back(InputElement{in.semantic, in.index, format, offset});
    offset += 4 * n;
  }
  if (stride) *stride = offset;
  return elements;
}

// Element 12 of the input (row 3, column 0, the x translation) lands at byte 48 of a row-major
// variable and at byte 12 of a column-major one.
bool WriteMatrix(uint8_t *image, const ShaderVariableInfo &v, const float matrix[16]) {
  if (v.cls != VariableClass::MatrixRows && v.cls != VariableClass::MatrixColumns) return false;
  for (uint32_t r = 0; r < v.rows && r < 4; ++r) {
    for (uint32_t c = 0; c < v.columns && c < 4; ++c) {
      // Each register (16 bytes) holds one row (row_major) or one column.
      uint32_t at = v.cls == VariableClass::MatrixRows ? r * 16 + c * 4 : c * 16 + r * 4;
      // Keeps the write inside the variable whatever its row and column counts say.
      if (at + 4 > v.size) continue;
      std::memcpy(image + v.offset + at, &matrix[4 * r + c], 4);
    }
  }
  return true;
}

// Stops at the shortest of three limits: the variable's components, count, and its size in bytes.
// Components beyond count keep their old bytes, and a count of 0 still returns true. For integer
// variables the fraction is cut off, so 1.9 is stored as 1.
bool WriteFloats(uint8_t *image, const ShaderVariableInfo &v, const float *values, int count) {
  if (v.cls != VariableClass::Scalar && v.cls != VariableClass::Vector) return false;
  uint32_t n = v.rows * v.columns;
  for (uint32_t i = 0; i < n && static_cast<int>(i) < count && 4 * i + 4 <= v.size; ++i) {
    if (v.integer) {
      int32_t asInt = static_cast<int32_t>(values[i]);
      std::memcpy(image + v.offset + 4 * i, &asInt, 4);
    } else {
      std::memcpy(image + v.offset + 4 * i, &values[i], 4);
    }
  }
  return true;
}

// The counterpart of WriteFloats with the same limits: 3 is stored as the integer 3 or as 3.0f,
// depending on the variable.
bool WriteInts(uint8_t *image, const ShaderVariableInfo &v, const int *values, int count) {
  if (v.cls != VariableClass::Scalar && v.cls != VariableClass::Vector) return false;
  uint32_t n = v.rows * v.columns;
  for (uint32_t i = 0; i < n && static_cast<int>(i) < count && 4 * i + 4 <= v.size; ++i) {
    if (v.integer) {
      int32_t asInt = values[i];
      std::memcpy(image + v.offset + 4 * i, &asInt, 4);
    } else {
      float asFloat = static_cast<float>(values[i]);
      std::memcpy(image + v.offset + 4 * i, &asFloat, 4);
    }
  }
  return true;
}

}  // namespace d3dx
