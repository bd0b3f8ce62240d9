/*
 * Takes the run test name in g_host.settings to a running demo: bind the data library, look up the
 * scene, fetch its text into g_host, hand the parameters to the engine, then start from memory,
 * from a file or with no scene. The parameters go in before the demo starts because the scene's
 * scripts read them. The binding stays in g_host for later starts until close_data_library clears
 * it together with the scene text and size.
 */
#include "test_start.h"

#include "demo.h"
#include "host_context.h"
#include "host_trace.h"
#include "main_dialog_ids.h"
#include "test_catalog.h"

#include <cstring>

namespace {

const char kDataLibraryFileName[] = "emberon_data_x64.dll";

struct PresetValues {
  const char *name;
  int width, height;
  const char *antialiasing;
};

// "Custom" has no row here, which is how apply_preset comes to leave such settings alone.
const PresetValues kPresetValues[] = {
    {kPresetPerformance, 1280, 720, "Off"},
    {kPresetExtremeFhd, 1920, 1080, "4X MSAA"},
    {kPresetExtremeWqhd, 2560, 1440, "8X MSAA"},
};

// A null dialog is accepted because a test can also be started without one.
void EnableStartButtons(HWND dialog) {
  if (dialog == nullptr)
    return;
  EnableWindow(GetDlgItem(dialog, IDC_RUN), TRUE);
  EnableWindow(GetDlgItem(dialog, IDC_BENCHMARK), TRUE);
}

}  // namespace

bool load_data_library(HWND owner) {
  // A bound module is the sign that the work is done, so later starts skip the binding.
  if (g_host.data_library.module != nullptr)
    return true;
  switch (BindDataLibrary(kDataLibraryFileName, kEmberonDataX64ExportNames, &g_host.data_library)) {
    case DataLibraryBindResult::kOk:
      return true;
    case DataLibraryBindResult::kNotLoaded:
      show_error(owner, "FATAL ERROR: unable to load emberon data library.");
      return false;
    default:
      show_error(owner, "FATAL ERROR: unable to load emberon data pointers.");
      return false;
  }
}

// The text pointer was obtained through the library, so it is dropped with the binding instead of
// being left for a later start to find.
void close_data_library() {
  UnbindDataLibrary(&g_host.data_library);
  g_host.scene_text = nullptr;
  g_host.scene_size = 0;
}

bool fetch_scene_buffer(const char *key) {
  const DataLibraryBinding &library = g_host.data_library;
  // Both entry points are checked before the calls below go through them.
  if (library.blobSize == nullptr || library.blobData == nullptr)
    return false;
  g_host.scene_size = library.blobSize(key);
  g_host.scene_text = static_cast<const char *>(library.blobData(key));
  // Both fields are reset together, since start_selected_test looks at scene_text alone to choose
  // the memory start; a pointer with size 0 would otherwise be taken for a scene.
  if (g_host.scene_size <= 0 || g_host.scene_text == nullptr) {
    g_host.scene_size = 0;
    g_host.scene_text = nullptr;
    return false;
  }
  return true;
}

void apply_preset(HostSettings &settings) {
  for (const PresetValues &preset : kPresetValues) {
    if (std::strncmp(settings.preset.c_str(), preset.name, 127) == 0) {
      settings.fullscreen = true;
      settings.width = preset.width;
      settings.height = preset.height;
      settings.antialiasing = preset.antialiasing;
      return;
    }
  }
}

// With benchmark mode on, 0 becomes 60000 and 3000 stays 3000; with it off, 3000 becomes 0. The
// settings are changed in place, so the new duration outlives the call.
int apply_run_mode(HostSettings &settings) {
  if (settings.benchmark_mode) {
    if (settings.benchmark_duration_ms == 0)
      settings.benchmark_duration_ms = 60000;
    return 0;
  }
  settings.benchmark_duration_ms = 0;
  return 1;
}

std::string scene_file_full_path(const char *appDirectory, const std::string &path) {
  const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
  // The length test comes first and keeps the two index reads inside the string. "C:\a.xml" passes
  // as absolute, while "scenes/open.xml" gets the folder put in front with no separator added.
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  if (rooted || drive)
    return path;
  return std::string(appDirectory != nullptr ? appDirectory : "") + path;
}

void set_run_parameters(HostSettings &settings, const TestScene *scene) {
  if (scene != nullptr) {
    // 0 is a real value here and is handed on; only a negative size such as -1 leaves the engine's
    // own.
    if (scene->mem_test_size >= 0)
      qel_app_set_mem_test_size(scene->mem_test_size);
    if (scene->descriptor != nullptr)
      qel_app_set_descriptor(scene->descriptor);
  }
  // Has to precede the benchmark parameters below, because a preset rewrites the width, height and
  // antialiasing they pass. In the same way apply_run_mode settles the duration before it is
  // handed over.
  apply_preset(settings);
  qel_app_set_run_mode(apply_run_mode(settings));
  qel_app_set_gpu_monitoring_app_codename(settings.connect_to_monitoring_tool ? "TCHM" : "");
  qel_app_set_benchmark_display_score_state(settings.score_box ? 1 : 0);
  qel_app_set_benchmark_duration(settings.benchmark_duration_ms);
  qel_app_set_benchmark_params(settings.width, settings.height, settings.antialiasing.c_str());
  qel_app_set_tessellation_levels(settings.tess_level_outer, settings.tess_level_inner);
}

bool start_selected_test(HWND dialog) {
  HostSettings &settings = g_host.settings;
  // The data library and the test's scene text from it.
  g_host.scene_text = nullptr;
  // Cleared before the lookup, so that an unknown test name or a failed fetch cannot start the
  // scene of the previous run.
  g_host.scene_size = 0;
  if (!load_data_library(dialog))
    return false;
  const TestScene *scene = find_test_scene(settings.run_test_name.c_str());
  // A failed fetch is only traced: scene_text stays null and the start falls through to the scene
  // file or to none. A name outside the catalogue takes the same path without a warning.
  if (scene != nullptr && !fetch_scene_buffer(scene->scene_key))
    host_trace(qel3d::kTraceWarning, "Scene %s not found in %s.", scene->scene_key, kDataLibraryFileName);
  // The run parameters the scene's scripts read.
  set_run_parameters(settings, scene);
  // The scene from the data library, else from the scene file, else none.
  bool started;
  if (g_host.scene_text != nullptr) {
    started = start_demo_from_memory(g_host.scene_text, static_cast<size_t>(g_host.scene_size));
  } else if (!settings.scene_file_path.empty()) {
    const std::string path = scene_file_full_path(g_host.engine->get_app_directory(), settings.scene_file_path);
    started = start_demo_from_file(path.c_str());
  } else {
    started = start_demo_from_file(nullptr);
  }
  if (!started) {
    show_error(dialog, "Unable to start the 3D test.");
    EnableStartButtons(dialog);
    return false;
  }
  return true;
}
