// NVIDIA's legacy control-panel library (nvcpl.dll) as the detection calls
// it: two entry points bound by name, and the display-information answer.
//
// Both entry points are C functions (__cdecl): the caller pops the
// arguments. Called through a standard-call pointer, a 32-bit program would
// pop them a second time and leave its stack pointer 8 bytes off after each
// call. In 64-bit programs there is only one convention.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Asks for one numeric fact by its data code; FALSE when the library has none.
using NvCplGetDataIntFn = BOOL(__cdecl *)(long dataCode, long *value);
// Fills the display-information answer of a display ("0": the first); the
// caller sets the answer's size word first.
using NvGetDisplayInfoFn = BOOL(__cdecl *)(const char *display, void *info);

#if defined(__i386__)
#include <type_traits>
static_assert(!std::is_same<NvCplGetDataIntFn, BOOL(__stdcall *)(long, long *)>::value &&
                  !std::is_same<NvGetDisplayInfoFn, BOOL(__stdcall *)(const char *, void *)>::value,
              "nvcpl.dll's entry points are C functions, not standard-call ones");
#endif

constexpr char kNvCplGetDataIntName[] = "NvCplGetDataInt";
constexpr char kNvGetDisplayInfoName[] = "NvGetDisplayInfo";

// Data code of the graphics memory in MB.
constexpr long kNvCplDataMemoryMb = 2;

// The display-information answer: kNvCplDisplayInfoSize bytes whose first
// 32-bit word is that size. The rest of its layout is the driver's and is
// not known here; the program takes the driver-version text from the
// kNvCplDriverTextBytes bytes after the size word and uses it only when it
// is printable and terminated within them (a driver that keeps other data
// there yields no text, never a wrong one made of stray bytes).
constexpr uint32_t kNvCplDisplayInfoSize = 2316;
constexpr size_t kNvCplDriverTextOffset = 4;
constexpr size_t kNvCplDriverTextBytes = 256;

struct NvCplDisplayInfo {
  alignas(4) uint8_t bytes[kNvCplDisplayInfoSize];
};

// Zeroes the answer and sets its size word.
void NvCplInitDisplayInfo(NvCplDisplayInfo *info);

// The driver-version text of an answer into out (size bytes, terminated):
// true when the text field holds a non-empty run of printable ASCII ended by
// a NUL inside the field; otherwise false and out empty.
bool NvCplDriverText(const NvCplDisplayInfo &info, char *out, size_t size);
