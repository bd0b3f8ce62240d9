/*
 * Maps a numeric code to a display name and a display name to the scene a test start needs. The
 * two tables are joined by the name alone: the display_name of the row from find_test_by_code is
 * the key for find_test_scene, so a name has to be spelled the same in both. Lookups scan from the
 * top and return pointers into these constant tables, so nothing is freed by the caller.
 */
#include "test_catalog.h"

#include <cstring>

// The scans stop at the null code, so a new row goes above the end row.
const TestCatalogEntry TestCatalog[] = {
    {"1006", "GPU core burner v2 (Varaz Udidi)"},
    {"1005", "GPU core burner (Furry Vexa)"},
    {"1000", "GPU core burner (Varaz Udidi)"},
    {"1001", "GPU memory burner (1024MB)"},
    {"1002", "GPU memory burner (2048MB)"},
    {"1003", "GPU memory burner (3072MB)"},
    {"1200", "PhysX 3 Fluids (GPU)"},
    {"1201", "PhysX 3 Fluids (CPU)"},
    {"1202", "PhysX 3 Rigid Bodies (CPU)"},
    {"1010", "Vexa HSD (HdrShadowDof)"},
    {"1020", "Tessellation burner"},
    {"1021", "Tessellated Spheres (X32)"},
    {"1022", "Tessellated Spheres (X64)"},
    {"1100", "Dovad er Ezuva v1.0 (piece of cake)"},
    {"1101", "Dovad er Ezuva v1.0 (let's rock)"},
    {"1102", "Dovad er Ezuva v1.0 (nightmare)"},
    {nullptr, nullptr},
};

int test_catalog_size() {
  int n = 0;
  while (TestCatalog[n].code != nullptr)
    ++n;
  return n;
}

const TestCatalogEntry *find_test_by_code(const char *code) {
  if (code == nullptr)
    return nullptr;
  for (const TestCatalogEntry *row = TestCatalog; row->code != nullptr; ++row) {
    // The comparison runs through the terminator, so "10" does not match "1022" and an empty code
    // matches no row.
    if (std::strncmp(row->code, code, 127) == 0)
      return row;
  }
  return nullptr;
}

namespace {

// Tessellation rows, fur rows 2, 0, 1, memory rows, rows 8, 6, 7, 9, lakes rows.
const TestScene kTestScenes[] = {
    {"Tessellation burner", "XML_TESSELLATION", "x16", -1},
    {"Tessellated Spheres (X32)", "XML_TESSELLATION", "x32", -1},
    {"Tessellated Spheres (X64)", "XML_TESSELLATION", "x64", -1},
    {"GPU core burner (Varaz Udidi)", "XML_GPU_BURNER_TUFTOR", "varaz_udidi", 0},
    {"GPU core burner v2 (Varaz Udidi)", "XML_GPU_BURNER_TUFTOR", "varaz_udidi | furball", 0},
    {"GPU core burner (Furry Vexa)", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 0},
    {"GPU memory burner (1024MB)", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 1024},
    {"GPU memory burner (2048MB)", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 2048},
    {"GPU memory burner (3072MB)", "XML_GPU_BURNER_TUFTOR", "furry_vexa", 3072},
    {"PhysX 3 Rigid Bodies (CPU)", "XML_PHYSX3_RIGID_BODY_V1", "physx_cpu", -1},
    {"PhysX 3 Fluids (GPU)", "XML_PHYSX3_FLUIDS_V1", "physx_gpu", -1},
    {"PhysX 3 Fluids (CPU)", "XML_PHYSX3_FLUIDS_V1", "physx_cpu", -1},
    {"Vexa HSD (HdrShadowDof)", "XML_HDR_SHADOW_DOF", nullptr, -1},
    {"Dovad er Ezuva v1.0 (piece of cake)", "XML_DOVAD_ER_EZUVA_V1", "x16", -1},
    {"Dovad er Ezuva v1.0 (let's rock)", "XML_DOVAD_ER_EZUVA_V1", "x32", -1},
    {"Dovad er Ezuva v1.0 (nightmare)", "XML_DOVAD_ER_EZUVA_V1", "x64", -1},
};

}  // namespace

// Returns the first match: "Tessellated Spheres (X64)" gives XML_TESSELLATION, "x64" and -1. Names
// that differ only after character 63 would count as equal, so display names have to stay within
// that length.
const TestScene *find_test_scene(const char *displayName) {
  if (displayName == nullptr)
    return nullptr;
  for (const TestScene &row : kTestScenes) {
    if (std::strncmp(row.display_name, displayName, 63) == 0)
      return &row;
  }
  return nullptr;
}

// These texts are keys that apply_preset compares; the sizes written in them are not parsed.
// Changing "1280x720" here would leave the applied size as it is in kPresetValues.
const char kPresetCustom[] = "Custom";
const char kPresetPerformance[] = "Performance (1280x720 FS, AA:off)";
const char kPresetExtremeFhd[] = "Extreme FHD (1920x1080 FS, AA:4X MSAA)";
const char kPresetExtremeWqhd[] = "Extreme WQHD (2560x1440 FS, AA:8X MSAA)";
