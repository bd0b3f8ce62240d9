/*
 * Picks a back end from the api code, keeps its result in the created flag and tears everything
 * down again. create() records size and code, then hands the window to a single back end;
 * destroy() runs the teardown of all of them, whichever was created, and the destructor relies on
 * it.
 */
#include "render_window.h"

#include "gl_overlay.h"

NYX5_RenderWindow::NYX5_RenderWindow()
    : width(0), height(0), created(false), api(2), glCurrent(false), glContext(nullptr),
      dc(nullptr), window(nullptr), d3d9(nullptr), device9(nullptr), swapChain(nullptr),
      glCoreProfile(false), orthoMatrix(), overlayGL(nullptr) {
  orthoMatrix.Mat44Ortho(-1, 1, -1, 1, -1, 1);  // identity
}

NYX5_RenderWindow::~NYX5_RenderWindow() {
  destroy();
}

bool NYX5_RenderWindow::create(int /*reserved*/, HWND *windowHandle, int clientWidth,
                               int clientHeight, int apiCode, const char *msaaName,
                               bool coreProfile, bool fullscreen, bool offscreenTarget) {
  width = clientWidth;
  height = clientHeight;
  api = apiCode;
  switch (apiCode) {
    case 2:
      created = createOpenGL(0, windowHandle, clientWidth, clientHeight, msaaName, 2, 0, coreProfile);
      break;
    case 3:
      created = createOpenGL(0, windowHandle, clientWidth, clientHeight, msaaName, 3, 3, coreProfile);
      break;
    case 4:
      created = createOpenGL(0, windowHandle, clientWidth, clientHeight, msaaName, 4, 1, coreProfile);
      break;
    // Direct3D back ends (render_window_d3d9.cpp, _d3d10.cpp, _d3d11.cpp).
    case 9:
      // The handle is dereferenced here, so a null pointer gives false without calling the back
      // end; the OpenGL cases pass the pointer itself on.
      created = windowHandle &&
                createD3D9(*windowHandle, clientWidth, clientHeight, msaaName, fullscreen);
      break;
    case 10:
      created = windowHandle && createD3D10(*windowHandle, clientWidth, clientHeight, msaaName,
                                            fullscreen, offscreenTarget);
      break;
    case 11:
      created = windowHandle && createD3D11(*windowHandle, clientWidth, clientHeight, msaaName,
                                            fullscreen, offscreenTarget);
      break;
    default:
      // No back end for this code: nothing is made, the flag stays.
      return created;
  }
  // Also reached when the back end failed, so window can be set while created is false; an unknown
  // code returns earlier and leaves it unchanged.
  if (windowHandle) window = *windowHandle;
  return created;
}

void NYX5_RenderWindow::destroy() {
  releaseOpenGL();
  releaseD3D9();
  destroyD3D10();
  destroyD3D11();
  created = false;
}
