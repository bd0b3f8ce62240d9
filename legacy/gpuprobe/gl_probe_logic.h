// The decisions of the OpenGL probe, as plain functions over plain values:
// the order in which context versions are asked for, which pixel formats
// count as multisample formats, how extension strings are split, and the
// version-derived caps flags. The probe (probe_render_window.cpp) feeds them
// what the driver answers; tests feed them tables.
#pragma once

#include <cstddef>
#include <cstdint>

class HardwareCaps;
class PtrList;

// ---- Context ladder -----------------------------------------------------------

enum GLContextAttribList : int32_t {
  kAttribsDebugCompat = 0,  // version, debug flag, compatibility profile
  kAttribsCompat = 1,       // version, compatibility profile
  kAttribsVersionOnly = 2,  // version only
};

struct GLContextAttempt {
  int32_t major;
  int32_t minor;
  int32_t attribList;  // GLContextAttribList
};

// The versions wglCreateContextAttribsARB is asked for, in order, for a
// request of major.minor (major 3 or more): the requested major from minor
// down to 0 (with the debug flag when asked), then, above major 3, major-1
// from minor 3 down to 0, then the requested major again without a profile.
// A request for 4.3 gives 12 attempts. Returns the number written (at most
// capacity); 0 for a major below 3. A negative minor counts as 0.
int32_t BuildContextLadder(int32_t major, int32_t minor, bool debug, GLContextAttempt *out,
                           int32_t capacity);

// The zero-terminated WGL attribute list of one attempt (at most 9 ints).
int32_t BuildContextAttribs(const GLContextAttempt &attempt, int32_t *attribs,
                            int32_t capacity);

// Tries the attempts in order; the index of the first that tryAttempt
// accepts, or -1.
template <class TryFn>
int32_t TryContextLadder(const GLContextAttempt *ladder, int32_t count, TryFn &&tryAttempt) {
  for (int32_t i = 0; i < count; ++i) {
    if (tryAttempt(ladder[i]))
      return i;
  }
  return -1;
}

// ---- Multisample pixel formats ---------------------------------------------

// What wglGetPixelFormatAttribivARB answers for one pixel format.
struct PixelFormatAttribs {
  int32_t index;  // pixel format index, from 1
  int32_t supportOpenGL;
  int32_t acceleration;  // WGL_FULL_ACCELERATION_ARB, ...
  int32_t drawToWindow;
  int32_t doubleBuffer;
  int32_t pixelType;  // WGL_TYPE_RGBA_ARB, ...
  int32_t depthBits;
  int32_t stencilBits;
  int32_t sampleBuffers;
  int32_t samples;
  int32_t colorBits;
};

// True for an accelerated, double-buffered RGBA window format with exactly
// these colour, depth and stencil bits.
bool PixelFormatQualifies(const PixelFormatAttribs &format, int32_t colorBits, int32_t depthBits,
                          int32_t stencilBits);

// Appends {index, samples} (new MsaaPixelFormat) for each qualifying format
// with one sample buffer whose sample count is above every count recorded
// so far (starting from 1), so the list rises. Returns the highest count
// appended, or 0 when none.
int32_t CollectMsaaFormats(const PixelFormatAttribs *formats, int32_t count, int32_t colorBits,
                           int32_t depthBits, int32_t stencilBits, PtrList &list);

// The pixel format for a sample request: -1 gives the last (richest) entry;
// otherwise the first entry with at least that many samples; 0 when none.
int32_t FindMsaaPixelFormat(const PtrList &list, int32_t samples);

// Frees the MsaaPixelFormat entries and empties the list.
void FreeMsaaFormats(PtrList &list);

// ---- Extension names ----------------------------------------------------------

// Splits text at blanks and appends each name (new char[128], 127 characters
// at most) to list; the last name counts even without a blank after it
// (Wine's strings have none). With skipListed, names already in the list
// are left out. Returns the number appended.
int32_t AppendExtensionNames(PtrList &list, const char *text, bool skipListed);

// Frees the names and empties the list.
void FreeExtensionNames(PtrList &list);

// True when list holds name (compared over 127 characters).
bool ExtensionListed(const PtrList &list, const char *name);

// ---- Versions and flags -------------------------------------------------------

bool GLVersionAtLeast(int32_t haveMajor, int32_t haveMinor, int32_t major, int32_t minor);

// The leading decimal number of a GL_VERSION text ("4.5 (Compat..." -> 4.5);
// 0 when the text does not begin with one.
float LeadingVersionNumber(const char *text);

// Caps flags 23 and 42 to 48 from the context's version.
void SetVersionCapFlags(HardwareCaps &caps, int32_t major, int32_t minor);

// Vendor code from a GL_VENDOR text: "NVIDIA" 1, "ATI" 2, "S3" 3, else 5.
int32_t VendorCodeFromGLVendor(const char *vendor);
