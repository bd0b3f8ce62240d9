// Direct3D 9 draw path of cMesh.
#include <d3d9.h>

#include <cstring>

#include "com_release.h"
#include "mesh.h"

namespace {

// Position, normal and texcoord of vertex i: the 32-byte Direct3D vertex.
void PackVertex(const cMesh &m, uint32_t i, float *out) {
  // Missing arrays are replaced by constants, so the fixed 32-byte layout holds for a mesh that
  // has positions alone. The w of each vector is not stored.
  const vec4 p = m.positions ? m.positions[i] : vec4{0, 0, 0, 1};
  const vec4 n = m.normals ? m.normals[i] : vec4{0, 0, 0, 0};
  const vec4 t = m.texcoords ? m.texcoords[i] : vec4{0, 0, 0, 0};
  const float v[8] = {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y};
  std::memcpy(out, v, sizeof v);
}

}  // namespace

// ---------------------------------------------------------------- create

// (The buffers are made by the first draw.)

// ---------------------------------------------------------------- draw

bool cMesh::renderD3D9() {
  if (!device9) return false;
  // Both buffers are made and filled together; once they exist, later calls go straight to the
  // draw.
  if (!vertexBuffer9 || !indexBuffer9) {
    releaseD3D9();
    const bool wide = indexSize == 2;
    const void *indices = wide ? static_cast<const void *>(indices32) : static_cast<const void *>(indices16);
    if (vertexCount == 0 || faceCount == 0 || !indices) return false;
    const UINT vertexBytes = vertexCount * 32;
    // A face is three indices: 12 bytes when they are 32-bit, 6 when they are 16-bit.
    const UINT indexBytes = faceCount * (wide ? 12 : 6);
    if (FAILED(device9->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                           &vertexBuffer9, nullptr)) ||
        FAILED(device9->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                          D3DPOOL_MANAGED, &indexBuffer9, nullptr))) {
      // The vertex buffer may already exist when the index buffer fails. Both are dropped here and
      // on a failed Lock, since a buffer left unfilled would pass the test above on the next call.
      releaseD3D9();
      return false;
    }
    void *data = nullptr;
    // An offset and size of zero lock the whole buffer.
    if (FAILED(vertexBuffer9->Lock(0, 0, &data, 0))) {
      releaseD3D9();
      return false;
    }
    // Eight floats per vertex, so vertex 3 starts at float 24, which is byte 96.
    for (uint32_t i = 0; i < vertexCount; ++i) PackVertex(*this, i, static_cast<float *>(data) + 8 * i);
    vertexBuffer9->Unlock();
    if (FAILED(indexBuffer9->Lock(0, 0, &data, 0))) {
      releaseD3D9();
      return false;
    }
    std::memcpy(data, indices, indexBytes);
    indexBuffer9->Unlock();
  }
  // The stride has to match what PackVertex writes. The stream and indices stay set on the device
  // after the draw.
  device9->SetStreamSource(0, vertexBuffer9, 0, 32);
  device9->SetIndices(indexBuffer9);
  return SUCCEEDED(device9->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, vertexCount, 0, faceCount));
}

// ---------------------------------------------------------------- release

void cMesh::releaseD3D9() {
  // Also called from renderD3D9 when just one of the buffers exists.
  SafeRelease(vertexBuffer9);
  SafeRelease(indexBuffer9);
}
