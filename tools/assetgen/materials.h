// Tileable surface materials: one height field per material, from which the
// diffuse, bump and normal maps of a set are all derived, so that the three
// images of a set always agree (a groove is dark in the bump map, bent in
// the normal map and coloured as a groove in the diffuse map).
#pragma once

#include <string>

#include "image.h"

namespace assetgen {

struct MaterialSet {
  Image diffuse;  // colour
  Image bump;     // height as grey, white = high
  Image normal;   // tangent-space normal, (x, y, z) * 0.5 + 0.5, y towards the top of the image
};

// Builds the set of the named style at size x size pixels. Styles: "woven",
// "bricks", "cobbles", "rock", "lava", "scales", "hex", "dunes", "plates",
// "panels", "bark", "tread", "blobs", "slabs", "microbial", "grassy",
// "lakes", "cement", "water". Returns false for an unknown name.
bool BuildMaterialSet(const std::string& style, int size, MaterialSet* out);

// Single colour images of surfaces that have no set: "asphalt", "paving",
// "mossrock", "planks", "ceramic", "brushed", "paintrust", "oldrust",
// "dumpster", "noise", "plastic_grooves", "fur_warm", "fur_core", "fur_mem",
// "fur_multi", "fur_blue". Returns false for an unknown name.
bool BuildSurface(const std::string& style, int width, int height, Image* out);

}  // namespace assetgen
