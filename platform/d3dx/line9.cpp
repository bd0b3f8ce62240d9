/*
 * Draws line strips by turning each segment, or each lit stretch of its stipple pattern, into
 * vertices collected in a fixed batch. Draw cuts up the strip, addPiece appends two vertices for a
 * thin line or a six-vertex quad for a wide one, and flush submits the batch. The width decides
 * how the batch is read, so it must not change while vertices are waiting. Begin and End bracket
 * the device state, and Draw calls them itself when no pair is open.
 */
#include "line9.h"

#include <cmath>

namespace d3dx {

Line9::Line9(IDirect3DDevice9 *dev)
    : refs(1), device(dev), saved(nullptr), begun(false), width(1.0f), pattern(0xFFFFFFFFu),
      patternScale(1.0f), batch(), batchCount(0) {
  device->AddRef();
}

Line9::~Line9() {
  if (saved) saved->Release();
  device->Release();
}

ULONG Line9::AddRef() {
  return ++refs;
}

ULONG Line9::Release() {
  ULONG left = --refs;
  if (left == 0) delete this;
  return left;
}

HRESULT Line9::Begin() {
  if (begun) return D3DERR_INVALIDCALL;
  // The state block is created at the first Begin and reused, with Capture refreshing its contents
  // each time. If creation fails, drawing goes on and End has nothing to apply.
  if (!saved && FAILED(device->CreateStateBlock(D3DSBT_ALL, &saved))) saved = nullptr;
  if (saved) saved->Capture();
  device->SetVertexShader(nullptr);
  device->SetPixelShader(nullptr);
  device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  device->SetTexture(0, nullptr);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  begun = true;
  return D3D_OK;
}

HRESULT Line9::End() {
  if (!begun) return D3DERR_INVALIDCALL;
  // Must precede Apply, or the waiting vertices would be drawn with the caller's state.
  flush();
  if (saved) saved->Apply();
  begun = false;
  return D3D_OK;
}

void Line9::flush() {
  if (batchCount == 0) return;
  if (width <= 1.0f) device->DrawPrimitiveUP(D3DPT_LINELIST, batchCount / 2, batch, sizeof(Vertex));
  else device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, batchCount / 3, batch, sizeof(Vertex));
  batchCount = 0;
}

void Line9::addPiece(float x0, float y0, float x1, float y1, D3DCOLOR color) {
  if (width <= 1.0f) {
    // Makes room for the whole piece first, so that no line or quad is split between two draw
    // calls.
    if (batchCount + 2 > kBatch) flush();
    batch[batchCount++] = Vertex{x0, y0, 0.0f, 1.0f, color};
    batch[batchCount++] = Vertex{x1, y1, 0.0f, 1.0f, color};
    return;
  }
  // A quad of the line's width around the piece.
  float dx = x1 - x0, dy = y1 - y0;
  float length = std::sqrt(dx * dx + dy * dy);
  // A piece without length has no direction, and the division below would be by zero.
  if (length <= 0.0f) return;
  // The normal scaled to half the width: from (0,0) to (10,0) at width 4 it is (0,2), so the
  // corners lie at y = 2 and y = -2.
  float nx = -dy / length * width * 0.5f, ny = dx / length * width * 0.5f;
  if (batchCount + 6 > kBatch) flush();
  Vertex a{x0 + nx, y0 + ny, 0.0f, 1.0f, color}, b{x1 + nx, y1 + ny, 0.0f, 1.0f, color};
  Vertex c{x1 - nx, y1 - ny, 0.0f, 1.0f, color}, d{x0 - nx, y0 - ny, 0.0f, 1.0f, color};
  batch[batchCount++] = a;
  batch[batchCount++] = b;
  batch[batchCount++] = c;
  batch[batchCount++] = c;
  batch[batchCount++] = d;
  batch[batchCount++] = a;
}

HRESULT Line9::Draw(const D3DXVECTOR2 *points, DWORD count, D3DCOLOR color) {
  if (!points || count < 2) return D3DERR_INVALIDCALL;
  bool ownBegin = !begun;
  if (ownBegin) Begin();
  const float step = patternScale > 0.0f ? patternScale : 1.0f;
  float travelled = 0.0f;  // along the strip, for the pattern
  for (DWORD i = 0; i + 1 < count; ++i) {
    float x0 = points[i].x, y0 = points[i].y, x1 = points[i + 1].x, y1 = points[i + 1].y;
    if (pattern == 0xFFFFFFFFu) {
      addPiece(x0, y0, x1, y1, color);
      continue;
    }
    float dx = x1 - x0, dy = y1 - y0;
    float length = std::sqrt(dx * dx + dy * dy);
    float at = 0.0f;
    while (at < length) {
      // The pattern bit under the current point and where its cell ends.
      float cell = std::floor((travelled + at) / step);
      // The cell's end, measured from the start of this segment. With step 4, travelled 10 and at
      // 0, the cell is 2 and ends at 3 * 4 - 10 = 2.
      float next = (cell + 1.0f) * step - travelled;
      if (next > length) next = length;
      // Rounding can put the cell's end at or before the current point; stepping on keeps the loop
      // from stalling there. This may pass the segment's end, hence the clamp in t1.
      if (next <= at) next = at + step;
      // The pattern repeats after 32 cells: cell 33 uses bit 1 again.
      unsigned bit = static_cast<unsigned>(static_cast<long long>(cell) & 31);
      if (pattern & (1u << bit)) {
        float t0 = at / length, t1 = (next < length ? next : length) / length;
        addPiece(x0 + dx * t0, y0 + dy * t0, x0 + dx * t1, y0 + dy * t1, color);
      }
      at = next;
    }
    travelled += length;
  }
  if (ownBegin) End();
  else flush();
  return D3D_OK;
}

HRESULT Line9::SetWidth(float w) {
  // Waiting vertices were built for the old width, and flush chooses between lines and triangles
  // by it.
  flush();
  width = w > 0.0f ? w : 1.0f;
  return D3D_OK;
}

HRESULT Line9::SetPattern(DWORD p) {
  pattern = p;
  return D3D_OK;
}

HRESULT Line9::SetPatternScale(float scale) {
  patternScale = scale;
  return D3D_OK;
}

HRESULT Line9::SetGLLines(BOOL) {
  return D3D_OK;
}

HRESULT Line9::SetAntialias(BOOL) {
  return D3D_OK;
}

HRESULT CreateLine9(IDirect3DDevice9 *device, Line9 **line) {
  // The new line starts with one reference, which belongs to the caller. *line is cleared before
  // the device check, so it is null after that failure.
  if (!line) return D3DERR_INVALIDCALL;
  *line = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  *line = new Line9(device);
  return D3D_OK;
}

}  // namespace d3dx
