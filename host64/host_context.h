// The host's one global record: the engine's application object, the
// settings (defaults, conf.xml, command line), the program's identity and
// the run-time state of the entry function. Built with its defaults before
// WinMain runs and torn down after it returns. Main thread only.
#pragma once

#include "data_library_binding.h"
#include "host_settings.h"
#include "qel_app.h"

#include <windows.h>

#include <atomic>
#include <string>

class QELAPP_Demo;

extern const char kProgramName[];         // "Vexa Emberon"
extern const char kProgramDescription[];  // "Vexa Graphics Cards Burn-in and Benchmarking Utility"
extern const char kNoticeLine[];          // the notice of the start-up trace and the help text
extern const char kSceneRootElement[];    // "shadewright": the root element of every scene
const int kVersionMajor = 3;
const int kVersionMinor = 3;
const int kVersionPatch = 0;

struct HostContext {
  qel::AppEngine *engine = nullptr;  // owned; made by the entry function
  std::string program_name = kProgramName;
  std::string platform_text;  // "Windows 64-bit"
  DWORD main_thread_id = 0;
  HINSTANCE module = nullptr;
  HostSettings settings;
  std::atomic<int> frame_sleep_ms{0};  // written by the 3D window procedure, read by render threads
  QELAPP_Demo *current_demo = nullptr;  // the last demo a test start created (in the demo list)
  HWND main_dialog = nullptr;           // the main dialog while it runs
  // The 3D window that shows the FPS in its title; read by render threads.
  std::atomic<HWND> main_window{nullptr};
  bool display_mode_changed = false;  // a fullscreen switch is in force
  // A render thread could not set up its window or compile its scene: a run
  // without the main dialog then ends with a failure code.
  std::atomic<bool> run_failed{false};
  DataLibraryBinding data_library;
  const char *scene_text = nullptr;  // in the data library's memory
  int scene_size = 0;
};

extern HostContext g_host;

// Defaults into g_host (the engine must already be gone).
void init_host_context();
// Deletes the engine object if there still is one and frees the data library.
void cleanup_host_context();
