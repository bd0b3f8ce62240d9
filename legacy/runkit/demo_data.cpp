#include "demo_data.h"

#include "emdata_binding.h"
#include "mesh.h"

#include <mutex>

namespace {

const DataLibraryBinding *g_override = nullptr;
std::mutex g_bindLock;

}  // namespace

const DataLibraryBinding *DemoData() {
  if (g_override) return g_override;
  // The program's own binding, so that its unbind at exit frees the library;
  // bound here only where no start-up did it.
  std::lock_guard<std::mutex> lock(g_bindLock);
  if (!g_emdataBinding.module)
    BindDataLibrary("emdata.dll", kEmdataExportNames, &g_emdataBinding);
  return g_emdataBinding.module ? &g_emdataBinding : nullptr;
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

// A data-library mesh into a cMesh: positions scaled (x also by 0.8),
// normals, texture coordinates, faces. False when the mesh is missing or
// names a vertex it does not have, or its arrays cannot be allocated (the
// mesh is then empty).
bool FillMeshFromData(cMesh *mesh, const char *key, float s) {
  int nv = 0, nf = 0;
  const MeshVertex *v = nullptr;
  const MeshFace *f = nullptr;
  if (!GetDemoMesh(key, &nv, &nf, &v, &f)) return false;
  for (int k = 0; k < nf; ++k) {
    if (f[k].i0 >= static_cast<uint32_t>(nv) || f[k].i1 >= static_cast<uint32_t>(nv) ||
        f[k].i2 >= static_cast<uint32_t>(nv))
      return false;
  }
  mesh->freeArrays();
  if (!mesh->allocVertices(static_cast<uint32_t>(nv)) || !mesh->allocFaces(static_cast<uint32_t>(nf), false)) {
    mesh->freeArrays();
    return false;
  }
  for (int i = 0; i < nv; ++i) {
    mesh->positions[i] = vec4{v[i].x * s * 0.8f, v[i].y * s, v[i].z * s, 1.0f};
    mesh->normals[i] = vec4{v[i].nx, v[i].ny, v[i].nz, 0.0f};
    mesh->texcoords[i] = vec4{v[i].u, v[i].v, 0.0f, 0.0f};
  }
  for (int k = 0; k < nf; ++k) {
    if (mesh->indexSize == 2) {
      mesh->indices32[3 * k] = f[k].i0;
      mesh->indices32[3 * k + 1] = f[k].i1;
      mesh->indices32[3 * k + 2] = f[k].i2;
    } else {
      mesh->indices16[3 * k] = static_cast<uint16_t>(f[k].i0);
      mesh->indices16[3 * k + 1] = static_cast<uint16_t>(f[k].i1);
      mesh->indices16[3 * k + 2] = static_cast<uint16_t>(f[k].i2);
    }
  }
  return true;
}
