// emberon_data_x64.dll: the data library of the 64-bit host Vexa_Emberon and
// of the scenes its engine runs. Six plain C exports (emberon_data_x64.def
// fixes their ordinals).

#include <windows.h>

#include <iterator>

#include "lookup.h"

namespace {
#include "emberon_data_x64_table.inc"  // kBlobs, kMeshes: generated from emberon_data_x64_keys.inc
}  // namespace

extern "C" {

const void* data_get_buffer(const char* key) { return datalib::BlobData(kBlobs, std::size(kBlobs), key); }

int data_get_buffer_size(const char* key) { return datalib::BlobSize(kBlobs, std::size(kBlobs), key); }

const MeshFace* mesh_get_faces(const char* key) { return datalib::MeshFaces(kMeshes, std::size(kMeshes), key); }

int mesh_get_num_faces(const char* key) { return datalib::MeshFaceCount(kMeshes, std::size(kMeshes), key); }

int mesh_get_num_vertices(const char* key) { return datalib::MeshVertexCount(kMeshes, std::size(kMeshes), key); }

const MeshVertex* mesh_get_vertices(const char* key) {
  return datalib::MeshVertices(kMeshes, std::size(kMeshes), key);
}

// The library keeps no state: nothing to set up or tear down.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}
