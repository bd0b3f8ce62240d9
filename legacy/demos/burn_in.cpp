#include "burn_in.h"

#include "app_log.h"
#include "app_state.h"
#include "burn_in_keys.h"
#include "demo_render_thread.h"
#include "gpu_records.h"
#include "message_boxes.h"
#include "nyx5_demo.h"
#include "option_flags.h"
#include "physx_probe.h"
#include "run_options.h"
#include "thread_wait.h"
#include "tweakbar.h"

std::atomic<HWND> g_burnInWindow{nullptr};
HANDLE g_renderThread = nullptr;
DWORD g_renderThreadId = 0;
std::atomic<int> g_quitRenderThread{0};
std::atomic<int> g_displayModeChanged{0};
std::atomic<int> g_burnInRunFailed{0};

namespace {

RunEndHandler g_runEndHandler = nullptr;
AboutBoxHandler g_aboutBoxHandler = nullptr;
// The demo of the active run, chosen by StartBurnIn; the render thread reads
// it (its argument) until it ends.
DemoChoice g_runChoice = {DemoClass::None, "", DemoOptionChange::None};

const char kWindowClass[] = "Tuftor3DWindow";
const char kFullscreenClass[] = "Tuftor3DFullscreen";

void RestoreDisplayMode() {
  if (g_displayModeChanged.exchange(0) != 0) {
    ChangeDisplaySettingsA(nullptr, 0);
    WriteLog(&g_appLog, "Back to windowed mode ok.");
  }
}

bool RegisterClassOnce(unsigned char &registered, const char *name, HICON icon, HICON smallIcon,
                       const char *menu) {
  if (registered) return true;
  WNDCLASSEXA wc = {};
  wc.cbSize = sizeof wc;
  wc.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = BurnInWindowProc;
  wc.hInstance = g_instance ? g_instance : GetModuleHandleA(nullptr);
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = menu;
  wc.lpszClassName = name;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  registered = 1;
  return true;
}

HINSTANCE Instance() { return g_instance ? g_instance : GetModuleHandleA(nullptr); }

void StoreClientSize(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  g_runParams.clientWidth = client.right - client.left;
  g_runParams.clientHeight = client.bottom - client.top;
}

void ShowOnTop(HWND window) {
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  SetFocus(window);
}

}  // namespace

int CreateBurnInWindow() {
  HINSTANCE instance = Instance();
  // Menu resource 109 only with the menu bar option; the class is registered
  // once, so the option of the first run holds for the program's life.
  HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(109));
  HICON smallIcon = LoadIconA(instance, MAKEINTRESOURCEA(158));
  const bool menu = g_runOptions.display_menu_bar != 0 &&
                    FindResourceA(instance, MAKEINTRESOURCEA(IDM_BURN_IN_MENU), MAKEINTRESOURCEA(4)) != nullptr;
  if (!RegisterClassOnce(g_app.burnInWindowClassRegistered, kWindowClass, icon, smallIcon,
                         menu ? MAKEINTRESOURCEA(IDM_BURN_IN_MENU) : nullptr))
    return 0;

  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  HWND window = CreateWindowExA(0, kWindowClass, kProductName, style, 0, 0, g_runParams.width,
                                g_runParams.height, nullptr, nullptr, instance, nullptr);
  if (!window) return 0;
  g_burnInWindow.store(window);
  StoreClientSize(window);

  if (g_runOptions.api3d == 4) {
    // The Zelbench init sizes and shows it itself.
    ShowWindow(window, SW_HIDE);
    return 1;
  }
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  RECT rect;
  GetWindowRect(window, &rect);
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) {
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    SetWindowPos(window, nullptr, static_cast<int>(mode.dmPelsWidth) / 2 - w / 2,
                 static_cast<int>(mode.dmPelsHeight) / 2 - h / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
  }
  UpdateWindow(window);
  ShowOnTop(window);
  return 1;
}

int CreateBurnInFullscreenWindow() {
  if (g_runOptions.api3d != 4) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(g_runParams.width);
    mode.dmPelsHeight = static_cast<DWORD>(g_runParams.height);
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
      g_displayModeChanged.store(0);
      return 0;
    }
    g_displayModeChanged.store(1);
  }
  HINSTANCE instance = Instance();
  HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(109));
  if (!RegisterClassOnce(g_app.burnInFullscreenClassRegistered, kFullscreenClass, icon, icon,
                         nullptr)) {
    RestoreDisplayMode();
    return 0;
  }
  HWND window = CreateWindowExA(0, kFullscreenClass, "", WS_POPUP | WS_VISIBLE | WS_MAXIMIZEBOX, 0,
                                0, g_runParams.width, g_runParams.height, nullptr, nullptr,
                                instance, nullptr);
  if (!window) {
    RestoreDisplayMode();
    return 0;
  }
  g_burnInWindow.store(window);
  StoreClientSize(window);
  UpdateWindow(window);
  if (g_runOptions.api3d == 4) {
    ShowWindow(window, SW_HIDE);
  } else {
    ShowOnTop(window);
  }
  return 1;
}

bool StartBurnIn() {
  // The previous run's stop left the quit flag set; a run started from the
  // launcher afterwards would otherwise end before its first frame.
  g_quitRenderThread.store(0);
  g_burnInRunFailed.store(0);
  // The run's own options: what the run changes for itself stays out of
  // g_options and so out of the settings file.
  g_runOptions = g_options;
  if (g_runParams.width <= 0) g_runParams.width = 640;
  if (g_maxViewportSize > 0 && g_runParams.width > g_maxViewportSize)
    g_runParams.width = g_maxViewportSize;
  if (g_runParams.height <= 0) g_runParams.height = 480;
  if (g_maxViewportSize > 0 && g_runParams.height > g_maxViewportSize)
    g_runParams.height = g_maxViewportSize;

  if (g_runParams.fullscreen) {
    if (!CreateBurnInFullscreenWindow()) {
      ShowErrorBox("Could not switch to fullscreen mode.\n\rPlease try another resolution.");
      return false;
    }
  } else {
    g_displayModeChanged.store(0);
    if (!CreateBurnInWindow()) return false;
  }

  g_runChoice = SelectDemo(g_runOptions.test3d, g_runOptions.api3d);
  ApplyDemoOptionChange(g_runChoice.optionChange, g_runOptions,
                        g_runChoice.optionChange == DemoOptionChange::ZelbenchGpuPhysx &&
                            IsGpuPhysxAvailable());

  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, DemoRenderThread, &g_runChoice, 0, &id);
  if (!thread) {
    WriteLog(&g_appLog, "Could not start the render thread (error %lu).",
             static_cast<unsigned long>(GetLastError()));
    HWND window = g_burnInWindow.exchange(nullptr);
    if (window) DestroyWindow(window);
    RestoreDisplayMode();
    return false;
  }
  g_renderThread = thread;
  g_renderThreadId = id;
  return true;
}

bool StopBurnIn() {
  g_quitRenderThread.store(1);
  if (g_renderThread) {
    WaitForThreadHandlingSentMessages(g_renderThread, "Render thread");
    CloseHandle(g_renderThread);
    g_renderThread = nullptr;
    g_renderThreadId = 0;
    WriteLog(&g_appLog, "Render thread killed ok.");
  }
  HWND window = g_burnInWindow.exchange(nullptr);
  if (window) {
    DestroyWindow(window);
    WriteLog(&g_appLog, "3D window killed ok.");
  }
  RestoreDisplayMode();
  return true;
}

bool CloseBurnIn() {
  // ESC and the thread's WM_CLOSE can both arrive; the second finds nothing
  // left to stop but must not end the program twice over.
  static bool closing = false;
  if (closing) return true;
  closing = true;
  StopBurnIn();
  const bool failed = g_burnInRunFailed.load() != 0;
  if (g_runEndHandler) {
    g_runEndHandler(failed);
  } else {
    PostQuitMessage(failed ? 2 : 0);
  }
  closing = false;
  return true;
}

void SetRunEndHandler(RunEndHandler handler) { g_runEndHandler = handler; }

namespace {

// The hot keys' display choices and the delay are the user's own: besides
// the run's options they go into g_options (this is the UI thread), as the
// launcher's choices do.
void KeepUserChoice(BurnInKeyAction action) {
  switch (action) {
    case BurnInKeyAction::TogglePostFx: g_options.render_post_fx = LoadFlag(g_runOptions.render_post_fx); break;
    case BurnInKeyAction::ToggleIndicators: g_options.visual_indicators = LoadFlag(g_runOptions.visual_indicators); break;
    case BurnInKeyAction::ToggleGpuLoadMeter: g_options.gpu_load_meter = LoadFlag(g_runOptions.gpu_load_meter); break;
    case BurnInKeyAction::ToggleThermometer: g_options.gpu_thermometer = LoadFlag(g_runOptions.gpu_thermometer); break;
    case BurnInKeyAction::ToggleTemperatureGraphs: g_options.render_temp_graphs = LoadFlag(g_runOptions.render_temp_graphs); break;
    case BurnInKeyAction::ToggleGpuList: g_options.render_gpu_monitor = LoadFlag(g_runOptions.render_gpu_monitor); break;
    case BurnInKeyAction::ToggleWireframe: g_options.wireframe = LoadFlag(g_runOptions.wireframe); break;
    case BurnInKeyAction::DelayUp:
    case BurnInKeyAction::DelayDown: g_options.tone_down_delay_ms = LoadOptionInt(g_runOptions.tone_down_delay_ms); break;
    default: break;
  }
}

void ApplyKeyAction(BurnInKeyAction action) {
  // Held while calling the demo: the render thread clears the pointer under
  // the same lock before it deletes the demo.
  std::lock_guard<std::mutex> lock(g_currentDemoMutex);
  cNyx5Demo *demo = g_currentDemo.load();
  if (!demo) return;
  switch (action) {
    case BurnInKeyAction::ToggleFurryObject: demo->toggleFurryObject(); break;
    case BurnInKeyAction::TogglePostFx: demo->togglePostFx(); break;
    case BurnInKeyAction::ToggleIndicators: demo->toggleIndicators(); break;
    case BurnInKeyAction::ToggleGpuLoadMeter: demo->toggleGpuLoadMeter(); break;
    case BurnInKeyAction::ToggleThermometer: demo->toggleThermometer(); break;
    case BurnInKeyAction::ToggleTemperatureGraphs: demo->toggleTemperatureGraphs(); break;
    case BurnInKeyAction::ToggleGpuList: demo->toggleGpuList(); break;
    case BurnInKeyAction::ToggleHelp: demo->toggleHelp(); break;
    case BurnInKeyAction::ToggleWireframe: demo->toggleWireframe(); break;
    case BurnInKeyAction::DelayUp:
    case BurnInKeyAction::DelayDown:
      StoreOptionInt(g_runOptions.tone_down_delay_ms,
                     ApplyDelayKey(action, LoadOptionInt(g_runOptions.tone_down_delay_ms)));
      break;
    default: break;
  }
  KeepUserChoice(action);
}

}  // namespace

void SetAboutBoxHandler(AboutBoxHandler handler) { g_aboutBoxHandler = handler; }

LRESULT CALLBACK BurnInWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (g_runOptions.display_tweak_bar && TwEventWin(window, message, wParam, lParam)) return 0;

  switch (message) {
    case WM_CREATE:
      return 0;
    case WM_CLOSE:
      // CloseBurnIn destroys the window; there is nothing left for the
      // default processing to close.
      CloseBurnIn();
      return 0;
    case WM_KEYDOWN: {
      BurnInKeyDecision d =
          BurnInKeyDown(static_cast<unsigned>(wParam), g_runParams.runMode, g_runOptions.api3d,
                        g_currentDemo.load() != nullptr);
      if (d.action == BurnInKeyAction::CloseRun) {
        CloseBurnIn();
        return 0;
      }
      if (d.action != BurnInKeyAction::None) ApplyKeyAction(d.action);
      if (!d.defaultProcessing) return 1;
      break;
    }
    case WM_CHAR: {
      BurnInKeyDecision d = BurnInChar(static_cast<unsigned>(wParam));
      if (d.action == BurnInKeyAction::CloseRun) {
        CloseBurnIn();
        return 0;
      }
      if (!d.defaultProcessing) return 1;
      break;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDM_BURN_IN_ABOUT:
          if (g_aboutBoxHandler != nullptr) g_aboutBoxHandler(window);
          break;
        case IDM_BURN_IN_EXIT:
          CloseBurnIn();
          return 0;
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
