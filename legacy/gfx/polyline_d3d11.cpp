// Direct3D 11 path of cPolyline: one line strip from a dynamic vertex
// buffer of position and colour (28 bytes a point), on the immediate context.
#include <d3d11.h>

#include <cstring>

#include "com_release.h"
#include "polyline.h"

// ---------------------------------------------------------------- create

// (The buffer is made by the first draw, and made again when the point count
// has outgrown it.)

// ---------------------------------------------------------------- draw

void cPolyline::drawD3D11(uint32_t first, uint32_t last) {
  if (!device11 || !points) return;
  const uint32_t end = (last == 0 || last > count) ? count : last;
  if (first >= end) return;
  if (!vertexBuffer11 || vertexCapacity11 < count) {
    releaseD3D11();
    D3D11_BUFFER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.ByteWidth = count * 28;
    desc.Usage = D3D11_USAGE_DYNAMIC;
    desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
    desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (FAILED(device11->CreateBuffer(&desc, nullptr, &vertexBuffer11))) {
      vertexBuffer11 = nullptr;
      return;
    }
    vertexCapacity11 = count;
  }
  ID3D11DeviceContext *context = nullptr;
  device11->GetImmediateContext(&context);
  if (!context) return;
  D3D11_MAPPED_SUBRESOURCE mapped;
  if (FAILED(context->Map(vertexBuffer11, 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped)) || !mapped.pData) {
    context->Release();
    return;
  }
  float *v = static_cast<float *>(mapped.pData);
  for (uint32_t i = 0; i < count; ++i, v += 7) {
    const float vertex[7] = {points[i].x, points[i].y, points[i].z, color[0], color[1], color[2], color[3]};
    std::memcpy(v, vertex, sizeof vertex);
  }
  context->Unmap(vertexBuffer11, 0);
  const UINT stride = 28, offset = 0;
  context->IASetVertexBuffers(0, 1, &vertexBuffer11, &stride, &offset);
  context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP);
  context->Draw(end - first, first);
  context->Release();
}

// ---------------------------------------------------------------- release

void cPolyline::releaseD3D11() {
  SafeRelease(vertexBuffer11);
  vertexCapacity11 = 0;
}
