/*
 * Linear key search over a table that the caller supplies, in two layers. FindBlob and FindMesh
 * return the first entry accepted by KeyMatches, and the six accessors below them each run one
 * such search and read one field. No result is remembered between calls, so a size belongs to a
 * data pointer only when both calls got the same table and key.
 */
#include "lookup.h"

#include <cstring>

namespace datalib {

// strncmp also compares the terminator, so below the limit a prefix is no match: "VEXA_LOGO_0"
// differs from "VEXA_LOGO_03" at index 11, where one string has ended.
bool KeyMatches(const char* key, const char* entryKey) {
  // The callers never pass a null key; answering "not found" costs nothing
  // and keeps a stray null from crashing the program inside the library.
  return key != nullptr && std::strncmp(key, entryKey, kKeyCompareLength) == 0;
}

const BlobEntry* FindBlob(const BlobEntry* table, std::size_t count, const char* key) {
  for (std::size_t i = 0; i < count; ++i)
    if (KeyMatches(key, table[i].key)) return &table[i];
  return nullptr;
}

const MeshEntry* FindMesh(const MeshEntry* table, std::size_t count, const char* key) {
  for (std::size_t i = 0; i < count; ++i)
    if (KeyMatches(key, table[i].key)) return &table[i];
  return nullptr;
}

int BlobSize(const BlobEntry* table, std::size_t count, const char* key) {
  const BlobEntry* e = FindBlob(table, count, key);
  return e ? static_cast<int>(e->size) : 0;
}

const void* BlobData(const BlobEntry* table, std::size_t count, const char* key) {
  const BlobEntry* e = FindBlob(table, count, key);
  return e ? e->data : nullptr;
}

int MeshVertexCount(const MeshEntry* table, std::size_t count, const char* key) {
  const MeshEntry* e = FindMesh(table, count, key);
  return e ? static_cast<int>(e->vertexCount) : 0;
}

int MeshFaceCount(const MeshEntry* table, std::size_t count, const char* key) {
  const MeshEntry* e = FindMesh(table, count, key);
  return e ? static_cast<int>(e->faceCount) : 0;
}

const MeshVertex* MeshVertices(const MeshEntry* table, std::size_t count, const char* key) {
  const MeshEntry* e = FindMesh(table, count, key);
  return e ? e->vertices : nullptr;
}

const MeshFace* MeshFaces(const MeshEntry* table, std::size_t count, const char* key) {
  const MeshEntry* e = FindMesh(table, count, key);
  return e ? e->faces : nullptr;
}

}  // namespace datalib
