// The OpenGL probe on this machine's driver (under Wine: Mesa through WGL,
// OpenGL 4.5). One hidden 32x32 window per test, as the library's start-up
// makes it.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "gl_limit_list.h"
#include "gl_probe_logic.h"
#include "hardware_caps.h"
#include "probe_render_window.h"
#include "ptr_list.h"

namespace {

// Runs the probe against the real driver and checks the HardwareCaps it fills in. SetUp makes the
// window, init() builds a RenderWindow on it for the requested GL version, and the test reads the
// returned caps while that probe lives. Since results depend on the driver, many checks compare
// values with each other or with a bound instead of with fixed numbers. LimitedDriver, installed
// through SetProbeContextMaker before init(), stands between probe and WGL to refuse contexts or
// hide extensions.
class ProbeRenderWindowTest : public testing::Test {
protected:
  void SetUp() override {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = ProbeGPU_DummyWndProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ProbeGPU_DummyW";
    RegisterClassA(&wc);
    window = CreateWindowExA(0, "ProbeGPU_DummyW", "ProbeGPU Dummy Win",
                             WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0, 32, 32, nullptr,
                             nullptr, wc.hInstance, nullptr);
    // A failed class registration shows up here too, as window creation then returns null.
    ASSERT_NE(window, nullptr);
  }
  // Also runs after a failed ASSERT, so probe and window may still be null. The probe goes before
  // its window, and the class last, because Windows refuses to unregister a class that still has a
  // window.
  void TearDown() override {
    SetProbeContextMaker(nullptr);
    delete probe;
    if (window)
      DestroyWindow(window);
    UnregisterClassA("ProbeGPU_DummyW", GetModuleHandleA(nullptr));
  }
  // Overwrites probe without freeing it, so a test that calls this twice must delete the first one
  // itself. A true result does not mean a context exists: the 0.0 request passes here with glReady
  // 0, so tests check glReady. EXPECT is used because ASSERT needs a void function.
  HardwareCaps &init(int32_t major, int32_t minor, bool debug = false) {
    probe = new ProbeGPUnm::RenderWindow();
    EXPECT_TRUE(probe->init(window, 32, 32, 32, 24, 8, 0, major, minor, debug));
    return *probe->getHardwareCaps();
  }
  HWND window = nullptr;
  ProbeGPUnm::RenderWindow *probe = nullptr;
};

TEST_F(ProbeRenderWindowTest, ProbesAnOpenGL43Request) {
  HardwareCaps &caps = init(4, 3);
  ASSERT_EQ(caps.glReady, 1);
  EXPECT_TRUE(probe->contextFromAttributes());
  EXPECT_TRUE(ProbeGlewInitialised());
  EXPECT_TRUE(probe->isGLVersionAtLeast(3, 0)) << caps.glVersion;
  // Version 4.3 must give 4 + 3 / 10.0f = 4.3; the tolerance absorbs float rounding.
  EXPECT_NEAR(caps.glVersionNumber, caps.glMajor + caps.glMinor / 10.0f, 0.01f);
  EXPECT_STRNE(caps.glRenderer, "");
  EXPECT_STRNE(caps.glVendor, "");
  EXPECT_STRNE(caps.glslVersion, "n.a.");
  EXPECT_GT(caps.maxTextureSize, 0);
  EXPECT_GT(caps.maxViewportWidth, 0);
  EXPECT_EQ(caps.getCapFlag(42), 1);

  // Extensions: GL then WGL names, each once; the last name of each WGL
  // string counts although the string ends without a blank.
  EXPECT_GT(caps.glExtensionCount, 0);
  EXPECT_GT(caps.wglExtensionCount, 0);
  EXPECT_EQ(caps.glExtensionCount + caps.wglExtensionCount, caps.extensions.getCount());
  int32_t index = 0;
  // The index tells the groups apart: with 300 GL names and 20 WGL names, nodes 300 to 319 must
  // start with "WGL_".
  for (PtrListNode *node = caps.extensions.first(); node; node = node->next, ++index) {
    const char *name = static_cast<const char *>(node->item);
    if (index >= caps.glExtensionCount) {
      EXPECT_EQ(std::strncmp(name, "WGL_", 4), 0) << name;
    }
    for (PtrListNode *later = node->next; later; later = later->next)
      EXPECT_STRNE(name, static_cast<const char *>(later->item));
  }
  using GetExtensionsArb = const char *(WINAPI *)(HDC);
  // wglGetProcAddress needs a current context, so this lookup relies on the probe leaving its own
  // current on this thread.
  auto getArb = reinterpret_cast<GetExtensionsArb>(
      reinterpret_cast<void *>(wglGetProcAddress("wglGetExtensionsStringARB")));
  ASSERT_NE(getArb, nullptr);
  std::string wgl = getArb(caps.deviceContext);
  // Trailing blanks go first, or rfind would stop at the end and yield an empty name. "WGL_A WGL_B
  // " becomes "WGL_A WGL_B", the blank is at 5, and the name starts at 6. With a single name, npos
  // + 1 wraps to 0 and the whole string is taken.
  while (!wgl.empty() && wgl.back() == ' ')
    wgl.pop_back();
  std::string lastWgl = wgl.substr(wgl.rfind(' ') + 1);
  EXPECT_TRUE(caps.hasExtension(lastWgl.c_str())) << lastWgl;
  EXPECT_TRUE(caps.hasExtension("WGL_ARB_create_context"));

  // Limits: all version-group entries on a 4.3+ context, the separator, then
  // the entries of the extensions present.
  ASSERT_GE(caps.glLimits.getCount(), 178);
  auto *separator = static_cast<GLLimitEntry *>(caps.glLimits.itemAt(177));
  EXPECT_EQ(separator->kind, kGLLimitSeparator);
  auto *first = static_cast<GLLimitEntry *>(caps.glLimits.itemAt(0));
  EXPECT_STREQ(first->name, "GL_MAX_LIST_NESTING");
  EXPECT_GT(first->intValue, 0);
  auto *viewport = static_cast<GLLimitEntry *>(caps.glLimits.itemAt(11));
  EXPECT_EQ(viewport->intValue, caps.maxViewportWidth);

  // Multisample formats rise; -1 picks the richest.
  int32_t previous = 1;
  for (PtrListNode *node = caps.msaaFormats.first(); node; node = node->next) {
    auto *f = static_cast<MsaaPixelFormat *>(node->item);
    EXPECT_GT(f->samples, previous);
    previous = f->samples;
  }
  // After formats of 2, 4 and 8 samples, previous is 8. With an empty list it is still 1, so 0 is
  // expected explicitly.
  EXPECT_EQ(probe->getMaxMsaaSamples(), caps.msaaFormats.getCount() ? previous : 0);
  if (caps.msaaFormats.getCount()) {
    EXPECT_NE(probe->findMsaaPixelFormat(-1), 0);
  }
  // Windows numbers pixel formats from 1, so 0 can only mean no match.
  EXPECT_EQ(probe->findMsaaPixelFormat(64), 0);
}

TEST_F(ProbeRenderWindowTest, LegacyRequestGetsALegacyContext) {
  HardwareCaps &caps = init(2, 1);
  ASSERT_EQ(caps.glReady, 1);
  // The first test gets an attribute context from the same driver, so here the low requested
  // version decides, not a lacking extension.
  EXPECT_FALSE(probe->contextFromAttributes());
  EXPECT_GT(caps.extensions.getCount(), 0);
}

TEST_F(ProbeRenderWindowTest, DebugRequestStillGetsAContext) {
  HardwareCaps &caps = init(4, 3, true);
  EXPECT_EQ(caps.glReady, 1);
  EXPECT_TRUE(probe->contextFromAttributes());
}

// With version 0.0 no context is made, and the caps keep the same 1.x and 1024 values that a
// driver refusing all contexts leaves behind.
TEST_F(ProbeRenderWindowTest, NoOpenGLRequestedKeepsTheDefaults) {
  HardwareCaps &caps = init(0, 0);
  EXPECT_EQ(caps.glReady, 0);
  EXPECT_EQ(caps.glContext, nullptr);
  EXPECT_EQ(caps.glMajor, 1);
  EXPECT_EQ(caps.glMinor, 1);
  EXPECT_EQ(caps.maxTextureSize, 1024);
  EXPECT_EQ(caps.maxViewportWidth, 1024);
  EXPECT_EQ(caps.glLimits.getCount(), 0);
}

TEST_F(ProbeRenderWindowTest, ReleaseTwiceIsHarmless) {
  HardwareCaps &caps = init(4, 3);
  // Release empties the lists and handles but keeps the caps object readable; the second call, and
  // the delete in TearDown, then meet null handles.
  probe->release();
  EXPECT_EQ(caps.glContext, nullptr);
  EXPECT_EQ(caps.deviceContext, nullptr);
  EXPECT_EQ(caps.extensions.getCount(), 0);
  EXPECT_EQ(caps.glLimits.getCount(), 0);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  probe->release();
}

// This machine's WGL with parts taken away: no context of any kind, or no
// WGL_ARB_create_context (the names that start with it are left out).
class LimitedDriver : public ProbeContextMaker {
public:
  bool noContexts = false;
  bool noCreateContext = false;
  // Counts attempts, including refused ones, so 0 proves the call was never made.
  int attribCalls = 0;

  const char *wglExtensions(HDC dc) override {
    const char *all = WglContextMaker().wglExtensions(dc);
    if (!all || !noCreateContext) return all;
    names.clear();
    std::string name;
    // The loop also handles the terminator before it breaks, so a last name without a blank is
    // still stored. "WGL_ARB_create_context_profile WGL_X" comes out as "WGL_X ".
    for (const char *p = all;; ++p) {
      if (*p && *p != ' ') {
        name += *p;
        continue;
      }
      // rfind with position 0 can match only at the start, which makes it a prefix test; the empty
      // check skips doubled blanks.
      if (!name.empty() && name.rfind("WGL_ARB_create_context", 0) != 0) names += name + " ";
      name.clear();
      if (!*p) break;
    }
    // The pointer refers to the member string, so it holds until the next call or the end of this
    // object.
    return names.c_str();
  }
  HGLRC createContextAttribs(HDC dc, const int *attribs) override {
    ++attribCalls;
    return noContexts ? nullptr : WglContextMaker().createContextAttribs(dc, attribs);
  }
  HGLRC createContext(HDC dc) override { return noContexts ? nullptr : WglContextMaker().createContext(dc); }

private:
  std::string names;
};

// A driver that grants no context leaves the GL defaults and no device
// context behind; one without the create-context extension is never asked
// for a versioned context and the probe runs on the legacy one.
TEST_F(ProbeRenderWindowTest, ADriverWithoutContextsOrWithoutCreateContext) {
  const struct {
    const char *note;
    bool noContexts, noCreateContext;
    int32_t glReady;
  } rows[] = {
      {"no context can be made", true, false, 0},
      {"no create-context extension", false, true, 1},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.note);
    LimitedDriver driver;
    driver.noContexts = row.noContexts;
    driver.noCreateContext = row.noCreateContext;
    // Must come before init(), which is where the contexts are made.
    SetProbeContextMaker(&driver);
    HardwareCaps &caps = init(4, 3);
    EXPECT_EQ(row.glReady, caps.glReady);
    EXPECT_FALSE(probe->contextFromAttributes());
    if (row.noCreateContext) {
      EXPECT_EQ(0, driver.attribCalls) << "never asked for a versioned context";
    }
    if (row.glReady) {
      EXPECT_NE(nullptr, caps.glContext);
      EXPECT_STRNE("", caps.glRenderer);
      EXPECT_GT(caps.extensions.getCount(), 0);
    } else {
      EXPECT_EQ(nullptr, caps.glContext);
      EXPECT_EQ(nullptr, caps.deviceContext);
      EXPECT_EQ(nullptr, wglGetCurrentContext());
      EXPECT_EQ(1, caps.glMajor);
      EXPECT_EQ(1024, caps.maxTextureSize);
      EXPECT_EQ(0, caps.extensions.getCount());
      EXPECT_EQ(0, caps.maxMsaaSamples) << "the multisample probe made no context either";
    }
    // The probe goes while its driver object is still alive, and the maker is reset before that
    // local leaves scope. Nulling probe keeps TearDown from deleting it again.
    probe->release();
    delete probe;
    probe = nullptr;
    SetProbeContextMaker(nullptr);
  }
  // Nothing of it stays behind: the next probe on this window gets its context.
  HardwareCaps &caps = init(4, 3);
  EXPECT_EQ(1, caps.glReady);
  EXPECT_TRUE(probe->contextFromAttributes());
}

}  // namespace
