// A program's binding of one data library: the module and its six entry
// points, resolved by name.
//
// The legacy program binds emdata.dll with the decorated standard-call names
// (kEmdataExportNames) once at start-up; the 64-bit host binds
// emberon_data_x64.dll with the plain names (kEmberonDataX64ExportNames) when
// its first test starts. Each program shows its own message for the two
// failures that BindDataLibrary reports.
#pragma once

#include <windows.h>

#include "mesh_record.h"

struct DataLibraryExportNames {
  const char* blobSize;
  const char* blobData;
  const char* meshVertexCount;
  const char* meshFaceCount;
  const char* meshVertices;
  const char* meshFaces;
};

extern const DataLibraryExportNames kEmdataExportNames;
extern const DataLibraryExportNames kEmberonDataX64ExportNames;

// The pointers are declared standard-call: that is emdata's convention in
// 32-bit programs, and in 64-bit programs there is only one convention, so the
// same types also fit emberon_data_x64's plain C exports.
struct DataLibraryBinding {
  HMODULE module = nullptr;
  int(WINAPI* blobSize)(const char* key) = nullptr;                       // bytes, 0 when unknown
  const void*(WINAPI* blobData)(const char* key) = nullptr;               // null when unknown
  int(WINAPI* meshVertexCount)(const char* key) = nullptr;                // 0 when unknown
  int(WINAPI* meshFaceCount)(const char* key) = nullptr;                  // 0 when unknown
  const MeshVertex*(WINAPI* meshVertices)(const char* key) = nullptr;     // null when unknown
  const MeshFace*(WINAPI* meshFaces)(const char* key) = nullptr;          // null when unknown
};

enum class DataLibraryBindResult {
  kOk,
  kNotLoaded,     // the library could not be loaded
  kEntryMissing,  // loaded, but one of the six names is missing (the library was freed again)
};

// Loads `fileName` (searched the usual way: the program's folder first) and
// resolves the six names. On any failure *binding is left empty and nothing
// stays loaded.
DataLibraryBindResult BindDataLibrary(const char* fileName, const DataLibraryExportNames& names,
                                      DataLibraryBinding* binding);

// Frees the library and clears the binding; harmless on an empty binding.
void UnbindDataLibrary(DataLibraryBinding* binding);
