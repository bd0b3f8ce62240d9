// A running test: one QELAPP_Demo that starts the engine's 3D kernel, has
// the engine load the physics plug-in, loads one scene and opens one native
// 3D window with one render thread per window the scene defines.
//
// Threads: the main thread creates demos, windows and slots, runs every
// window procedure and performs every stop. Each render thread owns the
// engine window of its slot and calls the engine only for it. The slot's
// cross-thread flags are atomics written by one side and polled by the
// other; the demo list is the only locked structure. Every wait of the main
// thread for a render thread keeps dispatching sent messages, so that a
// render thread's synchronous window-title update cannot block a stop.
#pragma once

#include "qel_app.h"

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

// One 3D window: its native window, its engine window and the flags through
// which the main thread and the slot's render thread talk.
class QELAPP_Demo;

struct Window3dSlot {
  QELAPP_Demo *demo = nullptr;  // the demo whose list owns the slot
  int width = 800;  // requested client size
  int height = 600;
  int client_width = 800;  // measured client size
  int client_height = 600;
  int x = 0;
  int y = 0;
  // Set by the window procedure (main thread), applied by render_frame.
  std::atomic<bool> resize_pending{false};
  std::atomic<int> new_width{0};
  std::atomic<int> new_height{0};
  // Written by the render thread, polled by the main thread.
  std::atomic<bool> init_done{false};
  std::atomic<bool> init_failed{false};
  std::atomic<bool> loop_running{false};
  std::atomic<int> frame_count{0};
  long long scene_window_index = 0;
  // 0 = none. Set and cleared by the render thread; read by the main thread
  // for input and to stop a script that is running when a stop comes.
  std::atomic<int> engine_window_id{0};
  std::string name;
  std::string shared_window_name;
  std::string title = "Shadewright demo";
  qel3d::RenderWindow *render_window = nullptr;  // render thread
  qel3d::Renderer *renderer = nullptr;           // render thread
  int shared_window_id = 0;
  int gl_major = 2;  // required OpenGL version
  int gl_minor = 1;
  bool core_profile = false;
  bool debug_profile = false;
  bool software_renderer = false;
  bool fullscreen = false;
  char antialiasing[128] = "Off";
  bool build_extension_list = true;
  std::atomic<bool> stop{false};    // stop request from the main thread
  std::atomic<bool> exited{false};  // end report of the render thread
  bool display_wait_screen = false;
  std::atomic<bool> wait_screen_stop{false};  // render thread -> wait-screen thread
  HWND native_window = nullptr;
  HANDLE render_thread = nullptr;
  HANDLE wait_screen_thread = nullptr;  // owned by the render thread
};

class QELAPP_Demo {
public:
  QELAPP_Demo();
  virtual ~QELAPP_Demo();
  QELAPP_Demo(const QELAPP_Demo &) = delete;
  QELAPP_Demo &operator=(const QELAPP_Demo &) = delete;

  // 3D kernel started and the physics plug-in loaded (its absence is only
  // a warning). False when the kernel cannot start.
  virtual bool start();
  // Destroys every slot, unloads the plug-ins, drops the scene and stops
  // the kernel. The render threads must have ended (stop_all_windows).
  virtual bool stop();
  // Render thread: the engine window on the slot's native window.
  virtual bool init_window3d(Window3dSlot *slot);
  virtual void kill_window3d(Window3dSlot *slot);
  virtual bool load_scene_file(const char *path);
  virtual bool load_scene_from_memory(const char *text, size_t size);
  // Main thread: one slot, native window and render thread per scene
  // window; true when at least one native window was made.
  virtual bool create_windows3d();
  virtual bool start_render_thread(Window3dSlot *slot);
  virtual bool compile_scene_window(Window3dSlot *slot);
  // Render thread: a pending resize, then one frame; false when the scene's
  // frame scripts failed.
  virtual bool render_frame(Window3dSlot *slot, float seconds);

  std::vector<Window3dSlot *> windows;  // owned; main thread
  bool running = false;
  const char *name() const { return "emberon::demo"; }
  int physics_plugin_id = 0;  // 0 = none
  int plugin_ids[2] = {0, 0};  // further plug-ins, never loaded here
  const int id;

private:
  void load_physics_plugin();
};

// Demo list (every demo created in the process, under one lock).
QELAPP_Demo *create_demo();
// Stops its windows and the demo, removes it from the list and deletes it;
// false when it was not listed (nothing is done then).
bool destroy_demo(QELAPP_Demo *demo);
int demo_count();

// current demo := a new demo; start, scene load, windows. A failed demo
// stays in the list.
bool start_demo_from_memory(const char *text, size_t size);
bool start_demo_from_file(const char *path);

Window3dSlot *create_window3d_slot(int width, int height, bool fullscreen, const char *sharedWindowName,
                                   bool resizable);
void destroy_window3d_slot(Window3dSlot *slot);
// The window of the current demo closes: its render thread stops, the slot
// goes. With the main dialog, RUN and BENCHMARK are usable again.
void close_window3d(HWND window);
void stop_window_thread(QELAPP_Demo *demo, Window3dSlot *slot);
void stop_all_windows(QELAPP_Demo *demo);
void forward_mouse_move(HWND window, LPARAM position);
void forward_mouse_button(HWND window, int button, bool down, LPARAM position);
// A dropped scene file replaces the current demo. A file that cannot be
// read or is no well-formed scene document is refused first (traced; the
// current demo runs on). False when it did not start.
bool open_scene_file(const char *path);

LRESULT CALLBACK window3d_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The native window's title while a windowed main window renders:
// "title | <fps>FPS, <frame ms> | program 3.3.0 (platform) | renderer" into
// out[size], cut at a character boundary.
void format_window_title(char *out, size_t size, const char *title, int fps, float frameSeconds,
                         const char *programName, const char *platform, const char *renderer);
