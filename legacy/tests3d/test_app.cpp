/*
 * Carries a test from window to result, with the drawing left to derived classes. The UI thread
 * calls createWindow, then the render thread runs init, renderFrame for each frame and terminate;
 * stopRenderThread ends that thread before the window goes. Key toggles reach the running frames
 * through atomic flags and g_runOptions. Temperature samples gathered during the run feed both the
 * graph and the XML log.
 */
#include "test_app.h"

#include <cstdio>
#include <cstring>

#include "app_log.h"
#include "app_state.h"
#include "gpu_records.h"
#include "graphics_card_name.h"
#include "option_flags.h"
#include "owned.h"
#include "polyline.h"
#include "render_window.h"
#include "run_options.h"
#include "temperature_log.h"
#include "test3d_rules.h"
#include "test_framework.h"
#include "thread_wait.h"

const char kDefaultTestInfoUrl[] = "https://www.vexa-emberon.example/3d-tests/";

namespace {

void CopyText(char *dst, size_t size, const char *src) { std::snprintf(dst, size, "%s", src); }

// Widens byte by byte through unsigned char, so a byte above 127 becomes a code from 128 to 255
// and not a sign-extended one. Long text is cut. The count must be at least 1, because the
// terminator is written in any case.
void CopyWide(wchar_t *dst, size_t count, const char *src) {
  size_t i = 0;
  for (; i + 1 < count && src[i]; ++i) dst[i] = static_cast<unsigned char>(src[i]);
  dst[i] = L'\0';
}

}  // namespace

cVexa_3DTestApp::cVexa_3DTestApp() : renderWindow(new NYX5_RenderWindow()) {
  NYX5_InitMeshDrawSettings(&drawSettings);
  CopyText(windowClass, sizeof windowClass, "Vexa3DApp");
  CopyText(fullscreenClass, sizeof fullscreenClass, "Vexa3DApp_fullscreen");
  // The wide class names are made from the narrow ones, which therefore have to be filled first.
  CopyWide(windowClassW, 64, windowClass);
  CopyWide(fullscreenClassW, 64, fullscreenClass);
  CopyWide(windowTitleW, 128, "Vexa Emberon Benchmark");
  CopyText(name, sizeof name, "3D Test");
  CopyText(description, sizeof description, "OpenGL / Direct3D Test");
  CopyText(infoUrl, sizeof infoUrl, kDefaultTestInfoUrl);
  CopyText(presetMsaa, sizeof presetMsaa, "Off");
  // The launcher's values, which hiding the key help restores.
  savedLoadMeterY = g_options.gpu_load_meter_y;
  savedLoadMeterHeight = g_options.gpu_load_meter_height;
  savedThermometerY = g_options.gpu_thermometer_y;
  savedThermometerHeight = g_options.gpu_thermometer_height;
}

// Inside a destructor the virtual call reaches this class's releaseResources, not an override, so
// a derived class must release its own things itself. The render thread must have ended by now,
// since it uses the log and the histories freed here.
cVexa_3DTestApp::~cVexa_3DTestApp() { releaseResources(); }

void cVexa_3DTestApp::setTexts(const char *testName, const char *descriptionFormat) {
  CopyText(name, sizeof name, testName);
  // The format is a printf format given one string argument; a literal percent sign in it must be
  // doubled. It receives the stored name, so a name cut to 127 characters appears cut here too.
  std::snprintf(description, sizeof description, descriptionFormat, name);
}

bool cVexa_3DTestApp::releaseResources() {
  closeTemperatureLog();
  graphRange.clear();
  temperatureHistory.clear();
  DeleteOwned(renderWindow);
  DeleteOwned(graphLine);
  destroyWindow();
  return true;
}

void cVexa_3DTestApp::closeTemperatureLog() {
  // With no log open this does nothing, so callers need not know whether logging was on. The end
  // element has to be written before the stream is deleted.
  if (!temperatureLog) return;
  temperatureLog->writeEnd();
  DeleteOwned(temperatureLog);
}

bool cVexa_3DTestApp::confirmStart() { return true; }

// ---------------------------------------------------------------- window

bool cVexa_3DTestApp::registerClasses() {
  const wchar_t *names[2] = {windowClassW, fullscreenClassW};
  for (int i = 0; i < 2; ++i) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof existing;
    // Window classes outlive a single test object, so a later test finds them here and moves on to
    // the next name.
    if (GetClassInfoExW(instance, names[i], &existing)) continue;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    // Gives each window a device context of its own for its whole life, which suits an OpenGL
    // context bound to it.
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = TestWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(109));
    wc.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(158));
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = names[i];
    // A class that already exists counts as success. On other errors the immediate return keeps
    // the error code intact for createWindow's log line.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    classRegistered[i] = true;
  }
  return true;
}

bool cVexa_3DTestApp::createWindow(int width, int height, bool wantFullscreen) {
  if (!instance) instance = GetModuleHandleW(nullptr);
  if (!registerClasses()) {
    WriteLog(&g_appLog, "%s - window class registration failed (error %lu).", name,
             static_cast<unsigned long>(GetLastError()));
    return false;
  }
  HWND created = nullptr;
  if (wantFullscreen) {
    DEVMODEA current = {};
    current.dmSize = sizeof current;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current);
    // Looks for the highest rate among 32-bit modes of exactly this size; the enumeration ends
    // when the call returns false. If 60, 144 and 120 Hz are found, the result is 144, which an
    // option of 75 would override. With no match it stays 0 and the current rate is used.
    int highest = 0;
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
      if (static_cast<int>(mode.dmPelsWidth) == width &&
          static_cast<int>(mode.dmPelsHeight) == height && mode.dmBitsPerPel == 32 &&
          static_cast<int>(mode.dmDisplayFrequency) > highest)
        highest = static_cast<int>(mode.dmDisplayFrequency);
    }
    DEVMODEA wanted = {};
    wanted.dmSize = sizeof wanted;
    wanted.dmPelsWidth = static_cast<DWORD>(width);
    wanted.dmPelsHeight = static_cast<DWORD>(height);
    wanted.dmBitsPerPel = 32;
    wanted.dmDisplayFrequency = static_cast<DWORD>(ChooseFullscreenFrequency(
        g_runOptions.fullscreen_frequency_hz, highest, static_cast<int>(current.dmDisplayFrequency)));
    // Windows takes only the members flagged here, so a further setting in `wanted` needs its flag
    // as well.
    wanted.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL | DM_DISPLAYFREQUENCY;
    // CDS_FULLSCREEN makes the change temporary: it is not stored as the user's setting, which
    // lets destroyWindow go back to the stored mode.
    if (ChangeDisplaySettingsA(&wanted, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
      WriteLog(&g_appLog,
               "Switching to fullscreen mode FAILED (%dx%d (%dbpp) @ %dHz). Try with other settings.",
               width, height, 32, static_cast<int>(wanted.dmDisplayFrequency));
      fullscreen = 0;
      return false;
    }
    // Set only once the switch has succeeded, because destroyWindow restores the display mode on
    // the strength of this field.
    fullscreen = 1;
    // A popup has no caption or border, so its client area is the full width by height.
    created = CreateWindowExW(0, fullscreenClassW, windowTitleW, WS_POPUP | WS_VISIBLE, 0, 0, width,
                              height, nullptr, nullptr, instance, nullptr);
  } else {
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    // AdjustWindowRect grows the rectangle outwards, so left and top turn negative and only the
    // differences are used. With borders of 3 and a caption of 23, 1280x720 becomes {-3, -26,
    // 1283, 723}, a frame of 1286x749.
    RECT rect = {0, 0, width, height};
    AdjustWindowRect(&rect, style, FALSE);
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT &work = monitor.rcWork;
    const WindowPlacement p = PlaceTestWindow(rect.right - rect.left, rect.bottom - rect.top,
                                              work.left, work.top, work.right, work.bottom);
    created = CreateWindowExW(0, windowClassW, windowTitleW, style, p.x, p.y, p.width, p.height,
                              nullptr, nullptr, instance, nullptr);
  }
  if (!created) {
    WriteLog(&g_appLog, "%s - window creation failed (error %lu).", name,
             static_cast<unsigned long>(GetLastError()));
    // The new handle has not been stored, so this call is here to undo a display-mode switch. It
    // comes after the log line because its own system calls could change the last error.
    destroyWindow();
    return false;
  }
  window = created;
  // The size is read back rather than taken from the arguments, since PlaceTestWindow may have cut
  // the frame. The overlay is laid out from these two fields.
  RECT client;
  GetClientRect(window, &client);
  clientWidth = client.right - client.left;
  clientHeight = client.bottom - client.top;
  UpdateWindow(window);
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetFocus(window);
  return true;
}

// Must run on the thread that created the window, as Windows requires of DestroyWindow. Both
// fields are cleared, so a second call, such as the one from releaseResources, does nothing.
void cVexa_3DTestApp::destroyWindow() {
  if (window) {
    DestroyWindow(window);
    window = nullptr;
  }
  if (fullscreen) {
    // A null mode with no flags returns to the mode stored in the registry.
    ChangeDisplaySettingsA(nullptr, 0);
    WriteLog(&g_appLog, "%s - back to the desktop's display mode.", name);
  }
  fullscreen = 0;
}

bool cVexa_3DTestApp::stopRenderThread() {
  // Set before the wait, which could otherwise go on for ever. It stays at 1 afterwards, even when
  // no thread was running, so it must be cleared before another run: renderFrame would stop short
  // of the overlay and the swap.
  quitRequested.store(1);
  if (!renderThread) return false;
  // threadDone is the thread's last act before it returns; waiting for the
  // handle covers it and lets the thread's title updates through.
  WaitForThreadHandlingSentMessages(renderThread, "3D test render thread");
  CloseHandle(renderThread);
  // The null handle makes a repeated call return false instead of waiting on a closed handle.
  renderThread = nullptr;
  return true;
}

// ---------------------------------------------------------------- init and frame

bool cVexa_3DTestApp::init() {
  WriteLog(&g_appLog, "%s - initialization in progress...", name);
  // Remembered so that terminate can refuse another thread. The steps below run in a fixed order:
  // the context first, since OpenGL calls need one, then the GPU arrays, the shared resources and
  // finally the scene. A failing step returns at once and releases nothing here.
  initThreadId = GetCurrentThreadId();
  if (!createContext()) return false;
  // The per-GPU arrays and every per-GPU loop use the records' count.
  gpuCount = static_cast<uint32_t>(GpuRecordCount(g_app));
  // Drops records of an earlier run and fixes the length for this one; refreshGpuRecords later
  // fills these elements in place.
  gpuRecords.assign(gpuCount, GpuInfo());
  gpuTexts.assign(gpuCount, GpuOverlayTexts());
  refreshGpuRecords();
  if (!logContextInfo() || !postContextInit() || !createOverlayResources() || !createBackground())
    return false;
  setDefaultStates();
  if (!createScene()) return false;
  return finishInit();
}

bool cVexa_3DTestApp::terminate() {
  // An OpenGL context is current on one thread at a time, so its objects cannot be released from
  // elsewhere. On refusal nothing is released.
  if (GetCurrentThreadId() != initThreadId) {
    WriteLog(&g_appLog,
             "Error: terminate 3D test function must be called in the same thread than init 3D test.");
    return false;
  }
  releaseScene();
  releaseOverlayResources();
  releaseBackground();
  releaseDefaultStates();
  // Comes last, because the releases above may still need the context.
  if (renderWindow) renderWindow->destroy();
  return true;
}

int cVexa_3DTestApp::refreshGpuRecords() {
  if (gpuRecords.empty()) return 0;
  return ReadGpuRecords(g_app, gpuRecords.data(), static_cast<int>(gpuRecords.size()));
}

void cVexa_3DTestApp::renderFrame(float dt) {
  // Read once before any drawing, so that scene, graphs and labels of one frame show the same
  // figures. When beginFrame returns false the frame is dropped whole, without a swap.
  refreshGpuRecords();
  if (!beginFrame(dt)) return;
  renderScene(dt);
  // A stop request that came during the scene ends the frame: the scene may
  // have left its draw half done, and the stop is not kept waiting.
  if (quitRequested.load()) return;
  // Logos and display follow the scene so that they lie on top of it.
  drawLogos(dt);
  drawOsd(dt);
  swapBuffers(dt);
}

bool cVexa_3DTestApp::getScoreParams(char *text, size_t size) {
  if (!text || size == 0) return false;
  // Average, minimum, maximum, as in "143_97_180". Before the first figures arrive the fields'
  // defaults give "0_100000_0". Text cut by a small buffer still returns true.
  std::snprintf(text, size, "%d_%d_%d", avgFps, minFps, maxFps);
  return true;
}

bool cVexa_3DTestApp::getExtraInfo(char *text, size_t size) {
  (void)text;
  (void)size;
  // The buffer is left untouched, so a caller that prints it has to initialise it first.
  return true;
}

void cVexa_3DTestApp::drawTestInfo() {}

// ---------------------------------------------------------------- temperatures

void cVexa_3DTestApp::sampleTemperatures(float) {
  if (gpuCount == 0) return;
  // An empty history marks the first use and makes the sample due whatever the clock says.
  const bool firstUse = temperatureHistory.empty();
  if (!TestSampleDue(firstUse, elapsedMs, lastSampleMs, g_app.monitorPeriodMs)) return;
  // The sizes can differ when a later init finds another number of GPUs. resize keeps the samples
  // already there and gives start values only to added entries.
  if (firstUse || temperatureHistory.size() != gpuCount) {
    temperatureHistory.resize(gpuCount);
    graphRange.resize(gpuCount, TemperatureRange{1000.0f, 0.0f});
    // An hour of samples before the first reallocation (the frame should
    // not allocate).
    for (auto &history : temperatureHistory) history.reserve(3600);
  }
  lastSampleMs = elapsedMs;
  const float seconds = static_cast<float>(elapsedMs) * 0.001f;
  const bool logging = LoadFlag(g_runOptions.log_temperature) != 0;
  // Opened at the first sample with logging on, which may be in mid-run. Switching logging off
  // later only pauses the writing; the stream stays open until closeTemperatureLog.
  if (logging && !temperatureLog)
    temperatureLog = new TemperatureXmlStream("./gpu-temperature.xml", GraphicsCardNameForLog());
  for (uint32_t i = 0; i < gpuCount; ++i) {
    const float t = gpuRecords[i].temperature;
    // One maximum over all GPUs, for the run's result.
    if (t > g_runResults.maxGpuTemperature) g_runResults.maxGpuTemperature = t;
    temperatureHistory[i].push_back(TemperatureSample{t, seconds});
    // A stream in a failed state is skipped, while the history and the graph go on.
    if (logging && temperatureLog && temperatureLog->good())
      temperatureLog->writeTemperature(static_cast<int>(i), t, seconds, g_runParams.width,
                                       g_runParams.height, msaaSamples);
  }
}

void cVexa_3DTestApp::drawTemperatureGraph(int gpu, const std::vector<TemperatureSample> &samples,
                                           float yOffset) {
  const int n = static_cast<int>(samples.size());
  // Returns ahead of begin2D, so the begin2D and end2D calls stay paired, and guarantees that
  // samples[n - 1] exists.
  if (n == 0) return;
  const int w = clientWidth, h = clientHeight;
  // One line object serves every GPU and is refilled on each call. Its point count is set once to
  // graphCapacity, the bound that the loop below respects.
  if (!graphLine) {
    graphLine = new cPolyline();
    graphLine->setScreenSize(w, h);
    graphLine->setNumPoints(static_cast<uint32_t>(graphCapacity));
    graphLine->setColor(1.0f, 0.7f, 0.2f, 1.0f);
    graphMax = 0.0f;
    graphMin = samples[0].temperature;
  }
  // Worked out on each call, because the thermometer can be toggled during the run.
  const GraphGeometry g =
      TemperatureGraphGeometry(w, h, LoadFlag(g_runOptions.gpu_thermometer) != 0, yOffset);
  const float frame[8] = {g.x0, g.y0, g.x1, g.y0, g.x0, g.y0, g.x0, g.yTop};
  // drawGraphFrame reads the axes from this field, so it has to be filled before that call.
  std::memcpy(graphFrame, frame, sizeof graphFrame);
  begin2D(w, h, 0.1f, 10.0f);

  const int first = TemperatureGraphFirstSample(n);
  float highest = 0.0f, lastY = g.y0, lastT = samples[n - 1].temperature;
  int used = 0;
  // Horizontal position follows the index k and not the sample's time, so points are evenly spaced
  // even where sampling paused. `used` counts the points written; only those are drawn, as the
  // rest may be left over from an earlier call.
  for (int k = 0; first + k < n && k < graphCapacity; ++k, ++used) {
    const float t = samples[first + k].temperature;
    // Depth -1 lies between the near and far planes, 0.1 and 10, given to begin2D.
    const vec4 point{TemperatureGraphX(g, k), TemperatureGraphY(g, t), -1.0f, 1.0f};
    graphLine->setPoint(static_cast<uint32_t>(k), &point);
    lastY = point.y;
    if (t > highest) highest = t;
  }
  if (highest > 1.0f) drawGraphLine(used);
  if (lastT < graphMin) graphMin = lastT;
  // Two pixels per degree above 20: a minimum of 35 puts the mark 30 pixels above the time axis.
  const float minY = g.y0 + 2.0f * (graphMin - 20.0f);
  drawGraphFrame(minY, lastY, highest > 0.0f);
  if (lastT > graphMax) graphMax = lastT;

  char text[256];
  // The name is looked up only for a valid index, and an empty one selects the shorter text. In
  // the formats "\xB0" and "C" are separate literals because C is a hex digit and would be read as
  // part of the escape. Temperatures are truncated, so 67.8 shows as 67.
  const char *gpuName = gpu >= 0 && gpu < static_cast<int>(gpuCount) ? gpuRecords[gpu].name : "";
  if (gpuName[0])
    std::snprintf(text, sizeof text, "GPU %d: %s - cur:%d\xB0" "C - max:%d\xB0" "C", gpu + 1,
                  gpuName, static_cast<int>(lastT), static_cast<int>(graphMax));
  else
    std::snprintf(text, sizeof text, "GPU %d - cur:%d\xB0" "C - max:%d\xB0" "C", gpu + 1,
                  static_cast<int>(lastT), static_cast<int>(graphMax));
  // Graph coordinates start at the window's centre with y upwards, text coordinates at the top
  // left with y downwards. At 1280x720, an axis from -600 to -200 gives x = -400 + 640 = 240, and
  // lastY = -150 gives y = 360 + 130 = 490, 20 pixels above the line.
  const int x = static_cast<int>(g.x0 + (g.x1 - g.x0) / 2.0f) + w / 2;
  drawGraphText(x, h / 2 - static_cast<int>(lastY + 20.0f), text);
  std::snprintf(text, sizeof text, "min:%d\xB0" "C", static_cast<int>(graphMin));
  drawGraphText(x, h / 2 - static_cast<int>(minY), text);
  end2D();
}

// y1 is the height of the minimum and y2 that of the newest sample, both in centred pixels. The
// axes are drawn in any case; the two grey marks need a reading above 0.
void cVexa_3DTestApp::drawGraphFrame(float y1, float y2, bool marks) {
  const vec4 a{graphFrame[0], graphFrame[1], -1.0f, 1.0f}, b{graphFrame[2], graphFrame[3], -1.0f, 1.0f};
  const vec4 c{graphFrame[4], graphFrame[5], -1.0f, 1.0f}, d{graphFrame[6], graphFrame[7], -1.0f, 1.0f};
  const vec4 orange{1.0f, 0.8f, 0.0f, 1.0f}, green{0.0f, 1.0f, 0.2f, 1.0f}, red{1.0f, 0.0f, 0.0f, 1.0f};
  drawLine(a, orange, b, green, 1.0f, 1, 0xFFFF);
  drawLine(c, orange, d, red, 1.0f, 1, 0xFFFF);
  if (!marks) return;
  const vec4 grey{0.5f, 0.5f, 0.5f, 1.0f};
  const vec4 l1{graphFrame[0], y1, -1.0f, 1.0f}, r1{graphFrame[2], y1, -1.0f, 1.0f};
  const vec4 l2{graphFrame[0], y2, -1.0f, 1.0f}, r2{graphFrame[2], y2, -1.0f, 1.0f};
  // The pattern alternates four set and four clear bits, which gives dashes; the axes' 0xFFFF is
  // solid.
  drawLine(l1, grey, r1, grey, 1.0f, 1, 0xF0F0);
  drawLine(l2, grey, r2, grey, 1.0f, 1, 0xF0F0);
}

// ---------------------------------------------------------------- toggles

namespace {
// Load and store are two separate steps, so one flag must be flipped from one thread only; two
// threads at once could lose a flip.
bool FlipAtomic(std::atomic<unsigned char> &flag) {
  const unsigned char now = flag.load() ? 0 : 1;
  flag.store(now);
  return now != 0;
}
// Flips a display option of the running test (g_runOptions, which the
// render thread reads) and keeps the user's choice in g_options, so that it
// reaches the settings file.
bool FlipOption(unsigned char StartupOptions::*flag) {
  FlipFlag(g_runOptions.*flag);
  // Read back after the flip and copied, so both option sets end up equal even if they differed
  // before.
  const unsigned char now = LoadFlag(g_runOptions.*flag);
  g_options.*flag = now;
  return now != 0;
}
}  // namespace

bool cVexa_3DTestApp::requestCounterReset() {
  // Only leaves a request for the render thread; no counter is touched here.
  resetRequested.store(1);
  return true;
}
// Payload, help and wireframe flags live in this object alone, so unlike the FlipOption keys they
// do not alter the saved options.
bool cVexa_3DTestApp::togglePayload() { return FlipAtomic(renderPayload); }
bool cVexa_3DTestApp::togglePostFx() { return FlipOption(&StartupOptions::render_post_fx); }
bool cVexa_3DTestApp::toggleOsi() { return FlipOption(&StartupOptions::visual_indicators); }
bool cVexa_3DTestApp::toggleInfoBlock() { return FlipOption(&StartupOptions::render_general_indicators); }
bool cVexa_3DTestApp::toggleLoadMeter() { return FlipOption(&StartupOptions::gpu_load_meter); }
bool cVexa_3DTestApp::toggleThermometer() { return FlipOption(&StartupOptions::gpu_thermometer); }
bool cVexa_3DTestApp::toggleGpuList() { return FlipOption(&StartupOptions::render_gpu_monitor); }
bool cVexa_3DTestApp::toggleTempGraphs() { return FlipOption(&StartupOptions::render_temp_graphs); }
bool cVexa_3DTestApp::toggleHelp() { return FlipAtomic(showHelp); }

bool cVexa_3DTestApp::toggleWireframe() {
  static const float kBlack[4][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  static const float kGradient[4][4] = {
      {0.2f, 0.2f, 0.4f, 1}, {0.6f, 0.6f, 0.8f, 1}, {0.6f, 0.6f, 0.8f, 1}, {0.2f, 0.2f, 0.4f, 1}};
  const bool on = FlipAtomic(wireframe);
  std::memcpy(backgroundColors, on ? kGradient : kBlack, sizeof backgroundColors);
  // Stored after the colours: a render thread that sees 1 in this atomic also sees the finished
  // copy. The other order could upload the old colours.
  backgroundDirty.store(1);
  return on;
}
