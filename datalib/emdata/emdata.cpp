// emdata.dll: the data library of the legacy program VexaEmberon.
//
// Six standard-call exports whose decorated names ("_VEXA_EmData_GetSize@4"
// and so on) are part of the interface: the program resolves exactly those
// names. emdata.def gives them with their ordinals; the functions below carry
// fixed assembler names so that one .def serves the 32-bit library and the
// 64-bit build that the x86_64 tree tests.

#include <windows.h>

#include <iterator>

#include "lookup.h"

namespace {
#include "emdata_table.inc"  // kBlobs, kMeshes: generated from emdata_keys.inc
}  // namespace

#define VEXA_EMDATA_STR2(x) #x
#define VEXA_EMDATA_STR(x) VEXA_EMDATA_STR2(x)
#define VEXA_EMDATA_SYMBOL(name) __asm__(VEXA_EMDATA_STR(__USER_LABEL_PREFIX__) #name)

extern "C" {
const void* WINAPI EmDataGetData(const char* key) VEXA_EMDATA_SYMBOL(vexa_emdata_get_data);
int WINAPI EmDataGetSize(const char* key) VEXA_EMDATA_SYMBOL(vexa_emdata_get_size);
const MeshFace* WINAPI EmDataMeshGetFaces(const char* key) VEXA_EMDATA_SYMBOL(vexa_emdata_mesh_get_faces);
int WINAPI EmDataMeshGetNumFaces(const char* key) VEXA_EMDATA_SYMBOL(vexa_emdata_mesh_get_num_faces);
int WINAPI EmDataMeshGetNumVertices(const char* key) VEXA_EMDATA_SYMBOL(vexa_emdata_mesh_get_num_vertices);
const MeshVertex* WINAPI EmDataMeshGetVertices(const char* key) VEXA_EMDATA_SYMBOL(vexa_emdata_mesh_get_vertices);

const void* WINAPI EmDataGetData(const char* key) { return datalib::BlobData(kBlobs, std::size(kBlobs), key); }

int WINAPI EmDataGetSize(const char* key) { return datalib::BlobSize(kBlobs, std::size(kBlobs), key); }

const MeshFace* WINAPI EmDataMeshGetFaces(const char* key) {
  return datalib::MeshFaces(kMeshes, std::size(kMeshes), key);
}

int WINAPI EmDataMeshGetNumFaces(const char* key) { return datalib::MeshFaceCount(kMeshes, std::size(kMeshes), key); }

int WINAPI EmDataMeshGetNumVertices(const char* key) {
  return datalib::MeshVertexCount(kMeshes, std::size(kMeshes), key);
}

const MeshVertex* WINAPI EmDataMeshGetVertices(const char* key) {
  return datalib::MeshVertices(kMeshes, std::size(kMeshes), key);
}

// The library keeps no state: nothing to set up or tear down.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}
