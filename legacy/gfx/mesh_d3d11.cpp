// Direct3D 11 draw path of cMesh.
#include <d3d11.h>

#include <cstring>
#include <vector>

#include "com_release.h"
#include "mesh.h"

namespace {

// Packs vertex i as eight floats: position xyz, normal xyz, texcoord xy. Zeros stand in for a
// missing array, which keeps the stride at 32 bytes for every mesh.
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

bool cMesh::bindD3D11() {
  if (!device11) return false;
  // This is a selector and not a byte count: 2 means 32-bit indices, anything else 16-bit.
  const bool wide = indexSize == 2;
  if (!vertexBuffer11 || !indexBuffer11) {
    // Reached when at least one buffer is missing; a remaining one is dropped so that its pointer
    // is not overwritten while it still holds a reference.
    releaseD3D11();
    const void *indices = wide ? static_cast<const void *>(indices32) : static_cast<const void *>(indices16);
    // An empty mesh fails here, before any buffer is created.
    if (vertexCount == 0 || faceCount == 0 || !indices) return false;
    // A temporary interleaved copy for the initial data (init only).
    std::vector<float> vertices(static_cast<size_t>(vertexCount) * 8);
    for (uint32_t i = 0; i < vertexCount; ++i) PackVertex(*this, i, &vertices[8 * static_cast<size_t>(i)]);
    D3D11_BUFFER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.ByteWidth = vertexCount * 32;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    D3D11_SUBRESOURCE_DATA init;
    std::memset(&init, 0, sizeof init);
    init.pSysMem = vertices.data();
    bool ok = SUCCEEDED(device11->CreateBuffer(&desc, &init, &vertexBuffer11));
    desc.ByteWidth = faceCount * (wide ? 12 : 6);
    desc.BindFlags = D3D11_BIND_INDEX_BUFFER;
    init.pSysMem = indices;
    // After a failed vertex buffer the short circuit skips this creation, and the block below
    // drops whatever was made.
    ok = ok && SUCCEEDED(device11->CreateBuffer(&desc, &init, &indexBuffer11));
    if (!ok) {
      releaseD3D11();
      return false;
    }
  }
  // Everything below goes to the device's immediate context.
  ID3D11DeviceContext *context = nullptr;
  // GetImmediateContext adds a reference to the context it returns, so it is balanced by the
  // Release before returning.
  device11->GetImmediateContext(&context);
  if (!context) return false;
  const UINT stride = 32, offset = 0;
  context->IASetVertexBuffers(0, 1, &vertexBuffer11, &stride, &offset);
  context->IASetIndexBuffer(indexBuffer11, wide ? DXGI_FORMAT_R32_UINT : DXGI_FORMAT_R16_UINT, 0);
  context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  context->Release();
  return true;
}

// Relies on the input state left on the immediate context by bindD3D11; it binds nothing itself.
bool cMesh::drawD3D11() {
  if (!device11) return false;
  ID3D11DeviceContext *context = nullptr;
  device11->GetImmediateContext(&context);
  if (!context) return false;
  context->DrawIndexed(faceCount * 3, 0, 0);
  context->Release();
  return true;
}

// The short circuit keeps a failed bind from drawing with the geometry of an earlier mesh.
bool cMesh::renderD3D11() {
  return bindD3D11() && drawD3D11();
}

// ---------------------------------------------------------------- release

void cMesh::releaseD3D11() {
  SafeRelease(vertexBuffer11);
  SafeRelease(indexBuffer11);
}
