// Key lookup shared by the data libraries emdata and emberon_data_x64.
//
// Each library holds two constant tables (blobs and meshes) built into its
// image; a lookup walks one table and returns the first entry whose key
// matches. Nothing is allocated, copied or kept: the returned pointers point
// into the library's own data and stay valid while it is loaded, and every
// function may be called from any thread.
#pragma once

#include <cstddef>

#include "mesh_record.h"

namespace datalib {

// Keys are compared over at most this many characters, case-sensitively.
// Every table key is shorter, so a match is an exact match.
constexpr std::size_t kKeyCompareLength = 63;

struct BlobEntry {
  const char* key;
  const unsigned char* data;
  unsigned int size;  // bytes of the whole file
};

struct MeshEntry {
  const char* key;
  const MeshVertex* vertices;
  const MeshFace* faces;
  unsigned int vertexCount;  // three times faceCount
  unsigned int faceCount;
};

// True when `key` equals `entryKey` over the first kKeyCompareLength
// characters. A null key matches nothing.
bool KeyMatches(const char* key, const char* entryKey);

// First entry whose key matches, or null.
const BlobEntry* FindBlob(const BlobEntry* table, std::size_t count, const char* key);
const MeshEntry* FindMesh(const MeshEntry* table, std::size_t count, const char* key);

// The six answers of a data library; 0 or null for a key not in the table.
int BlobSize(const BlobEntry* table, std::size_t count, const char* key);
const void* BlobData(const BlobEntry* table, std::size_t count, const char* key);
int MeshVertexCount(const MeshEntry* table, std::size_t count, const char* key);
int MeshFaceCount(const MeshEntry* table, std::size_t count, const char* key);
const MeshVertex* MeshVertices(const MeshEntry* table, std::size_t count, const char* key);
const MeshFace* MeshFaces(const MeshEntry* table, std::size_t count, const char* key);

}  // namespace datalib
