/*
 * Formats result codes and moves text in and out of D3DX buffers and D3D blobs. Both makers count
 * the terminating zero in the size they ask for, and the caller owns the single reference
 * returned.
 */
#include "d3dx_util.h"

#include <d3dcompiler.h>

#include <cstdio>
#include <cstring>

namespace d3dx {

std::string HresultText(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
  return text;
}

ID3DXBuffer *MakeTextBuffer9(const std::string &text) {
  ID3DXBuffer *buffer = nullptr;
  if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), &buffer)) || !buffer)
    return nullptr;
  std::memcpy(buffer->GetBufferPointer(), text.c_str(), text.size() + 1);
  return buffer;
}

ID3DBlob *MakeTextBlob(const std::string &text) {
  ID3DBlob *blob = nullptr;
  if (FAILED(D3DCreateBlob(text.size() + 1, &blob)) || !blob) return nullptr;
  std::memcpy(blob->GetBufferPointer(), text.c_str(), text.size() + 1);
  return blob;
}

std::string BlobText(ID3DBlob *blob) {
  if (!blob || blob->GetBufferSize() == 0) return std::string();
  const char *p = static_cast<const char *>(blob->GetBufferPointer());
  // Stops at the first zero or at the blob's size, whichever comes first.
  return std::string(p, strnlen(p, blob->GetBufferSize()));
}

}  // namespace d3dx
