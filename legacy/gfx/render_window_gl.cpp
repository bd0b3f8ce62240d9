/*
 * Creates a window's OpenGL context through WGL, keeps track of which one is current, draws lines
 * with it and releases it. A multisampled pixel format is first sought on a throwaway window,
 * because a window's pixel format can be set just once. The real window then gets a plain context,
 * replaced by a versioned one when major version 3 or higher is requested and the driver offers
 * it. WGL entry points sit in a global table, and glCoreProfile, set at the end of creation,
 * chooses between fixed-function drawing and the overlay. A failed creation can leave handles
 * behind for releaseOpenGL.
 */
#include <cstring>

#include "gl_overlay.h"
#include "gl_version.h"
#include "msaa_names.h"
#include "nyx5_gl.h"
#include "nyx5_log.h"
#include "render_window.h"

namespace {

// The render window whose context this thread last made current (see
// NYX5_RenderWindow::getCurrentOpenGL).
thread_local NYX5_RenderWindow *t_currentWindow = nullptr;

const wchar_t kProbeClassW[] = L"NYX5_DummyRW";

LRESULT CALLBACK NYX5_DummyRWProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Windows Vista (NT 6.0) and later compose windows on the desktop.
bool HasDesktopComposition() {
  // The size field must be set before the call, or GetVersionExW fails. Newer systems may report
  // themselves as 6.2 to a program without a matching manifest, which still passes the test for 6.
  OSVERSIONINFOW info = {};
  info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&info)) return false;
#pragma GCC diagnostic pop
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 6;
}

// Fills an entry of the global table once and keeps it from then on. wglGetProcAddress needs a
// current context and returns null without one, so a failed load leaves the entry null and the
// next call tries again.
template <typename T>
void LoadIfNull(T &entry, const char *name) {
  if (!entry) entry = reinterpret_cast<T>(reinterpret_cast<void *>(wglGetProcAddress(name)));
}

bool ExtensionListed(const char *extensions, const char *name) {
  // A whole name, not a prefix of a longer one; the last name counts even
  // without a trailing blank.
  const size_t length = std::strlen(name);
  // A null list skips the loop and gives false. Looking for WGL_ARB_pixel_format (20 characters)
  // in "WGL_ARB_pixel_format_float WGL_ARB_pixel_format", the hit at 0 is refused because p[20] is
  // '_'; the search goes on from 20 and finds the hit at 27, which has a blank before it and the
  // terminator after it.
  for (const char *p = extensions; p && (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool startOk = p == extensions || p[-1] == ' ';
    const bool endOk = p[length] == ' ' || p[length] == '\0';
    if (startOk && endOk) return true;
  }
  return false;
}

// Null when the entry point is not loaded, which ExtensionListed takes as an empty list.
const char *ExtensionsString(HDC hdc) {
  if (!g_nyx5GLEntryPoints.GetExtensionsStringARB) return nullptr;
  return g_nyx5GLEntryPoints.GetExtensionsStringARB(hdc);
}

HGLRC CreateVersionedContext(HDC hdc, int *attributes, int minorIndex) {
  if (!g_nyx5GLEntryPoints.CreateContextAttribsARB) return nullptr;
  for (;;) {
    HGLRC context = g_nyx5GLEntryPoints.CreateContextAttribsARB(hdc, nullptr, attributes);
    if (context || attributes[minorIndex] == 0) return context;
    --attributes[minorIndex];
  }
}

}  // namespace

// ------------------------------------------------------------------ create

bool NYX5_RenderWindow::createOpenGL(int /*reserved*/, HWND *windowHandle, int /*width*/,
                                     int /*height*/, const char *msaaName, int major, int minor,
                                     bool coreProfile) {
  // Width, height and the reserved argument play no part; the window must exist already.
  if (!windowHandle) return false;
  if (!createOpenGLContext_Win32(*windowHandle, msaaName, major, minor, coreProfile)) return false;
  NYX5_CheckOpenGLError();
  // Runs after the context has been made current, with an error check on either side so that
  // errors from creating the context are handled apart from those raised here.
  NYX5_InitializeOpenGLFunc();
  NYX5_CheckOpenGLError();
  return true;
}

bool NYX5_RenderWindow::createOpenGLContext_Win32(HWND hwnd, const char *msaaName, int major,
                                                  int minor, bool coreProfile) {
  static const char kFn[] = "NYX5_RenderWindow::createOpenGLContext_Win32";
  g_nyx5Log.logVerbose("%s - entering...", kFn);

  const int samples = NYX5_GetMSAASamplesOpenGL(msaaName);
  int format = 0;
  // Below 2 samples there is nothing to multisample. The format stays 0 then, as it does when the
  // probe finds no match, and ChoosePixelFormat below picks a plain format instead.
  if (samples >= 2) format = findMSAAPixelFormat(samples, major, minor);

  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE;
  if (HasDesktopComposition()) pfd.dwFlags |= PFD_SUPPORT_COMPOSITION;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 32;
  pfd.cStencilBits = 0;
  pfd.iLayerType = PFD_MAIN_PLANE;

  // window and dc are stored before the steps that can fail, because releaseOpenGL needs both to
  // give the device context back.
  window = hwnd;
  dc = GetDC(hwnd);
  if (!dc) return false;
  if (!format) {
    format = ChoosePixelFormat(dc, &pfd);
    if (!format) return false;
  }
  g_nyx5Log.logVerbose("%s - ChoosePixelFormat OK.", kFn);
  // The pixel format of a window cannot be changed once set, so the multisample search has to be
  // over by now. The index alone decides the format; pfd has no influence on it, even where it
  // differs from a format the probe found.
  if (!SetPixelFormat(dc, format, &pfd)) return false;
  g_nyx5Log.logVerbose("%s - SetPixelFormat OK.", kFn);
  NYX5_ForgetOpenGLContextFacts();
  // This plain context is needed even when a versioned one is wanted: the extension entry points
  // can be loaded only while some context is current.
  glContext = wglCreateContext(dc);
  if (!glContext) return false;
  g_nyx5Log.logVerbose("%s - wglCreateContext OK.", kFn);
  if (!wglMakeCurrent(dc, glContext)) return false;
  g_nyx5Log.logVerbose("%s - wglMakeCurrent OK.", kFn);
  glCurrent = true;
  t_currentWindow = this;

  LoadIfNull(g_nyx5GLEntryPoints.GetExtensionsStringARB, "wglGetExtensionsStringARB");
  LoadIfNull(g_nyx5GLEntryPoints.CreateContextAttribsARB, "wglCreateContextAttribsARB");
  const bool createContextExtension =
      ExtensionListed(ExtensionsString(dc), "WGL_ARB_create_context");

  // With a major below 3, or without the extension, the plain context already current is kept.
  if (major >= 3 && createContextExtension) {
    // The context is made not current before it is deleted, and the flags and cached facts that
    // described it are reset with it.
    wglMakeCurrent(dc, nullptr);
    wglDeleteContext(glContext);
    // Forget the deleted handle at once: a failure below must not leave it
    // for releaseOpenGL to delete a second time.
    glContext = nullptr;
    glCurrent = false;
    forgetCurrentOpenGL();
    NYX5_ForgetOpenGLContextFacts();

    int withProfile[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, major,
                         WGL_CONTEXT_MINOR_VERSION_ARB, minor,
                         WGL_CONTEXT_PROFILE_MASK_ARB,
                         coreProfile ? WGL_CONTEXT_CORE_PROFILE_BIT_ARB
                                     : WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                         0};
    // Index 3 is the minor's value in both lists: major key, major, minor key, minor. The second
    // list is a separate array, so its search starts again from the requested minor although this
    // one has been counted down.
    glContext = CreateVersionedContext(dc, withProfile, 3);
    if (!glContext) {
      int versionOnly[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, major,
                           WGL_CONTEXT_MINOR_VERSION_ARB, minor, 0};
      glContext = CreateVersionedContext(dc, versionOnly, 3);
    }
    // The last resort is a plain context again; the version check below decides whether it is good
    // enough.
    if (!glContext) glContext = wglCreateContext(dc);
    if (!glContext || !wglMakeCurrent(dc, glContext)) return false;
    glCurrent = true;
    t_currentWindow = this;
  }

  int gotMajor = 1, gotMinor = 0;
  getOpenGLVersion(gotMajor, gotMinor);
  g_nyx5Log.logVerbose("%s - getOpenGLVersion: %d.%d", kFn, gotMajor, gotMinor);
  const char *versionText = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  g_nyx5Log.logVerbose("%s - GL_VERSION: %s", kFn, versionText ? versionText : "(null)");
  g_nyx5Log.logVerbose("%s - gl_version_major: %d - gl_version_minor: %d", kFn, major, minor);
  // A lower major fails the creation and leaves the context for releaseOpenGL, while a different
  // minor is just logged. Asking for 3.3 and getting 4.6 succeeds with a warning; asking for 4.5
  // and getting 3.3 fails.
  if (gotMajor < major) {
    g_nyx5Log.logVerbose(
        "Render window creation - ERROR: major OpenGL version (%d) is smaller than the requested one (%d).",
        gotMajor, major);
    return false;
  }
  if (gotMinor != minor) {
    g_nyx5Log.logVerbose(
        "Render window creation - WARNING: minor OpenGL version (%d) is different than the requested one (%d).",
        gotMinor, minor);
  }

  glCoreProfile = NYX5_IsCoreProfileOpenGL();
  // Goes by the samples the context reports and not by msaaName, since the multisample search may
  // have fallen back to a plain format.
  if (getNumSamples() > 0) {
    glEnable(GL_MULTISAMPLE);
  } else {
    glDisable(GL_MULTISAMPLE);
  }
  return true;
}

// Finds a multisampled format for the real window without touching it, and returns 0 when there is
// none. wglChoosePixelFormatARB can be loaded only with a context current, and making a context
// needs a window whose pixel format is set, so a hidden 100 x 100 window is used up for this.
int NYX5_RenderWindow::findMSAAPixelFormat(int samples, int /*major*/, int /*minor*/) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = NYX5_DummyRWProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kProbeClassW;
  // A class left registered by an earlier probe serves as well.
  const bool registered = RegisterClassW(&windowClass) != 0;
  HWND probe = CreateWindowW(kProbeClassW, kProbeClassW, WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                             0, 0, 100, 100, nullptr, nullptr, instance, nullptr);
  int format = 0;
  HDC probeDC = probe ? GetDC(probe) : nullptr;
  HGLRC probeContext = nullptr;
  if (probeDC) {
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof(pfd);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_SWAP_EXCHANGE;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 1;
    pfd.cDepthBits = 24;
    pfd.cStencilBits = 8;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int probeFormat = ChoosePixelFormat(probeDC, &pfd);
    if (probeFormat && SetPixelFormat(probeDC, probeFormat, &pfd)) probeContext = wglCreateContext(probeDC);
    if (probeContext && wglMakeCurrent(probeDC, probeContext)) {
      LoadIfNull(g_nyx5GLEntryPoints.GetPixelFormatAttribivARB, "wglGetPixelFormatAttribivARB");
      LoadIfNull(g_nyx5GLEntryPoints.GetExtensionsStringARB, "wglGetExtensionsStringARB");
      const char *extensions = ExtensionsString(probeDC);
      if (ExtensionListed(extensions, "WGL_ARB_pixel_format") &&
          ExtensionListed(extensions, "WGL_ARB_multisample")) {
        initMSAA(probeDC, format, samples);
      }
      // The context has to be released from the thread before it is deleted below.
      wglMakeCurrent(nullptr, nullptr);
    }
  }
  // Everything the probe made goes, on every path.
  if (probeContext) wglDeleteContext(probeContext);
  if (probeDC) ReleaseDC(probe, probeDC);
  if (probe) DestroyWindow(probe);
  if (registered) UnregisterClassW(kProbeClassW, instance);
  NYX5_ForgetOpenGLContextFacts();
  if (t_currentWindow && t_currentWindow->glCurrent) {
    // The probe took this thread's current context away.
    t_currentWindow->glCurrent = false;
    t_currentWindow = nullptr;
  }
  return format;
}

bool NYX5_RenderWindow::initMSAA(HDC hdc, int &format, int samples) {
  format = 0;
  // Relies on the probe's context being current, as findMSAAPixelFormat arranges.
  LoadIfNull(g_nyx5GLEntryPoints.ChoosePixelFormatARB, "wglChoosePixelFormatARB");
  if (!g_nyx5GLEntryPoints.ChoosePixelFormatARB) return false;
  // Key and value pairs ended by a zero key. The sample count is a minimum, so the format found
  // may have more samples than requested.
  const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1,
                            WGL_SUPPORT_OPENGL_ARB, 1,
                            WGL_ACCELERATION_ARB, WGL_FULL_ACCELERATION_ARB,
                            WGL_COLOR_BITS_ARB, 24,
                            WGL_ALPHA_BITS_ARB, 8,
                            WGL_DEPTH_BITS_ARB, 24,
                            WGL_STENCIL_BITS_ARB, 8,
                            WGL_DOUBLE_BUFFER_ARB, 1,
                            WGL_SAMPLE_BUFFERS_ARB, 1,
                            WGL_SAMPLES_ARB, samples,
                            0, 0};
  const float floatAttributes[] = {0, 0};
  int found = 0;
  UINT count = 0;
  const BOOL ok = g_nyx5GLEntryPoints.ChoosePixelFormatARB(hdc, attributes, floatAttributes, 1,
                                                            &found, &count);
  // The call also succeeds when nothing matches, so the count has to be tested as well.
  if (!ok || count == 0) {
    g_nyx5Log.log("ERROR - OpenGL - initMSAA: %dX MSAA NOT supported!", samples);
    return false;
  }
  g_nyx5Log.log("OpenGL - initMSAA: %dX MSAA supported (format=%d).", samples, found);
  format = found;
  return true;
}

// ------------------------------------------------------------------ state

bool NYX5_RenderWindow::makeCurrent(bool on) {
  if (!created) return false;
  // Returns without calling WGL when the flag already agrees. That is why findMSAAPixelFormat
  // clears glCurrent on the window whose context it displaced: otherwise makeCurrent(true) would
  // stop here.
  if (on == glCurrent) return true;
  glCurrent = on;
  wglMakeCurrent(dc, on ? glContext : nullptr);
  if (on) {
    t_currentWindow = this;
  } else {
    forgetCurrentOpenGL();
  }
  return true;
}

void NYX5_RenderWindow::setSwapInterval(bool on) {
  // An interval of 1 waits for one vertical blank per swap and 0 does not wait. WGL applies it to
  // the current context; without the entry point the call does nothing.
  if (g_nyx5GLEntryPoints.SwapIntervalEXT) g_nyx5GLEntryPoints.SwapIntervalEXT(on ? 1 : 0);
}

bool NYX5_RenderWindow::getOpenGLVersion(int &major, int &minor) {
  return NYX5_QueryGLVersion(major, minor);
}

int NYX5_RenderWindow::getNumSamples() { return NYX5_QueryGLSamples(); }

// Compares the remembered window's handle with the one WGL reports, so a context made current by
// other code gives null and not a stale window. The record is per thread, like WGL's own.
NYX5_RenderWindow *NYX5_RenderWindow::getCurrentOpenGL() {
  HGLRC current = wglGetCurrentContext();
  if (!current || !t_currentWindow || t_currentWindow->glContext != current) return nullptr;
  return t_currentWindow;
}

// Clears the record only if it names this window, so releasing one window leaves another's record
// alone.
void NYX5_RenderWindow::forgetCurrentOpenGL() {
  if (t_currentWindow == this) t_currentWindow = nullptr;
}

cNyx5GLOverlay *NYX5_RenderWindow::getOverlayOpenGL() {
  if (!glContext) return nullptr;
  // Made on first use and kept if create fails, so a later call tries the same object again.
  // releaseOpenGL deletes it.
  if (!overlayGL) overlayGL = new cNyx5GLOverlay();
  if (!overlayGL->create()) return nullptr;
  return overlayGL;
}

// ------------------------------------------------------------------ draw

void NYX5_RenderWindow::setOrthoOpenGL(float left, float right, float bottom, float top,
                                       float zNear, float zFar) {
  // Kept for both profiles: drawLineOpenGL hands it to the overlay in a core profile, which has no
  // matrix stack to load. The compatibility path also loads the projection stack and ends in
  // GL_MODELVIEW with an identity matrix.
  orthoMatrix.Mat44Ortho(left, right, bottom, top, zNear, zFar);
  if (glCoreProfile) return;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(left, right, bottom, top, zNear, zFar);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void NYX5_RenderWindow::drawLineOpenGL(const vec4 *from, const vec4 *fromColor, const vec4 *to,
                                       const vec4 *toColor, float lineWidth, int stippleFactor,
                                       int stipplePattern) {
  if (!from || !fromColor || !to || !toColor) return;
  // A core profile has neither glBegin nor line stipple, so both ends are packed into arrays of
  // four floats a vertex and the overlay draws them.
  if (glCoreProfile) {
    cNyx5GLOverlay *overlay = getOverlayOpenGL();
    if (!overlay) return;
    const float positions[8] = {from->x, from->y, from->z, from->w, to->x, to->y, to->z, to->w};
    const float colors[8] = {fromColor->x, fromColor->y, fromColor->z, fromColor->w,
                             toColor->x,   toColor->y,   toColor->z,   toColor->w};
    glLineWidth(lineWidth);
    overlay->drawLines(GL_LINES, positions, colors, 2, colors, orthoMatrix, stippleFactor,
                       stipplePattern);
    return;
  }
  // The pattern is cut to its low 16 bits, so 0x1F0F0 becomes 0xF0F0. It shows only while
  // GL_LINE_STIPPLE is enabled, which is not done here.
  glLineStipple(stippleFactor, static_cast<GLushort>(stipplePattern));
  glLineWidth(lineWidth);
  glBegin(GL_LINES);
  // Each colour comes before its vertex because glVertex4f takes the colour that is current at
  // that moment.
  glColor4f(fromColor->x, fromColor->y, fromColor->z, fromColor->w);
  glVertex4f(from->x, from->y, from->z, from->w);
  glColor4f(toColor->x, toColor->y, toColor->z, toColor->w);
  glVertex4f(to->x, to->y, to->z, to->w);
  glEnd();
}

// ------------------------------------------------------------------ present

bool NYX5_RenderWindow::swapBuffers() {
  if (!dc) return false;
  SwapBuffers(dc);
  return true;
}

// ------------------------------------------------------------------ release

void NYX5_RenderWindow::releaseOpenGL() {
  // Also cleans up after a creation that stopped halfway. A second call finds dc null and just
  // resets the flags.
  if (dc) {
    if (overlayGL) {
      // Its objects live in this context; free them while it is current.
      if (glContext && wglGetCurrentContext() == glContext) overlayGL->release();
      delete overlayGL;
      overlayGL = nullptr;
    }
    // The overlay has to be freed before this, while the context is still current; the context is
    // then deleted before its device context is given back.
    wglMakeCurrent(dc, nullptr);
    if (glContext) {
      wglDeleteContext(glContext);
      glContext = nullptr;
    }
    ReleaseDC(window, dc);
    dc = nullptr;
    NYX5_ForgetOpenGLContextFacts();
  }
  forgetCurrentOpenGL();
  glCurrent = false;
  glCoreProfile = false;
}
