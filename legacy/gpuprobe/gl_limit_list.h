// The OpenGL limit list: one entry per implementation limit, grouped by the
// OpenGL version or extension that introduced it, built once on the probe
// context. The order and contents are the table kGLLimitSpecs; the queries go
// through GLLimitSource so that tests can answer them.
#pragma once

#include <cstdint>

class PtrList;

enum GLLimitKind : int32_t {
  kGLLimitSeparator = 0,
  kGLLimitInt = 1,
  kGLLimitFloat = 2,
  kGLLimitInt64 = 4,
  kGLLimitIndexed = 5,  // three values, at indices 0, 1 and 2
};

// One limit as the context reported it. Owned by the HardwareCaps limit list
// (freed by HardwareCaps::release).
struct GLLimitEntry {
  int32_t glEnum;  // 0 for the separator
  int32_t kind;    // GLLimitKind
  int32_t intValue;
  int32_t indexedValues[3];
  int64_t int64Value;
  float floatValue;
  char name[128];
  char group[128];  // empty for the separator
};

// One row of the table.
struct GLLimitSpec {
  const char *name;
  uint32_t glEnum;
  int32_t kind;
  const char *group;  // version group ("GL_VERSION_4_3") or extension name
  uint8_t minVersion;  // 0x41: entered only on a context of at least 4.1; 0 always
  bool needsExtension;  // extension group: entered only when `group` is listed
};

extern const GLLimitSpec kGLLimitSpecs[];
extern const int32_t kGLLimitSpecCount;

// The answers a context gives. Values the context does not know leave the
// caller's zeroed buffer as it is.
class GLLimitSource {
public:
  virtual ~GLLimitSource() = default;
  virtual void getIntegerv(uint32_t pname, int32_t *values) = 0;
  virtual void getFloatv(uint32_t pname, float *values) = 0;
  // False when the context has no glGetInteger64v (the entry is left out).
  virtual bool getInteger64v(uint32_t pname, int64_t *values) = 0;
  // False when the context has no glGetIntegeri_v (the entry is left out).
  virtual bool getIntegeri(uint32_t pname, uint32_t index, int32_t *values) = 0;
  virtual bool isVersionAtLeast(int major, int minor) = 0;
  virtual bool hasExtension(const char *name) = 0;
};

// Room for the largest answer any glGet call gives (a 4x4 matrix); a limit
// with several values (GL_MAX_VIEWPORT_DIMS) keeps its first.
constexpr int kGLLimitQueryBufferValues = 16;

// Appends one new GLLimitEntry per table row that applies to `source`, in
// table order, to `list`. Returns the number appended.
int32_t BuildGLLimitList(GLLimitSource &source, PtrList &list);

// Frees every GLLimitEntry of `list` and empties it.
void FreeGLLimitList(PtrList &list);
