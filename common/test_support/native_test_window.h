// A visible native window of a test with a client area of width x height,
// for the engine windows that the test makes on it (the engine stand-in's
// tests and the scene runs of emberon_data_x64).
#pragma once

#include <windows.h>

class NativeTestWindow {
public:
  NativeTestWindow(int width, int height) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "qel_native_test_window";
    RegisterClassA(&windowClass);
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    handle = CreateWindowA("qel_native_test_window", "engine test", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, windowClass.hInstance, nullptr);
    ShowWindow(handle, SW_SHOWNOACTIVATE);
    Pump();
  }
  ~NativeTestWindow() { DestroyWindow(handle); }
  NativeTestWindow(const NativeTestWindow &) = delete;
  NativeTestWindow &operator=(const NativeTestWindow &) = delete;
  static void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
  }
  HWND handle;
};
