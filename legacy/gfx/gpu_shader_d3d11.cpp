// Direct3D 11 path of cGpuShader: a vertex shader with its input layout and
// a pixel shader, compiled from HLSL with D3DCompile.
#include <d3d11.h>
#include <d3dcompiler.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "com_release.h"
#include "gpu_shader.h"
#include "shader_compile.h"

namespace {

// Replaces the old text with a zero-terminated copy; errorLog is null if the allocation fails.
void SetErrorText(char *&errorLog, const std::string &text) {
  std::free(errorLog);
  errorLog = static_cast<char *>(std::calloc(text.size() + 1, 1));
  if (errorLog) std::memcpy(errorLog, text.data(), text.size());
}

// The 32-byte mesh vertex.
const D3D11_INPUT_ELEMENT_DESC kDefaultLayout[3] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"NORMAL", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 12, D3D11_INPUT_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 24, D3D11_INPUT_PER_VERTEX_DATA, 0},
};

}  // namespace

// ---------------------------------------------------------------- create

bool cGpuShader::createVertexShaderFromMemoryD3D11(const char *source, int size, const char *entryPoint,
                                                   const D3D11_INPUT_ELEMENT_DESC *layout,
                                                   int layoutCount) {
  if (!device11) return false;
  ID3DBlob *code = nullptr;
  std::string message;
  // A size of 0 or less is passed on as 0, which keeps a negative value from turning into a huge
  // size_t.
  if (FAILED(d3dx::CompileShader(source, size > 0 ? static_cast<size_t>(size) : 0, nullptr, entryPoint,
                                 "vs_5_0", D3DCOMPILE_ENABLE_STRICTNESS, &code, &message))) {
    SetErrorText(errorLog, message);
    return false;
  }
  // The new objects stay in locals until both exist, so a failure at any step leaves the current
  // shader and layout in use.
  ID3D11VertexShader *shader = nullptr;
  ID3D11InputLayout *inputLayout = nullptr;
  bool ok = SUCCEEDED(device11->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(),
                                                   nullptr, &shader));
  if (!ok) {
    SetErrorText(errorLog, "Direct3D 11 - Vertex shader creation failed.");
  } else {
    const D3D11_INPUT_ELEMENT_DESC *elements = layout ? layout : kDefaultLayout;
    // The caller's count matters only with the caller's layout, and a negative one becomes 0. The
    // default has 3 elements at offsets 0, 12 and 24, the last taking 8 bytes to end at 32.
    const UINT count = layout ? static_cast<UINT>(layoutCount > 0 ? layoutCount : 0) : 3;
    // Direct3D checks the elements against the input signature in the compiled vertex shader, so
    // code must still be alive here.
    ok = SUCCEEDED(device11->CreateInputLayout(elements, count, code->GetBufferPointer(),
                                               code->GetBufferSize(), &inputLayout));
    if (!ok) {
      SetErrorText(errorLog, "Direct3D 11 - Input layout creation failed.");
      // The shader was already created when the layout failed, so it is released here rather than
      // leaked.
      SafeRelease(shader);
    }
  }
  code->Release();
  if (!ok) return false;
  // The old pair is replaced together, so the stored layout matches the bytecode of the stored
  // vertex shader.
  SafeRelease(vertexShader11);
  SafeRelease(inputLayout11);
  vertexShader11 = shader;
  inputLayout11 = inputLayout;
  return true;
}

// Works like the vertex path but needs no input layout; the current pixel shader is replaced only
// after the new one exists.
bool cGpuShader::createPixelShaderFromMemoryD3D11(const char *source, int size, const char *entryPoint) {
  if (!device11) return false;
  ID3DBlob *code = nullptr;
  std::string message;
  if (FAILED(d3dx::CompileShader(source, size > 0 ? static_cast<size_t>(size) : 0, nullptr, entryPoint,
                                 "ps_5_0", D3DCOMPILE_ENABLE_STRICTNESS, &code, &message))) {
    SetErrorText(errorLog, message);
    return false;
  }
  ID3D11PixelShader *shader = nullptr;
  HRESULT hr = device11->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), nullptr, &shader);
  // The bytecode is no longer needed once the creation call returns, so it is released on both
  // outcomes.
  code->Release();
  if (FAILED(hr)) {
    SetErrorText(errorLog, "Direct3D 11 - Pixel shader creation failed.");
    return false;
  }
  SafeRelease(pixelShader11);
  pixelShader11 = shader;
  return true;
}

// ---------------------------------------------------------------- draw

void cGpuShader::bindD3D11() {
  if (!device11) return;
  ID3D11DeviceContext *context = nullptr;
  device11->GetImmediateContext(&context);
  if (!context) return;
  // A shader that was not created is skipped, which leaves that stage of the context as it was.
  if (vertexShader11) context->VSSetShader(vertexShader11, nullptr, 0);
  if (pixelShader11) context->PSSetShader(pixelShader11, nullptr, 0);
  // GetImmediateContext adds a reference, which has to be given back on each call.
  context->Release();
}

// ---------------------------------------------------------------- release

void cGpuShader::releaseD3D11() {
  SafeRelease(vertexShader11);
  SafeRelease(pixelShader11);
  SafeRelease(inputLayout11);
}
