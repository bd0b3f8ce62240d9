// emberon_data_x64.dll for the damaged-scene checks of tools/reliability.sh:
// the real library (emberon_data_x64_full.dll, a copy beside this one)
// without its scene texts. The host then runs the scene file named with
// "/demofile=", while that scene still finds every image, mesh, font and
// script of the real library.
#include <windows.h>

#include <cstring>

namespace {

// Scene keys ("XML_GPU_BURNER_TUFTOR", ..., "DEMO_3155_0") are answered as
// unknown.
bool IsSceneKey(const char *key) {
  return key != nullptr && (std::strncmp(key, "XML_", 4) == 0 || std::strncmp(key, "DEMO_", 5) == 0);
}

HMODULE FullLibrary() {
  static HMODULE full = [] {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&IsSceneKey), &self);
    char path[MAX_PATH] = "";
    GetModuleFileNameA(self, path, MAX_PATH);
    char *slash = std::strrchr(path, '\\');
    if (slash == nullptr)
      return static_cast<HMODULE>(nullptr);
    std::strcpy(slash + 1, "emberon_data_x64_full.dll");
    return LoadLibraryA(path);
  }();
  return full;
}

template <typename Entry>
Entry Full(const char *name) {
  HMODULE full = FullLibrary();
  return full != nullptr ? reinterpret_cast<Entry>(reinterpret_cast<void *>(GetProcAddress(full, name)))
                         : nullptr;
}

using SizeEntry = int (*)(const char *);
using PointerEntry = const void *(*)(const char *);

int Size(const char *name, const char *key) {
  const SizeEntry entry = Full<SizeEntry>(name);
  return entry != nullptr && !IsSceneKey(key) ? entry(key) : 0;
}

const void *Pointer(const char *name, const char *key) {
  const PointerEntry entry = Full<PointerEntry>(name);
  return entry != nullptr && !IsSceneKey(key) ? entry(key) : nullptr;
}

}  // namespace

extern "C" {

__declspec(dllexport) int data_get_buffer_size(const char *key) { return Size("data_get_buffer_size", key); }
__declspec(dllexport) const void *data_get_buffer(const char *key) { return Pointer("data_get_buffer", key); }
__declspec(dllexport) int mesh_get_num_vertices(const char *key) { return Size("mesh_get_num_vertices", key); }
__declspec(dllexport) int mesh_get_num_faces(const char *key) { return Size("mesh_get_num_faces", key); }
__declspec(dllexport) const void *mesh_get_vertices(const char *key) { return Pointer("mesh_get_vertices", key); }
__declspec(dllexport) const void *mesh_get_faces(const char *key) { return Pointer("mesh_get_faces", key); }

}  // extern "C"
