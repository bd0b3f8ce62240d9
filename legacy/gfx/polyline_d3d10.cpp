// Direct3D 10 path of cPolyline: one line strip from a dynamic vertex
// buffer of position and colour (28 bytes a point).
#include <d3d10.h>

#include <cstring>

#include "com_release.h"
#include "polyline.h"

// ---------------------------------------------------------------- create

// (The buffer is made by the first draw, and made again when the point count
// has outgrown it.)

// ---------------------------------------------------------------- draw

void cPolyline::drawD3D10(uint32_t first, uint32_t last) {
  if (!device10 || !points) return;
  const uint32_t end = (last == 0 || last > count) ? count : last;
  if (first >= end) return;
  if (!vertexBuffer10 || vertexCapacity10 < count) {
    releaseD3D10();
    D3D10_BUFFER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.ByteWidth = count * 28;
    desc.Usage = D3D10_USAGE_DYNAMIC;
    desc.BindFlags = D3D10_BIND_VERTEX_BUFFER;
    desc.CPUAccessFlags = D3D10_CPU_ACCESS_WRITE;
    if (FAILED(device10->CreateBuffer(&desc, nullptr, &vertexBuffer10))) {
      vertexBuffer10 = nullptr;
      return;
    }
    vertexCapacity10 = count;
  }
  void *mapped = nullptr;
  if (FAILED(vertexBuffer10->Map(D3D10_MAP_WRITE_DISCARD, 0, &mapped)) || !mapped) return;
  float *v = static_cast<float *>(mapped);
  for (uint32_t i = 0; i < count; ++i, v += 7) {
    const float vertex[7] = {points[i].x, points[i].y, points[i].z, color[0], color[1], color[2], color[3]};
    std::memcpy(v, vertex, sizeof vertex);
  }
  vertexBuffer10->Unmap();
  const UINT stride = 28, offset = 0;
  device10->IASetVertexBuffers(0, 1, &vertexBuffer10, &stride, &offset);
  device10->IASetPrimitiveTopology(D3D10_PRIMITIVE_TOPOLOGY_LINESTRIP);
  device10->Draw(end - first, first);
}

// ---------------------------------------------------------------- release

void cPolyline::releaseD3D10() {
  SafeRelease(vertexBuffer10);
  vertexCapacity10 = 0;
}
