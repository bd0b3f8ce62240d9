/*
 * Holds the host's single global record and resets it to its start values or releases what it
 * owns. The engine pointer is overwritten without a delete, so initialising must not happen while
 * an engine is alive.
 */
#include "host_context.h"

const char kProgramName[] = "Vexa Emberon";
const char kProgramDescription[] = "Vexa Graphics Cards Burn-in and Benchmarking Utility";
const char kSceneRootElement[] = "shadewright";
const char kNoticeLine[] = "Keep an eye on the GPU temperature: a burn-in drives the graphics card to full load.";

HostContext g_host;

void init_host_context() {
  g_host.engine = nullptr;
  g_host.program_name = kProgramName;
  g_host.platform_text.clear();
  g_host.main_thread_id = 0;
  g_host.module = nullptr;
  g_host.settings = HostSettings();
  g_host.frame_sleep_ms = 0;
  g_host.current_demo = nullptr;
  g_host.main_dialog = nullptr;
  g_host.main_window = nullptr;
  g_host.display_mode_changed = false;
  g_host.run_failed = false;
  g_host.data_library = DataLibraryBinding();
  g_host.scene_text = nullptr;
  g_host.scene_size = 0;
}

// After shutdown_host the engine is already null and the delete does nothing. The scene text
// points into the data library's memory, so it is cleared once that library is unbound.
void cleanup_host_context() {
  delete g_host.engine;
  g_host.engine = nullptr;
  UnbindDataLibrary(&g_host.data_library);
  g_host.scene_text = nullptr;
  g_host.scene_size = 0;
}
