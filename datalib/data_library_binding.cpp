/*
 * Loads a library and fills a table of function pointers by exported name, all or nothing.
 * BindDataLibrary collects them in a local binding and copies it to the caller only when every
 * name was found; the caller then owns the module until UnbindDataLibrary.
 */
#include "data_library_binding.h"

// In these names @4 is the standard-call suffix for the bytes of arguments: one 32-bit pointer.
const DataLibraryExportNames kEmdataExportNames = {
    "_VEXA_EmData_GetSize@4",           "_VEXA_EmData_GetData@4",
    "_VEXA_EmData_Mesh_GetNumVertices@4", "_VEXA_EmData_Mesh_GetNumFaces@4",
    "_VEXA_EmData_Mesh_GetVertices@4",  "_VEXA_EmData_Mesh_GetFaces@4",
};

const DataLibraryExportNames kEmberonDataX64ExportNames = {
    "data_get_buffer_size",  "data_get_buffer",   "mesh_get_num_vertices",
    "mesh_get_num_faces",    "mesh_get_vertices", "mesh_get_faces",
};

namespace {

// GetProcAddress hands out a generic function pointer; each slot knows its type.
template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn* slot) {
  *slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return *slot != nullptr;
}

}  // namespace

DataLibraryBindResult BindDataLibrary(const char* fileName, const DataLibraryExportNames& names,
                                      DataLibraryBinding* binding) {
  *binding = DataLibraryBinding{};
  HMODULE module = LoadLibraryA(fileName);
  if (!module) return DataLibraryBindResult::kNotLoaded;
  DataLibraryBinding b;
  b.module = module;
  bool ok = Resolve(module, names.blobSize, &b.blobSize);
  // Resolve stands left of && so that it still runs after an earlier name was missing.
  ok = Resolve(module, names.blobData, &b.blobData) && ok;
  ok = Resolve(module, names.meshVertexCount, &b.meshVertexCount) && ok;
  ok = Resolve(module, names.meshFaceCount, &b.meshFaceCount) && ok;
  ok = Resolve(module, names.meshVertices, &b.meshVertices) && ok;
  ok = Resolve(module, names.meshFaces, &b.meshFaces) && ok;
  if (!ok) {
    FreeLibrary(module);
    return DataLibraryBindResult::kEntryMissing;
  }
  *binding = b;
  return DataLibraryBindResult::kOk;
}

void UnbindDataLibrary(DataLibraryBinding* binding) {
  // Clearing the pointers afterwards keeps a second call from freeing the module again.
  if (binding->module) FreeLibrary(binding->module);
  *binding = DataLibraryBinding{};
}
