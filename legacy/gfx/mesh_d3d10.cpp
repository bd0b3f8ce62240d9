// Direct3D 10 draw path of cMesh.
#include <d3d10.h>

#include <cstring>
#include <vector>

#include "com_release.h"
#include "mesh.h"

namespace {

// Packs vertex i as eight floats: position xyz, normal xyz, texcoord xy. The fourth component of
// each vector is dropped, and a missing array gives zeros, so the layout stays 32 bytes whichever
// arrays the mesh has. out must have room for eight floats.
void PackVertex(const cMesh &m, uint32_t i, float *out) {
  const vec4 p = m.positions ? m.positions[i] : vec4{0, 0, 0, 1};
  const vec4 n = m.normals ? m.normals[i] : vec4{0, 0, 0, 0};
  const vec4 t = m.texcoords ? m.texcoords[i] : vec4{0, 0, 0, 0};
  const float v[8] = {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y};
  std::memcpy(out, v, sizeof v);
}

}  // namespace

// ---------------------------------------------------------------- create

// (The buffers are made by the first bind.)

// ---------------------------------------------------------------- draw

bool cMesh::bindD3D10() {
  if (!device10) return false;
  // indexSize 2 selects the 32-bit index array; any other value selects the 16-bit one.
  const bool wide = indexSize == 2;
  if (!vertexBuffer10 || !indexBuffer10) {
    // One of the two buffers may still exist, so both are dropped before CreateBuffer writes new
    // pointers over them.
    releaseD3D10();
    const void *indices = wide ? static_cast<const void *>(indices32) : static_cast<const void *>(indices16);
    if (vertexCount == 0 || faceCount == 0 || !indices) return false;
    // A temporary interleaved copy for the initial data (init only).
    std::vector<float> vertices(static_cast<size_t>(vertexCount) * 8);
    for (uint32_t i = 0; i < vertexCount; ++i) PackVertex(*this, i, &vertices[8 * static_cast<size_t>(i)]);
    D3D10_BUFFER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.ByteWidth = vertexCount * 32;
    desc.Usage = D3D10_USAGE_DEFAULT;
    desc.BindFlags = D3D10_BIND_VERTEX_BUFFER;
    D3D10_SUBRESOURCE_DATA init;
    std::memset(&init, 0, sizeof init);
    init.pSysMem = vertices.data();
    bool ok = SUCCEEDED(device10->CreateBuffer(&desc, &init, &vertexBuffer10));
    // Three indices per face, 4 or 2 bytes each: 100 faces take 1200 or 600 bytes.
    desc.ByteWidth = faceCount * (wide ? 12 : 6);
    desc.BindFlags = D3D10_BIND_INDEX_BUFFER;
    init.pSysMem = indices;
    ok = ok && SUCCEEDED(device10->CreateBuffer(&desc, &init, &indexBuffer10));
    // If either creation failed, neither buffer is kept, so a later bind starts from the arrays
    // again.
    if (!ok) {
      releaseD3D10();
      return false;
    }
  }
  const UINT stride = 32, offset = 0;
  device10->IASetVertexBuffers(0, 1, &vertexBuffer10, &stride, &offset);
  device10->IASetIndexBuffer(indexBuffer10, wide ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT, 0);
  device10->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  return true;
}

// Draws with whatever buffers are bound on the device, so it must follow a successful bindD3D10
// with no other geometry bound in between.
bool cMesh::drawD3D10() {
  if (!device10) return false;
  device10->DrawIndexed(faceCount * 3, 0, 0);
  return true;
}

// ---------------------------------------------------------------- release

void cMesh::releaseD3D10() {
  SafeRelease(vertexBuffer10);
  SafeRelease(indexBuffer10);
}
