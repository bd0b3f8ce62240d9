#include "demo_data.h"

#include <mutex>

namespace {

const DataLibraryBinding *g_override = nullptr;
DataLibraryBinding g_bound;
bool g_boundOk = false;
std::once_flag g_bindOnce;

}  // namespace

const DataLibraryBinding *DemoData() {
  if (g_override) return g_override;
  std::call_once(g_bindOnce, [] {
    g_boundOk = BindDataLibrary("emdata.dll", kEmdataExportNames, &g_bound) ==
                DataLibraryBindResult::kOk;
  });
  return g_boundOk ? &g_bound : nullptr;
}

void SetDemoDataForTesting(const DataLibraryBinding *binding) { g_override = binding; }

bool GetDemoBlob(const char *key, const unsigned char **data, int *size) {
  const DataLibraryBinding *lib = DemoData();
  if (!lib || !key) return false;
  const int n = lib->blobSize(key);
  const void *p = lib->blobData(key);
  if (n <= 0 || !p) return false;
  *data = static_cast<const unsigned char *>(p);
  *size = n;
  return true;
}

bool GetDemoMesh(const char *key, int *vertexCount, int *faceCount, const MeshVertex **vertices,
                 const MeshFace **faces) {
  const DataLibraryBinding *lib = DemoData();
  if (!lib || !key) return false;
  const int nv = lib->meshVertexCount(key);
  const int nf = lib->meshFaceCount(key);
  const MeshVertex *v = lib->meshVertices(key);
  const MeshFace *f = lib->meshFaces(key);
  if (nv <= 0 || nf <= 0 || !v || !f) return false;
  *vertexCount = nv;
  *faceCount = nf;
  *vertices = v;
  *faces = f;
  return true;
}
