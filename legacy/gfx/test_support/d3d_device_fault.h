// Makes one creation on the next Direct3D 10 or 11 device that a render
// window makes fail, through the render window's device hook: the n-th call
// of one creation method returns E_OUTOFMEMORY and nulls its out-pointer, as
// a device that is out of memory does. The device's method table is copied
// and one entry replaced, for that object alone; the copy outlives the
// device, which keeps working through it. One fault at a time, set up and
// removed on the thread that starts the run; the hook itself runs on the
// thread that creates the window.
#pragma once

#include <d3d10.h>
#include <d3d11.h>

#include <atomic>

#include "render_window.h"

namespace d3dtest {

// Slots of the creation methods in the interfaces' method tables (the order
// of d3d10.h and d3d11.h; IUnknown's three come first).
enum DeviceSlot {
  kCreateBuffer10 = 71,
  kCreateTexture2D10 = 73,
  kCreateDepthStencilView10 = 77,
  kCreateBlendState10 = 83,
  kCreateDepthStencilState10 = 84,
  kCreateRasterizerState10 = 85,
  kCreateSamplerState10 = 86,
  kCreateBuffer11 = 3,
  kCreateTexture2D11 = 5,
  kCreateDepthStencilView11 = 10,
  kCreateBlendState11 = 20,
  kCreateDepthStencilState11 = 21,
  kCreateRasterizerState11 = 22,
  kCreateSamplerState11 = 23,
};

class DeviceFault {
public:
  // The failAt-th call (from 1) of the method in slot fails on the next
  // device of api (10 or 11); with failAt 0 none does until failNext. When
  // watched is given, its device context is noted as the device is made.
  DeviceFault(int api, int slot, int failAt, const NYX5_RenderWindow *watched = nullptr) {
    State &s = state();
    s.slot = slot;
    s.failAt = failAt;
    s.calls = 0;
    s.watched = watched;
    s.dc = nullptr;
    hook_.device10 = api == 10 ? &Hook10 : nullptr;
    hook_.device11 = api == 11 ? &Hook11 : nullptr;
    NYX5_SetD3DDeviceHookForTesting(&hook_);
  }
  ~DeviceFault() { NYX5_SetD3DDeviceHookForTesting(nullptr); }
  DeviceFault(const DeviceFault &) = delete;
  DeviceFault &operator=(const DeviceFault &) = delete;

  // The method's next call fails (once).
  void failNext() { state().failAt = state().calls.load() + 1; }
  // Calls of the method so far (the failing one included).
  int calls() const { return state().calls.load(); }
  // The watched window's device context when its device was made.
  HDC deviceContext() const { return state().dc; }

private:
  struct State {
    int slot = 0;
    int failAt = 0;
    std::atomic<int> calls{0};
    const NYX5_RenderWindow *watched = nullptr;
    HDC dc = nullptr;
    void *original = nullptr;
    void *table[128] = {};  // the copy the patched device uses
  };
  static State &state() {
    static State s;
    return s;
  }

  // Buffer, texture and view creations take three arguments after the
  // object, the state creations two; every one is a pointer, the last the
  // out-pointer.
  static bool ThreeArguments(int slot) {
    return slot == kCreateBuffer10 || slot == kCreateBuffer11 || slot == kCreateTexture2D10 || slot == kCreateDepthStencilView10 || slot == kCreateTexture2D11 ||
           slot == kCreateDepthStencilView11;
  }
  static bool Fails() {
    State &s = state();
    return ++s.calls == s.failAt;
  }
  static HRESULT STDMETHODCALLTYPE Create2(void *self, const void *desc, void **out) {
    if (Fails()) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
    typedef HRESULT(STDMETHODCALLTYPE * Fn)(void *, const void *, void **);
    return reinterpret_cast<Fn>(state().original)(self, desc, out);
  }
  static HRESULT STDMETHODCALLTYPE Create3(void *self, void *first, const void *second, void **out) {
    if (Fails()) {
      *out = nullptr;
      return E_OUTOFMEMORY;
    }
    typedef HRESULT(STDMETHODCALLTYPE * Fn)(void *, void *, const void *, void **);
    return reinterpret_cast<Fn>(state().original)(self, first, second, out);
  }
  static void Patch(void *device, int entries) {
    State &s = state();
    if (s.watched) s.dc = s.watched->dc;
    void ***object = static_cast<void ***>(device);
    for (int i = 0; i < entries; ++i) s.table[i] = (*object)[i];
    s.original = s.table[s.slot];
    s.table[s.slot] = ThreeArguments(s.slot) ? reinterpret_cast<void *>(&Create3) : reinterpret_cast<void *>(&Create2);
    *object = s.table;
  }
  // ID3D10Device has 98 methods, ID3D11Device 43.
  static void Hook10(ID3D10Device *device) { Patch(device, 98); }
  static void Hook11(ID3D11Device *device) { Patch(device, 43); }

  NYX5_D3DDeviceHook hook_{};
};

}  // namespace d3dtest
