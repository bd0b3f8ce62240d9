// The demos' view of the program's data library emdata: blobs and meshes by
// key. The demos bind emdata.dll themselves (the module the shell loaded at
// start-up, found the usual way), so they work the same in the program and
// in test programs; a test can install its own table instead.
#pragma once

#include "data_library_binding.h"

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
