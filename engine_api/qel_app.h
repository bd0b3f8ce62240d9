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
#include "qel_export.h"

namespace qel {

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
