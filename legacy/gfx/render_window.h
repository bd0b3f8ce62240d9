// NYX5_RenderWindow binds one 3D API to a window that the caller created: an
// OpenGL 2.0, 3.3 or 4.1 context (api codes 2, 3, 4), or a Direct3D device
// with its swap chain (9, 10, 11). It is the first object a demo or a 3D test
// creates, and every call runs on the thread that owns the window.
//
// One class, one source file per API: render_window.cpp (create dispatch,
// destroy, accessors), render_window_gl.cpp (OpenGL), and one file per
// Direct3D back end. API types are only forward-declared here.
#pragma once

#include <windows.h>

#include "matrix.h"
#include "vec4.h"

struct IDirect3D9;
struct IDirect3DDevice9;
struct IDXGISwapChain;
class cNyx5GLOverlay;

class NYX5_RenderWindow {
public:
  // Everything zero, api 2.
  NYX5_RenderWindow();
  // Releases whatever is still held (destroy()).
  ~NYX5_RenderWindow();
  NYX5_RenderWindow(const NYX5_RenderWindow &) = delete;
  NYX5_RenderWindow &operator=(const NYX5_RenderWindow &) = delete;

  // Creates the back end of api on *window, a window of the caller with a
  // client area of width x height: 2 -> OpenGL 2.0, 3 -> 3.3, 4 -> 4.1 (all
  // in the core profile when coreProfile is set; it matters from 3.2 on).
  // The first argument is always 0 and ignored; fullscreen and
  // offscreenTarget matter to Direct3D only. Returns the back end's result,
  // which is also kept as the created flag. An api code without a back end
  // creates nothing and returns the created flag unchanged. On false the
  // steps already done stay in place until destroy().
  bool create(int reserved, HWND *window, int width, int height, int api, const char *msaaName,
              bool coreProfile, bool fullscreen, bool offscreenTarget);
  // Releases every back end (harmless for one never created); created false.
  // The object can be created again afterwards.
  void destroy();

  bool isCreated() const { return created; }
  int getApi() const { return api; }
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  HWND getWindow() const { return window; }
  HDC getDC() const { return dc; }

  // ---------------------------------------------------------------- OpenGL

  // Context creation on *window (see createOpenGLContext_Win32), then the
  // error check and the entry-point table loaded from the new context.
  bool createOpenGL(int reserved, HWND *window, int width, int height, const char *msaaName,
                    int major, int minor, bool coreProfile);
  // Pixel format (multisampled when msaaName asks for 2 or more samples and
  // the driver has such a format, else the plain one), a legacy context,
  // then, for 3.0 and later when the driver can, a versioned context of the
  // requested profile (lower minor versions tried down to .0, then without a
  // profile, then a legacy context again). The context is current on this
  // thread afterwards. False when no context could be made current or its
  // major version is below the requested one.
  bool createOpenGLContext_Win32(HWND hwnd, const char *msaaName, int major, int minor,
                                 bool coreProfile);
  // A multisample pixel format with the given sample count, found through a
  // hidden probe window of its own (pixel formats are chosen with
  // wglChoosePixelFormatARB, which needs a current context). 0 when there is
  // none. major and minor are not used.
  int findMSAAPixelFormat(int samples, int major, int minor);
  // wglChoosePixelFormatARB for a double-buffered RGBA8, depth 24, stencil 8
  // format with the given samples on hdc (whose context must be current).
  // format is 0 and the result false when there is none.
  bool initMSAA(HDC hdc, int &format, int samples);

  // Makes the context current (on) or no context current (off). False when
  // nothing was created; true without any call when the state already is
  // what is asked (as this object remembers it).
  bool makeCurrent(bool on);
  // Vertical sync on (1) or off (0) when the driver offers wglSwapIntervalEXT.
  void setSwapInterval(bool on);
  // SwapBuffers; false when there is no device context.
  bool swapBuffers();
  // Deletes the context and gives the device context back; harmless when
  // nothing is held.
  void releaseOpenGL();

  // The version of the context current on this thread (any context, not
  // only this object's). False when it has none (no GL_VERSION).
  static bool getOpenGLVersion(int &major, int &minor);
  // GL_SAMPLES of the current context (0 without multisampling).
  static int getNumSamples();

  // Orthographic projection for 2D overlays. In a compatibility context it
  // is loaded into the projection matrix (model-view made identity, matrix
  // mode left at model-view), as the fixed-function overlays expect. In
  // every profile it is also kept here: the core-profile line, polyline and
  // text helpers draw with it, since a core context has no matrix stacks.
  void setOrthoOpenGL(float left, float right, float bottom, float top, float zNear, float zFar);
  // The overlay matrix of the core-profile helpers (projection x model-view,
  // column-major). A caller that moves its overlay in a core context (what a
  // compatibility caller does with glTranslatef) sets the product here.
  const Mat44 &getOrthoMatrixOpenGL() const { return orthoMatrix; }
  void setOrthoMatrixOpenGL(const Mat44 &matrix) { orthoMatrix = matrix; }

  // One line segment, each end with its own colour (four components each),
  // of the given width. In a compatibility context the stipple pattern is
  // set but applies only when the caller enabled GL_LINE_STIPPLE. A core
  // context has no stipple switch: there any pattern other than 0xFFFF (with
  // a factor of 1 or more) applies.
  void drawLineOpenGL(const vec4 *from, const vec4 *fromColor, const vec4 *to,
                      const vec4 *toColor, float width, int stippleFactor, int stipplePattern);

  // Whether this object's context is a core-profile context.
  bool isCoreProfileOpenGL() const { return glCoreProfile; }
  // The render window whose OpenGL context is current on this thread, or
  // null (no context, or one this library did not make current).
  static NYX5_RenderWindow *getCurrentOpenGL();
  // The core-profile drawing helpers of this context (made on first use);
  // null when they cannot be made.
  cNyx5GLOverlay *getOverlayOpenGL();

  // ---------------------------------------------------------------- fields

  int width;
  int height;
  bool created;
  int api;
  bool glCurrent;      // this object last made its context current
  HGLRC glContext;
  HDC dc;              // OpenGL; the Direct3D 10 and 11 back ends fetch it too
  HWND window;

  IDirect3D9 *d3d9;
  IDirect3DDevice9 *device9;
  IDXGISwapChain *swapChain;  // Direct3D 10 or 11
  // The Direct3D 10 and 11 groups follow here with their back ends.

private:
  void forgetCurrentOpenGL();

  bool glCoreProfile;
  Mat44 orthoMatrix;
  cNyx5GLOverlay *overlayGL;  // owned; lives in glContext
};
