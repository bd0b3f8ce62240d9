// The 64-bit host's settings and last-run figures: plain values, set from
// defaults, then conf.xml, then the command line (and, with the main dialog,
// its controls at each test start). Read by the test start, the score line
// and conf.xml at exit. Main thread only, except `last_run`, which the
// render threads write under the demo's last-run lock (demo.cpp) and the main
// thread reads once they have ended.
#pragma once

#include <string>

// Codes of the forced vertex and index buffer usage ("/vbo_usage=",
// "/ibo_usage="): 0 none, 1 "GL_STATIC_DRAW" .. 6 "GL_STREAM_READ".
int buffer_usage_code(const char *glName);  // -1 for another text

// Window sizes accepted from conf.xml, the command line and the main dialog:
// 1..16384 pixels.
const int kMinWindowSize = 1;
const int kMaxWindowSize = 16384;
bool is_valid_window_size(long long pixels);

struct LastRun {
  int width = 0;  // client size of the last 3D window
  int height = 0;
  bool fullscreen = false;
  std::string renderer;    // the renderer's name
  std::string gl_version;  // OpenGL version text
  int score = 0;
  float average_fps = -1.0f;  // -1 = none
  float minimum_fps = -1.0f;
  float maximum_fps = -1.0f;
  float max_gpu_temperature = 0.0f;  // nothing sets it
};

struct HostSettings {
  int trace_level = 3;  // 1..4
  bool verbose = false;
  bool show_dialog = true;
  bool threaded = true;
  std::string run_test_name = "GPU core burner (Varaz Udidi)";
  std::string list_test_name;
  int width = 1024;
  int height = 576;
  std::string antialiasing = "Off";
  bool fullscreen = false;
  std::string preset = "Custom";
  bool benchmark_mode = false;
  int benchmark_duration_ms = 0;
  bool log_score = false;
  bool score_box = false;
  bool connect_to_monitoring_tool = false;
  bool opengl_version_check = true;
  bool opengl_info_dump = false;
  bool swap_interval = false;  // never changed
  int vbo_usage = 0;
  int ibo_usage = 0;
  float tess_level_outer = 0.0f;
  float tess_level_inner = 0.0f;
  std::string scene_file_path;  // at most 1023 bytes
  bool load_physics_plugin = true;
  LastRun last_run;
};

// Longest texts kept from conf.xml and the command line (bytes, cut at a
// UTF-8 character boundary).
const size_t kMaxSettingText = 127;
const size_t kMaxSceneFilePath = 1023;
