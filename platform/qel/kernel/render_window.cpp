// Render windows: WGL contexts of a requested version and profile on a
// window of the caller, optionally multisampled and sharing objects.

#include "qel3d_render.h"

#include <GL/glew.h>
#include <GL/wglew.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace qel3d {

namespace {

// Creates OpenGL contexts on windows supplied by the caller and keeps what the driver reports
// about them. The first create call loads the WGL extension functions through a throwaway window
// and context, because a versioned context or a multisampled format cannot be requested without
// them. Each create then picks a pixel format, makes the context, makes it current, initializes
// GLEW and checks the version obtained. The entry points are shared by all render windows; the
// rest of the state belongs to one window and is reset by destroy.
const char kProbeClass[] = "qel3d_wgl_probe";

// The WGL extension entry points, read once from a probe context: they are
// the same for every context of the one OpenGL driver of the process.
struct WglEntryPoints {
  PFNWGLCHOOSEPIXELFORMATARBPROC choosePixelFormat = nullptr;
  PFNWGLCREATECONTEXTATTRIBSARBPROC createContextAttribs = nullptr;
  PFNWGLSWAPINTERVALEXTPROC swapInterval = nullptr;
  // Says that loading was attempted, not that it succeeded; each pointer must still be checked for
  // null before use.
  bool loaded = false;
};

// Serializes the loading only. Other functions read g_wgl without the lock, and create calls
// LoadWglEntryPoints before it uses the pointers.
std::mutex g_wglMutex;
WglEntryPoints g_wgl;

LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcA(window, message, w, l);
}

PIXELFORMATDESCRIPTOR BasicFormat(int colorBits, int depthBits) {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = static_cast<BYTE>(colorBits);
  pfd.cAlphaBits = 8;
  pfd.cDepthBits = static_cast<BYTE>(depthBits);
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  return pfd;
}

// Loads the WGL entry points through a hidden window with a legacy context
// (wglGetProcAddress needs a current context). Keeps the caller's current
// context.
void LoadWglEntryPoints() {
  std::lock_guard<std::mutex> hold(g_wglMutex);
  if (g_wgl.loaded)
    return;
  // Set before the work starts, so a failed probe is not repeated. The pointers then stay null and
  // create falls back to ChoosePixelFormat and wglCreateContext.
  g_wgl.loaded = true;
  HGLRC previousContext = wglGetCurrentContext();
  HDC previousDC = wglGetCurrentDC();
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass = {};
  windowClass.lpfnWndProc = ProbeProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kProbeClass;
  RegisterClassA(&windowClass);
  // The probe needs a window of its own because a window's pixel format can be set only once;
  // using the caller's window would fix its format before the multisampled one could be chosen.
  HWND probe = CreateWindowA(kProbeClass, kProbeClass, WS_POPUP, 0, 0, 16, 16, nullptr, nullptr, instance, nullptr);
  HDC dc = probe ? GetDC(probe) : nullptr;
  if (dc != nullptr) {
    PIXELFORMATDESCRIPTOR pfd = BasicFormat(32, 24);
    const int format = ChoosePixelFormat(dc, &pfd);
    HGLRC context = nullptr;
    if (format != 0 && SetPixelFormat(dc, format, &pfd))
      context = wglCreateContext(dc);
    if (context != nullptr && wglMakeCurrent(dc, context)) {
      g_wgl.choosePixelFormat = reinterpret_cast<PFNWGLCHOOSEPIXELFORMATARBPROC>(
          reinterpret_cast<void *>(wglGetProcAddress("wglChoosePixelFormatARB")));
      g_wgl.createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
          reinterpret_cast<void *>(wglGetProcAddress("wglCreateContextAttribsARB")));
      g_wgl.swapInterval = reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(
          reinterpret_cast<void *>(wglGetProcAddress("wglSwapIntervalEXT")));
      wglMakeCurrent(nullptr, nullptr);
    }
    // Teardown runs in reverse order of creation: context, device context, window, class. A window
    // class cannot be unregistered while a window of it still exists.
    if (context != nullptr)
      wglDeleteContext(context);
    ReleaseDC(probe, dc);
  }
  if (probe != nullptr)
    DestroyWindow(probe);
  UnregisterClassA(kProbeClass, instance);
  if (previousContext != nullptr)
    wglMakeCurrent(previousDC, previousContext);
}

// The text must match exactly, including case. Null or an unknown text gives 0, which leads to a
// format without multisampling.
int SamplesOf(const char *antialiasing) {
  if (antialiasing == nullptr)
    return 0;
  if (std::strcmp(antialiasing, "2X MSAA") == 0)
    return 2;
  if (std::strcmp(antialiasing, "4X MSAA") == 0)
    return 4;
  if (std::strcmp(antialiasing, "8X MSAA") == 0)
    return 8;
  return 0;
}

// A multisampled pixel format, or 0.
int MultisampleFormat(HDC dc, int samples, int colorBits, int depthBits) {
  if (g_wgl.choosePixelFormat == nullptr || samples < 2)
    return 0;
  // Name and value pairs ended by a single 0. WGL counts color bits without alpha here, so a
  // 32-bit request becomes 24 color bits plus the 8 alpha bits asked for separately.
  const int attributes[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_SUPPORT_OPENGL_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1,
                            WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB, WGL_COLOR_BITS_ARB, colorBits >= 32 ? 24 : colorBits,
                            WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB, depthBits, WGL_STENCIL_BITS_ARB, 8,
                            WGL_SAMPLE_BUFFERS_ARB, 1, WGL_SAMPLES_ARB, samples, 0};
  int format = 0;
  UINT count = 0;
  // The call can succeed and still find no match, so the count is checked as well.
  if (!g_wgl.choosePixelFormat(dc, attributes, nullptr, 1, &format, &count) || count == 0)
    return 0;
  return format;
}

}  // namespace

class RenderWindowImpl {
public:
  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC context = nullptr;
  int width = 0;
  int height = 0;
  int major = 0;
  int minor = 0;
  bool core = false;
  int samples = 0;
  std::string renderer, vendor, version, glsl;
  std::vector<std::string> extensions;
};

RenderWindow::RenderWindow() : impl_(new RenderWindowImpl) {}

RenderWindow::~RenderWindow() {
  destroy();
  delete impl_;
}

bool RenderWindow::create(HWND window, int width, int height, const char *antialiasing,
                          const RenderWindow_ExtraData &options, RenderWindow *shared) {
  // Creating again on the same object replaces the old context. From here on a failure leaves
  // is_created false, and a success leaves the new context current on the calling thread.
  destroy();
  Log &log = *GetKernelLogPtr();
  RenderWindowImpl &w = *impl_;
  if (window == nullptr) {
    log.trace(kTraceError, "qel3d::RenderWindow::create - no window.");
    return false;
  }
  LoadWglEntryPoints();
  w.window = window;
  w.width = width;
  w.height = height;
  w.dc = GetDC(window);
  if (w.dc == nullptr) {
    log.trace(kTraceError, "qel3d::RenderWindow::create - GetDC failed.");
    return false;
  }
  // A window has one pixel format for good: a second render window on it
  // (the wait screen) takes the one already set.
  int format = GetPixelFormat(w.dc);
  // Used as the request for ChoosePixelFormat and also passed to SetPixelFormat, which wants a
  // descriptor even when the format number came from the multisample path.
  PIXELFORMATDESCRIPTOR pfd = BasicFormat(options.color_bits, options.depth_bits);
  if (format == 0) {
    format = MultisampleFormat(w.dc, SamplesOf(antialiasing), options.color_bits, options.depth_bits);
    if (format == 0)
      format = ChoosePixelFormat(w.dc, &pfd);
    if (format == 0 || !SetPixelFormat(w.dc, format, &pfd)) {
      log.tracef(kTraceError, "qel3d::RenderWindow::create - no pixel format (error %lu).",
                 static_cast<unsigned long>(GetLastError()));
      destroy();
      return false;
    }
  }
  // A shared window that has no context yet gives null, and the new context then shares nothing.
  HGLRC sharedContext = shared != nullptr ? shared->impl_->context : nullptr;
  // A plain 2.1 request takes the legacy call, while 3.3, or any request for a core or debug
  // profile, takes the attribute call. If that entry point is missing, the legacy call is used and
  // the version check further down decides whether the result is good enough.
  const bool versioned = options.gl_major >= 3 || options.core_profile || options.debug_profile;
  if (versioned && g_wgl.createContextAttribs != nullptr) {
    int flags = options.debug_profile ? WGL_CONTEXT_DEBUG_BIT_ARB : 0;
    const int attributes[] = {WGL_CONTEXT_MAJOR_VERSION_ARB, options.gl_major,
                              WGL_CONTEXT_MINOR_VERSION_ARB, options.gl_minor,
                              WGL_CONTEXT_PROFILE_MASK_ARB,
                              options.core_profile ? WGL_CONTEXT_CORE_PROFILE_BIT_ARB
                                                   : WGL_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB,
                              WGL_CONTEXT_FLAGS_ARB, flags, 0};
    w.context = g_wgl.createContextAttribs(w.dc, sharedContext, attributes);
  } else {
    w.context = wglCreateContext(w.dc);
    // Sharing is set up before the new context is used, since wglShareLists expects the second
    // context to hold no objects of its own yet.
    if (w.context != nullptr && sharedContext != nullptr && !wglShareLists(sharedContext, w.context)) {
      log.trace(kTraceError, "qel3d::RenderWindow::create - wglShareLists failed.");
      wglDeleteContext(w.context);
      w.context = nullptr;
    }
  }
  if (w.context == nullptr || !wglMakeCurrent(w.dc, w.context)) {
    log.tracef(kTraceError, "qel3d::RenderWindow::create - unable to create an OpenGL %d.%d %s context.",
               options.gl_major, options.gl_minor, options.core_profile ? "core" : "compatibility");
    destroy();
    return false;
  }
  glewExperimental = GL_TRUE;  // core profiles: GLEW must not rely on the extension string
  glewInit();
  glGetError();  // glewInit's GL_INVALID_ENUM in core profiles
  glGetIntegerv(GL_MAJOR_VERSION, &w.major);
  glGetIntegerv(GL_MINOR_VERSION, &w.minor);
  // GL_MAJOR_VERSION can be queried from OpenGL 3.0 on; an older context leaves the value at 0.
  // The version text is parsed instead, so "2.1.0" gives 2 and 1.
  if (w.major == 0) {
    const char *text = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    if (text != nullptr)
      std::sscanf(text, "%d.%d", &w.major, &w.minor);
  }
  GLint mask = 0;
  // The profile mask exists from OpenGL 3.2 on. On 3.1 or older the mask stays 0 and the context
  // counts as not core.
  if (w.major >= 3 && (w.major > 3 || w.minor >= 2))
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  w.core = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
  glGetIntegerv(GL_SAMPLES, &w.samples);
  auto text = [](GLenum name) {
    const char *s = reinterpret_cast<const char *>(glGetString(name));
    return std::string(s != nullptr ? s : "");
  };
  w.renderer = text(GL_RENDERER);
  w.vendor = text(GL_VENDOR);
  w.version = text(GL_VERSION);
  w.glsl = text(GL_SHADING_LANGUAGE_VERSION);
  // A driver may return a newer version than requested, which is accepted: 4.6 satisfies 3.3. A
  // lower one is given up, which also clears the strings just read.
  if (!supports_gl_version(options.gl_major, options.gl_minor)) {
    log.tracef(kTraceError, "qel3d::RenderWindow::create - OpenGL %d.%d requested, the context gives %d.%d.",
               options.gl_major, options.gl_minor, w.major, w.minor);
    destroy();
    return false;
  }
  log.tracef(kTraceDebug, "qel3d::RenderWindow::create - OpenGL %d.%d %s context, %d samples (%s).", w.major,
             w.minor, w.core ? "core" : "compatibility", w.samples, w.renderer.c_str());
  return true;
}

// Works on a window in any state, including one that was never created. The context is deleted
// before its device context is released, and the final reset clears the sizes, strings and
// extension list, so pointers from the text getters end here.
void RenderWindow::destroy() {
  RenderWindowImpl &w = *impl_;
  if (w.context != nullptr) {
    if (wglGetCurrentContext() == w.context)
      wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(w.context);
  }
  if (w.dc != nullptr)
    ReleaseDC(w.window, w.dc);
  *impl_ = RenderWindowImpl();
}

bool RenderWindow::is_created() const { return impl_->context != nullptr; }

bool RenderWindow::make_current(bool on) {
  if (impl_->context == nullptr)
    return false;
  // Turning it off releases whatever context is current on this thread, even one that belongs to
  // another render window.
  return wglMakeCurrent(on ? impl_->dc : nullptr, on ? impl_->context : nullptr) != FALSE;
}

bool RenderWindow::swap_buffers() { return impl_->dc != nullptr && SwapBuffers(impl_->dc) != FALSE; }

bool RenderWindow::set_swap_interval(int interval) {
  // Acts on the context current on the calling thread rather than on this object, so make_current
  // must come first.
  return g_wgl.swapInterval != nullptr && g_wgl.swapInterval(interval) != FALSE;
}

bool RenderWindow::can_set_swap_interval() const { return g_wgl.swapInterval != nullptr; }

int RenderWindow::get_width() const { return impl_->width; }
int RenderWindow::get_height() const { return impl_->height; }

void RenderWindow::set_size(int width, int height) {
  impl_->width = width;
  impl_->height = height;
}

HWND RenderWindow::get_window() const { return impl_->window; }

void RenderWindow::get_gl_version(int *major, int *minor) const {
  if (major)
    *major = impl_->major;
  if (minor)
    *minor = impl_->minor;
}

bool RenderWindow::supports_gl_version(int major, int minor) const {
  // The minor number counts only when the major numbers are equal: 4.0 satisfies 3.3, but 3.1 does
  // not.
  return impl_->major > major || (impl_->major == major && impl_->minor >= minor);
}

bool RenderWindow::is_core_profile() const { return impl_->core; }
int RenderWindow::get_num_samples() const { return impl_->samples; }
const char *RenderWindow::get_renderer_name() const { return impl_->renderer.c_str(); }
const char *RenderWindow::get_vendor_name() const { return impl_->vendor.c_str(); }
const char *RenderWindow::get_version_text() const { return impl_->version.c_str(); }
const char *RenderWindow::get_glsl_version_text() const { return impl_->glsl.c_str(); }

// Needs this window's context to be current. The list is empty until this is called, because
// create does not fill it.
void RenderWindow::build_extension_list() {
  RenderWindowImpl &w = *impl_;
  w.extensions.clear();
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  // Core profiles offer the names only one by one. Contexts before 3.0 leave the count at 0 and
  // fall through to the single space-separated string.
  if (count > 0 && glGetStringi != nullptr) {
    for (GLint i = 0; i < count; ++i) {
      const char *name = reinterpret_cast<const char *>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
      if (name != nullptr)
        w.extensions.push_back(name);
    }
    return;
  }
  const char *all = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
  for (const char *p = all; p != nullptr && *p != '\0';) {
    while (*p == ' ')
      ++p;
    const char *end = std::strchr(p, ' ');
    const size_t length = end ? size_t(end - p) : std::strlen(p);
    // A trailing space gives an empty last piece, which is skipped. For "A B " the loop stores A
    // and B, then stops at the terminator.
    if (length > 0)
      w.extensions.emplace_back(p, length);
    p += length;
  }
}

unsigned long RenderWindow::get_num_extensions() const { return static_cast<unsigned long>(impl_->extensions.size()); }

const char *RenderWindow::get_extension(unsigned long index) const {
  return index < impl_->extensions.size() ? impl_->extensions[index].c_str() : "";
}

}  // namespace qel3d
