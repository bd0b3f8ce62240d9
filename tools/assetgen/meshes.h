// The two data-library meshes, as triangle soups in the library's record
// layout: face k uses the vertices 3k, 3k + 1 and 3k + 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mesh_record.h"

namespace assetgen {

struct MeshSoup {
  std::vector<MeshVertex> vertices;  // 3 per face
  std::vector<MeshFace> faces;
};

// "emblem": the word VEXA extruded inside a rounded frame, about 8 x 3 x 0.5
// units, front towards +z. "board": a graphics board seen from its fan side,
// about 215 x 95 x 35 units (millimetres), front towards +z. The shape is
// refined (longest edges halved) until it has exactly `faceCount` faces.
// False for an unknown name or a count below the shape's own.
bool BuildMesh(const std::string& name, uint32_t faceCount, MeshSoup* out);

}  // namespace assetgen
