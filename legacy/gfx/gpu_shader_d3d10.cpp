// Direct3D 10 path of cGpuShader: the HLSL effect.
#include <d3d10.h>
#include <d3dcompiler.h>

#include <cstdlib>
#include <cstring>

#include "com_release.h"
#include "effect10.h"
#include "gpu_shader.h"

namespace {

// The zeroed extra byte terminates the copy, so text itself needs no terminator within length. If
// the allocation fails, errorLog is left null.
void SetErrorText(char *&errorLog, const char *text, size_t length) {
  std::free(errorLog);
  errorLog = static_cast<char *>(std::calloc(length + 1, 1));
  if (errorLog) std::memcpy(errorLog, text, length);
}

}  // namespace

// ---------------------------------------------------------------- create

bool cGpuShader::createShaderFromMemoryEffectD3D10(const char *source, int size) {
  if (!device10) return false;
  // The previous effect goes before the new text is compiled, so a failed compile does not bring
  // it back. Without a device the call returns earlier and leaves the effect alone.
  releaseD3D10();
  ID3DBlob *messages = nullptr;
  HRESULT hr = d3dx::CreateEffect10FromMemory(source, size > 0 ? static_cast<SIZE_T>(size) : 0, nullptr,
                                              D3DCOMPILE_ENABLE_STRICTNESS, device10, &effect10, &messages);
  if (SUCCEEDED(hr)) {
    SafeRelease(messages);
    return true;
  }
  if (messages && messages->GetBufferSize() > 0) {
    const char *text = static_cast<const char *>(messages->GetBufferPointer());
    // Stops at the first zero or at the end of the blob, whichever comes first.
    SetErrorText(errorLog, text, strnlen(text, messages->GetBufferSize()));
  } else {
    static const char kNoText[] = "Direct3D 10 - effect creation failed.";
    SetErrorText(errorLog, kNoText, sizeof kNoText - 1);
  }
  // The blob owns the text, so it is released only after the copy.
  SafeRelease(messages);
  return false;
}

// ---------------------------------------------------------------- release

void cGpuShader::releaseD3D10() {
  SafeRelease(effect10);
}
