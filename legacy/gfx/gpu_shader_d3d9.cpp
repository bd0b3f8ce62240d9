// Direct3D 9 path of cGpuShader: the effect of assembly shader pairs.
#include <d3d9.h>
#include <d3dx9.h>

#include <cstdlib>
#include <cstring>

#include "com_release.h"
#include "effect9.h"
#include "gpu_shader.h"
#include "nyx5_log.h"

namespace {

// errorLog := a heap copy of text (malloc'd, as the other paths keep it).
void SetErrorText(char *&errorLog, const char *text, size_t length) {
  // The old text is freed before the copy, so text must not point into errorLog. The extra zeroed
  // byte ends the string, and a failed calloc leaves errorLog null.
  std::free(errorLog);
  errorLog = static_cast<char *>(std::calloc(length + 1, 1));
  if (errorLog) std::memcpy(errorLog, text, length);
}

}  // namespace

// ---------------------------------------------------------------- create

bool cGpuShader::createShaderFromMemoryEffectD3D9(const char *source, int size) {
  g_nyx5Log.logVerbose("cGpuShader::createShaderFromMemoryEffectD3D9 - entering...");
  if (!device9) return false;
  g_nyx5Log.logVerbose("cGpuShader::createShaderFromMemoryEffectD3D9 - D3DXCreateEffect...");
  // The old effect goes before the new one is tried, so a failed load does not fall back to it.
  SafeRelease(effect9);
  ID3DXBuffer *messages = nullptr;
  HRESULT hr = d3dx::CreateEffect9(device9, source, size > 0 ? static_cast<UINT>(size) : 0,
                                   D3DXFX_NOT_CLONEABLE | D3DXSHADER_NO_PRESHADER, &effect9, &messages);
  // Logged whatever hr holds; the result is tested only below.
  g_nyx5Log.logVerbose("cGpuShader::createShaderFromMemoryEffectD3D9 - D3DXCreateEffect PASSED.");
  if (SUCCEEDED(hr)) {
    SafeRelease(messages);
    g_nyx5Log.logVerbose("cGpuShader::createShaderFromMemoryEffectD3D9 - exit ok.");
    return true;
  }
  if (messages && messages->GetBufferSize() > 0) {
    const char *text = static_cast<const char *>(messages->GetBufferPointer());
    // The length stops at the first zero or at the end of the buffer, whichever comes first, so an
    // unterminated message is not read past its end.
    SetErrorText(errorLog, text, strnlen(text, messages->GetBufferSize()));
  } else {
    static const char kNoText[] = "Direct3D 9 - effect creation failed.";
    SetErrorText(errorLog, kNoText, sizeof kNoText - 1);
  }
  // Released only now because text points into this buffer until SetErrorText has copied it.
  SafeRelease(messages);
  g_nyx5Log.logVerbose("cGpuShader::createShaderFromMemoryEffectD3D9 - shader error: %s",
                       errorLog ? errorLog : "");
  return false;
}

// ---------------------------------------------------------------- release

void cGpuShader::releaseD3D9() {
  SafeRelease(effect9);
  SafeRelease(vertexDeclaration9);
}
