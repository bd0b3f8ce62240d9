/*
 * Checks the OpenGL window wrapper against real contexts on real windows, after two table-driven
 * tests of its string helpers that need no window. The context tests share a pattern: make a
 * window, create a context on it, read the result back through WGL and GL, then tear both down.
 * Pixel reads and the static queries work on whatever context is current, so they come between
 * creation and destroy(). Several tests also match captured log text literally, odd spellings
 * included, so rewording a message in the wrapper breaks them.
 */
#include "render_window.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gl_test_support.h"
#include "gl_version.h"
#include "msaa_names.h"

using namespace gltest;

namespace {

TEST(MsaaNames, OpenGLSampleCounts) {
  const struct {
    const char *name;
    int samples;
  } cases[] = {
      {nullptr, 0},      {"Off", 0},        {"2X MSAA", 2},    {"4X MSAA", 4},
      {"8X MSAA", 8},    {"8X CSAA", 0},    // coverage sampling is Direct3D only
      {"4x msaa", 0},    // exact, case-sensitive
      {"4X MSAA ", 0},   {"", 0},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.samples, NYX5_GetMSAASamplesOpenGL(c.name)) << (c.name ? c.name : "(null)");
  }
}

TEST(GLVersionText, Parse) {
  const struct {
    const char *text;
    bool ok;
    int major, minor;
    bool needsQuery;
  } cases[] = {
      {"2.1 Mesa 22.3.6", true, 2, 1, false},
      {"1.5", true, 1, 5, false},
      {"4.3.0 NVIDIA 331.82", true, 4, -1, true},  // minor left for the integer query
      {"3.0 Mesa", true, 3, -1, true},
      {"2", true, 2, 0, false},  // too short for a minor: nothing read past the end
      {"", false, -1, -1, false},
      {"OpenGL ES 3.2", false, -1, -1, false},
      {nullptr, false, -1, -1, false},
  };
  for (const auto &c : cases) {
    // Starting at -1 lets the "4.3.0 NVIDIA" row pass whether the parser writes -1 to minor or
    // leaves it alone; needsQuery tells the caller that the number is still open.
    int major = -1, minor = -1;
    bool needsQuery = false;
    const char *label = c.text ? c.text : "(null)";
    EXPECT_EQ(c.ok, NYX5_ParseGLVersionText(c.text, &major, &minor, &needsQuery)) << label;
    // For refused text only the return value counts, so the other columns of those rows are not
    // compared.
    if (!c.ok) continue;
    EXPECT_EQ(c.major, major) << label;
    EXPECT_EQ(c.minor, minor) << label;
    EXPECT_EQ(c.needsQuery, needsQuery) << label;
  }
}

TEST(RenderWindow, ConstructedEmpty) {
  NYX5_RenderWindow rw;
  EXPECT_FALSE(rw.created);
  EXPECT_EQ(2, rw.api);
  EXPECT_EQ(nullptr, rw.glContext);
  EXPECT_EQ(nullptr, rw.dc);
  EXPECT_FALSE(rw.swapBuffers()) << "no device context yet";
  EXPECT_FALSE(rw.makeCurrent(true)) << "nothing created";
}

// Each API code: the context it gives, its version and profile.
struct ApiCase {
  int api;
  bool core;
  bool created;
  // Lower bound, not an exact match, since a driver may hand out a newer context: with 3.3 here,
  // 4.0 passes on the major alone, 3.3 passes on the minor, and 3.2 fails.
  int minMajor, minMinor;
  int profileBit;  // expected GL_CONTEXT_PROFILE_MASK bit, 0: not checked
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ApiCase; without it a failure would show the parameter as raw bytes.
void PrintTo(const ApiCase &c, std::ostream *out) {
  *out << "api " << c.api << (c.core ? " core" : " compatibility");
}

class RenderWindowApi : public ::testing::TestWithParam<ApiCase> {};

TEST_P(RenderWindowApi, CreatesTheRequestedContext) {
  const ApiCase &c = GetParam();
  HWND hwnd = CreateTestWindow();
  ASSERT_NE(nullptr, hwnd);
  {
    // The inner block ends the wrapper's life before DestroyWindow(), so its destructor still runs
    // against an existing window.
    NYX5_RenderWindow rw;
    EXPECT_EQ(c.created, rw.create(0, &hwnd, 64, 64, c.api, "Off", c.core, false, false));
    EXPECT_EQ(c.created, rw.created);
    // Checked for the refused code 5 as well: create() records the requested api and size even
    // when it returns false.
    EXPECT_EQ(c.api, rw.api);
    EXPECT_EQ(64, rw.width);
    if (!c.created) {
      EXPECT_EQ(nullptr, rw.glContext) << "an unknown api code makes nothing";
      EXPECT_EQ(nullptr, rw.dc);
    } else {
      EXPECT_EQ(hwnd, rw.window);
      EXPECT_EQ(rw.glContext, wglGetCurrentContext());
      EXPECT_EQ(&rw, NYX5_RenderWindow::getCurrentOpenGL());
      int major = 0, minor = 0;
      ASSERT_TRUE(NYX5_RenderWindow::getOpenGLVersion(major, minor));
      EXPECT_TRUE(major > c.minMajor || (major == c.minMajor && minor >= c.minMinor))
          << "got " << major << "." << minor;
      if (c.profileBit) {
        // Masking with the expected bit makes the comparison ignore other bits in the value.
        EXPECT_EQ(c.profileBit, GetInteger(GL_CONTEXT_PROFILE_MASK) & c.profileBit);
        EXPECT_EQ(c.profileBit == GL_CONTEXT_CORE_PROFILE_BIT, rw.isCoreProfileOpenGL());
      }
      EXPECT_NE(nullptr, g_nyx5GLEntryPoints.CreateProgram) << "table loaded";
      EXPECT_NE(nullptr, g_nyx5GLEntryPoints.GenVertexArrays);
      // The context draws into the window.
      glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      // Read before swapBuffers(), because the contents of the back buffer are undefined after a
      // swap.
      EXPECT_TRUE(PixelNear(10, 10, {0, 255, 0, 255}, 2));
      EXPECT_EQ(GL_NO_ERROR, glGetError());
      EXPECT_TRUE(rw.swapBuffers());
    }
    // Runs for the refused code too, so destroy() has to cope with an object that never got a
    // context, and the destructor has to cope with one already destroyed.
    rw.destroy();
    EXPECT_FALSE(rw.created);
    EXPECT_EQ(nullptr, rw.glContext);
    EXPECT_EQ(nullptr, wglGetCurrentContext());
  }
  DestroyWindow(hwnd);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RenderWindowApi,
    ::testing::Values(ApiCase{2, false, true, 2, 0, 0},
                      ApiCase{3, true, true, 3, 3, GL_CONTEXT_CORE_PROFILE_BIT},
                      ApiCase{3, false, true, 3, 3, GL_CONTEXT_COMPATIBILITY_PROFILE_BIT},
                      ApiCase{4, false, true, 4, 1, GL_CONTEXT_COMPATIBILITY_PROFILE_BIT},
                      ApiCase{4, true, true, 4, 1, GL_CONTEXT_CORE_PROFILE_BIT},
                      ApiCase{5, false, false, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ApiCase> &info) {
      // Test names must be unique and may hold no spaces, so the profile is part of the name:
      // codes 3 and 4 each appear twice, as in Api3Core and Api3Compat.
      return "Api" + std::to_string(info.param.api) + (info.param.core ? "Core" : "Compat");
    });

TEST(RenderWindow, MakeCurrentRemembersItsState) {
  GLContext gl(2);
  ASSERT_TRUE(gl.ok());
  NYX5_RenderWindow &rw = gl.window();
  EXPECT_TRUE(rw.makeCurrent(true)) << "already current: no call";
  EXPECT_TRUE(rw.makeCurrent(false));
  EXPECT_EQ(nullptr, wglGetCurrentContext());
  EXPECT_EQ(nullptr, NYX5_RenderWindow::getCurrentOpenGL());
  // Another context made current behind the object's back: the second
  // "off" trusts the remembered flag and makes no call.
  HDC dc = rw.dc;
  wglMakeCurrent(dc, rw.glContext);
  EXPECT_TRUE(rw.makeCurrent(false));
  EXPECT_EQ(rw.glContext, wglGetCurrentContext()) << "the second makeCurrent(false) made a call";
  // Brings WGL back in line with the remembered "off". If the context were still current, the
  // checks after makeCurrent(true) would pass even if it made no call.
  wglMakeCurrent(nullptr, nullptr);
  EXPECT_TRUE(rw.makeCurrent(true));
  EXPECT_EQ(rw.glContext, wglGetCurrentContext());
  EXPECT_EQ(&rw, NYX5_RenderWindow::getCurrentOpenGL());
}

TEST(RenderWindow, CreatesAgainAfterDestroy) {
  HWND hwnd = CreateTestWindow();
  // Declared outside the loop on purpose: the second round fails if destroy() leaves anything
  // behind that a new create() trips over.
  NYX5_RenderWindow rw;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(rw.create(0, &hwnd, 64, 64, 3, "4X MSAA", false, false, false));
    EXPECT_EQ(4, NYX5_RenderWindow::getNumSamples());
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(PixelNear(32, 32, {255, 0, 0, 255}, 2));
    rw.destroy();
    EXPECT_FALSE(rw.swapBuffers()) << "the device context went with the context";
  }
  DestroyWindow(hwnd);
}

// The antialiasing names: which ones probe for a multisample format, and
// what the context gets (at least the samples asked for: the driver may
// answer 2X with a 4-sample format). 8X is not offered here and falls back
// to a plain format without failing.
TEST(RenderWindow, MultisampleFormats) {
  // The sample count and the probe line are independent columns: "8X MSAA" ends with 0 samples
  // like "Off", yet it must still have probed and logged its failure.
  const struct {
    const char *name;
    int samples;
    const char *probeLine;  // null: no probe window at all
  } cases[] = {
      {nullptr, 0, nullptr},
      {"Off", 0, nullptr},
      {"8X CSAA", 0, nullptr},
      {"2X MSAA", 2, "OpenGL - initMSAA: 2X MSAA supported (format="},
      {"4X MSAA", 4, "OpenGL - initMSAA: 4X MSAA supported (format="},
      {"8X MSAA", 0, "ERROR - OpenGL - initMSAA: 8X MSAA NOT supported!"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    // A fresh capture for each row, begun before create(), so the probe's lines land in it and one
    // row's messages cannot satisfy the next.
    LogCapture log;
    HWND hwnd = CreateTestWindow();
    {
      NYX5_RenderWindow rw;
      ASSERT_TRUE(rw.create(0, &hwnd, 64, 64, 2, c.name, false, false, false));
      const int samples = NYX5_RenderWindow::getNumSamples();
      if (c.samples == 0) {
        EXPECT_EQ(0, samples);
      } else {
        EXPECT_LE(c.samples, samples);
      }
      // GL_MULTISAMPLE is enabled by default in a new context, so the rows with 0 samples pass
      // only if creation switched it off.
      EXPECT_EQ(c.samples > 0, glIsEnabled(GL_MULTISAMPLE) == GL_TRUE);
      rw.destroy();
    }
    DestroyWindow(hwnd);
    if (c.probeLine) {
      EXPECT_TRUE(log.contains(c.probeLine)) << log.text();
    } else {
      EXPECT_FALSE(log.contains("initMSAA")) << log.text();
    }
  }
}

TEST(RenderWindow, LogsTheEntryPointTable) {
  // Must come before the context, since the table is loaded and logged while the context is being
  // created.
  LogCapture log;
  GLContext gl(3, true);
  ASSERT_TRUE(gl.ok());
  const std::string text = log.text();
  EXPECT_NE(std::string::npos,
            text.find("NYX5_InitializeOpenGLFunc() - Loading OpenGL fubnctions entry points..."));
  int lines = 0;
  // Counts the occurrences of the word by restarting one character past each hit; the total equals
  // the table size only if each entry logs it exactly once.
  for (size_t at = text.find("INTIALIZED"); at != std::string::npos;
       at = text.find("INTIALIZED", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(kNyx5GLEntryPointCount, lines);
  EXPECT_NE(std::string::npos, text.find("- glCreateProgram INTIALIZED: 0x"));
  EXPECT_NE(std::string::npos, text.find("(NYX5) OpenGL error: 0 (no error)"));
  EXPECT_NE(std::string::npos,
            text.find("NYX5_RenderWindow::createOpenGLContext_Win32 - wglMakeCurrent OK."));
  // The literal indexes pin the table's order and length: 0 is the first name, 94 the last, and 95
  // must give null. Adding or moving entries means changing these lines.
  EXPECT_STREQ("wglGetExtensionsStringARB", NYX5_GetGLEntryPointName(0));
  EXPECT_STREQ("glBlendEquation", NYX5_GetGLEntryPointName(94));
  EXPECT_EQ(nullptr, NYX5_GetGLEntryPointName(95));
  // The framebuffer entries are there in a core context too (under their
  // EXT names, or else their core names).
  EXPECT_NE(nullptr, g_nyx5GLEntryPoints.BindFramebufferEXT);
  EXPECT_NE(nullptr, g_nyx5GLEntryPoints.GenFramebuffersEXT);
}

// A version no driver has: the ladder falls back to a legacy context, the
// version check refuses it, and destroy() frees what was left cleanly.
TEST(RenderWindow, RefusesAContextBelowTheRequestedMajor) {
  LogCapture log;
  HWND hwnd = CreateTestWindow();
  NYX5_RenderWindow rw;
  EXPECT_FALSE(rw.createOpenGL(0, &hwnd, 64, 64, "Off", 9, 2, false));
  EXPECT_NE(nullptr, rw.glContext) << "the fallback context stays until destroy";
  EXPECT_TRUE(log.contains("is smaller than the requested one (9).")) << log.text();
  rw.destroy();
  EXPECT_EQ(nullptr, rw.glContext);
  EXPECT_EQ(nullptr, rw.dc);
  // Version 2.0 is an ordinary request, so the missing window handle is what makes this call fail.
  // It also runs on an object that has already been destroyed once.
  EXPECT_FALSE(rw.createOpenGL(0, nullptr, 64, 64, "Off", 2, 0, false)) << "no window";
  DestroyWindow(hwnd);
}

}  // namespace
