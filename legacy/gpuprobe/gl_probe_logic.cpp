/*
 * Turns driver answers into decisions for the OpenGL probe: which contexts to ask for, which
 * multisample format fits a request, which extension names and version flags to record. The
 * functions keep no state between calls; results go to the caller's array, a HardwareCaps or a
 * PtrList. The lists they fill own heap items, and each must be emptied by its matching Free
 * function, since formats come from new and names from new[].
 */
#include "gl_probe_logic.h"

#include <GL/glew.h>
#include <GL/wglew.h>

#include <cstring>

#include "hardware_caps.h"
#include "ptr_list.h"

int32_t BuildContextLadder(int32_t major, int32_t minor, bool debug, GLContextAttempt *out,
                           int32_t capacity) {
  if (major < 3 || !out)
    return 0;
  if (minor < 0)
    minor = 0;
  int32_t n = 0;
  // Attempts beyond capacity are dropped silently, so a short array keeps the earliest ones.
  auto add = [&](int32_t mj, int32_t mn, int32_t list) {
    if (n < capacity)
      out[n++] = GLContextAttempt{mj, mn, list};
  };
  const int32_t profile = debug ? kAttribsDebugCompat : kAttribsCompat;
  for (int32_t m = minor; m >= 0; --m)
    add(major, m, profile);
  // Only one major is stepped down, always from minor 3. A request for 4.1 gives 4.1 and 4.0, then
  // 3.3 to 3.0, and last 4.1 and 4.0 with neither profile nor debug flag.
  if (major > 3) {
    for (int32_t m = 3; m >= 0; --m)
      add(major - 1, m, profile);
  }
  for (int32_t m = minor; m >= 0; --m)
    add(major, m, kAttribsVersionOnly);
  return n;
}

int32_t BuildContextAttribs(const GLContextAttempt &attempt, int32_t *attribs,
                            int32_t capacity) {
  // Nine ints hold the longest case: four name and value pairs plus the terminating zero. Without
  // the debug flag 7 are used, with the version alone 5.
  int32_t list[9];
  int32_t n = 0;
  list[n++] = WGL_CONTEXT_MAJOR_VERSION_ARB;
  list[n++] = attempt.major;
  list[n++] = WGL_CONTEXT_MINOR_VERSION_ARB;
  list[n++] = attempt.minor;
  if (attempt.attribList == kAttribsDebugCompat) {
    list[n++] = WGL_CONTEXT_FLAGS_ARB;
    list[n++] = WGL_CONTEXT_DEBUG_BIT_ARB;
  }
  if (attempt.attribList != kAttribsVersionOnly) {
    list[n++] = WGL_CONTEXT_PROFILE_MASK_ARB;
    list[n++] = WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB;
  }
  list[n++] = 0;
  // Nothing is copied unless the whole list fits; a cut list would lose its terminator.
  if (n > capacity)
    return 0;
  std::memcpy(attribs, list, n * sizeof list[0]);
  return n;
}

bool PixelFormatQualifies(const PixelFormatAttribs &f, int32_t colorBits, int32_t depthBits,
                          int32_t stencilBits) {
  return f.supportOpenGL && f.acceleration == WGL_FULL_ACCELERATION_ARB && f.drawToWindow &&
         f.doubleBuffer && f.pixelType == WGL_TYPE_RGBA_ARB && f.depthBits == depthBits &&
         f.stencilBits == stencilBits && f.colorBits == colorBits;
}

int32_t CollectMsaaFormats(const PixelFormatAttribs *formats, int32_t count, int32_t colorBits,
                           int32_t depthBits, int32_t stencilBits, PtrList &list) {
  // Starting at 1 leaves out single-sample formats. Counts of 2, 8, 4, 8, 16 record 2, 8 and 16.
  // Entries already in the list are not consulted, so it must be empty on entry for the counts to
  // rise.
  int32_t highest = 1;
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const PixelFormatAttribs &f = formats[i];
    if (!PixelFormatQualifies(f, colorBits, depthBits, stencilBits) || f.sampleBuffers != 1 ||
        f.samples <= highest)
      continue;
    list.append(new MsaaPixelFormat{f.index, f.samples});
    highest = found = f.samples;
  }
  return found;
}

// Relies on the rising order CollectMsaaFormats produces. With entries of 2, 4 and 8 samples, a
// request for 3 gives the 4-sample format, -1 the 8-sample one and 16 gives 0.
int32_t FindMsaaPixelFormat(const PtrList &list, int32_t samples) {
  const MsaaPixelFormat *last = nullptr;
  for (PtrListNode *node = list.first(); node; node = node->next) {
    const auto *entry = static_cast<const MsaaPixelFormat *>(node->item);
    if (samples != -1 && entry->samples >= samples)
      return entry->pixelFormat;
    last = entry;
  }
  return samples == -1 && last ? last->pixelFormat : 0;
}

void FreeMsaaFormats(PtrList &list) {
  for (PtrListNode *node = list.first(); node; node = node->next)
    delete static_cast<MsaaPixelFormat *>(node->item);
  list.clear();
}

bool ExtensionListed(const PtrList &list, const char *name) {
  // Stored names hold at most 127 characters, so comparing no further lets a longer name match its
  // shortened entry.
  for (PtrListNode *node = list.first(); node; node = node->next) {
    if (std::strncmp(static_cast<const char *>(node->item), name, 127) == 0)
      return true;
  }
  return false;
}

int32_t AppendExtensionNames(PtrList &list, const char *text, bool skipListed) {
  if (!text)
    return 0;
  int32_t added = 0;
  const char *p = text;
  while (*p) {
    while (*p == ' ')
      ++p;
    const char *start = p;
    while (*p && *p != ' ')
      ++p;
    size_t length = static_cast<size_t>(p - start);
    // Reached when only blanks were left, so trailing blanks add no empty name.
    if (length == 0)
      break;
    // The cut shortens only the copy; p is already past the whole word, so the remainder is not
    // read as another name.
    if (length > 127)
      length = 127;
    char *name = new char[128];
    std::memcpy(name, start, length);
    name[length] = '\0';
    if (skipListed && ExtensionListed(list, name)) {
      delete[] name;
      continue;
    }
    list.append(name);
    ++added;
  }
  return added;
}

void FreeExtensionNames(PtrList &list) {
  for (PtrListNode *node = list.first(); node; node = node->next)
    delete[] static_cast<char *>(node->item);
  list.clear();
}

bool GLVersionAtLeast(int32_t haveMajor, int32_t haveMinor, int32_t major, int32_t minor) {
  return haveMajor > major || (haveMajor == major && haveMinor >= minor);
}

// Reads digits, one point and more digits, then stops: "4.6.0 x" gives 4.6. The fraction is read
// as a decimal, so "4.10" gives 4.1.
float LeadingVersionNumber(const char *text) {
  if (!text || *text < '0' || *text > '9')
    return 0.0f;
  double value = 0.0;
  while (*text >= '0' && *text <= '9')
    value = value * 10.0 + (*text++ - '0');
  if (*text == '.') {
    double scale = 0.1;
    for (++text; *text >= '0' && *text <= '9'; ++text, scale *= 0.1)
      value += (*text - '0') * scale;
  }
  return static_cast<float>(value);
}

void SetVersionCapFlags(HardwareCaps &caps, int32_t major, int32_t minor) {
  caps.setCapFlag(23, major > 1);
  caps.setCapFlag(42, major > 2);
  caps.setCapFlag(43, major > 2 && minor > 0);
  caps.setCapFlag(44, major > 2 && minor > 1);
  caps.setCapFlag(45, major > 2 && minor > 2);
  caps.setCapFlag(46, major > 3);
  caps.setCapFlag(47, major > 3 && minor > 0);
  caps.setCapFlag(48, major > 3 && minor > 1);
}

// The search is case-sensitive, so the "ati" inside "Corporation" does not count as ATI.
int32_t VendorCodeFromGLVendor(const char *vendor) {
  if (!vendor)
    return kVendorOther;
  if (std::strstr(vendor, "NVIDIA"))
    return kVendorNvidia;
  if (std::strstr(vendor, "ATI"))
    return kVendorAmd;
  if (std::strstr(vendor, "S3"))
    return kVendorS3;
  return kVendorOther;
}
