#include "demo.h"

#include "host_context.h"
#include "host_trace.h"
#include "host_wait.h"
#include "main_dialog_ids.h"
#include "render_stats.h"
#include "scene_file.h"
#include "text_fields.h"
#include "wait_screen.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

const char kWindowClass[] = "ShadewrightWindowClass";
const char kWindowCaption[] = "Vexa Emberon, graphics cards burn-in and benchmarking utility.";
const char kPhysicsPlugin[] = "plugins/plugin_qel3d_physx3_x64.dll";

qel3d::ThreadLock g_demoLock;
std::vector<QELAPP_Demo *> g_demos;  // under g_demoLock
bool g_classRegistered = false;      // main thread

qel::AppEngine &Engine() { return *g_host.engine; }

// The last run's figures: written by every render thread (a scene may have
// several windows) and by the main thread when it makes a window, always
// under this lock. The main thread reads them without it once the render
// threads have ended (the score row at exit).
std::mutex g_lastRunLock;

template <typename Change>
void UpdateLastRun(Change change) {
  std::lock_guard<std::mutex> hold(g_lastRunLock);
  change(g_host.settings.last_run);
}

// The slot of `window` among the current demo's windows, or null.
Window3dSlot *FindSlot(HWND window) {
  QELAPP_Demo *demo = g_host.current_demo;
  if (demo == nullptr || window == nullptr)
    return nullptr;
  for (Window3dSlot *slot : demo->windows) {
    if (slot->native_window == window)
      return slot;
  }
  return nullptr;
}

void RestoreDisplayMode() {
  if (!g_host.display_mode_changed)
    return;
  ChangeDisplaySettingsA(nullptr, 0);
  g_host.display_mode_changed = false;
  host_trace(qel3d::kTraceDebug, "Display mode restored.");
}

bool RegisterWindowClass(bool sharedContext) {
  if (g_classRegistered)
    return true;
  WNDCLASSA wc = {};
  // A window whose context shares another's objects keeps no device context
  // of its own.
  wc.style = sharedContext ? 0 : CS_OWNDC;
  wc.lpfnWndProc = window3d_proc;
  wc.hInstance = g_host.module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = kWindowClass;
  g_classRegistered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  return g_classRegistered;
}

bool create_native_window(Window3dSlot *slot, int width, int height, bool fullscreen, bool shared,
                          bool resizable) {
  if (fullscreen) {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT | DM_BITSPERPEL;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
      show_error(nullptr, "Unable to switch to fullscreen mode (%dx%d)! Try with another resolution.", width,
                 height);
      return false;
    }
    g_host.display_mode_changed = true;
    host_trace(qel3d::kTraceInfo, "Fullscreen mode enabled. Resolution: %dx%d", width, height);
  }
  RegisterWindowClass(shared);
  DWORD style;
  if (fullscreen)
    style = WS_POPUP | WS_VISIBLE;
  else if (resizable)
    style = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  else
    style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  RECT outer = {0, 0, width, height};
  AdjustWindowRect(&outer, style, FALSE);
  HWND window = CreateWindowExA(0, kWindowClass, kWindowCaption, style, 0, 0, outer.right - outer.left,
                                outer.bottom - outer.top, nullptr, nullptr, g_host.module, nullptr);
  if (window == nullptr) {
    RestoreDisplayMode();
    show_error(nullptr, "Unable to create the 3D window.");
    return false;
  }
  slot->native_window = window;
  RECT client;
  GetClientRect(window, &client);
  slot->client_width = client.right - client.left;
  slot->client_height = client.bottom - client.top;
  UpdateLastRun([slot](LastRun &run) {
    run.width = slot->client_width;
    run.height = slot->client_height;
  });
  SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

// Demos that have no window left (earlier tests): stopped before the next
// test starts, so that each test loads and unloads its own plug-ins and the
// engine's 3D kernel is not stopped under a running window later.
void retire_idle_demos() {
  std::vector<QELAPP_Demo *> idle;
  {
    qel3d::ScopedThreadLock hold(g_demoLock);
    for (QELAPP_Demo *demo : g_demos) {
      if (demo->windows.empty())
        idle.push_back(demo);
    }
  }
  for (QELAPP_Demo *demo : idle) {
    if (demo == g_host.current_demo)
      g_host.current_demo = nullptr;
    destroy_demo(demo);
  }
}

void TraceOpenGlInfo(const Window3dSlot *slot, qel3d::RenderWindow *rw) {
  int major = 0, minor = 0;
  rw->get_gl_version(&major, &minor);
  const char *title = slot->title.c_str();
  if (!g_host.settings.opengl_info_dump) {
    host_trace(qel3d::kTraceInfo, "Quick OpenGL information [%s]:", title);
    host_trace(qel3d::kTraceInfo, "- # OpenGL extensions: %lu", rw->get_num_extensions());
    host_trace(qel3d::kTraceInfo, "- OpenGL renderer model: %s", rw->get_renderer_name());
    host_trace(qel3d::kTraceInfo, "- OpenGL renderer vendor: %s", rw->get_vendor_name());
    host_trace(qel3d::kTraceInfo, "- OpenGL API version: %s", rw->get_version_text());
    host_trace(qel3d::kTraceInfo, "- OpenGL shading language version: %s", rw->get_glsl_version_text());
    return;
  }
  const std::string stars(41, '*'), rule(57, '=');
  host_trace(qel3d::kTraceInfo, "%s", stars.c_str());
  host_trace(qel3d::kTraceInfo, "%s - GLinfo", g_host.program_name.c_str());
  host_trace(qel3d::kTraceInfo, "%s", kNoticeLine);
  host_trace(qel3d::kTraceInfo, "%s", stars.c_str());
  host_trace(qel3d::kTraceInfo, "%s", rule.c_str());
  host_trace(qel3d::kTraceInfo, "OpenGL information [%s]:", title);
  host_trace(qel3d::kTraceInfo, "%s", rule.c_str());
  host_trace(qel3d::kTraceInfo, "- GL_RENDERER: %s", rw->get_renderer_name());
  host_trace(qel3d::kTraceInfo, "- GL_VENDOR: %s", rw->get_vendor_name());
  host_trace(qel3d::kTraceInfo, "- GL_VERSION: %s", rw->get_version_text());
  host_trace(qel3d::kTraceInfo, "- GL_SHADING_LANGUAGE_VERSION: %s", rw->get_glsl_version_text());
  host_trace(qel3d::kTraceInfo, "- OpenGL version detected: %d.%d", major, minor);
  host_trace(qel3d::kTraceInfo, "- OpenGL extensions:");
  const unsigned long count = rw->get_num_extensions();
  for (unsigned long i = 0; i < count; ++i)
    host_trace(qel3d::kTraceInfo, "<li>%s</li>", rw->get_extension(i));
  host_trace(qel3d::kTraceInfo, "-- Number of OpenGL extensions: %lu", count);
  host_trace(qel3d::kTraceInfo, "%s", "");
}

// The wait screen of a slot: stopped and awaited (the render thread's own
// helper thread, which never messages this thread).
void StopWaitScreen(Window3dSlot *slot) {
  if (slot->wait_screen_thread == nullptr)
    return;
  slot->wait_screen_stop = true;
  WaitForSingleObject(slot->wait_screen_thread, INFINITE);
  CloseHandle(slot->wait_screen_thread);
  slot->wait_screen_thread = nullptr;
}

// The slot's stop reaches a script of its window that is running (a frame
// that loops for ever would otherwise never see it); main thread, or the
// render thread once its engine window exists.
void StopRunningScripts(Window3dSlot *slot) {
  if (const int id = slot->engine_window_id)
    Engine().core3d_stop_window3d_scripts(id);
}

// A render thread whose window was made but whose scene cannot run (it does
// not compile, or its init scripts fail): the engine window goes, the run
// has failed, and the native window is closed as after the run's end (which,
// without the main dialog, ends the program). The main thread may be
// waiting for init done or loop running: both are set.
void EndFailedStart(QELAPP_Demo *demo, Window3dSlot *slot) {
  demo->kill_window3d(slot);
  g_host.run_failed = true;
  slot->init_done = true;
  slot->loop_running = true;
  PostMessageA(slot->native_window, WM_CLOSE, 0, 0);
  slot->exited = true;
}

DWORD WINAPI render_thread_proc(void *argument) {
  Window3dSlot *slot = static_cast<Window3dSlot *>(argument);
  QELAPP_Demo *demo = slot->demo;
  qel::AppEngine &engine = Engine();
  HostSettings &settings = g_host.settings;
  const char *name = slot->name.c_str();

  // The engine window and its context, made on this thread; a failure closes
  // the native window and ends the run.
  host_trace(qel3d::kTraceDebug, "Render thread - starting...");
  slot->loop_running = false;
  slot->exited = false;
  slot->init_failed = false;
  slot->init_done = false;
  host_trace(qel3d::kTraceDebug, "Render thread - window %s - init render window...", name);
  if (!demo->init_window3d(slot)) {
    demo->kill_window3d(slot);
    g_host.run_failed = true;
    slot->init_failed = true;
    slot->loop_running = true;
    slot->init_done = true;
    show_error(nullptr, "Unable to initialize the 3D window.\r\nAn OpenGL %d.%d support is required.",
               slot->gl_major, slot->gl_minor);
    host_trace(qel3d::kTraceWarning, "Render thread - window %s - window3d init failed.", name);
    PostMessageA(slot->native_window, WM_CLOSE, 0, 0);
    host_trace(qel3d::kTraceWarning, "Render thread - ExitThread()...");
    slot->exited = true;
    return 0;
  }

  // A stop that came before the engine window existed.
  if (slot->stop)
    StopRunningScripts(slot);

  // One black frame while the scene is compiled.
  slot->init_done = true;
  host_trace(qel3d::kTraceDebug, "Render thread - window %s - init render window ok.", name);
  Sleep(100);
  slot->render_window->make_current(true);
  slot->renderer->set_viewport(0, 0, slot->client_width, slot->client_height);
  slot->renderer->clear(0.0f, 0.0f, 0.0f, 0.0f);
  slot->render_window->swap_buffers();

  // The wait screen, on a thread of its own until the scene's init scripts
  // have run.
  if (slot->display_wait_screen) {
    slot->wait_screen_stop = false;
    slot->wait_screen_thread = CreateThread(nullptr, 0, wait_screen_thread_proc, slot, 0, nullptr);
  }

  // The scene graph of the window; a failure ends the run.
  if (!demo->compile_scene_window(slot)) {
    host_trace(qel3d::kTraceWarning, "Render thread - window %s - unable to compile the related scene graph.", name);
    StopWaitScreen(slot);
    EndFailedStart(demo, slot);
    return 0;
  }

  // The figures of this window become the last run's (another window's
  // render thread may publish its own at the same time).
  int major = 0, minor = 0;
  slot->render_window->get_gl_version(&major, &minor);
  const std::string renderer = slot->render_window->get_renderer_name();
  const std::string glVersion = std::to_string(major) + "." + std::to_string(minor);
  UpdateLastRun([&](LastRun &run) {
    run.width = slot->width;
    run.height = slot->height;
    run.fullscreen = slot->fullscreen;
    run.renderer = renderer;
    run.gl_version = glVersion;
    run.max_gpu_temperature = 0.0f;
    run.average_fps = 0.0f;
    run.maximum_fps = -1.0f;
    run.minimum_fps = -1.0f;
  });
  slot->exited = false;

  // The scene's data and its init scripts; then the wait screen goes. A scene
  // whose init scripts fail is not run: what its frames need may not exist,
  // and the benchmark it would report is not the test's.
  engine.core3d_update_window3d_scene_data(slot->engine_window_id);
  const bool initialised = engine.core3d_run_scripts_init(slot->engine_window_id);
  slot->resize_pending = false;
  StopWaitScreen(slot);
  // Init scripts stopped by a close end the run as the close asks, not as
  // failed: the frame loop below is not entered.
  if (!initialised && !slot->stop) {
    host_trace(qel3d::kTraceWarning, "Render thread - window %s - the scene's init scripts failed.", name);
    EndFailedStart(demo, slot);
    return 0;
  }

  // This thread shares the main thread's input, so that the 3D window can
  // take the keyboard focus; the clock and the statistics start, the
  // benchmark and stop flags are cleared.
  AttachThreadInput(GetCurrentThreadId(), g_host.main_thread_id, TRUE);
  SetFocus(slot->native_window);
  slot->loop_running = true;
  qel3d::Timer timer;
  timer.reset();
  RenderStats stats;
  render_stats_start(stats, timer.get_microseconds());
  qel_app_set_benchmark_completed_state(0);
  qel_app_set_stop_demo_state(0);

  // The frame loop. Allocates nothing: the title is formatted into a
  // fixed buffer once a second. A frame whose scripts fail ends the run as
  // failed, before the stop-demo state is read: whatever the scene counted
  // is no score.
  bool completed = false;
  bool failed = false;
  char title[256];
  while (!slot->stop) {
    const uint32_t now = timer.get_microseconds();
    bool secondPassed = false;
    const float dt = render_stats_frame(stats, now, &secondPassed);
    if (!demo->render_frame(slot, dt)) {
      // Frame scripts stopped by a close: the run ends as the close asks.
      if (slot->stop)
        break;
      host_trace(qel3d::kTraceError, "Render thread - window %s - the scene's frame scripts failed: the run ends without a score.",
                 name);
      g_host.run_failed = true;
      failed = true;
      break;
    }
    ++slot->frame_count;
    if (qel_app_get_stop_demo_state() != 0) {
      int score = 0, average = 0, minimum = 0, maximum = 0;
      qel_app_get_benchmark_score(&score, &average, &minimum, &maximum);
      UpdateLastRun([&](LastRun &run) {
        run.score = score;
        run.average_fps = static_cast<float>(average);
        run.minimum_fps = static_cast<float>(minimum);
        run.maximum_fps = static_cast<float>(maximum);
      });
      slot->stop = true;
      completed = true;
      qel_app_set_benchmark_completed_state(1);
      if (score > 0)
        host_trace(qel3d::kTraceInfo,
                   "[Benchmark_Score] - test: %s - Score: %d points, %dFPS (%dx%d %s, duration:%d ms).",
                   slot->title.c_str(), score, average, slot->width, slot->height,
                   slot->fullscreen ? "fullscreen" : "windowed", settings.benchmark_duration_ms);
    }
    if (secondPassed) {
      // The figures the scene reported above stay those of the score row.
      if (!completed) {
        UpdateLastRun([&](LastRun &run) {
          run.maximum_fps = stats.maximum;
          run.minimum_fps = stats.minimum;
          run.average_fps = stats.average;
        });
      }
      if (slot->native_window == g_host.main_window && !slot->fullscreen && !slot->stop) {
        format_window_title(title, sizeof title, slot->title.c_str(), stats.fps, dt, g_host.program_name.c_str(),
                            g_host.platform_text.c_str(), renderer.c_str());
        SetWindowTextA(slot->native_window, title);
      }
    }
    const int sleep = g_host.frame_sleep_ms;
    if (sleep > 0)
      Sleep(static_cast<DWORD>(sleep));
  }

  // The engine window is killed on this thread, which made it; a completed
  // benchmark closes the native window, which ends the run.
  host_trace(qel3d::kTraceInfo, "# frames rendered: %d", stats.frames);
  host_trace(qel3d::kTraceDebug, "Window %s - cleaning up window3d...", name);
  demo->kill_window3d(slot);
  AttachThreadInput(GetCurrentThreadId(), g_host.main_thread_id, FALSE);
  if (completed || failed)
    PostMessageA(slot->native_window, WM_CLOSE, 0, 0);
  host_trace(qel3d::kTraceDebug, "Window %s - exit from render thread", name);
  slot->exited = true;
  return 0;
}

}  // namespace

void format_window_title(char *out, size_t size, const char *title, int fps, float frameSeconds,
                         const char *programName, const char *platform, const char *renderer) {
  if (size == 0)
    return;
  if (std::snprintf(out, size, "%s | %dFPS, %.3fms | %s %d.%d.%d (%s) | %s", title, fps, frameSeconds * 1000.0f,
                    programName, kVersionMajor, kVersionMinor, kVersionPatch, platform,
                    renderer) >= static_cast<int>(size))
    DropIncompleteUtf8Tail(out, size - 1);
}

// ------------------------------------------------------------ QELAPP_Demo

QELAPP_Demo::QELAPP_Demo() : id(qel3d::GenId()) {}

QELAPP_Demo::~QELAPP_Demo() = default;

bool QELAPP_Demo::start() {
  qel::AppEngine &engine = Engine();
  if (engine.core3d_start()) {
    load_physics_plugin();
    running = true;
    return true;
  }
  host_trace(qel3d::kTraceError, "%s - Unable to initialize the 3d window (01).", name());
  engine.core3d_stop();
  host_trace(qel3d::kTraceDebug, "%s - core 3d cleaned up.", name());
  running = false;
  return false;
}

bool QELAPP_Demo::stop() {
  qel::AppEngine &engine = Engine();
  for (Window3dSlot *slot : windows)
    destroy_window3d_slot(slot);
  windows.clear();
  for (int *plugin : {&physics_plugin_id, &plugin_ids[0], &plugin_ids[1]}) {
    if (*plugin > 0)
      engine.unload_plugin(*plugin);
    *plugin = 0;
  }
  engine.core3d_cleanup_server_scene_graph();
  engine.core3d_stop();
  running = false;
  return true;
}

void QELAPP_Demo::load_physics_plugin() {
  if (!g_host.settings.load_physics_plugin)
    return;
  const std::string path = std::string(Engine().get_app_directory()) + "/" + kPhysicsPlugin;
  physics_plugin_id = Engine().load_plugin(path.c_str());
  if (physics_plugin_id < 1) {
    host_trace(qel3d::kTraceWarning, "PhysX 3 plugin (%s) not loaded.", path.c_str());
    physics_plugin_id = 0;
  }
}

bool QELAPP_Demo::init_window3d(Window3dSlot *slot) {
  qel::AppEngine &engine = Engine();
  const HostSettings &settings = g_host.settings;
  host_trace(qel3d::kTraceDebug, "QELAPP_Demo::init_window3d()");

  // The engine window, sharing its objects with the named window when there
  // is one (whose context is let go meanwhile).
  slot->shared_window_id = engine.core3d_get_window3d_id(slot->shared_window_name.c_str());
  if (slot->shared_window_id > 0)
    engine.core3d_drop_window3d_render_contex(slot->shared_window_id, true);
  slot->engine_window_id = engine.core3d_create_window3d(
      nullptr, slot->native_window, slot->shared_window_id, slot->width, slot->height, slot->antialiasing,
      slot->gl_major, slot->gl_minor, slot->core_profile, slot->debug_profile, slot->software_renderer);
  if (slot->shared_window_id > 0)
    engine.core3d_drop_window3d_render_contex(slot->shared_window_id, false);
  if (slot->engine_window_id == 0) {
    host_trace(qel3d::kTraceError, "%s - Unable to initialize the 3d window %s.", name(), slot->name.c_str());
    return false;
  }

  // The window joined to its scene, and its renderer and render window.
  host_trace(qel3d::kTraceDebug, "QELAPP_Demo::init_window3d() - QEL->core3d_connect_window3d_with_scene3d()...");
  engine.core3d_connect_window3d_with_scene3d(slot->engine_window_id, static_cast<int>(slot->scene_window_index));
  host_trace(qel3d::kTraceDebug, "QELAPP_Demo::init_window3d() - QEL->core3d_connect_window3d_with_scene3d() ok.");
  slot->renderer = engine.core3d_get_renderer(slot->engine_window_id);
  slot->render_window = engine.core3d_get_render_window(slot->engine_window_id);
  if (slot->renderer == nullptr || slot->render_window == nullptr)
    return false;
  int major = 0, minor = 0;
  slot->render_window->get_gl_version(&major, &minor);
  host_trace(qel3d::kTraceInfo, "%s - demo started with an OpenGL %d.%d context.", slot->title.c_str(), major,
             minor);

  // The OpenGL version the test asks for, unless the check is off.
  if (settings.opengl_version_check && !slot->render_window->supports_gl_version(slot->gl_major, slot->gl_minor)) {
    host_trace(qel3d::kTraceError,
               "%s - this demo requires an OpenGL %d.%d context - your system supports OpenGL %d.%d. Demo aborted.",
               slot->title.c_str(), slot->gl_major, slot->gl_minor, major, minor);
    return false;
  }

  // The extension list when asked for, the swap interval, the OpenGL facts
  // in the trace.
  if (slot->build_extension_list)
    slot->render_window->build_extension_list();
  if (slot->render_window->can_set_swap_interval()) {
    slot->render_window->set_swap_interval(settings.swap_interval ? 1 : 0);
    host_trace(qel3d::kTraceDebug, "Window %s - VSYNC %s (xxx_SwapInterval_xxx available).", slot->name.c_str(),
               settings.swap_interval ? "enabled" : "disabled");
  } else {
    host_trace(qel3d::kTraceDebug, "Window %s - Unable to set VSYNC, xxx_SwapInterval_xxx NOT avaîlable.",
               slot->name.c_str());
  }
  TraceOpenGlInfo(slot, slot->render_window);
  return true;
}

void QELAPP_Demo::kill_window3d(Window3dSlot *slot) {
  if (slot->engine_window_id > 0)
    Engine().core3d_kill_window3d(slot->engine_window_id);
  slot->engine_window_id = 0;
  slot->renderer = nullptr;
  slot->render_window = nullptr;
}

bool QELAPP_Demo::load_scene_file(const char *path) { return Engine().core3d_load_xml_scene_graph(path); }

bool QELAPP_Demo::load_scene_from_memory(const char *text, size_t size) {
  return Engine().core3d_load_xml_scene_graph_from_memory(text, size);
}

bool QELAPP_Demo::create_windows3d() {
  qel::AppEngine &engine = Engine();
  const HostSettings &settings = g_host.settings;
  const int count = engine.core3d_get_num_window3d();
  bool created = false;
  for (int index = 0; index < count; ++index) {
    qel::Window3dAttributes a;
    if (!engine.core3d_get_window3d_attributes(index, &a))
      continue;
    // The host's size, fullscreen setting and antialiasing, not the scene's.
    Window3dSlot *slot = create_window3d_slot(settings.width, settings.height, settings.fullscreen,
                                              a.shared_window, !settings.benchmark_mode);
    if (slot == nullptr)
      continue;
    created = true;
    if (g_host.main_window == nullptr)
      g_host.main_window = slot->native_window;
    slot->demo = this;
    slot->scene_window_index = index;
    slot->gl_major = a.gl_major;
    slot->gl_minor = a.gl_minor;
    slot->core_profile = a.core_profile;
    slot->debug_profile = a.debug_profile;
    slot->software_renderer = a.software_renderer;
    CopyUtf8Bounded(slot->antialiasing, sizeof slot->antialiasing, settings.antialiasing.c_str());
    slot->name = a.name;
    slot->shared_window_name = a.shared_window;
    if (a.title[0] != '\0')
      slot->title = a.title;
    slot->build_extension_list = a.build_opengl_extensions_list;
    slot->display_wait_screen = a.display_waitscreen;
    windows.push_back(slot);
    if (!start_render_thread(slot)) {
      host_trace(qel3d::kTraceError, "Window %s - unable to start its render thread.", slot->name.c_str());
      windows.pop_back();
      destroy_window3d_slot(slot);
      continue;
    }
    wait_until([slot] { return slot->init_done.load(); });
    if (slot->init_failed)
      continue;
    if (a.title[0] != '\0')
      SetWindowTextA(slot->native_window, a.title);
    ShowWindow(slot->native_window, SW_SHOWNORMAL);
    if (count > 1)
      wait_until([slot] { return slot->loop_running.load() || slot->exited.load(); });
  }
  return created;
}

bool QELAPP_Demo::start_render_thread(Window3dSlot *slot) {
  slot->render_thread = CreateThread(nullptr, 0, render_thread_proc, slot, 0, nullptr);
  return slot->render_thread != nullptr;
}

bool QELAPP_Demo::compile_scene_window(Window3dSlot *slot) {
  return Engine().core3d_compile_scene_window(slot->engine_window_id);
}

bool QELAPP_Demo::render_frame(Window3dSlot *slot, float seconds) {
  qel::AppEngine &engine = Engine();
  if (slot->resize_pending.exchange(false))
    engine.core3d_update_window_size(slot->engine_window_id, slot->new_width, slot->new_height);
  return engine.core3d_render_frame(slot->engine_window_id, seconds);
}

// ------------------------------------------------------------ demo list

QELAPP_Demo *create_demo() {
  QELAPP_Demo *demo = new QELAPP_Demo;
  qel3d::ScopedThreadLock hold(g_demoLock);
  g_demos.push_back(demo);
  return demo;
}

bool destroy_demo(QELAPP_Demo *demo) {
  {
    qel3d::ScopedThreadLock hold(g_demoLock);
    if (demo == nullptr || std::find(g_demos.begin(), g_demos.end(), demo) == g_demos.end())
      return false;
  }
  stop_all_windows(demo);
  qel3d::ScopedThreadLock hold(g_demoLock);
  g_demos.erase(std::find(g_demos.begin(), g_demos.end(), demo));
  delete demo;
  return true;
}

int demo_count() {
  qel3d::ScopedThreadLock hold(g_demoLock);
  return static_cast<int>(g_demos.size());
}

bool start_demo_from_memory(const char *text, size_t size) {
  retire_idle_demos();
  QELAPP_Demo *demo = create_demo();
  g_host.current_demo = demo;
  if (!demo->start()) {
    host_trace(qel3d::kTraceError, "Unable to initialize the demo.");
    return false;
  }
  if (!demo->load_scene_from_memory(text, size)) {
    host_trace(qel3d::kTraceError, "Unable to load the XML demo from memory.");
    return false;
  }
  return demo->create_windows3d();
}

bool start_demo_from_file(const char *path) {
  retire_idle_demos();
  QELAPP_Demo *demo = create_demo();
  g_host.current_demo = demo;
  if (!demo->start()) {
    host_trace(qel3d::kTraceError, "Unable to initialize the demo.");
    return false;
  }
  if (path == nullptr || !demo->load_scene_file(path)) {
    host_trace(qel3d::kTraceError, "Unable to load the XML demo file.");
    return false;
  }
  return demo->create_windows3d();
}

// ------------------------------------------------------------ windows

Window3dSlot *create_window3d_slot(int width, int height, bool fullscreen, const char *sharedWindowName,
                                   bool resizable) {
  Window3dSlot *slot = new Window3dSlot;
  slot->width = width;
  slot->height = height;
  slot->fullscreen = fullscreen;
  const bool shared = sharedWindowName != nullptr && sharedWindowName[0] != '\0';
  if (!create_native_window(slot, width, height, fullscreen, shared, resizable)) {
    delete slot;
    return nullptr;
  }
  return slot;
}

void destroy_window3d_slot(Window3dSlot *slot) {
  if (slot == nullptr)
    return;
  if (slot->native_window != nullptr && g_host.main_window == slot->native_window)
    g_host.main_window = nullptr;
  if (slot->native_window != nullptr)
    DestroyWindow(slot->native_window);
  RestoreDisplayMode();
  if (UnregisterClassA(kWindowClass, g_host.module))
    g_classRegistered = false;
  delete slot;
}

void stop_window_thread(QELAPP_Demo *, Window3dSlot *slot) {
  slot->stop = true;
  StopRunningScripts(slot);
  wait_until([slot] { return slot->exited.load(); });
  wait_for_handle(slot->render_thread);
  if (slot->render_thread != nullptr)
    CloseHandle(slot->render_thread);
  slot->render_thread = nullptr;
}

void stop_all_windows(QELAPP_Demo *demo) {
  for (auto it = demo->windows.rbegin(); it != demo->windows.rend(); ++it) {
    (*it)->stop = true;
    StopRunningScripts(*it);
    sleep_dispatching(20);
  }
  if (!demo->windows.empty())
    sleep_dispatching(500);
  for (auto it = demo->windows.rbegin(); it != demo->windows.rend(); ++it) {
    Window3dSlot *slot = *it;
    wait_until([slot] { return slot->exited.load(); });
    wait_for_handle(slot->render_thread);
    if (slot->render_thread != nullptr)
      CloseHandle(slot->render_thread);
    slot->render_thread = nullptr;
  }
  demo->stop();
}

void close_window3d(HWND window) {
  QELAPP_Demo *demo = g_host.current_demo;
  Window3dSlot *slot = FindSlot(window);
  if (slot == nullptr) {
    DestroyWindow(window);
  } else {
    stop_window_thread(demo, slot);
    demo->windows.erase(std::find(demo->windows.begin(), demo->windows.end(), slot));
    destroy_window3d_slot(slot);
  }
  if (g_host.main_dialog != nullptr) {
    EnableWindow(GetDlgItem(g_host.main_dialog, IDC_RUN), TRUE);
    EnableWindow(GetDlgItem(g_host.main_dialog, IDC_BENCHMARK), TRUE);
  }
}

void forward_mouse_move(HWND window, LPARAM position) {
  if (Window3dSlot *slot = FindSlot(window))
    Engine().core3d_event_mouse_move(slot->engine_window_id, static_cast<short>(LOWORD(position)),
                                     static_cast<short>(HIWORD(position)), 0);
}

void forward_mouse_button(HWND window, int button, bool down, LPARAM position) {
  Window3dSlot *slot = FindSlot(window);
  if (slot == nullptr)
    return;
  const int x = static_cast<short>(LOWORD(position));
  const int y = static_cast<short>(HIWORD(position));
  if (down)
    Engine().core3d_event_mouse_down(slot->engine_window_id, button, x, y, 0);
  else
    Engine().core3d_event_mouse_up(slot->engine_window_id, button, x, y, 0);
}

bool open_scene_file(const char *path) {
  std::string reason;
  if (!check_scene_file(path, kSceneRootElement, &reason)) {
    host_trace(qel3d::kTraceWarning, "Scene file %s not started: %s.", path, reason.c_str());
    return false;
  }
  destroy_demo(g_host.current_demo);
  g_host.current_demo = nullptr;
  return start_demo_from_file(path);
}

namespace {

// Whether a test is still running: the current demo has a window left.
bool TestRunning() { return g_host.current_demo != nullptr && !g_host.current_demo->windows.empty(); }

void OnDropFiles(HWND window, HDROP drop) {
  qel::AppEngine &engine = Engine();
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  bool added = false;
  bool refused = false;
  for (UINT i = 0; i < count; ++i) {
    char path[260] = "";
    if (DragQueryFileA(drop, i, path, sizeof path) == 0)
      continue;
    if (!engine.core3d_is_xml_scene_graph(path)) {
      engine.core3d_drop_files_add(path);
      added = true;
    } else if (open_scene_file(path)) {
      refused = false;
      break;
    } else {
      refused = true;
    }
  }
  DragFinish(drop);
  if (IsWindow(window))
    DragAcceptFiles(window, TRUE);
  if (added)
    engine.core3d_drop_files_notify();
  if (!refused)
    return;
  show_error(g_host.main_dialog, "Unable to start the 3D test.");
  if (TestRunning())
    return;
  // The test the file replaced has gone and the file did not start: as
  // after a failed start, the dialog's buttons are usable again, and without
  // the dialog the program ends (it has no window left to close).
  if (g_host.main_dialog != nullptr) {
    EnableWindow(GetDlgItem(g_host.main_dialog, IDC_RUN), TRUE);
    EnableWindow(GetDlgItem(g_host.main_dialog, IDC_BENCHMARK), TRUE);
  } else {
    g_host.run_failed = true;
    PostQuitMessage(0);
  }
}

}  // namespace

LRESULT CALLBACK window3d_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      DragAcceptFiles(window, TRUE);
      return 0;
    case WM_SIZE:
      if (Window3dSlot *slot = FindSlot(window)) {
        slot->new_width = LOWORD(lParam);
        slot->new_height = HIWORD(lParam);
        slot->resize_pending = true;
      }
      g_host.frame_sleep_ms = wParam == SIZE_MINIMIZED ? 50 : 0;
      return 0;
    case WM_PAINT:
      ValidateRect(window, nullptr);
      return 0;
    case WM_CLOSE:
      close_window3d(window);
      if (g_host.main_dialog == nullptr)
        PostQuitMessage(0);
      return 0;
    case WM_KEYDOWN:
    case WM_CHAR:
      if (wParam == VK_ESCAPE) {
        SendMessageA(window, WM_CLOSE, 0, 0);
      }
      return 0;
    case WM_MOUSEMOVE:
      forward_mouse_move(window, lParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      forward_mouse_button(window, 1, message == WM_LBUTTONDOWN, lParam);
      return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      forward_mouse_button(window, 2, message == WM_RBUTTONDOWN, lParam);
      return 0;
    case WM_DROPFILES:
      OnDropFiles(window, reinterpret_cast<HDROP>(wParam));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}
