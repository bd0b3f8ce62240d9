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
struct DXGI_SWAP_CHAIN_DESC;
class cNyx5GLOverlay;

// ---------------------------------------------------------------- Direct3D types
struct IDXGIFactory;
struct IDXGIFactory1;
struct ID3D10Device;
struct ID3D10RenderTargetView;
struct ID3D10DepthStencilView;
struct ID3D10DepthStencilState;
struct ID3D10BlendState;
struct ID3D10RasterizerState;
struct ID3D10SamplerState;
struct ID3D10Texture2D;
struct ID3D10ShaderResourceView;
struct ID3D11Device;
struct ID3D11DeviceContext;
struct ID3D11RenderTargetView;
struct ID3D11DepthStencilView;
struct ID3D11DepthStencilState;
struct ID3D11BlendState;
struct ID3D11RasterizerState;
struct ID3D11SamplerState;
struct ID3D11Texture2D;
struct ID3D11ShaderResourceView;
// ---------------------------------------------------------------- end of Direct3D types

// Called with every Direct3D 10 (11) device right after a render window
// made it, before anything else is created on it, on the creating thread:
// the place to wrap a device, for instance to make one of its creations
// fail. Process-wide; null (the default) leaves the devices alone. Set it
// while no window is being created; the hook must outlive its use.
struct NYX5_D3DDeviceHook {
  void (*device10)(ID3D10Device *device);
  void (*device11)(ID3D11Device *device);
};
void NYX5_SetD3DDeviceHookForTesting(const NYX5_D3DDeviceHook *hook);
const NYX5_D3DDeviceHook *NYX5_GetD3DDeviceHook();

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

  // ================================================================ Direct3D
  // Each back end in its own file (render_window_d3d9.cpp, _d3d10.cpp,
  // _d3d11.cpp). When a step fails, Direct3D 9 leaves what it made for
  // destroy(), Direct3D 10 and 11 release it at once; every release frees
  // whatever exists, device or not, and leaves the pointers null.

  // ---------------------------------------------------------------- Direct3D 9

  // Multisample type and quality of an antialiasing name on Direct3D 9;
  // null and names outside the table give 0, 0.
  static void getMSAAModeD3D9(const char *msaaName, int *type, int *quality);
  // Direct3D 9 object and a HAL device with hardware vertex processing on
  // hwnd: X8R8G8B8 back buffer (0 x 0, the client size, when windowed), D16
  // depth, no vertical sync, the name's multisampling (an unsupported mode
  // fails; no lower one is tried). No log line: the caller reports.
  bool createDeviceD3D9(HWND hwnd, int width, int height, const char *msaaName, bool fullscreen);
  // The device, a full viewport and a clear to opaque red.
  bool createD3D9(HWND hwnd, int width, int height, const char *msaaName, bool fullscreen);
  IDirect3DDevice9 *getDeviceD3D9() const { return device9; }
  IDirect3D9 *getDirect3D9() const { return d3d9; }
  // False without a device, and when Present fails (device lost or removed,
  // the result in getLastPresentResult()): the run cannot go on scoring.
  bool presentD3D9();
  bool setViewportD3D9(int x, int y, int width, int height);
  void releaseD3D9();

  // ---------------------------------------------------------------- Direct3D 10

  // Sample count and quality of an antialiasing name on Direct3D 10 and 11;
  // null and names outside the table give 1, 0.
  static void getMSAAModeD3D10(const char *msaaName, int *count, int *quality);
  // The swap chain both families create: R8G8B8A8, one buffer, discard,
  // the sample count and quality given; fullscreen allows mode switches.
  static void describeSwapChainDXGI(DXGI_SWAP_CHAIN_DESC *sc, HWND hwnd, int width, int height, int count,
                                    int quality, bool fullscreen);
  // The window's device context, factory, device and swap chain (R8G8B8A8,
  // one buffer), back-buffer view, D32 depth view (both bound), the
  // off-screen target when asked, the nine state objects. Each failing step
  // logs its line, releases what was made (releaseD3D10) and returns false.
  // The off-screen target is single-sampled with a full mip chain; when it
  // cannot be made it is logged and left null (the caller then draws
  // without it), and creation goes on.
  bool createDeviceD3D10(HWND hwnd, int width, int height, const char *msaaName, bool fullscreen,
                         bool offscreenTarget);
  // The device and a full viewport.
  bool createD3D10(HWND hwnd, int width, int height, const char *msaaName, bool fullscreen,
                   bool offscreenTarget);
  void destroyD3D10();
  // The DXGI adapters in the library log (three lines each).
  bool listAdaptersD3D10();
  // An adapter's UTF-16 description as UTF-8 in out (at most outSize - 1
  // bytes, never cut inside a character).
  static void narrowAdapterText(const wchar_t *text, char *out, size_t outSize);
  ID3D10Device *getDeviceD3D10() const { return device10; }
  ID3D10RenderTargetView *getRenderTargetViewD3D10() const { return renderTargetView10; }
  ID3D10DepthStencilView *getDepthStencilViewD3D10() const { return depthStencilView10; }
  // Presents the swap chain shared by Direct3D 10 and 11 (no vertical sync).
  // False without a swap chain, and when Present fails (device removed or
  // reset; the result in getLastPresentResult()).
  bool presentD3D10();
  bool setViewportD3D10(int x, int y, int width, int height);
  // State setters: false without the device or the state object.
  bool enableDepthTestD3D10();
  bool disableDepthTestD3D10();
  bool setBlendOffD3D10();
  bool setBlendAlphaD3D10();
  bool setBlendAdditiveD3D10();
  bool setBlendInvSrcColorD3D10();
  bool setRasterizerD3D10();  // no culling
  bool setSamplersD3D10();    // linear clamp into pixel slots 0 and 1
  void releaseD3D10();

  // ---------------------------------------------------------------- Direct3D 11

  // As Direct3D 10 on a feature level 11_0 device, through the immediate
  // context; three rasterizer states (no culling, back-face culling,
  // wireframe). A failing step releases what was made (releaseD3D11).
  // Present with presentD3D10.
  bool createDeviceD3D11(HWND hwnd, int width, int height, const char *msaaName, bool fullscreen,
                         bool offscreenTarget);
  bool createD3D11(HWND hwnd, int width, int height, const char *msaaName, bool fullscreen,
                   bool offscreenTarget);
  void destroyD3D11();
  bool listAdaptersD3D11();
  ID3D11Device *getDeviceD3D11() const { return device11; }
  ID3D11DeviceContext *getImmediateContextD3D11() const { return immediateContext11; }
  ID3D11RenderTargetView *getRenderTargetViewD3D11() const { return renderTargetView11; }
  ID3D11DepthStencilView *getDepthStencilViewD3D11() const { return depthStencilView11; }
  bool setViewportD3D11(int x, int y, int width, int height);
  bool enableDepthTestD3D11();
  bool disableDepthTestD3D11();
  bool setBlendOffD3D11();
  bool setBlendAlphaD3D11();
  bool setBlendAdditiveD3D11();
  bool setBlendInvSrcColorD3D11();
  bool setRasterizerD3D11();  // no culling
  void releaseD3D11();

  // Result of the last Present of either family (S_OK before any).
  long getLastPresentResult() const { return lastPresentResult; }

  // ================================================================ end of Direct3D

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
  // ================================================================ Direct3D groups
  // Read directly by the Direct3D demos. Zero after construction.

  // Direct3D 10.
  IDXGIFactory *factory10 = nullptr;
  ID3D10Device *device10 = nullptr;
  ID3D10RenderTargetView *renderTargetView10 = nullptr;
  ID3D10DepthStencilView *depthStencilView10 = nullptr;
  ID3D10DepthStencilState *depthOn10 = nullptr;
  ID3D10DepthStencilState *depthOff10 = nullptr;
  ID3D10BlendState *blendOff10 = nullptr;
  ID3D10BlendState *blendAlpha10 = nullptr;
  ID3D10BlendState *blendAdditive10 = nullptr;
  ID3D10BlendState *blendInvSrcColor10 = nullptr;
  ID3D10RasterizerState *rasterizerNoCull10 = nullptr;
  ID3D10RasterizerState *rasterizerCullBack10 = nullptr;  // no setter binds it
  ID3D10SamplerState *samplerLinearClamp10 = nullptr;
  ID3D10Texture2D *offscreenColor10 = nullptr;
  ID3D10RenderTargetView *offscreenRenderTargetView10 = nullptr;
  ID3D10ShaderResourceView *offscreenShaderResourceView10 = nullptr;
  ID3D10Texture2D *offscreenDepth10 = nullptr;
  ID3D10DepthStencilView *offscreenDepthStencilView10 = nullptr;

  // Direct3D 11.
  IDXGIFactory1 *factory11 = nullptr;
  ID3D11Device *device11 = nullptr;
  ID3D11DeviceContext *immediateContext11 = nullptr;
  ID3D11RenderTargetView *renderTargetView11 = nullptr;
  ID3D11DepthStencilView *depthStencilView11 = nullptr;
  ID3D11DepthStencilState *depthOn11 = nullptr;
  ID3D11DepthStencilState *depthOff11 = nullptr;
  ID3D11BlendState *blendOff11 = nullptr;
  ID3D11BlendState *blendAlpha11 = nullptr;
  ID3D11BlendState *blendAdditive11 = nullptr;
  ID3D11BlendState *blendInvSrcColor11 = nullptr;
  ID3D11RasterizerState *rasterizerNoCull11 = nullptr;
  ID3D11RasterizerState *rasterizerCullBack11 = nullptr;   // no setter binds it
  ID3D11RasterizerState *rasterizerWireframe11 = nullptr;  // no setter binds it
  ID3D11SamplerState *samplerLinearClamp11 = nullptr;      // no setter binds it
  ID3D11Texture2D *offscreenColor11 = nullptr;
  ID3D11RenderTargetView *offscreenRenderTargetView11 = nullptr;
  ID3D11ShaderResourceView *offscreenShaderResourceView11 = nullptr;
  ID3D11Texture2D *offscreenDepth11 = nullptr;
  ID3D11DepthStencilView *offscreenDepthStencilView11 = nullptr;

  long lastPresentResult = 0;  // HRESULT
  // ================================================================ end of Direct3D groups

private:
  void forgetCurrentOpenGL();
  // The device context of hwnd for the Direct3D 10 and 11 back ends (one
  // for both); given back by the release of the last of them unless an
  // OpenGL context uses it.
  void holdDeviceContextDXGI(HWND hwnd);
  void releaseDeviceContextDXGI();

  bool glCoreProfile;
  Mat44 orthoMatrix;
  cNyx5GLOverlay *overlayGL;  // owned; lives in glContext
};
