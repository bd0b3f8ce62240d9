// Small helpers shared by the files of this layer.
#pragma once

#include <d3dx9.h>
#include <d3dcommon.h>

#include <string>

namespace d3dx {

// "0x8876086C" style text of a result code, for messages.
std::string HresultText(HRESULT hr);

// A D3DX buffer holding text and its terminating zero; null when it cannot
// be made.
ID3DXBuffer *MakeTextBuffer9(const std::string &text);

// A blob holding text and its terminating zero; null when it cannot be made.
ID3DBlob *MakeTextBlob(const std::string &text);

// The text of a compiler's message blob (which need not end with a zero).
std::string BlobText(ID3DBlob *blob);

}  // namespace d3dx
