/*
 * Checks the bar library through its public calls, first without a window and then against a real
 * OpenGL context. The fixture builds one bar whose requested place overhangs the window, and its
 * tests rely on the resulting layout: title strip from y 20, label row from 36, first box from 50,
 * separator from 64, second box from 70. Bars live in the library's global state, so the fixture
 * clears them after each test.
 */
#include "tweakbar.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// With no bar, TwEventWin returns before it looks at the message or the null window, so this holds
// even before TwInit.
TEST(TweakBar, WithoutABarNoMessageIsHandled) {
  ASSERT_EQ(0, TwGetBarCount());
  const UINT messages[] = {WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_SIZE, WM_CLOSE};
  for (UINT message : messages)
    EXPECT_EQ(0, TwEventWin(nullptr, message, VK_ESCAPE, 0)) << "message " << message;
}

// No context is current here, so TwInit refuses and TwNewBar finds the library still
// uninitialised.
TEST(TweakBar, NothingStartsWithoutAContext) {
  EXPECT_EQ(0, TwInit(TW_OPENGL, nullptr));
  EXPECT_EQ(nullptr, TwNewBar("VexaEmberon"));
}

// A small hidden window with a compatibility GL context current, and a bar
// of one label, two check boxes and a separator in a 160 x 120 client area.
class TweakBarWindow : public ::testing::Test {
protected:
  static constexpr int kWidth = 160, kHeight = 120;

  void SetUp() override {
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TweakBarTest";
    // The result is not checked: from the second fixture test on the class already exists, and
    // CreateWindowA still finds it.
    RegisterClassA(&wc);
    window = CreateWindowA("TweakBarTest", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    dc = GetDC(window);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    ASSERT_TRUE(SetPixelFormat(dc, ChoosePixelFormat(dc, &pfd), &pfd));
    context = wglCreateContext(dc);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(wglMakeCurrent(dc, context));

    ASSERT_EQ(1, TwInit(TW_OPENGL, nullptr));
    TwWindowSize(kWidth, kHeight);
    bar = TwNewBar("Panel");
    ASSERT_NE(nullptr, bar);
    // Partly outside the window on purpose: the bar is kept inside.
    ASSERT_EQ(1, TwDefine("Panel color='50 50 200' alpha=255 position='100 20' size='120 90'"));
    TwAddButton(bar, "caption", nullptr, nullptr, "label='Switches'");
    TwAddVarRW(bar, "First", TW_TYPE_BOOL8, &first, "");
    TwAddSeparator(bar, nullptr, "");
    TwAddVarRW(bar, "Second", TW_TYPE_BOOL8, &second, "");
  }

  void TearDown() override {
    // This must come while the context is current, because the font's display lists are deleted in
    // it. It also drops the rows that point at first and second before the fixture object goes
    // away.
    TwTerminate();
    wglMakeCurrent(nullptr, nullptr);
    // The handles are tested because TearDown runs even when an assertion in SetUp has failed.
    if (context) wglDeleteContext(context);
    if (window) {
      ReleaseDC(window, dc);
      DestroyWindow(window);
    }
  }

  static LPARAM At(POINT p) { return MAKELPARAM(p.x, p.y); }

  HWND window = nullptr;
  HDC dc = nullptr;
  HGLRC context = nullptr;
  TwBar *bar = nullptr;
  unsigned char first = 1, second = 0;
};

TEST_F(TweakBarWindow, TheBarIsKeptInsideTheWindow) {
  RECT r;
  ASSERT_EQ(1, TwGetBarRect("Panel", &r));
  // Asked for x 100, but 160 - 120 leaves at most 40; y 20 is under its limit of 120 - 90 = 30 and
  // stays.
  EXPECT_EQ(40, r.left);
  EXPECT_EQ(20, r.top);
  EXPECT_EQ(160, r.right);
  EXPECT_EQ(110, r.bottom);
  EXPECT_EQ(0, TwGetBarRect("Other", &r));
  EXPECT_EQ(nullptr, TwNewBar("Panel")) << "names are unique";
}

TEST_F(TweakBarWindow, AClickOnACheckBoxRowFlipsItsByteOnly) {
  POINT firstRow, secondRow, caption;
  ASSERT_EQ(1, TwGetRowCentre("Panel", "First", &firstRow));
  ASSERT_EQ(1, TwGetRowCentre("Panel", "Second", &secondRow));
  ASSERT_EQ(1, TwGetRowCentre("Panel", "caption", &caption));
  // The cases run in order on the same two bytes, so each row gives the state left by its own
  // message and all those before it.
  struct Case {
    UINT message;
    POINT where;
    int handled;
    unsigned char first, second;
  } cases[] = {
      {WM_LBUTTONDOWN, firstRow, 1, 0, 0},
      {WM_LBUTTONUP, firstRow, 1, 0, 0},        // the release flips nothing
      {WM_LBUTTONDOWN, secondRow, 1, 0, 1},
      {WM_LBUTTONDOWN, firstRow, 1, 1, 1},
      {WM_LBUTTONDOWN, caption, 1, 1, 1},       // a label row is the bar's, flips nothing
      {WM_LBUTTONDOWN, {41, 22}, 1, 1, 1},      // the title strip
      {WM_LBUTTONDOWN, {10, 50}, 0, 1, 1},      // outside the bar
      {WM_MOUSEMOVE, firstRow, 0, 1, 1},
      {WM_KEYDOWN, firstRow, 0, 1, 1},
  };
  int i = 0;
  for (const Case &c : cases) {
    EXPECT_EQ(c.handled, TwEventWin(window, c.message, 0, At(c.where))) << "case " << i;
    EXPECT_EQ(c.first, first) << "case " << i;
    EXPECT_EQ(c.second, second) << "case " << i;
    ++i;
  }
}

TEST_F(TweakBarWindow, DrawingPaintsThePanelAndKeepsTheGlState) {
  // These settings differ from the ones TwDraw works with, so a missing restore shows up in the
  // checks below.
  glViewport(3, 4, 50, 60);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glScalef(2, 2, 2);
  glMatrixMode(GL_MODELVIEW);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Older errors are drained first, so that the later glGetError check speaks for TwDraw alone.
  while (glGetError() != GL_NO_ERROR) {
  }

  ASSERT_EQ(1, TwDraw());

  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(3, viewport[0]);
  EXPECT_EQ(60, viewport[3]);
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLfloat colour[4], projection[16];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(0.5f, colour[1]);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  EXPECT_FLOAT_EQ(2.0f, projection[0]);
  GLint mode;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(GL_MODELVIEW, mode);
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());

  // The panel's body (50, 50, 200) at full alpha; the left of the window is
  // untouched. Rows are read bottom-up.
  std::vector<unsigned char> pixels(kWidth * kHeight * 4);
  // Nothing has swapped the buffers, so the panel is still in the back buffer.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // Turns a y-down window position into the bottom-up buffer: (60, 105) reads row 120 - 1 - 105 =
  // 14.
  auto pixel = [&](int x, int y) { return &pixels[((kHeight - 1 - y) * kWidth + x) * 4]; };
  // y 105 lies below the last row, which ends at 84, and above the bar's bottom at 110, so only
  // the body colour is there.
  const unsigned char *body = pixel(60, 105);
  EXPECT_NEAR(50, body[0], 2);
  EXPECT_NEAR(200, body[2], 2);
  const unsigned char *outside = pixel(10, 60);
  EXPECT_EQ(0, outside[0] + outside[1] + outside[2]);
  // The first box is on: its inside is white; the second is off.
  POINT firstRow, secondRow;
  TwGetRowCentre("Panel", "First", &firstRow);
  TwGetRowCentre("Panel", "Second", &secondRow);
  // Bar's right edge, less the 8 pixel margin, less half of the 9 pixel box: 147.
  const int boxCentreX = 160 - 8 - 5;
  EXPECT_EQ(255, pixel(boxCentreX, firstRow.y)[1]);
  EXPECT_NEAR(50, pixel(boxCentreX, secondRow.y)[1], 2);
}

}  // namespace
