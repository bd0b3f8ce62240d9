/*
 * Runs the start window and the About box. Opening the window fills its controls from the global
 * settings; pressing a run button copies the controls back into those settings and starts the
 * test, and closing copies them back too, so that the exit code can save them. The drawing
 * handlers use one shared set of GDI objects that lives from initialisation to close. The engine
 * and the module handle must be set before the window opens, because bitmaps are loaded from the
 * module and outside programs are found through the engine's folder.
 */
#include "main_dialog.h"

#include "demo.h"
#include "host_context.h"
#include "host_trace.h"
#include "main_dialog_ids.h"
#include "test_catalog.h"
#include "test_start.h"
#include "text_fields.h"
#include "unattended.h"

#include <shellapi.h>

#include <cstdio>
#include <cstring>

namespace {

const char kHomepage[] = "https://www.vexa-emberon.example/";
const char kBuildNotice[] = "Vexa Emberon 64-bit host";

// GDI objects of the dialog, made when it starts and freed when it closes.
struct DialogResources {
  HBRUSH solid = nullptr;    // RGB(80, 20, 20)
  HBRUSH pattern = nullptr;  // of the background bitmap
  // The pattern brush is made from this bitmap, so both stay null when the bitmap cannot be
  // loaded.
  HBITMAP background = nullptr;
  HBITMAP buttons[6] = {};
};
// One set for the whole process: a second main dialog opened at the same time would overwrite
// these handles and leak the first ones.
DialogResources g_resources;

struct ButtonImage {
  int control, bitmap;
};
// The position here is also the index into DialogResources::buttons, so a seventh entry needs a
// larger array there.
const ButtonImage kButtonImages[] = {
    {IDC_RUN, IDB_RUN},         {IDC_BENCHMARK, IDB_BENCHMARK}, {IDC_GPU_MONITORING, IDB_GPU_MONITORING},
    {IDC_LED_CONTROLLER, IDB_LED_CONTROLLER}, {IDC_CPU_BURNER, IDB_CPU_BURNER}, {IDC_ABOUT, IDB_ABOUT},
};

const char *const kPresets[] = {kPresetCustom, kPresetPerformance, kPresetExtremeFhd, kPresetExtremeWqhd};
const char *const kAntialiasing[] = {"Off", "2X MSAA", "4X MSAA", "8X MSAA"};

// Returns the selected entry's text, or an empty string when nothing is selected or the entry is
// blank. Callers therefore can't tell these two cases apart.
std::string ComboText(HWND dialog, int control) {
  HWND combo = GetDlgItem(dialog, control);
  const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index == CB_ERR)
    return std::string();
  const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length == CB_ERR || length <= 0)
    return std::string();
  // CB_GETLBTEXT also writes a terminating zero, hence the extra byte; the resize then trims the
  // string to the text itself.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&text[0]));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Keeps at most 63 bytes of the field; a failed read leaves the empty text.
std::string EditText(HWND dialog, int control) {
  char text[64] = "";
  GetDlgItemTextA(dialog, control, text, sizeof text);
  return text;
}

// The entry equal to `text` over 63 characters, or CB_ERR.
LRESULT FindEntry(HWND combo, const char *text) {
  const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  char entry[256];
  for (LRESULT i = 0; i < count; ++i) {
    // CB_GETLBTEXT has no size argument, so an entry of 256 bytes or more, which would overrun the
    // buffer with its terminator, is passed over.
    if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= static_cast<LRESULT>(sizeof entry))
      continue;
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    if (std::strncmp(entry, text, 63) == 0)
      return i;
  }
  return CB_ERR;
}

void EnableControls(HWND dialog, std::initializer_list<int> controls, bool on) {
  for (int control : controls)
    EnableWindow(GetDlgItem(dialog, control), on ? TRUE : FALSE);
}

// Presets other than the custom one grey out the size, fullscreen and antialiasing controls.
// Greying does not clear them: read_main_dialog still reads their values, whatever the preset.
void OnPresetChanged(HWND dialog) {
  const bool custom = ComboText(dialog, IDC_PRESET) == kPresetCustom;
  EnableControls(dialog,
                 {IDC_FULLSCREEN, IDC_RESOLUTION, IDC_CUSTOM_WIDTH, IDC_CUSTOM_HEIGHT, IDC_SIZE_X_LABEL,
                  IDC_ANTIALIASING, IDC_RESOLUTION_LABEL, IDC_ANTIALIASING_LABEL},
                 custom);
}

// The size fields are open only for the "Custom" entry, the same text that makes
// apply_main_dialog_values read them.
void OnResolutionChanged(HWND dialog) {
  const bool custom = ComboText(dialog, IDC_RESOLUTION) == "Custom";
  EnableControls(dialog, {IDC_CUSTOM_WIDTH, IDC_CUSTOM_HEIGHT, IDC_SIZE_X_LABEL}, custom);
}

// Sets the text colours for one control and returns the brush for its background. The brushes stay
// owned by g_resources and must outlive the controls' painting. If the background bitmap is
// missing, the pattern brush is null, and that zero result leaves the control to the default
// colours.
INT_PTR OnControlColour(HWND control, HDC dc) {
  const int id = GetDlgCtrlID(control);
  switch (id) {
    case IDC_VERSION_LABEL:
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(150, 150, 150));
      return reinterpret_cast<INT_PTR>(g_resources.pattern);
    case IDC_TEST_LABEL:
    case IDC_PRESET_LABEL:
    case IDC_RESOLUTION_LABEL:
    case IDC_ANTIALIASING_LABEL:
    case IDC_FULLSCREEN:
    case IDC_CONNECT_MONITORING:
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(246, 255, 50));
      return reinterpret_cast<INT_PTR>(g_resources.pattern);
    case IDC_TEST_LIST:
    case IDC_PRESET:
    case IDC_RESOLUTION:
    case IDC_ANTIALIASING:
    case IDC_CUSTOM_WIDTH:
    case IDC_CUSTOM_HEIGHT:
      SetBkMode(dc, OPAQUE);
      SetBkColor(dc, RGB(0, 0, 0));
      SetTextColor(dc, RGB(255, 255, 100));
      return reinterpret_cast<INT_PTR>(g_resources.solid);
    default:
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 100, 100));
      return reinterpret_cast<INT_PTR>(g_resources.solid);
  }
}

void PaintBackground(HWND dialog, HDC dc) {
  RECT client;
  GetClientRect(dialog, &client);
  // The solid fill comes first because the bitmap is drawn unscaled and may not cover the whole
  // client area; it is also the entire background when there is no bitmap.
  FillRect(dc, &client, g_resources.solid);
  if (g_resources.background == nullptr)
    return;
  BITMAP info;
  GetObject(g_resources.background, sizeof info, &info);
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, g_resources.background);
  BitBlt(dc, 0, 0, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
  // The bitmap has to be selected out of the memory DC before that DC is deleted, so that it is
  // free to be selected again at the next paint and deleted at close.
  SelectObject(memory, old);
  DeleteDC(memory);
}

}  // namespace

// Entries in display order, ended by the null pointer that init_main_dialog's loop stops at. The
// blank and heading rows can be selected like the others; they hold no size, so choosing one keeps
// the current size.
const char *const kResolutionEntries[] = {
    "Custom",     "",           "-------- [ 16/10 ]-", "640x400",   "960x600",   "1024x640",  "1280x800",
    "1440x900",   "1680x1050",  "1920x1200",           "2560x1600", "",          "-------- [ 16/9 ]-",
    "640x360",    "960x540",    "1024x576",            "1280x720",  "1366x768",  "1600x900",  "1920x1080",
    "3840x1080",  "5760x1080",  "2560x1440",           "5120x1440", "7680x1440", "",          "-------- [ 4/3 ]-",
    "400x300",    "512x384",    "640x480",             "800x600",   "1024x768",  "1280x960",  "1280x1024",
    "1600x1200",  "1920x1440",  "2048x1536",           "2560x1920", nullptr,
};

// Copies the dialog's values into the settings. On false only the size is left as it was: the
// test, antialiasing, fullscreen, monitoring and preset values have already been replaced.
bool apply_main_dialog_values(const MainDialogValues &v, HostSettings &s) {
  s.run_test_name = v.test;
  s.antialiasing = v.antialiasing;
  s.fullscreen = v.fullscreen;
  s.connect_to_monitoring_tool = v.connect;
  s.preset = v.preset;
  // Starting from the current size covers resolution texts that don't parse, such as a heading
  // row. The wide type lets a large typed number reach the range check before it is narrowed.
  long long width = s.width, height = s.height;
  if (v.resolution == "Custom") {
    width = ParseIntPrefix(v.width_edit.c_str());
    height = ParseIntPrefix(v.height_edit.c_str());
  } else {
    int w = 0, h = 0;
    // Both numbers must be read: "1280x720" gives 2 and sets the size, while "-------- [ 16/9 ]-"
    // gives 0 and an empty row gives EOF.
    if (std::sscanf(v.resolution.c_str(), "%dx%d", &w, &h) == 2) {
      width = w;
      height = h;
    }
  }
  // Width and height fall back separately: a parsed 0 by 700 becomes 800 by 700. Values that are
  // too large are not replaced: 20000 by 700 is refused by the check below.
  if (width <= 0)
    width = 800;
  if (height <= 0)
    height = 600;
  // The next start reads conf.xml, which takes 1..16384 only.
  if (!is_valid_window_size(width) || !is_valid_window_size(height))
    return false;
  s.width = static_cast<int>(width);
  s.height = static_cast<int>(height);
  return true;
}

// Runs once per opening, on WM_INITDIALOG. The brushes and bitmaps come first because the paint
// and colour handlers use them, then each list is filled before its selection is set.
void init_main_dialog(HWND dialog) {
  HostSettings &s = g_host.settings;
  g_host.main_dialog = dialog;
  g_resources.solid = CreateSolidBrush(RGB(80, 20, 20));
  g_resources.background = LoadBitmapA(g_host.module, MAKEINTRESOURCEA(IDB_BACKGROUND));
  // Without a bitmap the pattern brush stays null, and the drawing code copes with that.
  if (g_resources.background != nullptr)
    g_resources.pattern = CreatePatternBrush(g_resources.background);
  for (size_t i = 0; i < sizeof kButtonImages / sizeof kButtonImages[0]; ++i) {
    g_resources.buttons[i] = LoadBitmapA(g_host.module, MAKEINTRESOURCEA(kButtonImages[i].bitmap));
    // The button only refers to the image, so the handle is kept in g_resources and deleted at
    // close.
    SendDlgItemMessageA(dialog, kButtonImages[i].control, BM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(g_resources.buttons[i]));
  }

  // Title, button and version texts.
  char text[256];
  std::snprintf(text, sizeof text, "%s v%d.%d.%d", kProgramName, kVersionMajor, kVersionMinor, kVersionPatch);
  SetWindowTextA(dialog, text);
  SetDlgItemTextA(dialog, IDC_RUN, "RUN");
  SetDlgItemTextA(dialog, IDC_BENCHMARK, "BENCHMARK");
  std::snprintf(text, sizeof text, "%s - Build(%s@%s)", kBuildNotice, "Nov 15 2013", "15:07:58");
  SetDlgItemTextA(dialog, IDC_VERSION_LABEL, text);

  // A layered window, fully opaque.
  SetWindowLongA(dialog, GWL_EXSTYLE, GetWindowLongA(dialog, GWL_EXSTYLE) | WS_EX_LAYERED);
  // A window given the layered style stays invisible until its attributes are set, so this call is
  // needed even at full opacity (255).
  SetLayeredWindowAttributes(dialog, 0, 255, LWA_ALPHA);

  // The test list, on the configured test (the first when none).
  HWND tests = GetDlgItem(dialog, IDC_TEST_LIST);
  for (int i = 0; i < test_catalog_size(); ++i)
    SendMessageA(tests, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(TestCatalog[i].display_name));
  if (s.list_test_name.empty())
    s.list_test_name = TestCatalog[0].display_name;
  // Searching the combo box by text, not by catalogue index, finds the right row even if the
  // control orders its entries differently.
  const LRESULT test = FindEntry(tests, s.list_test_name.c_str());
  // A configured name that is not in the list selects the first test, but list_test_name keeps its
  // old text until the user changes the selection.
  SendMessageA(tests, CB_SETCURSEL, test == CB_ERR ? 0 : static_cast<WPARAM>(test), 0);

  // The presets, on the first; the custom size fields are off.
  HWND presets = GetDlgItem(dialog, IDC_PRESET);
  for (const char *preset : kPresets)
    SendMessageA(presets, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(preset));
  SendMessageA(presets, CB_SETCURSEL, 0, 0);
  EnableControls(dialog, {IDC_CUSTOM_WIDTH, IDC_CUSTOM_HEIGHT}, false);

  // The resolutions, on the configured size, or the first entry with the
  // size in the custom fields when the list lacks it.
  HWND resolutions = GetDlgItem(dialog, IDC_RESOLUTION);
  for (const char *const *entry = kResolutionEntries; *entry != nullptr; ++entry)
    SendMessageA(resolutions, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(*entry));
  // Builds the same form as the list entries: 1024 and 576 give "1024x576", which is found, while
  // 1000 and 700 give "1000x700", which is not and goes to the custom fields.
  std::snprintf(text, sizeof text, "%dx%d", s.width, s.height);
  const LRESULT resolution = FindEntry(resolutions, text);
  if (resolution != CB_ERR) {
    SendMessageA(resolutions, CB_SETCURSEL, static_cast<WPARAM>(resolution), 0);
  } else {
    SendMessageA(resolutions, CB_SETCURSEL, 0, 0);
    EnableControls(dialog, {IDC_CUSTOM_WIDTH, IDC_CUSTOM_HEIGHT}, true);
    SetDlgItemInt(dialog, IDC_CUSTOM_WIDTH, static_cast<UINT>(s.width), FALSE);
    SetDlgItemInt(dialog, IDC_CUSTOM_HEIGHT, static_cast<UINT>(s.height), FALSE);
  }

  // Fullscreen, antialiasing and the monitoring tool's box (unticked).
  CheckDlgButton(dialog, IDC_FULLSCREEN, s.fullscreen ? BST_CHECKED : BST_UNCHECKED);
  HWND antialiasing = GetDlgItem(dialog, IDC_ANTIALIASING);
  for (const char *name : kAntialiasing)
    SendMessageA(antialiasing, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // A text that matches none of the entries gives CB_ERR, which is -1 and clears the selection;
  // ComboText then reads the field as empty.
  SendMessageA(antialiasing, CB_SETCURSEL, static_cast<WPARAM>(FindEntry(antialiasing, s.antialiasing.c_str())), 0);
  CheckDlgButton(dialog, IDC_CONNECT_MONITORING, BST_UNCHECKED);
}

// Needs the controls to exist still, so it has to run before the dialog ends. False means that the
// size was out of range; the other values have been stored all the same.
bool read_main_dialog(HWND dialog) {
  MainDialogValues v;
  v.test = ComboText(dialog, IDC_TEST_LIST);
  v.preset = ComboText(dialog, IDC_PRESET);
  v.resolution = ComboText(dialog, IDC_RESOLUTION);
  v.width_edit = EditText(dialog, IDC_CUSTOM_WIDTH);
  v.height_edit = EditText(dialog, IDC_CUSTOM_HEIGHT);
  v.antialiasing = ComboText(dialog, IDC_ANTIALIASING);
  v.fullscreen = IsDlgButtonChecked(dialog, IDC_FULLSCREEN) == BST_CHECKED;
  v.connect = IsDlgButtonChecked(dialog, IDC_CONNECT_MONITORING) == BST_CHECKED;
  return apply_main_dialog_values(v, g_host.settings);
}

// The caller sets benchmark_mode first, since both buttons lead here. They are switched off before
// anything else so that a second press can't start another test meanwhile, and are switched on
// again on both failure paths; after a successful start this function leaves them off.
void on_run(HWND dialog) {
  EnableControls(dialog, {IDC_RUN, IDC_BENCHMARK}, false);
  if (!read_main_dialog(dialog)) {
    show_error(dialog, "The custom resolution must be %d to %d pixels wide and high.", kMinWindowSize,
               kMaxWindowSize);
    EnableControls(dialog, {IDC_RUN, IDC_BENCHMARK}, true);
    return;
  }
  // Set only on this path, after the values were accepted, so the score box is asked for by starts
  // from the dialog.
  g_host.settings.score_box = true;
  if (!start_selected_test(dialog)) {
    // Also after a data-library failure: the user may fix it and retry.
    EnableControls(dialog, {IDC_RUN, IDC_BENCHMARK}, true);
  }
}

// The one way out of the dialog, used by WM_CLOSE, OK and Cancel. Callers read the controls first,
// because the settings are saved later by shutdown_host, when the dialog no longer exists.
void close_main_dialog(HWND dialog) {
  close_data_library();
  // Taken by reference so that the array itself is nulled and no deleted handle remains in it.
  for (HBITMAP &bitmap : g_resources.buttons) {
    if (bitmap != nullptr)
      DeleteObject(bitmap);
    bitmap = nullptr;
  }
  // Pointers to the handles let one loop free and null three objects of different handle types.
  for (HGDIOBJ *object : {reinterpret_cast<HGDIOBJ *>(&g_resources.background),
                          reinterpret_cast<HGDIOBJ *>(&g_resources.pattern),
                          reinterpret_cast<HGDIOBJ *>(&g_resources.solid)}) {
    if (*object != nullptr)
      DeleteObject(*object);
    *object = nullptr;
  }
  g_host.main_dialog = nullptr;
  EndDialog(dialog, 0);
  // EndDialog ends only the dialog's own loop. The quit message ends the message loop that
  // host_main enters afterwards; without it the program would keep waiting with no window.
  PostQuitMessage(0);
}

// True means only that the request was passed to the shell; whether the target opened is not
// reported. An empty or null target is refused before the call.
bool shell_open(const char *target) {
  if (target == nullptr || target[0] == '\0')
    return false;
  ShellExecuteA(nullptr, "open", target, nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}

bool start_outside_program(const char *fileName) {
  // From the program's folder, never the current directory or the path.
  std::string path = std::string(g_host.engine->get_app_directory()) + fileName;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process = {};
  // The program is chosen by the full path alone, and the empty command line passes it no
  // arguments.
  char commandLine[8] = "";
  if (!CreateProcessA(path.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    host_trace(qel3d::kTraceWarning, "Unable to start %s (error %lu).", path.c_str(), GetLastError());
    return false;
  }
  host_trace(qel3d::kTraceInfo, "%s started.", path.c_str());
  // Closing both handles does not stop the new process; it only gives up the host's references, as
  // nothing here waits for it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// TRUE tells the dialog manager that a message was handled and FALSE asks for the default
// handling. The colour messages are the exception: their return value is the brush itself.
INT_PTR CALLBACK main_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      init_main_dialog(dialog);
      return TRUE;
    case WM_ERASEBKGND:
      PaintBackground(dialog, reinterpret_cast<HDC>(wParam));
      // A dialog procedure's TRUE says only "handled"; the actual result of WM_ERASEBKGND has to
      // be stored here, and nonzero means that the background needs no further erasing.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      return OnControlColour(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
    case WM_CLOSE:
      // The result is ignored on purpose of closing: a size out of range leaves the previous valid
      // one in the settings, and the window closes either way.
      read_main_dialog(dialog);
      close_main_dialog(dialog);
      return TRUE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      switch (id) {
        case IDOK:
        // Besides any such buttons, the dialog manager sends IDOK for Enter and IDCANCEL for
        // Escape, so both keys close the window and keep its values.
        case IDCANCEL:
          read_main_dialog(dialog);
          close_main_dialog(dialog);
          return TRUE;
        case IDC_RUN:
        case IDC_BENCHMARK:
          // Must be set before on_run, which starts the test with the settings as they are at that
          // moment.
          g_host.settings.benchmark_mode = id == IDC_BENCHMARK;
          on_run(dialog);
          return TRUE;
        case IDC_GPU_MONITORING:
          start_outside_program("glimwatch.exe");
          return TRUE;
        case IDC_LED_CONTROLLER:
          start_outside_program("vexa-gtx-led-controller.exe");
          return TRUE;
        case IDC_CPU_BURNER:
          shell_open((std::string(g_host.engine->get_app_directory()) + "CpuStoker.exe").c_str());
          return TRUE;
        case IDC_ABOUT:
          unattended::DialogBoxParamA(g_host.module, MAKEINTRESOURCEA(IDD_ABOUT), dialog, about_dialog_proc, 0);
          return TRUE;
        case IDC_TEST_LIST:
          // Other notifications, such as the list dropping down, are ignored. At CBN_SELCHANGE the
          // current index is already the new one, so ComboText returns the new choice.
          if (code == CBN_SELCHANGE)
            g_host.settings.list_test_name = ComboText(dialog, IDC_TEST_LIST);
          return TRUE;
        case IDC_PRESET:
          if (code == CBN_SELCHANGE)
            OnPresetChanged(dialog);
          return TRUE;
        case IDC_RESOLUTION:
          if (code == CBN_SELCHANGE)
            OnResolutionChanged(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    }
    default:
      return FALSE;
  }
}

// ------------------------------------------------------------ About box

namespace {
// Made at WM_INITDIALOG, used by the colour messages and freed at WM_DESTROY; a single handle is
// enough for one About box at a time.
HBRUSH g_aboutBrush = nullptr;
}

// Shows the program's name, version and notices, and opens the homepage on request. It keeps its
// own brush, so it does not depend on the main dialog's resources.
INT_PTR CALLBACK about_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      g_aboutBrush = CreateSolidBrush(RGB(80, 20, 20));
      char text[256];
      std::snprintf(text, sizeof text, "About %s...", kProgramName);
      SetWindowTextA(dialog, text);
      std::snprintf(text, sizeof text, "%s v%d.%d.%d", kProgramName, kVersionMajor, kVersionMinor, kVersionPatch);
      SetDlgItemTextA(dialog, IDC_ABOUT_NAME, text);
      SetDlgItemTextA(dialog, IDC_ABOUT_DESCRIPTION, kProgramDescription);
      SetDlgItemTextA(dialog, IDC_ABOUT_NOTICE, kNoticeLine);
      SetDlgItemTextA(dialog, IDC_ABOUT_ADDRESS, kHomepage);
      // The buffer still holds the name and version written last, not the window title, so that is
      // what the trace line shows.
      host_trace(qel3d::kTraceDebug, "About box: %s", text);
      return TRUE;
    }
    case WM_CTLCOLORDLG:
      return reinterpret_cast<INT_PTR>(g_aboutBrush);
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, RGB(255, 255, 0));
      // The text background is given the brush's colour, RGB(80, 20, 20), so that no differently
      // coloured boxes appear behind the letters.
      SetBkColor(dc, RGB(80, 20, 20));
      return reinterpret_cast<INT_PTR>(g_aboutBrush);
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_ABOUT_HOMEPAGE:
          shell_open(kHomepage);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wParam));
          return TRUE;
        default:
          return FALSE;
      }
    case WM_DESTROY:
      // Freed here rather than beside EndDialog, so it happens however the window is destroyed and
      // after the last painting that needs the brush.
      if (g_aboutBrush != nullptr)
        DeleteObject(g_aboutBrush);
      g_aboutBrush = nullptr;
      return FALSE;
    default:
      (void)lParam;
      return FALSE;
  }
}
