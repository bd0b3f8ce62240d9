#include "test_catalog.h"

#include <cstring>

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
    if (std::strncmp(row->code, code, 127) == 0)
      return row;
  }
  return nullptr;
}
