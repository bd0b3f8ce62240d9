// Direct3D 9 path of cPolyline: the screen positions through the project's
// line (Wine's ID3DXLine::Draw is not implemented).
#include <d3d9.h>
#include <d3dx9.h>

#include "com_release.h"
#include "font.h"
#include "line9.h"
#include "polyline.h"

// ---------------------------------------------------------------- create

// (The line is made by the first draw.)

// ---------------------------------------------------------------- draw

void cPolyline::drawD3D9(uint32_t first, uint32_t last) {
  if (!device9 || !screenPositions) return;
  const uint32_t end = (last == 0 || last > count) ? count : last;
  if (first >= end || end - first < 2) return;
  if (!line9 && FAILED(d3dx::CreateLine9(device9, &line9))) {
    line9 = nullptr;
    return;
  }
  const D3DCOLOR colour =
      D3DCOLOR_ARGB(cFont::colorByteD3D9(color[3]), cFont::colorByteD3D9(color[0]),
                    cFont::colorByteD3D9(color[1]), cFont::colorByteD3D9(color[2]));
  line9->Begin();
  line9->Draw(reinterpret_cast<const D3DXVECTOR2 *>(screenPositions + 2 * first), end - first, colour);
  line9->End();
}

// ---------------------------------------------------------------- release

void cPolyline::releaseD3D9() {
  SafeRelease(line9);
}
