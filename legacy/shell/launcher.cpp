// The launcher window, its skin and tabs, the init box and the About box.
// The pages are in launcher_pages.cpp.

#include "launcher.h"

#include "app_log.h"
#include "app_state.h"
#include "burn_in.h"
#include "gpu_table.h"
#include "launcher_choices.h"
#include "monitoring_tools.h"
#include "resource_ids.h"
#include "result_dialog.h"
#include "test_framework.h"
#include "ui_helpers.h"
#include "unattended.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <algorithm>
#include <cstdio>

const char *const kAboutLinkUrls[4] = {
    "https://www.vexa-emberon.example/tuftor/",
    "https://www.vexa-emberon.example/tachyra/",
    "https://www.vexa-emberon.example/news/",
    "https://forum.vexa-emberon.example/",
};

namespace {

constexpr COLORREF kLauncherTextColour = RGB(220, 220, 220);
constexpr COLORREF kTabLabelColour = RGB(20, 50, 150);
constexpr COLORREF kTabLabelBackground = RGB(190, 200, 218);
constexpr COLORREF kSelectedTabBackground = RGB(255, 255, 255);
constexpr COLORREF kColourKey = RGB(255, 0, 255);

// The launcher's skin: the bitmap stretched by the DPI factor, and the
// pattern brush made from it for the controls' backgrounds. Owned by the
// launcher; freed when it closes.
struct Skin {
  HBITMAP bitmap = nullptr;
  HBRUSH brush = nullptr;
  int width = 0, height = 0;
};
Skin g_skin;

// The template's layout laid over the skin. The template is in dialog
// units, which follow the dialog font's size at the screen's DPI; the skin
// follows the DPI factor. The two differ by a few per cent from one DPI to
// another (the font's pixel sizes are rounded), enough to put the close
// button past the skin's edge at one DPI and to leave a gap at another: every
// control of the launcher and of its pages is therefore placed at its
// template rectangle scaled by the skin's size over the template's.
struct SkinLayout {
  bool active = false;
  float sx = 1.0f, sy = 1.0f;  // skin pixels per template pixel
  float factor = 1.0f;         // the DPI factor
};
SkinLayout g_layout;

HINSTANCE ResourceInstance() { return g_instance != nullptr ? g_instance : GetModuleHandleA(nullptr); }

void FreeSkin() {
  if (g_skin.brush != nullptr)
    DeleteObject(g_skin.brush);
  if (g_skin.bitmap != nullptr)
    DeleteObject(g_skin.bitmap);
  g_skin = Skin();
  g_layout = SkinLayout();
}

// The skin's factor for the screen's horizontal DPI.
float ScaleFactor(HWND window) {
  HDC dc = GetDC(window);
  const int dpi = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc != nullptr)
    ReleaseDC(window, dc);
  return LauncherScaleFactor(dpi);
}

// Loads the skin and stretches it by `factor`; false (no skin) when either
// step fails. The loaded bitmap is freed; the stretched one is kept.
bool LoadSkin(HWND window, float factor) {
  HBITMAP loaded = static_cast<HBITMAP>(
      LoadImageA(ResourceInstance(), MAKEINTRESOURCEA(IDB_LAUNCHER_SKIN), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  if (loaded == nullptr)
    return false;
  BITMAP info;
  bool ok = GetObjectA(loaded, sizeof info, &info) == sizeof info;
  HBITMAP scaled = nullptr;
  const int w = ok ? static_cast<int>(info.bmWidth * factor) : 0;
  const int h = ok ? static_cast<int>(info.bmHeight * factor) : 0;
  if (ok) {
    HDC screen = GetDC(window);
    HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
    scaled = CreateCompatibleBitmap(screen, w, h);
    if (scaled != nullptr && from != nullptr && to != nullptr) {
      HGDIOBJ oldFrom = SelectObject(from, loaded);
      HGDIOBJ oldTo = SelectObject(to, scaled);
      // Whole pixels only: the colour key must survive the stretch.
      SetStretchBltMode(to, COLORONCOLOR);
      ok = StretchBlt(to, 0, 0, w, h, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY) != FALSE;
      SelectObject(from, oldFrom);
      SelectObject(to, oldTo);
    } else {
      ok = false;
    }
    if (from != nullptr)
      DeleteDC(from);
    if (to != nullptr)
      DeleteDC(to);
    ReleaseDC(window, screen);
  }
  DeleteObject(loaded);
  if (!ok) {
    if (scaled != nullptr)
      DeleteObject(scaled);
    return false;
  }
  g_skin.bitmap = scaled;
  g_skin.width = w;
  g_skin.height = h;
  return true;
}

// Moves `control` (a child of `parent`) to its rectangle scaled by the
// layout. A drop-down combo keeps the height of its open list (its field's
// height follows its font).
void PlaceScaled(HWND control, HWND parent) {
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
  const int left = static_cast<int>(r.left * g_layout.sx + 0.5f);
  const int top = static_cast<int>(r.top * g_layout.sy + 0.5f);
  const int right = static_cast<int>(r.right * g_layout.sx + 0.5f);
  int height = static_cast<int>(r.bottom * g_layout.sy + 0.5f) - top;
  char kind[32] = "";
  GetClassNameA(control, kind, sizeof kind);
  RECT dropped;
  if (lstrcmpiA(kind, "ComboBox") == 0 &&
      SendMessageA(control, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped)))
    height = dropped.bottom - dropped.top;
  SetWindowPos(control, nullptr, left, top, right - left, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void PlaceChildrenScaled(HWND parent) {
  if (!g_layout.active)
    return;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
    PlaceScaled(child, parent);
}

// Without caption and frame, the skin's size, its colour key transparent;
// the controls laid over it.
void ApplySkin(HWND dialog, float factor) {
  RECT client;
  GetClientRect(dialog, &client);
  if (client.right > 0 && client.bottom > 0) {
    g_layout.active = true;
    g_layout.sx = static_cast<float>(g_skin.width) / static_cast<float>(client.right);
    g_layout.sy = static_cast<float>(g_skin.height) / static_cast<float>(client.bottom);
    g_layout.factor = factor;
  }
  LONG_PTR style = GetWindowLongPtrA(dialog, GWL_STYLE);
  SetWindowLongPtrA(dialog, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME));
  // Centred again on its monitor's work area for its new size, its top
  // left corner kept on the work area.
  RECT placed;
  GetWindowRect(dialog, &placed);
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  int x = placed.left, y = placed.top;
  if (GetMonitorInfoA(MonitorFromRect(&placed, MONITOR_DEFAULTTONEAREST), &monitor)) {
    const RECT &work = monitor.rcWork;
    x = std::max<int>(work.left, (work.left + work.right - g_skin.width) / 2);
    y = std::max<int>(work.top, (work.top + work.bottom - g_skin.height) / 2);
  }
  SetWindowPos(dialog, nullptr, x, y, g_skin.width, g_skin.height,
               SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetWindowLongPtrA(dialog, GWL_EXSTYLE, GetWindowLongPtrA(dialog, GWL_EXSTYLE) | WS_EX_LAYERED);
  SetLayeredWindowAttributes(dialog, kColourKey, 0, LWA_COLORKEY);
  PlaceChildrenScaled(dialog);
}

HBRUSH SkinBrush() {
  if (g_skin.bitmap == nullptr)
    return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  if (g_skin.brush == nullptr)
    g_skin.brush = CreatePatternBrush(g_skin.bitmap);
  return g_skin.brush;
}

// A control's background: the part of the skin under it (the brush origin
// moved to the control's place in the launcher).
INT_PTR LauncherControlColour(HWND dialog, HDC dc, HWND control) {
  SetTextColor(dc, kLauncherTextColour);
  SetBkMode(dc, TRANSPARENT);
  RECT r;
  GetWindowRect(control, &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT *>(&r), 2);
  SetBrushOrgEx(dc, -r.left, -r.top, nullptr);
  return reinterpret_cast<INT_PTR>(SkinBrush());
}

void DrawTab(const DRAWITEMSTRUCT &item) {
  char label[64] = "";
  TCITEMA tab = {};
  tab.mask = TCIF_TEXT;
  tab.pszText = label;
  tab.cchTextMax = sizeof label;
  SendMessageA(item.hwndItem, TCM_GETITEMA, item.itemID, reinterpret_cast<LPARAM>(&tab));
  RECT r = item.rcItem;
  const bool selected = (item.itemState & ODS_SELECTED) != 0;
  SetBkMode(item.hDC, OPAQUE);
  SetBkColor(item.hDC, selected ? kSelectedTabBackground : kTabLabelBackground);
  SetTextColor(item.hDC, kTabLabelColour);
  ExtTextOutA(item.hDC, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  if (selected) {
    // The selected tab is underlined in the skin's ember colour.
    RECT mark = r;
    mark.top = mark.bottom - LauncherTabMarkHeight(g_layout.factor);
    SetBkColor(item.hDC, kLauncherTabMarkColour);
    ExtTextOutA(item.hDC, 0, 0, ETO_OPAQUE, &mark, nullptr, 0, nullptr);
    r.bottom = mark.top;
    SetBkMode(item.hDC, TRANSPARENT);
  }
  DrawTextA(item.hDC, label, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// Shows the page of the selected tab (item data 1 3D Tests, 2 GPU Burn-in,
// 4 Settings, any other Zelbench) and hides the other three.
void ShowSelectedPage(HWND tabs) {
  const int index = static_cast<int>(SendMessageA(tabs, TCM_GETCURSEL, 0, 0));
  TCITEMA tab = {};
  tab.mask = TCIF_PARAM;
  SendMessageA(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&tab));
  HWND shown;
  switch (tab.lParam) {
    case 1: shown = g_app.tests3DPage; break;
    case 2: shown = g_app.burnInPage; break;
    case 4: shown = g_app.settingsPage; break;
    default: shown = g_app.zelbenchPage; break;
  }
  for (HWND page : {g_app.tests3DPage, g_app.burnInPage, g_app.zelbenchPage, g_app.settingsPage})
    if (page != nullptr)
      ShowWindow(page, page == shown ? SW_SHOW : SW_HIDE);
}

// The version line of the launcher and the About box; returns it.
const char *SetVersionLine(HWND dialog, int control) {
  static char text[256];
  std::snprintf(text, sizeof text, "%s %d.%d.%d - Build: [%s @ %s]", kProductName, kVersionMajor, kVersionMinor,
                kVersionPatch, __DATE__, __TIME__);
  SetDlgItemTextA(dialog, control, text);
  return text;
}

void InitLauncher(HWND dialog) {
  g_mainDialog = dialog;
  g_app.mainDialog = dialog;
  SetVersionLine(dialog, IDC_LAUNCHER_VERSION);
  const float factor = ScaleFactor(dialog);
  if (LoadSkin(dialog, factor))
    ApplySkin(dialog, factor);
  FillMainDialogInfo(dialog);
  // Also without a GPU table: the names and labels then read "N/A" rather
  // than "unknown".
  ShowGpuNames(dialog, g_app);
  UpdateSensorBars(dialog, g_app);
  WriteLog(&g_appLog, "Launcher shown.");
}

}  // namespace

bool RunLauncher() {
  const INT_PTR result =
      DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(IDD_LAUNCHER), nullptr, MainDialogProc, 0);
  // CloseMainDialog ends the dialog's loop with the quit message, which
  // the dialog manager puts back: it has done its work.
  MSG quit;
  PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  return result != -1;
}

bool CreateTabPages(HWND launcher) {
  HWND tabs = GetDlgItem(launcher, IDC_LAUNCHER_TABS);
  if (tabs == nullptr)
    return false;
  g_app.tabControl = tabs;
  struct PageDef {
    int resource;
    DLGPROC proc;
    HWND *window;
  } const pages[] = {
      {IDD_TESTS3D_PAGE, Tests3DPageProc, &g_app.tests3DPage},
      {IDD_BURN_IN_PAGE, BurnInPageProc, &g_app.burnInPage},
      {IDD_ZELBENCH_PAGE, ZelbenchPageProc, &g_app.zelbenchPage},
      {IDD_SETTINGS_PAGE, SettingsPageProc, &g_app.settingsPage},
  };
  for (const PageDef &p : pages) {
    *p.window = CreateDialogParamA(ResourceInstance(), MAKEINTRESOURCEA(p.resource), tabs, p.proc, 0);
    if (*p.window != nullptr)
      PlaceChildrenScaled(*p.window);
  }
  // Tab sizes by the DPI factor; the labels' padding leaves room under
  // them for the selected tab's mark.
  const int padX = static_cast<int>(6 * g_layout.factor + 0.5f);
  const int padY = static_cast<int>(3 * g_layout.factor + 0.5f) + LauncherTabMarkHeight(g_layout.factor);
  SendMessageA(tabs, TCM_SETPADDING, 0, MAKELPARAM(padX, padY));
  SendMessageA(tabs, TCM_SETMINTABWIDTH, 0, static_cast<LPARAM>(80 * g_layout.factor + 0.5f));
  const char *const labels[] = {"3D Tests", "GPU Burn-in", "Zelbench (PhysX)", "Settings"};
  for (int i = 0; i < 4; ++i) {
    TCITEMA tab = {};
    tab.mask = TCIF_TEXT | TCIF_PARAM;
    tab.pszText = const_cast<char *>(labels[i]);
    tab.lParam = i + 1;
    SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&tab));
  }
  // The pages fill the tab control below its row of tabs (whose height
  // follows the font's, and so the DPI), over the frame it draws round
  // its display area.
  RECT client, display;
  GetClientRect(tabs, &client);
  display = client;
  SendMessageA(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  for (const PageDef &p : pages)
    if (*p.window != nullptr)
      SetWindowPos(*p.window, nullptr, 0, display.top, client.right, client.bottom - display.top,
                   SWP_NOZORDER | SWP_HIDEWINDOW);
  FillSettingsPage(g_app.settingsPage);
  FillBurnInPage(g_app.burnInPage);
  FillZelbenchPage(g_app.zelbenchPage);
  FillTests3DPage(g_app.tests3DPage);
  SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
  ShowSelectedPage(tabs);
  return true;
}

void FillMainDialogInfo(HWND launcher) {
  CreateTabPages(launcher);
  char text[1024];
  BuildLauncherGpuFacts(CollectResultSystemFacts(), text, sizeof text);
  SetDlgItemTextA(launcher, IDC_LAUNCHER_GPU_FACTS, text);
  struct Bar {
    int id, range;
    COLORREF colour;
  } const bars[] = {
      {IDC_GPU1_TEMPERATURE_BAR, 120, RGB(255, 30, 0)}, {IDC_GPU2_TEMPERATURE_BAR, 120, RGB(255, 30, 0)},
      {IDC_GPU1_LOAD_BAR, 100, RGB(0, 255, 0)},         {IDC_GPU2_LOAD_BAR, 100, RGB(0, 255, 0)},
      {IDC_GPU1_POWER_BAR, 100, RGB(255, 100, 0)},      {IDC_GPU2_POWER_BAR, 100, RGB(255, 100, 0)},
  };
  for (const Bar &b : bars) {
    HWND bar = GetDlgItem(launcher, b.id);
    // A themed bar (Wine's default theme) ignores the colours below. A
    // class list that names no class turns the theme off; an empty one
    // would not under Wine (no atom for an empty text).
    SetWindowTheme(bar, L" ", L" ");
    SendMessageA(bar, PBM_SETRANGE32, 0, b.range);
    SendMessageA(bar, PBM_SETSTEP, 1, 0);
    SendMessageA(bar, PBM_SETPOS, 0, 0);
    SendMessageA(bar, PBM_SETBARCOLOR, 0, b.colour);
    SendMessageA(bar, PBM_SETBKCOLOR, 0, RGB(30, 20, 20));
  }
  SetDlgItemTextA(launcher, IDC_GPU1_NAME, "GPU 1: unknown");
  SetDlgItemTextA(launcher, IDC_GPU2_NAME, "GPU 2: unknown");
  for (int id : {IDC_GPU1_TEMPERATURE, IDC_GPU1_LOAD, IDC_GPU1_POWER, IDC_GPU2_TEMPERATURE, IDC_GPU2_LOAD,
                 IDC_GPU2_POWER})
    SetDlgItemTextA(launcher, id, "N/A");
}

void CloseMainDialog() {
  ReadSettingsPage(g_app.settingsPage);
  ReadBurnInPage(g_app.burnInPage);
  ReadZelbenchPage(g_app.zelbenchPage);
  // A run still going ends here, before the program frees what its render
  // thread uses (the test objects, the fur layers, the GPU table).
  StopRunningTest();
  SelectTestFromCombo(g_app.tests3DPage);
  FreeSkin();
  if (g_renderThread != nullptr)
    StopBurnIn();
  PostQuitMessage(0);
}

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG:
      InitLauncher(dialog);
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dialog, &ps);
      if (g_skin.bitmap != nullptr) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, g_skin.bitmap);
        BitBlt(dc, 0, 0, g_skin.width, g_skin.height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      EndPaint(dialog, &ps);
      return TRUE;
    }
    case WM_DRAWITEM: {
      const DRAWITEMSTRUCT *item = reinterpret_cast<const DRAWITEMSTRUCT *>(lp);
      if (item->CtlType != ODT_TAB)
        return FALSE;
      DrawTab(*item);
      return TRUE;
    }
    case WM_NOTIFY: {
      const NMHDR *header = reinterpret_cast<const NMHDR *>(lp);
      if (header->idFrom == IDC_LAUNCHER_TABS && header->code == TCN_SELCHANGE)
        ShowSelectedPage(header->hwndFrom);
      return FALSE;
    }
    case WM_LBUTTONDOWN:
      // The skinned launcher has no caption: its body drags it.
      if (g_skin.bitmap != nullptr) {
        ReleaseCapture();
        SendMessageA(dialog, WM_NCLBUTTONDOWN, HTCAPTION, 0);
      }
      return TRUE;
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(SkinBrush());
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      return LauncherControlColour(dialog, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp));
    case kGpuRecordsUpdatedMessage:
      UpdateSensorBars(dialog, g_app);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDC_LAUNCHER_CLOSE:
        case IDCANCEL:
          CloseMainDialog();
          return TRUE;
        case IDC_LAUNCHER_ABOUT:
          ShowAboutBox(dialog);
          return TRUE;
        case IDC_LAUNCHER_MONITOR:
          LaunchGpuMonitorUtility();
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      CloseMainDialog();
      return TRUE;
    case WM_DESTROY:
      FreeSkin();
      g_mainDialog = nullptr;
      g_app.mainDialog = nullptr;
      g_app.tabControl = nullptr;
      g_app.tests3DPage = g_app.burnInPage = g_app.zelbenchPage = g_app.settingsPage = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

HWND ShowInitBox() {
  g_app.initBoxWindow =
      CreateDialogParamA(ResourceInstance(), MAKEINTRESOURCEA(IDD_INIT_BOX), g_mainDialog, InitBoxProc, 0);
  if (g_app.initBoxWindow != nullptr) {
    UpdateWindow(g_app.initBoxWindow);
    ShowWindow(g_app.initBoxWindow, SW_SHOW);
  }
  return g_app.initBoxWindow;
}

INT_PTR CALLBACK InitBoxProc(HWND box, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_INITDIALOG:
      SetDlgItemTextA(box, IDC_INIT_BOX_TEXT, "Initializing Zelbench...");
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(box);
      return TRUE;
    case WM_DESTROY:
      if (g_app.initBoxWindow == box)
        g_app.initBoxWindow = nullptr;
      return FALSE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return WhiteOnDialogBrush(reinterpret_cast<HDC>(wp));
    default:
      (void)lp;
      return FALSE;
  }
}

INT_PTR ShowAboutBox(HWND owner) {
  return unattended::DialogBoxParamA(ResourceInstance(), MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutDialogProc, 0);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp) {
  static const int kLinks[4] = {IDC_ABOUT_LINK_FUR, IDC_ABOUT_LINK_MONITOR, IDC_ABOUT_LINK_NEWS,
                                IDC_ABOUT_LINK_FORUM};
  switch (message) {
    case WM_INITDIALOG:
      for (int id : kLinks)
        MakeHyperlink(dialog, id);
      WriteLog(&g_appLog, "About - %s", SetVersionLine(dialog, IDC_ABOUT_VERSION));
      SetDlgItemTextA(dialog, IDC_ABOUT_CREDIT, "Made by the Vexa Emberon team.");
      SetDlgItemTextA(dialog, IDC_ABOUT_COMPONENTS,
                      "Vexa Emberon includes the following ingredients:"
                      "\n\r- Tuftor fur rendering technology"
                      "\n\r- PhysX physics engine"
                      "\n\r- OpenGL 2, OpenGL 3 and OpenGL 4 APIs"
                      "\n\r- Direct3D 9, Direct3D 10 and Direct3D 11 APIs"
                      "\n\r- NYX5 graphics library"
                      "\n\r- Vexa Emberon program code");
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wp));
          return TRUE;
        default:
          for (int i = 0; i < 4; ++i)
            if (LOWORD(wp) == kLinks[i] && HIWORD(wp) == STN_CLICKED) {
              OpenUrl(kAboutLinkUrls[i]);
              return TRUE;
            }
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
      return WhiteOnDialogBrush(reinterpret_cast<HDC>(wp));
    default:
      (void)lp;
      return FALSE;
  }
}
