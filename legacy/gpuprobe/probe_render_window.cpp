/*
 * Finds out what OpenGL offers by opening a real context on the window passed to init and copying
 * the driver's answers into that RenderWindow's HardwareCaps. createGLContext first uses a
 * throwaway window to load the WGL entry points and list multisample formats, then sets a pixel
 * format and makes a context current. The query methods run on that current context in a fixed
 * order, because limits and flags depend on the extension names and version read before them. GLEW
 * and the WGL pointers are shared by the whole process, while the context stays with its caps
 * until release.
 */
#include "probe_render_window.h"

#include <GL/glew.h>
#include <GL/wglew.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "gl_limit_list.h"
#include "gl_probe_logic.h"
#include "gl_version.h"
#include "hardware_caps.h"
#include "probe_gpu_state.h"
#include "ptr_list.h"

#ifndef PFD_SUPPORT_COMPOSITION
#define PFD_SUPPORT_COMPOSITION 0x00008000
#endif

namespace {

const char kMsaaWindowClass[] = "ProbeGPU_DummyRW_MSAA";

// WGL entry points, loaded once per process on the first legacy context.
PFNWGLGETPIXELFORMATATTRIBIVARBPROC g_wglGetPixelFormatAttribivARB = nullptr;
PFNWGLGETEXTENSIONSSTRINGARBPROC g_wglGetExtensionsStringARB = nullptr;
PFNWGLCREATECONTEXTATTRIBSARBPROC g_wglCreateContextAttribsARB = nullptr;
PFNWGLGETEXTENSIONSSTRINGEXTPROC g_wglGetExtensionsStringEXT = nullptr;
// Set after the first load attempt even if some pointers came back null, so a missing entry point
// stays null for the process and its users must test for that.
bool g_wglLoaded = false;
bool g_glewInitialised = false;

// wglGetProcAddress resolves names only while a GL context is current on the calling thread;
// without one it returns null.
template <class Fn> Fn LoadWgl(const char *name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void *>(wglGetProcAddress(name)));
}

void LoadWglEntryPoints() {
  if (g_wglLoaded)
    return;
  g_wglGetPixelFormatAttribivARB =
      LoadWgl<PFNWGLGETPIXELFORMATATTRIBIVARBPROC>("wglGetPixelFormatAttribivARB");
  g_wglGetExtensionsStringARB =
      LoadWgl<PFNWGLGETEXTENSIONSSTRINGARBPROC>("wglGetExtensionsStringARB");
  g_wglCreateContextAttribsARB =
      LoadWgl<PFNWGLCREATECONTEXTATTRIBSARBPROC>("wglCreateContextAttribsARB");
  g_wglGetExtensionsStringEXT =
      LoadWgl<PFNWGLGETEXTENSIONSSTRINGEXTPROC>("wglGetExtensionsStringEXT");
  g_wglLoaded = true;
}

const char *WglExtensionsArb(HDC dc) {
  return g_wglGetExtensionsStringARB && dc ? g_wglGetExtensionsStringARB(dc) : nullptr;
}

// Adapts the real WGL calls to the replaceable maker interface. A missing entry point is reported
// as a null result, which the callers treat as "not available" and answer with the legacy path.
class WglMaker : public ProbeContextMaker {
public:
  const char *wglExtensions(HDC dc) override { return WglExtensionsArb(dc); }
  HGLRC createContextAttribs(HDC dc, const int *attribs) override {
    return g_wglCreateContextAttribsARB ? g_wglCreateContextAttribsARB(dc, nullptr, attribs) : nullptr;
  }
  HGLRC createContext(HDC dc) override { return wglCreateContext(dc); }
};

ProbeContextMaker *g_contextMaker = nullptr;

// Looked up on each use, so a maker installed by SetProbeContextMaker takes effect from the next
// call on.
ProbeContextMaker &Maker() { return g_contextMaker ? *g_contextMaker : WglContextMaker(); }

bool IsNt6OrLater() {
  OsVersionFacts os;
  return Win32SystemReader().osVersion(&os) && os.platformId == VER_PLATFORM_WIN32_NT &&
         os.major >= 6;
}

// Registering a class name twice in one module fails, so a class that already exists counts as
// success.
bool RegisterMsaaClass() {
  WNDCLASSA existing;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  if (GetClassInfoA(instance, kMsaaWindowClass, &existing))
    return true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ProbeGPU_DummyWndProc;
  wc.hInstance = instance;
  wc.lpszClassName = kMsaaWindowClass;
  return RegisterClassA(&wc) != 0;
}

// The limit queries on the current context. Every buffer a glGet writes into
// is zeroed and holds kGLLimitQueryBufferValues values (the callers see to it).
class CurrentContextLimits : public GLLimitSource {
public:
  CurrentContextLimits(const ProbeGPUnm::RenderWindow &window, const HardwareCaps &caps)
      : window_(window), caps_(caps) {}
  void getIntegerv(uint32_t pname, int32_t *values) override {
    glGetIntegerv(pname, reinterpret_cast<GLint *>(values));
  }
  void getFloatv(uint32_t pname, float *values) override { glGetFloatv(pname, values); }
  // GLEW leaves this pointer null when the driver lacks the function. Returning false then leaves
  // values untouched and tells the list builder that there is no answer.
  bool getInteger64v(uint32_t pname, int64_t *values) override {
    if (!glGetInteger64v)
      return false;
    glGetInteger64v(pname, reinterpret_cast<GLint64 *>(values));
    return true;
  }
  bool getIntegeri(uint32_t pname, uint32_t index, int32_t *values) override {
    if (!glGetIntegeri_v)
      return false;
    glGetIntegeri_v(pname, index, reinterpret_cast<GLint *>(values));
    return true;
  }
  bool isVersionAtLeast(int major, int minor) override {
    return window_.isGLVersionAtLeast(major, minor);
  }
  bool hasExtension(const char *name) override { return caps_.hasExtension(name); }

private:
  const ProbeGPUnm::RenderWindow &window_;
  const HardwareCaps &caps_;
};

// One integer limit into a buffer large enough for any answer.
int32_t GetInt(GLenum pname) {
  GLint values[kGLLimitQueryBufferValues] = {};
  glGetIntegerv(pname, values);
  return values[0];
}

// Sets *missing on failure but does not clear it, so several calls can share one flag; the caller
// must start it at false. The output then holds "n.a." rather than an empty text.
void CopyGLString(GLenum name, char *out, size_t size, bool *missing) {
  const char *text = reinterpret_cast<const char *>(glGetString(name));
  if (!text) {
    *missing = true;
    text = "n.a.";
  }
  std::snprintf(out, size, "%s", text);
}

}  // namespace

LRESULT CALLBACK ProbeGPU_DummyWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

bool ProbeGlewInitialised() { return g_glewInitialised; }

// Takes only the colour, depth and stencil sizes from caps, which must not be null. The sizes are
// narrowed to BYTE, so they have to stay within 0 to 255.
void FillProbePixelFormatDescriptor(PIXELFORMATDESCRIPTOR *pfd, const HardwareCaps *caps,
                                    bool composition) {
  std::memset(pfd, 0, sizeof *pfd);
  pfd->nSize = sizeof *pfd;
  pfd->nVersion = 1;
  pfd->dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  // The composition flag is requested only on NT 6 and later, where the desktop compositor exists.
  if (composition && IsNt6OrLater())
    pfd->dwFlags |= PFD_SUPPORT_COMPOSITION;
  pfd->iPixelType = PFD_TYPE_RGBA;
  pfd->cColorBits = static_cast<BYTE>(caps->colorBits);
  pfd->cDepthBits = static_cast<BYTE>(caps->depthBits);
  pfd->cStencilBits = static_cast<BYTE>(caps->stencilBits);
  pfd->iLayerType = PFD_MAIN_PLANE;
}

ProbeContextMaker &WglContextMaker() {
  static WglMaker maker;
  return maker;
}

// Stores the pointer without taking ownership: the maker must outlive its use here. Null brings
// back the WGL maker.
void SetProbeContextMaker(ProbeContextMaker *maker) { g_contextMaker = maker; }

namespace ProbeGPUnm {

RenderWindow::RenderWindow()
    : id(NextSerialId()), caps(new HardwareCaps()), contextFromAttribs(0), requestedMajor(2),
      requestedMinor(1), hasNvxGpuMemoryInfo(0), hasAtiMeminfo(0) {}

// The context and device context are given back first, because release() reaches them through
// caps.
RenderWindow::~RenderWindow() {
  release();
  delete caps;
  caps = nullptr;
}

// True means the request was stored, not that a context exists: a failed createGLContext, or
// glMajor of 0 or less, still returns true. Callers tell the difference by caps->glReady.
bool RenderWindow::init(HWND window, int32_t width, int32_t height, int32_t colorBits,
                        int32_t depthBits, int32_t stencilBits, int32_t msaaSamples,
                        int32_t glMajor, int32_t glMinor, bool debug) {
  if (!caps)
    return false;
  caps->init();
  requestedMajor = glMajor;
  requestedMinor = glMinor;
  caps->window = window;
  caps->windowWidth = width;
  caps->windowHeight = height;
  caps->colorBits = colorBits;
  caps->depthBits = depthBits;
  caps->stencilBits = stencilBits;
  caps->msaaSamplesRequested = msaaSamples;
  if (glMajor > 0 && createGLContext(debug)) {
    caps->glReady = 1;
    // These lookups work only now, since createGLContext is what fills the extension names.
    hasNvxGpuMemoryInfo = caps->hasExtension("GL_NVX_gpu_memory_info");
    hasAtiMeminfo = caps->hasExtension("GL_ATI_meminfo");
  }
  return true;
}

bool RenderWindow::createGLContext(bool debug) {
  LogChannel &log = g_probeGPUState.log;
  // Has to come first: it loads the WGL pointers that Maker().wglExtensions and
  // createContextAttribs need below, and fills the format list that setPixelFormat searches. Its
  // result is ignored because a plain format and a legacy context still work without it.
  probeMsaaPixelFormats();
  caps->maxMsaaSamples = 0;
  // Each pass overwrites the value, so the sample count of the last entry in the list remains, or
  // 0 for an empty list.
  for (PtrListNode *node = caps->msaaFormats.first(); node; node = node->next)
    caps->maxMsaaSamples = static_cast<MsaaPixelFormat *>(node->item)->samples;

  HGLRC context = nullptr;
  if (setPixelFormat(caps, caps->msaaSamplesRequested)) {
    contextFromAttribs = 0;
    const char *wglExtensions = Maker().wglExtensions(caps->deviceContext);
    const bool attribsAvailable = wglExtensions && std::strstr(wglExtensions, "WGL_ARB_create_context");
    if (requestedMajor >= 3 && attribsAvailable) {
      GLContextAttempt ladder[64];
      const int32_t count =
          BuildContextLadder(requestedMajor, requestedMinor, debug, ladder, 64);
      // The callback leaves the handle in context through its reference capture, and granted is
      // the zero-based index of the attempt that succeeded. With granted at 2 the log says attempt
      // 3. A negative result leaves context null.
      const int32_t granted = TryContextLadder(ladder, count, [&](const GLContextAttempt &a) {
        int32_t attribs[9];
        BuildContextAttribs(a, attribs, 9);
        context = Maker().createContextAttribs(caps->deviceContext, reinterpret_cast<const int *>(attribs));
        return context != nullptr;
      });
      if (granted >= 0) {
        contextFromAttribs = 1;
        log.write("ProbeGPUnm::RenderWindow::createGLContext - context %d.%d at attempt %d",
                  ladder[granted].major, ladder[granted].minor, granted + 1);
      }
    }
    // Reached with null when a version below 3 was requested, the extension is missing or no
    // attempt was granted; the driver then picks the version itself.
    if (!context)
      context = Maker().createContext(caps->deviceContext);
    // A context that cannot be made current is useless for the queries, so it is deleted and
    // handled as if creation had failed.
    if (context && !wglMakeCurrent(caps->deviceContext, context)) {
      wglDeleteContext(context);
      context = nullptr;
    }
  }

  // Undoes the GetDC made in setPixelFormat. A device context marked as owned by the hidden window
  // is only forgotten here, not released.
  if (!context) {
    if (caps->deviceContext && !caps->dcOwnedByHiddenWindow && caps->window)
      ReleaseDC(caps->window, caps->deviceContext);
    caps->deviceContext = nullptr;
    caps->dcOwnedByHiddenWindow = 0;
    return false;
  }

  caps->glContext = context;
  int major = 1, minor = 0;
  NYX5_QueryGLVersion(major, minor);
  // GLEW's entry points are process-wide: the first probe context sets them.
  if (!g_glewInitialised) {
    // Makes GLEW load entry points by asking for each one instead of trusting the old extension
    // string, which core profile contexts no longer provide.
    glewExperimental = GL_TRUE;
    // Needs the context made current above. On failure the flag stays false, so the next context
    // tries again.
    GLenum rc = glewInit();
    if (rc == GLEW_OK)
      g_glewInitialised = true;
    else
      log.write("ProbeGPUnm::RenderWindow::createGLContext - glewInit: %s",
                reinterpret_cast<const char *>(glewGetErrorString(rc)));
  }
  caps->glReady = 1;
  // The order matters: queryGLCaps calls hasExtension and isGLVersionAtLeast, which read what
  // queryGLExtensions and queryGLVersion store in caps.
  queryGLExtensions();
  queryGLVersion();
  queryGLVendorRenderer();
  queryGLCaps();
  caps->queryDriverRegistry();
  caps->queryNvCpl();
  return true;
}

// Windows lets a window's pixel format be set only once, and the ARB format query needs a current
// context. A separate window is therefore used up for the query, leaving the real one free for the
// format chosen later. True means that a legacy context could be made current, even if no
// multisample format was listed.
bool RenderWindow::probeMsaaPixelFormats() {
  PIXELFORMATDESCRIPTOR pfd;
  FillProbePixelFormatDescriptor(&pfd, caps, true);
  if (!RegisterMsaaClass())
    return false;
  HINSTANCE instance = GetModuleHandleA(nullptr);
  HWND window = CreateWindowExA(0, kMsaaWindowClass, "ProbeGPU Dummy Win MSAA",
                                WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 100, 100,
                                nullptr, nullptr, instance, nullptr);
  bool ok = false;
  HDC dc = window ? GetDC(window) : nullptr;
  HGLRC context = nullptr;
  if (dc) {
    int format = ChoosePixelFormat(dc, &pfd);
    if (format && SetPixelFormat(dc, format, &pfd)) {
      context = Maker().createContext(dc);
      if (context && wglMakeCurrent(dc, context)) {
        LoadWglEntryPoints();
        const char *wglExtensions = Maker().wglExtensions(dc);
        if (wglExtensions && std::strstr(wglExtensions, "WGL_ARB_pixel_format") &&
            std::strstr(wglExtensions, "WGL_ARB_multisample"))
          listMsaaPixelFormats(dc);
        ok = true;
      }
    }
  }
  // Teardown runs in reverse: the context is made non-current before deletion, the device context
  // is released while its window exists, and the class goes last because it cannot be unregistered
  // while a window uses it.
  if (context) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
  }
  if (dc)
    ReleaseDC(window, dc);
  if (window)
    DestroyWindow(window);
  UnregisterClassA(kMsaaWindowClass, instance);
  return ok;
}

bool RenderWindow::listMsaaPixelFormats(HDC dc) {
  FreeMsaaFormats(caps->msaaFormats);
  if (!g_wglGetPixelFormatAttribivARB)
    return false;
  int number = 0;
  const int countAttrib = WGL_NUMBER_PIXEL_FORMATS_ARB;
  if (!g_wglGetPixelFormatAttribivARB(dc, 1, 0, 1, &countAttrib, &number) || number <= 0)
    return false;
  // The order must match the members of PixelFormatAttribs after its index, because the answers in
  // v are passed on by position.
  static const int kAttribs[10] = {
      WGL_SUPPORT_OPENGL_ARB, WGL_ACCELERATION_ARB, WGL_DRAW_TO_WINDOW_ARB,
      WGL_DOUBLE_BUFFER_ARB,  WGL_PIXEL_TYPE_ARB,   WGL_DEPTH_BITS_ARB,
      WGL_STENCIL_BITS_ARB,   WGL_SAMPLE_BUFFERS_ARB, WGL_SAMPLES_ARB,
      WGL_COLOR_BITS_ARB};
  std::vector<PixelFormatAttribs> formats;
  formats.reserve(number);
  // Pixel format numbers start at 1, and 0 means "none". A format whose query fails is skipped, so
  // formats may hold fewer than number entries; each entry keeps its own index for that reason.
  for (int index = 1; index <= number; ++index) {
    int v[10] = {};
    if (!g_wglGetPixelFormatAttribivARB(dc, index, 0, 10, kAttribs, v))
      continue;
    formats.push_back(PixelFormatAttribs{index, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                                         v[8], v[9]});
  }
  caps->maxMsaaSamples =
      CollectMsaaFormats(formats.data(), static_cast<int32_t>(formats.size()), caps->colorBits,
                         caps->depthBits, caps->stencilBits, caps->msaaFormats);
  return true;
}

int32_t RenderWindow::findMsaaPixelFormat(int32_t samples) const {
  return FindMsaaPixelFormat(caps->msaaFormats, samples);
}

// Fetches the device context on first use and keeps it in target, also when a later step fails;
// createGLContext and releaseGLContext give it back.
bool RenderWindow::setPixelFormat(HardwareCaps *target, int32_t samples) {
  if (!target || !target->window)
    return false;
  if (!target->deviceContext)
    target->deviceContext = GetDC(target->window);
  HDC dc = target->deviceContext;
  if (!dc)
    return false;
  PIXELFORMATDESCRIPTOR pfd;
  FillProbePixelFormatDescriptor(&pfd, target, false);
  // Zero stands for "no format yet". Without requested samples, with an empty list or with no
  // match, ChoosePixelFormat takes over, so the window may end up without multisampling.
  int format = 0;
  if (samples != 0 && target->msaaFormats.getCount() > 0)
    format = FindMsaaPixelFormat(target->msaaFormats, samples);
  if (!format)
    format = ChoosePixelFormat(dc, &pfd);
  return format && SetPixelFormat(dc, format, &pfd);
}

// When the version cannot be read, false is returned before anything is written, and caps keeps
// its earlier version fields.
bool RenderWindow::queryGLVersion() {
  int major = 1, minor = 0;
  if (!NYX5_QueryGLVersion(major, minor))
    return false;
  const char *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
  std::snprintf(caps->glVersion, sizeof caps->glVersion, "%s", version ? version : "");
  SetVersionCapFlags(*caps, major, minor);
  caps->glVersionNumber = LeadingVersionNumber(caps->glVersion);
  caps->glMajor = major;
  caps->glMinor = minor;
  return true;
}

bool RenderWindow::queryGLVendorRenderer() {
  bool missing = false;
  CopyGLString(GL_VENDOR, caps->glVendor, sizeof caps->glVendor, &missing);
  // A vendor code already in caps wins over the GL text. The test on missing keeps the placeholder
  // "n.a." from being classified as a vendor.
  if (caps->vendorCode == kVendorNone && !missing)
    caps->vendorCode = VendorCodeFromGLVendor(caps->glVendor);
  CopyGLString(GL_RENDERER, caps->glRenderer, sizeof caps->glRenderer, &missing);
  return !missing;
}

bool RenderWindow::queryGLExtensions() {
  FreeExtensionNames(caps->extensions);
  caps->glExtensionCount = caps->wglExtensionCount = 0;
  PtrList &list = caps->extensions;
  // glGetStringi is a GLEW pointer, null when not loaded. It returns one name per index, whereas
  // the older glGetString path gives all names in one string.
  if (glGetStringi) {
    const int32_t count = GetInt(GL_NUM_EXTENSIONS);
    if (count <= 0)
      return false;
    int32_t wglNames = 0;
    for (int32_t i = 0; i < count; ++i) {
      const char *name = reinterpret_cast<const char *>(glGetStringi(GL_EXTENSIONS, i));
      if (!name)
        continue;
      AppendExtensionNames(list, name, false);
      if (std::strncmp(name, "WGL", 3) == 0)
        ++wglNames;
    }
    // Names starting with "WGL" are left out here and so fall into the WGL count below. With 300
    // names in the list, 2 of them WGL, this gives 298; if the WGL strings extend the list to 320,
    // wglExtensionCount becomes 22.
    caps->glExtensionCount = list.getCount() - wglNames;
  } else {
    AppendExtensionNames(list, reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS)), false);
    caps->glExtensionCount = list.getCount();
  }
  if (g_wglGetExtensionsStringEXT)
    AppendExtensionNames(list, g_wglGetExtensionsStringEXT(), true);
  AppendExtensionNames(list, Maker().wglExtensions(caps->deviceContext), true);
  caps->wglExtensionCount = list.getCount() - caps->glExtensionCount;
  return true;
}

// The old list is freed first, so repeated calls replace the limits instead of adding to them.
void RenderWindow::buildGLLimitList() {
  FreeGLLimitList(caps->glLimits);
  CurrentContextLimits source(*this, *caps);
  BuildGLLimitList(source, caps->glLimits);
}

bool RenderWindow::queryGLCaps() {
  HardwareCaps &c = *caps;
  buildGLLimitList();

  // The tessellation limits are asked for only with the extension, since other drivers reject
  // these names.
  if (c.hasExtension("GL_ARB_tessellation_shader")) {
    c.setCapFlag(41, 1);
    c.maxTessControlTextureImageUnits = GetInt(GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS);
    c.maxTessEvaluationTextureImageUnits = GetInt(GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS);
    c.maxTessGenLevel = GetInt(GL_MAX_TESS_GEN_LEVEL);
    c.maxTessControlUniformComponents = GetInt(GL_MAX_TESS_CONTROL_UNIFORM_COMPONENTS);
    c.maxTessEvaluationUniformComponents = GetInt(GL_MAX_TESS_EVALUATION_UNIFORM_COMPONENTS);
  }

  // The driver writes two values, width and height, and GetInt keeps the first.
  c.maxViewportWidth = GetInt(GL_MAX_VIEWPORT_DIMS);
  c.maxTextureSize = GetInt(GL_MAX_TEXTURE_SIZE);
  c.maxTextureUnits = GetInt(GL_MAX_TEXTURE_UNITS);
  c.maxDrawBuffers = GetInt(GL_MAX_DRAW_BUFFERS);
  // The anisotropy limit exists only with its extension (flag 2 below).
  c.maxAnisotropy = 1.0f;
  if (GLEW_EXT_texture_filter_anisotropic) {
    GLfloat values[kGLLimitQueryBufferValues] = {};
    glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, values);
    c.maxAnisotropy = values[0];
  }
  bool missing = false;
  CopyGLString(GL_SHADING_LANGUAGE_VERSION, c.glslVersion, sizeof c.glslVersion, &missing);
  c.glSamples = GetInt(GL_SAMPLES);

  // The GLEW_ names below read what glewInit found, while hasExtension searches the names stored
  // in caps. The conditions also use maxTextureUnits and maxDrawBuffers, so those limits must be
  // read before this point.
  auto flag = [&](int index, bool condition) { c.setCapFlag(index, condition ? 1 : 0); };
  flag(2, GLEW_EXT_texture_filter_anisotropic);
  flag(3, GLEW_EXT_separate_specular_color);
  flag(5, GLEW_ARB_multitexture);
  flag(6, isGLVersionAtLeast(1, 3));
  flag(7, GLEW_ARB_texture_env_combine && GLEW_ARB_texture_env_dot3 && c.maxTextureUnits > 2);
  flag(8, GLEW_EXT_stencil_two_side);
  flag(9, GLEW_NV_depth_clamp);
  flag(10, GLEW_ARB_texture_compression);
  flag(11, GLEW_EXT_texture_compression_s3tc);
  flag(13, isGLVersionAtLeast(1, 4));
  flag(14, GLEW_EXT_stencil_wrap);
  flag(15, isGLVersionAtLeast(2, 0));
  flag(15, GLEW_ARB_texture_non_power_of_two);
  flag(17, GLEW_ARB_shading_language_100);
  flag(18, GLEW_ARB_occlusion_query);
  flag(19, GLEW_ARB_vertex_buffer_object);
  flag(20, GLEW_EXT_framebuffer_object);
  flag(21, GLEW_NV_texture_rectangle || GLEW_ARB_texture_rectangle);
  flag(22, GLEW_ARB_texture_float);
  flag(22, GLEW_ATI_texture_float);
  flag(22, GLEW_NV_float_buffer);
  flag(24, GLEW_ARB_point_sprite);
  flag(25, isGLVersionAtLeast(2, 0));
  flag(26, GLEW_ARB_pixel_buffer_object);
  // The extension alone is not enough: more than one draw buffer and a loaded entry point are
  // required too.
  flag(27, GLEW_ARB_draw_buffers && c.maxDrawBuffers > 1 && glDrawBuffersARB != nullptr);
  flag(28, (GLEW_ARB_occlusion_query && GLEW_EXT_timer_query) ||
               c.hasExtension("GL_ARB_timer_query"));
  flag(29, GLEW_EXT_draw_instanced || GLEW_ARB_draw_instanced);
  flag(30, GLEW_EXT_texture_array);
  flag(31, GLEW_EXT_texture_buffer_object);
  flag(32, GLEW_EXT_geometry_shader4);
  flag(33, GLEW_EXT_bindable_uniform);
  flag(36, GLEW_EXT_gpu_shader4);
  flag(37, c.hasExtension("GL_ARB_gpu_shader5"));
  flag(38, GLEW_ATI_separate_stencil);
  flag(39, c.hasExtension("GL_ATI_texture_compression_3dc"));
  return true;
}

void RenderWindow::queryGLSamples() { caps->glSamples = NYX5_QueryGLSamples(); }

// Compares against the version stored by queryGLVersion, not the live context, so it is meaningful
// only after that call.
bool RenderWindow::isGLVersionAtLeast(int32_t major, int32_t minor) const {
  return GLVersionAtLeast(caps->glMajor, caps->glMinor, major, minor);
}

int32_t RenderWindow::getMaxMsaaSamples() const { return caps->maxMsaaSamples; }

// Can be called repeatedly, since each handle is cleared once given up. The context must stop
// being current before it is deleted, and it goes before the device context it was created on.
void RenderWindow::releaseGLContext() {
  if (!caps)
    return;
  if (caps->glContext) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(caps->glContext);
    caps->glContext = nullptr;
  }
  if (caps->deviceContext && !caps->dcOwnedByHiddenWindow && caps->window)
    ReleaseDC(caps->window, caps->deviceContext);
  caps->deviceContext = nullptr;
  caps->glReady = 0;
}

// The GL side goes first, while caps still holds the window handle that ReleaseDC needs.
void RenderWindow::release() {
  if (!caps)
    return;
  releaseGLContext();
  caps->release();
}

}  // namespace ProbeGPUnm
