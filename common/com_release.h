// The one release helper for COM interfaces (Direct3D, DXGI, D3DX objects):
// drops the reference a pointer holds and nulls the pointer, so that a
// second call, or a call on a slot that was never filled, does nothing.
#pragma once

template <class T>
void SafeRelease(T *&p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}
