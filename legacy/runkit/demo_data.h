// The demos' view of the program's data library emdata: blobs and meshes by
// key, through the program's one binding (g_emdataBinding); a test can
// install its own table instead.
#pragma once

#include "data_library_binding.h"

class cMesh;

// The binding in use; null when emdata cannot be loaded or lacks an entry.
const DataLibraryBinding *DemoData();
// Replaces the binding (null: back to emdata.dll).
void SetDemoDataForTesting(const DataLibraryBinding *binding);

// A blob: its bytes and size; false when the key is missing (size 0 or no
// pointer) or there is no library.
bool GetDemoBlob(const char *key, const unsigned char **data, int *size);
// A mesh: counts and arrays; false when any of them is missing.
bool GetDemoMesh(const char *key, int *vertexCount, int *faceCount, const MeshVertex **vertices,
                 const MeshFace **faces);
// A mesh by key into `mesh`: positions scaled by `scale` (x also by 0.8),
// normals, texture coordinates and faces. False, leaving the mesh empty,
// when the mesh is missing, names a vertex it does not have, or its arrays
// cannot be allocated.
bool FillMeshFromData(cMesh *mesh, const char *key, float scale);
