/*
 * Fills the process-wide table of OpenGL and WGL function pointers and tells whether the current
 * context is core profile. One macro list generates the table's fields, the name array and the
 * load statements, so an index means the same entry in all three. Loading needs a context current
 * on the calling thread, because wglGetProcAddress resolves names against it. The profile answer
 * is cached per thread, unlike the shared table.
 */
#include "nyx5_gl.h"

#include <cstdint>

#include "gl_version.h"
#include "nyx5_log.h"

NYX5_GLEntryPoints g_nyx5GLEntryPoints = {};

namespace {

struct EntryName {
  const char *name;
  const char *fallback;
};

const EntryName kEntryNames[] = {
#define NYX5_GL_ENTRY_NAME(type, member, name, fallback) {name, fallback},
    NYX5_GL_ENTRY_POINTS(NYX5_GL_ENTRY_NAME)
#undef NYX5_GL_ENTRY_NAME
};

// Stops the build when the list and the count drift apart; NYX5_GetGLEntryPointName uses the count
// as its bound for reading the names.
static_assert(sizeof(kEntryNames) / sizeof(kEntryNames[0]) == kNyx5GLEntryPointCount,
              "the table holds 95 entry points");
static_assert(sizeof(NYX5_GLEntryPoints) == kNyx5GLEntryPointCount * sizeof(void *),
              "the table is 95 pointers and nothing else");

// Some Windows drivers answer 1, 2, 3 or -1 instead of null for a name they
// do not know; such a value must never be called.
PROC GetProcAddressChecked(const char *name) {
  PROC proc = wglGetProcAddress(name);
  const intptr_t value = reinterpret_cast<intptr_t>(proc);
  if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) return nullptr;
  return proc;
}

PROC LoadEntry(int index) {
  const EntryName &entry = kEntryNames[index];
  PROC proc = GetProcAddressChecked(entry.name);
  // The fallback is tried only after the first name fails, and the log line shows the first name
  // even when the fallback supplied the address.
  if (!proc && entry.fallback) proc = GetProcAddressChecked(entry.fallback);
  if (proc) {
    // The address as the 32-bit program prints it; a 64-bit build shows its
    // low 32 bits.
    g_nyx5Log.logVerbose("- %s INTIALIZED: 0x%8X", entry.name,
                         static_cast<unsigned>(reinterpret_cast<uintptr_t>(proc)));
  } else {
    g_nyx5Log.logVerbose("ERROR: %s  NOT INTIALIZED (NULL)", entry.name);
  }
  return proc;
}

template <typename T>
void Store(T &field, PROC proc) {
  field = reinterpret_cast<T>(reinterpret_cast<void *>(proc));
}

// What this thread learnt about its current context (see
// NYX5_IsCoreProfileOpenGL).
thread_local HGLRC t_factsContext = nullptr;
thread_local bool t_factsCore = false;

}  // namespace

const char *NYX5_GetGLEntryPointName(int index) {
  if (index < 0 || index >= kNyx5GLEntryPointCount) return nullptr;
  return kEntryNames[index].name;
}

bool NYX5_InitializeOpenGLFunc() {
  g_nyx5Log.logVerbose("NYX5_InitializeOpenGLFunc() - Loading OpenGL fubnctions entry points...");
  int index = 0;
// Each expansion is a statement of its own, so index++ runs in list order and pairs each field
// with its own name; a failed entry stores null over any earlier value.
#define NYX5_GL_ENTRY_LOAD(type, member, name, fallback) Store(g_nyx5GLEntryPoints.member, LoadEntry(index++));
  NYX5_GL_ENTRY_POINTS(NYX5_GL_ENTRY_LOAD)
#undef NYX5_GL_ENTRY_LOAD
  return true;
}

void NYX5_CheckOpenGLError() {
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) {
    g_nyx5Log.log("(NYX5) OpenGL error: 0 (no error)");
  } else {
    g_nyx5Log.log("(NYX5) OpenGL error: %d", static_cast<int>(error));
  }
}

bool NYX5_IsCoreProfileOpenGL() {
  HGLRC context = wglGetCurrentContext();
  if (!context) return false;
  if (context != t_factsContext) {
    // Stored before the queries, so a context that cannot be asked is remembered as false too.
    // Only the latest context is kept: switching back to an earlier one asks again.
    t_factsContext = context;
    t_factsCore = false;
    int major = 0, minor = 0;
    bool needsQuery = false;
    // The profile mask exists from 3.2 on; asking an older context would
    // leave an error behind.
    if (NYX5_ParseGLVersionText(reinterpret_cast<const char *>(glGetString(GL_VERSION)), &major,
                                &minor, &needsQuery) &&
        needsQuery) {
      glGetIntegerv(GL_MAJOR_VERSION, &major);
      glGetIntegerv(GL_MINOR_VERSION, &minor);
      // 3.1 stops here as not core; 3.2 and 4.0 go on to the mask.
      if (major > 3 || (major == 3 && minor >= 2)) {
        GLint mask = 0;
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
        t_factsCore = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
      }
    }
  }
  return t_factsCore;
}

void NYX5_ForgetOpenGLContextFacts() {
  t_factsContext = nullptr;
  t_factsCore = false;
}
