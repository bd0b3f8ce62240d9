// The application side of the engine (qel_x64.dll): the application object
// qel::AppEngine, one per process, and the qel_app_* run parameters and
// results through which a host and its scenes talk.
//
// Threads: the application object is created, set up, cleaned up and deleted
// on the host's main thread; plug-ins are loaded and unloaded there too. The
// trace calls and the qel_app_* functions may be called from any thread.
#pragma once

#include "qel3d_kernel.h"
#include "qel3d_plugin.h"
#include "qel3d_render.h"

#include <windows.h>

#include <cstddef>
#include "qel_export.h"

namespace qel {

// The attributes of one window of a loaded scene, as its <window> element
// gives them (see platform/qel/SCENES.md for the defaults).
struct Window3dAttributes {
  char name[64];
  int width, height;        // pixels
  int x_offset, y_offset;   // pixels
  bool fullscreen;
  int gl_major, gl_minor;   // required OpenGL version
  bool core_profile, debug_profile, software_renderer;
  char antialiasing[128];   // "Off", "2X MSAA", ...
  char title[256];          // "" when the scene gives none
  int init_delay_ms;
  bool build_opengl_extensions_list;
  bool display_waitscreen;
  char shared_window[64];   // name of the window whose objects it shares, or ""
};

class QEL_API AppEngine {
public:
  AppEngine();
  ~AppEngine();  // cleanup() when still initialised; closes nothing else
  AppEngine(const AppEngine &) = delete;
  AppEngine &operator=(const AppEngine &) = delete;

  // Names (copied; at most 255 bytes each).
  void set_app_name(const char *name);
  const char *get_app_name() const;
  // The root element of scene files ("<shadewright>" for the host's scenes).
  void set_xml_root_node_name(const char *name);
  const char *get_xml_root_node_name() const;
  // Prefix of the script modules' names: with "sw_", the run-parameter
  // module is "sw_app".
  void set_scripting_module_lib_prefix(const char *prefix);
  const char *get_scripting_module_lib_prefix() const;

  // Traces go to the kernel log (qel3d::GetKernelLogPtr). init_traces
  // creates the file `path` (relative to the current directory) with a
  // level of 1..4 (1 errors only, 4 everything; other values are clamped);
  // false when the file cannot be created.
  bool init_traces(const char *path, int level);
  void cleanup_traces();
  void send_traces_to_terminal(bool on);
  void trace(int level, const char *format, ...) __attribute__((format(gnu_printf, 3, 4)));
  void trace_error(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
  void trace_warning(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
  void trace_info(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
  void trace_debug(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));

  // Start and end of the engine. cleanup unloads every plug-in still loaded
  // and may be followed by another init.
  bool init();
  void cleanup();
  bool is_initialized() const;

  int get_version_major() const;
  int get_version_minor() const;
  int get_version_patch() const;

  // The folder of the process's program, ending in a backslash.
  const char *get_app_directory() const;
  // Where plug-ins given by a relative path are looked for (the application
  // directory until set).
  void set_plugins_directory(const char *directory);
  const char *get_plugins_directory() const;

  // Loads the plug-in DLL at `path` (absolute, or relative to the plug-ins
  // directory), creates its object through qel3d_create_plugin and starts
  // it. Returns the plug-in's id (above 0), or -1 when the DLL, an export or
  // the object is missing (each traced as an error; nothing stays loaded).
  int load_plugin(const char *path);
  // Shuts down and destroys the object and frees the DLL. False for an id
  // that names no loaded plug-in.
  bool unload_plugin(int id);
  // The object of a loaded plug-in, or null.
  qel3d::Plugin *get_plugin(int id) const;
  // The first loaded plug-in of a type (qel3d::PluginType), or null.
  qel3d::Plugin *find_plugin_by_type(int type) const;
  int get_num_plugins() const;

  // Usage hint for the vertex and index buffers of scene meshes: 0 the
  // engine's choice, 1 GL_STATIC_DRAW, 2 GL_STATIC_READ, 3 GL_DYNAMIC_DRAW,
  // 4 GL_DYNAMIC_READ, 5 GL_STREAM_DRAW, 6 GL_STREAM_READ; other codes
  // count as 0.
  void set_forced_buffer_object_usage(int vertexUsage, int indexUsage);
  int get_forced_vertex_buffer_usage() const;
  int get_forced_index_buffer_usage() const;

  // Whether the scripts of all scene windows share one Lua state (false:
  // each window has its own).
  void set_lua_scripts_share_state(bool shared);
  bool get_lua_scripts_share_state() const;

  // Runs a Lua chunk in a fresh state with the standard libraries and the
  // engine's script modules (the run-parameter module among them). On
  // success, `result` receives the chunk's first return value as text
  // (tostring; empty without one) and the call returns true; on a syntax or
  // run-time error it receives the error message and the call returns
  // false. `result` is cut to resultSize - 1 bytes.
  bool script_run_string(const char *code, char *result, int resultSize);

  // ------------------------------------------------------------ 3D kernel
  //
  // A scene (see platform/qel/SCENES.md) defines windows, GPU programs and
  // Lua scripts. The host loads one scene, asks for its windows' attributes,
  // and for each window makes an engine window on a native window of its
  // own, on the render thread that then calls every per-window operation
  // for that id (ids above 0; 0 = failure). The load, start, stop and the
  // attribute queries run on the main thread.

  // Start and stop of the 3D kernel; stop kills every engine window still
  // open and drops the scene.
  bool core3d_start();
  void core3d_stop();
  bool core3d_is_started() const;

  // Loads a scene from a file or a text buffer (replacing the loaded one).
  // False, with an error trace, for a file that cannot be read or a text
  // that is not a scene.
  bool core3d_load_xml_scene_graph(const char *path);
  bool core3d_load_xml_scene_graph_from_memory(const char *text, size_t size);
  // Whether `path` names a scene file (readable, root element as set).
  bool core3d_is_xml_scene_graph(const char *path);
  void core3d_cleanup_server_scene_graph();

  int core3d_get_num_window3d() const;
  // The attributes of scene window `index`; false for an index out of range.
  bool core3d_get_window3d_attributes(int index, Window3dAttributes *attributes) const;
  // The engine window id of the open window made for the scene window
  // named `name`; 0 when there is none.
  int core3d_get_window3d_id(const char *name) const;
  // Kept for callers that release a shared window's context around the
  // creation of a window that shares it; the contexts here share without it.
  bool core3d_drop_window3d_render_contex(int id, bool drop);

  // Makes an engine window: an OpenGL context of the version and profile on
  // `window`, sharing with engine window `sharedId` when above 0. The
  // context is current on the calling thread afterwards. 0 on failure.
  int core3d_create_window3d(HWND parent, HWND window, int sharedId, int width, int height,
                             const char *antialiasing, int glMajor, int glMinor, bool coreProfile,
                             bool debugProfile, bool softwareRenderer);
  bool core3d_connect_window3d_with_scene3d(int id, int sceneWindowIndex);
  qel3d::RenderWindow *core3d_get_render_window(int id) const;
  qel3d::Renderer *core3d_get_renderer(int id) const;

  // Compiles the window's GPU programs and loads its scripts; false, with an
  // error trace naming the program or script, when one fails.
  bool core3d_compile_scene_window(int id);
  void core3d_update_window3d_scene_data(int id);
  // Runs the window's INIT scripts; false on a script error (traced).
  bool core3d_run_scripts_init(int id);
  // One frame: the FRAME scripts with the frame time in seconds, then the
  // buffers are swapped. False on a script error (traced once per window).
  bool core3d_render_frame(int id, float seconds);
  // The client size changed: SIZE scripts.
  void core3d_update_window_size(int id, int width, int height);
  // TERMINATE scripts, then every object of the window and its context go.
  bool core3d_kill_window3d(int id);
  // Any thread: the run of the window is to end. A script of the window that
  // is running now, or starts later, is stopped with a trace naming it (it
  // fails as after a script error); the TERMINATE scripts get a short grace.
  void core3d_stop_window3d_scripts(int id);

  // Input, stored for the scripts (sw_window.get_mouse) and passed to the
  // MOUSE scripts. Buttons: 1 left, 2 right.
  void core3d_event_mouse_move(int id, int x, int y, int flags);
  void core3d_event_mouse_down(int id, int button, int x, int y, int flags);
  void core3d_event_mouse_up(int id, int button, int x, int y, int flags);
  // Dropped files that are not scenes: collected, then handed to the DROP
  // scripts of every open window by notify.
  void core3d_drop_files_add(const char *path);
  void core3d_drop_files_notify();

  // The loading progress a scene window's scripts report (sw_window.
  // set_progress), for the host's wait screen; any thread.
  int core3d_get_progress_bar_percent(int sceneWindowIndex) const;
  int core3d_get_progress_bar_caption(int sceneWindowIndex, char *out, int size) const;

private:
  struct Impl;
  Impl *impl_;
};

}  // namespace qel

// Run parameters and results, process-wide: the host sets the parameters
// before a scene starts, the scene reads them through the script module
// "<prefix>app" and reports its score there. Texts are copied into fixed
// buffers and cut at a UTF-8 boundary when too long; a null text counts as
// empty. The getters of texts copy into `out[size]` (always terminated when
// size > 0) and return the text's full length.
extern "C" {

// Data libraries the scenes load their assets from; slot 0 is the main one
// (slots 0..3; at most 259 bytes).
QEL_API void qel_app_set_data_dynlib_filename(const char *fileName, int slot);
QEL_API int qel_app_get_data_dynlib_filename(int slot, char *out, int size);

// 0 benchmark, 1 stress run.
QEL_API void qel_app_set_run_mode(int mode);
QEL_API int qel_app_get_run_mode();

QEL_API void qel_app_set_benchmark_duration(int milliseconds);
QEL_API int qel_app_get_benchmark_duration();

// Window size and antialiasing name ("Off", "2X MSAA", ...; at most 127 bytes).
QEL_API void qel_app_set_benchmark_params(int width, int height, const char *antialiasing);
QEL_API void qel_app_get_benchmark_params(int *width, int *height, char *antialiasing, int size);

// Outer and inner tessellation levels; 0 = the scene's default.
QEL_API void qel_app_set_tessellation_levels(float outer, float inner);
QEL_API void qel_app_get_tessellation_levels(float *outer, float *inner);

// A scene variant chosen by the host (at most 255 bytes).
QEL_API void qel_app_set_descriptor(const char *descriptor);
QEL_API int qel_app_get_descriptor(char *out, int size);

// GPU memory test size in MB (0 = none).
QEL_API void qel_app_set_mem_test_size(int megabytes);
QEL_API int qel_app_get_mem_test_size();

// Non-zero: the scene shows its score screen at the end of a benchmark
// instead of stopping the demo.
QEL_API void qel_app_set_benchmark_display_score_state(int state);
QEL_API int qel_app_get_benchmark_display_score_state();

// Codename of the GPU monitoring tool the scenes read ("" none; at most 63 bytes).
QEL_API void qel_app_set_gpu_monitoring_app_codename(const char *codename);
QEL_API int qel_app_get_gpu_monitoring_app_codename(char *out, int size);

// Set by a scene (stop_demo) at the end of a benchmark; polled by the host.
QEL_API void qel_app_set_stop_demo_state(int state);
QEL_API int qel_app_get_stop_demo_state();

// Set by the host when it has read a completed benchmark's score.
QEL_API void qel_app_set_benchmark_completed_state(int state);
QEL_API int qel_app_is_benchmark_completed();

// The score a scene reports: total frames, average, minimum and maximum FPS.
QEL_API void qel_app_set_benchmark_score(int score, int averageFps, int minimumFps, int maximumFps);
QEL_API void qel_app_get_benchmark_score(int *score, int *averageFps, int *minimumFps, int *maximumFps);

}  // extern "C"
