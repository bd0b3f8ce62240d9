// A stand-in for NVIDIA's legacy control-panel library (nvcpl.dll), for the
// detection tests only: it lives in a folder of its own under bin/testdlls,
// which a test's machine names as its control-panel library.
//
// Its two entry points are C functions, as the library's are, and have the
// types the detection binds them with: in the 32-bit tree a standard-call
// binding does not compile against them. What they answer is set by the
// test through NvCplStandIn_Configure.
#include <windows.h>

#include <cstring>
#include <type_traits>

#include "nvcpl_library.h"

namespace {

struct Answers {
  BOOL answer = TRUE;
  long memoryMb = 0;
  uint8_t driverField[kNvCplDriverTextBytes] = {};
};
Answers g_answers;

}  // namespace

extern "C" {

__declspec(dllexport) BOOL __cdecl NvCplGetDataInt(long dataCode, long *value) {
  if (!g_answers.answer || dataCode != kNvCplDataMemoryMb || !value)
    return FALSE;
  *value = g_answers.memoryMb;
  return TRUE;
}

// Refuses an answer whose size word is not the library's, as a driver that
// checks it would.
__declspec(dllexport) BOOL __cdecl NvGetDisplayInfo(const char *display, void *info) {
  uint32_t size = 0;
  if (info)
    std::memcpy(&size, info, sizeof size);
  if (!g_answers.answer || !display || std::strcmp(display, "0") != 0 ||
      size != kNvCplDisplayInfoSize)
    return FALSE;
  std::memcpy(static_cast<uint8_t *>(info) + kNvCplDriverTextOffset, g_answers.driverField,
              sizeof g_answers.driverField);
  return TRUE;
}

// The next answers: `bytes` of the driver-version field (the rest zero),
// the memory in MB, and whether both calls succeed.
__declspec(dllexport) void __cdecl NvCplStandIn_Configure(const void *driverField, size_t bytes,
                                                          long memoryMb, BOOL answer) {
  g_answers = Answers();
  if (bytes > sizeof g_answers.driverField)
    bytes = sizeof g_answers.driverField;
  if (driverField)
    std::memcpy(g_answers.driverField, driverField, bytes);
  g_answers.memoryMb = memoryMb;
  g_answers.answer = answer;
}

}  // extern "C"

static_assert(std::is_same<decltype(&NvCplGetDataInt), NvCplGetDataIntFn>::value,
              "the detection binds NvCplGetDataInt with another type than the library's");
static_assert(std::is_same<decltype(&NvGetDisplayInfo), NvGetDisplayInfoFn>::value,
              "the detection binds NvGetDisplayInfo with another type than the library's");

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
