// The launcher laid over its skin at the screen's DPI: every control whole
// inside the skin's rim, no two overlapping, each text fitting its control,
// the tabs in one row above the pages, and the selected tab marked. The
// normal run checks 96 DPI; the suite runs this case again in a Wine
// virtual desktop at 120, 144 and 192 DPI (tests/launcher_dpi.sh). A
// capture of the launcher is left as launcher_layout_<dpi>.png.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "launcher.h"
#include "launcher_choices.h"

#include "app_state.h"
#include "resource_ids.h"
#include "run_options.h"
#include "test_framework.h"
#include "test_support/window_capture.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The skin's panel (tools/assetgen art.cpp): a rounded rectangle of radius
// 16 with a rim 3 pixels wide, both at the factor 1; outside it the colour
// key. A control is whole on the skin when its four corners lie inside the
// rim.
struct Panel {
  int width, height;
  float rim, radius;
  bool contains(float x, float y) const {
    const float inset = rim, r = radius - rim;
    const float left = inset + r, right = width - inset - r, top = inset + r, bottom = height - inset - r;
    if (x < inset || y < inset || x > width - inset || y > height - inset)
      return false;
    const float cx = x < left ? left : (x > right ? right : x);
    const float cy = y < top ? top : (y > bottom ? bottom : y);
    return std::hypot(x - cx, y - cy) <= r;
  }
  bool contains(const RECT &c) const {
    return contains(c.left, c.top) && contains(c.right, c.top) && contains(c.left, c.bottom) &&
           contains(c.right, c.bottom);
  }
};

std::string Describe(HWND control) {
  char text[64] = "", kind[32] = "";
  GetWindowTextA(control, text, sizeof text);
  GetClassNameA(control, kind, sizeof kind);
  return std::string(kind) + " " + std::to_string(GetDlgCtrlID(control)) + " \"" + text + "\"";
}

std::string Describe(const RECT &r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

RECT RectIn(HWND control, HWND parent) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
  return r;
}

bool Shown(HWND control) { return (GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE) != 0; }

std::vector<HWND> ShownChildren(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    if (Shown(child))
      children.push_back(child);
  return children;
}

// The size `text` takes in `control`'s font, broken into lines at `width`
// (a word wider than that makes the result wider).
SIZE TextSize(HWND control, const char *text, int width) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT r = {0, 0, width, 0};
  DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// A static's or button's text fits inside it (a push button keeps a few
// pixels for its edge, a check box the room of its box).
void ExpectTextFits(HWND control) {
  char kind[32] = "", text[512] = "";
  GetClassNameA(control, kind, sizeof kind);
  GetWindowTextA(control, text, sizeof text);
  if (text[0] == '\0' || (lstrcmpiA(kind, "Static") != 0 && lstrcmpiA(kind, "Button") != 0))
    return;
  RECT client;
  GetClientRect(control, &client);
  int room = client.right;
  const LONG_PTR type = GetWindowLongPtrA(control, GWL_STYLE) & BS_TYPEMASK;
  if (lstrcmpiA(kind, "Button") == 0)
    room -= type == BS_AUTOCHECKBOX || type == BS_CHECKBOX ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : 6;
  const SIZE size = TextSize(control, text, room);
  EXPECT_LE(size.cx, room) << Describe(control) << ": its text is wider";
  EXPECT_LE(size.cy, client.bottom) << Describe(control) << ": its text is taller";
}

// Shown siblings never overlap.
void ExpectNoOverlap(HWND parent, const std::vector<HWND> &children) {
  for (size_t a = 0; a < children.size(); ++a)
    for (size_t b = a + 1; b < children.size(); ++b) {
      RECT ra = RectIn(children[a], parent), rb = RectIn(children[b], parent), both;
      EXPECT_FALSE(IntersectRect(&both, &ra, &rb))
          << Describe(children[a]) << " " << Describe(ra) << " and " << Describe(children[b]) << " "
          << Describe(rb);
    }
}

// The launcher's text of the primary GPU at its longest: five lines.
constexpr char kLongestFacts[] =
    "- Primary graphics card: Vexa Ember 950 Inferno Max (GK110)"
    "\n\r- Device ID: 10DE-1180, sub: 1F5E-5011"
    "\n\r- Memory size: 12288MB"
    "\n\r- Driver: R337.88 (9.18.13.3788 - r337_00)"
    "\n\r- OpenGL: 4.5 (Compatibility Profile) Mesa 22.3.6";

TEST(LauncherLayout, EveryControlIsWholeOnTheSkinAndTheSelectedTabIsMarked) {
  // As the program: its windows are laid out at the screen's DPI.
  using SetAwareFn = BOOL(WINAPI *)();
  if (auto setAware = reinterpret_cast<SetAwareFn>(
          reinterpret_cast<void *>(GetProcAddress(GetModuleHandleA("user32.dll"), "SetProcessDPIAware"))))
    setAware();
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  const float factor = LauncherScaleFactor(dpi);
  SCOPED_TRACE("at " + std::to_string(dpi) + " DPI");

  ResetSettingsToDefaults(g_options);
  CreateTestApps();
  HWND launcher =
      CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_LAUNCHER), nullptr, MainDialogProc, 0);
  ASSERT_NE(launcher, nullptr);
  SetDlgItemTextA(launcher, IDC_LAUNCHER_GPU_FACTS, kLongestFacts);
  SetDlgItemTextA(launcher, IDC_GPU1_NAME, "GPU 1: Vexa Ember 950 Inferno Max");
  SetDlgItemTextA(launcher, IDC_GPU1_TEMPERATURE, "104\xB0" "C");
  ShowWindow(launcher, SW_SHOW);
  UpdateWindow(launcher);

  RECT window;
  GetWindowRect(launcher, &window);
  const Panel panel{static_cast<int>(540 * factor), static_cast<int>(470 * factor), 3.0f * factor, 16.0f * factor};
  ASSERT_EQ(window.right - window.left, panel.width) << "the skin's size";
  ASSERT_EQ(window.bottom - window.top, panel.height);
  // The whole launcher on its monitor's work area.
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  ASSERT_TRUE(GetMonitorInfoA(MonitorFromWindow(launcher, MONITOR_DEFAULTTONEAREST), &monitor));
  RECT onWork;
  IntersectRect(&onWork, &window, &monitor.rcWork);
  EXPECT_TRUE(EqualRect(&onWork, &window)) << Describe(window) << " on " << Describe(monitor.rcWork);

  const std::vector<HWND> controls = ShownChildren(launcher);
  EXPECT_EQ(controls.size(), 20u);
  for (HWND control : controls) {
    const RECT r = RectIn(control, launcher);
    EXPECT_TRUE(panel.contains(r)) << Describe(control) << " " << Describe(r) << " is cut by the skin's rim";
    ExpectTextFits(control);
  }
  ExpectNoOverlap(launcher, controls);

  // The tabs: one row inside the tab control, each label whole, the pages
  // below the row.
  HWND tabs = GetDlgItem(launcher, IDC_LAUNCHER_TABS);
  RECT tabsClient;
  GetClientRect(tabs, &tabsClient);
  const int tabCount = static_cast<int>(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0));
  ASSERT_EQ(tabCount, 4);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETROWCOUNT, 0, 0), 1);
  const int markHeight = LauncherTabMarkHeight(factor);
  LONG rowBottom = 0;
  std::vector<RECT> items(tabCount);
  for (int i = 0; i < tabCount; ++i) {
    char label[64] = "";
    TCITEMA tab = {};
    tab.mask = TCIF_TEXT;
    tab.pszText = label;
    tab.cchTextMax = sizeof label;
    SendMessageA(tabs, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(&tab));
    SendMessageA(tabs, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&items[i]));
    const RECT &item = items[i];
    EXPECT_GE(item.left, 0) << label;
    EXPECT_LE(item.right, tabsClient.right) << label << ": past the tab control";
    const SIZE text = TextSize(tabs, label, 10000);
    EXPECT_LE(text.cx, item.right - item.left) << label;
    EXPECT_LE(text.cy, item.bottom - item.top - markHeight) << label << ": the label is cut";
    rowBottom = std::max(rowBottom, item.bottom);
  }
  for (HWND page : {g_app.tests3DPage, g_app.burnInPage, g_app.zelbenchPage, g_app.settingsPage}) {
    ASSERT_NE(page, nullptr);
    const RECT r = RectIn(page, tabs);
    SCOPED_TRACE("page " + Describe(page) + " " + Describe(r));
    EXPECT_GE(r.top, rowBottom) << "the page hides the tabs' labels";
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.right, tabsClient.right);
    EXPECT_LE(r.bottom, tabsClient.bottom);
    RECT pageClient;
    GetClientRect(page, &pageClient);
    const std::vector<HWND> pageControls = ShownChildren(page);
    EXPECT_FALSE(pageControls.empty());
    for (HWND control : pageControls) {
      const RECT c = RectIn(control, page);
      RECT inside;
      IntersectRect(&inside, &c, &pageClient);
      EXPECT_TRUE(EqualRect(&inside, &c)) << Describe(control) << " " << Describe(c) << " is cut by its page "
                                          << Describe(pageClient);
      ExpectTextFits(control);
    }
    ExpectNoOverlap(page, pageControls);
  }

  // The selected tab (3D Tests) is marked in the ember colour, the others
  // are not: the tab control drawn into a bitmap of its own.
  HDC dc = GetDC(tabs);
  HDC memory = CreateCompatibleDC(dc);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = tabsClient.right;
  info.bmiHeader.biHeight = -tabsClient.bottom;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void *bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  HGDIOBJ old = SelectObject(memory, bitmap);
  SendMessageA(tabs, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
  GdiFlush();
  const auto *pixels = static_cast<const unsigned char *>(bits);
  // The selected tab is drawn raised, 2 pixels past its rectangle on each
  // side.
  auto markPixels = [&](RECT item, bool raised) {
    if (raised)
      InflateRect(&item, 2, 2);
    int n = 0;
    for (int y = std::max<LONG>(item.top, 0); y < item.bottom && y < tabsClient.bottom; ++y)
      for (int x = std::max<LONG>(item.left, 0); x < item.right && x < tabsClient.right; ++x) {
        const unsigned char *p = pixels + (static_cast<size_t>(y) * tabsClient.right + x) * 4;  // B, G, R
        if (p[2] == GetRValue(kLauncherTabMarkColour) && p[1] == GetGValue(kLauncherTabMarkColour) &&
            p[0] == GetBValue(kLauncherTabMarkColour))
          ++n;
      }
    return n;
  };
  const int selected = static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
  EXPECT_EQ(selected, 0);
  for (int i = 0; i < tabCount; ++i) {
    const int n = markPixels(items[i], i == selected);
    if (i == selected)
      EXPECT_GE(n, (items[i].right - items[i].left - 4) * markHeight) << "the selected tab's mark";
    else
      EXPECT_EQ(n, 0) << "tab " << i << " is not selected";
  }
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(tabs, dc);

  // A capture for a person to look at (nothing is checked on it), once the
  // skin's header shows. The launcher's own surface: a layered window is not
  // on the screen of a virtual desktop.
  test_support::WindowCapture capture;
  auto headerShows = [&] {
    if (capture.rgba.empty())
      return false;
    const unsigned char *p =
        &capture.rgba[(static_cast<size_t>(capture.height / 20) * capture.width + capture.width / 2) * 4];
    return p[0] + p[1] + p[2] > 30;
  };
  for (DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(50)) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
    capture = test_support::ReadWindowArea(launcher, true);
    if (headerShows())
      break;
  }
  capture.savePng("launcher_layout_" + std::to_string(dpi) + ".png");

  DestroyWindow(launcher);
  DestroyTestApps();
}

}  // namespace
