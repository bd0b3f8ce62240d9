// The multi-GPU escape through Windows' own calls: ExtEscape on the display
// device context (before Vista) and the driver-private D3DKMTEscape (from
// Vista on), which gdi32 exports but no header of ours declares.
#include <windows.h>

#include "amd_backend.h"

namespace {

using D3dKmtHandle = UINT;

// Passed straight to gdi32, so the order and types of the fields must match Windows' own
// structure. The caller sets hDc and the call fills in the rest.
struct D3dKmtOpenAdapterFromHdc {
  HDC hDc;
  D3dKmtHandle hAdapter;
  LUID adapterLuid;
  UINT vidPnSourceId;
};

struct D3dKmtEscape {
  D3dKmtHandle hAdapter;
  D3dKmtHandle hDevice;
  UINT type;   // 0: driver-private
  UINT flags;
  void *privateDriverData;
  UINT privateDriverDataSize;
  D3dKmtHandle hContext;
};

struct D3dKmtCloseAdapter {
  D3dKmtHandle hAdapter;
};

using OpenAdapterFromHdcFn = LONG(APIENTRY *)(D3dKmtOpenAdapterFromHdc *);
using EscapeFn = LONG(APIENTRY *)(const D3dKmtEscape *);
using CloseAdapterFn = LONG(APIENTRY *)(const D3dKmtCloseAdapter *);

// Gives null when the module lacks the name, so the result must be tested before it is called.
template <typename Fn> Fn Bind(HMODULE module, const char *name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void *>(GetProcAddress(module, name)));
}

class Win32Transport : public AtiEscapeTransport {
public:
  bool extEscape(int code, const uint8_t *input, size_t inputSize, uint8_t *output,
                 size_t outputSize, int *result) override {
    HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (!dc)
      return false;
    *result = ExtEscape(dc, code, static_cast<int>(inputSize), reinterpret_cast<LPCSTR>(input),
                        static_cast<int>(outputSize), reinterpret_cast<LPSTR>(output));
    DeleteDC(dc);
    return true;
  }

  bool kmtEscape(const char *deviceName, uint8_t *privateData, size_t size,
                 long *status) override {
    HMODULE gdi = LoadLibraryA("gdi32.dll");
    if (!gdi)
      return false;
    auto openAdapter = Bind<OpenAdapterFromHdcFn>(gdi, "D3DKMTOpenAdapterFromHdc");
    auto escape = Bind<EscapeFn>(gdi, "D3DKMTEscape");
    auto closeAdapter = Bind<CloseAdapterFn>(gdi, "D3DKMTCloseAdapter");
    bool sent = false;
    // The context is created only when both needed functions exist, so a null dc covers a missing
    // function as well as a failed CreateDCA. D3DKMTCloseAdapter is not required and is tested on
    // its own.
    HDC dc = openAdapter && escape ? CreateDCA(nullptr, deviceName, nullptr, nullptr) : nullptr;
    if (dc) {
      D3dKmtOpenAdapterFromHdc open = {};
      open.hDc = dc;
      const LONG opened = openAdapter(&open);
      // Opening the adapter was the context's only use, so it is released before the result is
      // tested, on success and failure alike.
      DeleteDC(dc);
      if (opened >= 0) {
        D3dKmtEscape message = {};
        message.hAdapter = open.hAdapter;
        message.type = 0;
        message.privateDriverData = privateData;
        message.privateDriverDataSize = static_cast<UINT>(size);
        *status = escape(&message);
        // Means that the escape was made, not that it succeeded; the caller must judge that by
        // *status.
        sent = true;
        if (closeAdapter) {
          D3dKmtCloseAdapter close = {open.hAdapter};
          closeAdapter(&close);
        }
      }
    }
    // Balances LoadLibraryA, so the three function pointers must not be used after this.
    FreeLibrary(gdi);
    return sent;
  }
};

}  // namespace

AtiEscapeTransport &Win32AtiEscapeTransport() {
  // Created on first use; it has no fields, so all callers can share it.
  static Win32Transport transport;
  return transport;
}
