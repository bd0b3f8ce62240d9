// ProbeGPUnm::RenderWindow: the GPU detection library's OpenGL probe. It owns
// one HardwareCaps, runs the detection, lists the multisample pixel formats,
// creates the richest OpenGL context the driver grants up to the requested
// version on the library's hidden window, initialises GLEW (once for the
// whole program) and records the GL facts: version, vendor, renderer,
// extensions, limits and caps flags. Everything runs on the UI thread; the
// probe context stays current there until release. Nothing renders with it.
#pragma once

#include <windows.h>

#include <cstdint>

class HardwareCaps;

// Window procedure of the library's hidden windows: default handling only.
LRESULT CALLBACK ProbeGPU_DummyWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// How the probe makes its OpenGL contexts: this machine's WGL unless a test
// sets another that stands in a driver Wine cannot show (one without the
// create-context extension, one that makes no context at all).
class ProbeContextMaker {
public:
  virtual ~ProbeContextMaker() = default;
  // WGL_ARB_extensions_string's names for dc (null when there are none).
  // Needs a context current.
  virtual const char *wglExtensions(HDC dc) = 0;
  // wglCreateContextAttribsARB (null when it is missing or refuses).
  virtual HGLRC createContextAttribs(HDC dc, const int *attribs) = 0;
  // wglCreateContext.
  virtual HGLRC createContext(HDC dc) = 0;
};
// This machine's WGL; lives for the process.
ProbeContextMaker &WglContextMaker();
// The maker the probe uses (not owned; null restores WGL). UI thread, before
// a probe starts.
void SetProbeContextMaker(ProbeContextMaker *maker);

namespace ProbeGPUnm {

class RenderWindow {
public:
  RenderWindow();
  // Releases the context and the detection facts, then deletes the HardwareCaps.
  virtual ~RenderWindow();
  RenderWindow(const RenderWindow &) = delete;
  RenderWindow &operator=(const RenderWindow &) = delete;

  // Runs the detection (HardwareCaps::init) and, for a GL major version above
  // 0, the OpenGL probe on `window`. A failed probe keeps the GL defaults and
  // is not a failure: false only without a HardwareCaps.
  bool init(HWND window, int32_t width, int32_t height, int32_t colorBits, int32_t depthBits,
            int32_t stencilBits, int32_t msaaSamples, int32_t glMajor, int32_t glMinor,
            bool debug);
  // True when a context is current and probed.
  bool createGLContext(bool debug);

  bool probeMsaaPixelFormats();
  bool listMsaaPixelFormats(HDC dc);
  int32_t findMsaaPixelFormat(int32_t samples) const;
  bool setPixelFormat(HardwareCaps *caps, int32_t samples);

  // Each on the current context.
  bool queryGLVersion();
  bool queryGLVendorRenderer();
  bool queryGLExtensions();
  bool queryGLCaps();
  void queryGLSamples();
  void buildGLLimitList();

  bool isGLVersionAtLeast(int32_t major, int32_t minor) const;
  int32_t getMaxMsaaSamples() const;

  // Makes no context current and deletes the probe context; releases the
  // device context unless it belongs to the hidden window.
  void releaseGLContext();
  // releaseGLContext, then HardwareCaps::release.
  void release();

  HardwareCaps *getHardwareCaps() const { return caps; }
  bool contextFromAttributes() const { return contextFromAttribs != 0; }

  int32_t id;
  HardwareCaps *caps;
  uint8_t contextFromAttribs;
  int32_t requestedMajor;
  int32_t requestedMinor;
  uint8_t hasNvxGpuMemoryInfo;
  uint8_t hasAtiMeminfo;
};

}  // namespace ProbeGPUnm

// The descriptor of the probe's pixel formats: draw to window, OpenGL,
// double buffer (and composition when asked, on Windows 6 and later), with
// the colour, depth and stencil bits of the request.
void FillProbePixelFormatDescriptor(PIXELFORMATDESCRIPTOR *descriptor, const HardwareCaps *caps,
                                    bool composition);

// True once GLEW has been initialised in this process (by the first probe
// context that became current).
bool ProbeGlewInitialised();
