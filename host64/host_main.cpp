#include "host_main.h"

#include "command_line.h"
#include "demo.h"
#include "host_config.h"
#include "host_context.h"
#include "host_trace.h"
#include "main_dialog.h"
#include "main_dialog_ids.h"
#include "score_line.h"
#include "test_start.h"
#include "unattended.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace {

const char kTraceFileName[] = "_vexa_emberon_log.txt";
const char kDataLibraryFileName[] = "emberon_data_x64.dll";

// Traces also on a console of the process ("/verbose").
void OpenConsole() {
  if (AllocConsole())
    std::freopen("CONOUT$", "wb", stdout);
}

void CloseConsole() {
  std::fclose(stdout);
  FreeConsole();
}

void DestroyCurrentDemo() {
  destroy_demo(g_host.current_demo);
  g_host.current_demo = nullptr;
}

}  // namespace

std::string help_text(const char *programName) {
  struct Line {
    const char *text;
    const char *padding;
  };
  static const Line kOptions[] = {
      {"/demofile=\"demo_file_name\"", "       "},
      {"/width=<window_width>", "       "},
      {"/height=<window_height>", "       "},
      {"/verbose", "       "},
      {"/log_temperature", "       "},
      {"/polling_interval_micro_sec=<interval>", "       "},
      {"/update_gpu_data={0|1}", "       "},
      {"/fullscreen", "       "},
      {"/x_offset", "       "},
      {"/y_offset", "       "},
      {"/antialiasing=<aa_samples>", "      "},
      {"/threaded_rendering", "      "},
      {"/glinfo", "\t  "},
      {"/glmajor=<opengl_major_version>", "      "},
      {"/glminor=<opengl_minor_version>", "      "},
      {"/print_num_frames_console>", "      "},
  };
  std::string text = std::string(programName) + ": " + kProgramDescription + "\r\n";
  text += std::string(49, '=') + "\r\n";
  text += std::string(kNoticeLine) + "\r\n";
  text += "Syntax: VexaEmberon.exe [options]\r\n";
  text += "Options:\r\n";
  const size_t count = sizeof kOptions / sizeof kOptions[0];
  for (size_t i = 0; i < count; ++i) {
    text += kOptions[i].text;
    text += kOptions[i].padding;
    text += i + 1 < count ? "\r\n" : "\n";
  }
  return text;
}

void shutdown_host() {
  qel::AppEngine *engine = g_host.engine;
  host_trace(qel3d::kTraceInfo, "Stopping %s...", g_host.program_name.c_str());
  if (engine != nullptr) {
    DestroyCurrentDemo();
    const std::string path = std::string(engine->get_app_directory()) + "conf.xml";
    save_config(path.c_str(), g_host.settings);
    host_trace(qel3d::kTraceDebug, "qel kernel cleaning up...");
    engine->cleanup();
    host_trace(qel3d::kTraceInfo, "Exit from %s.\n", g_host.program_name.c_str());
    engine->cleanup_traces();
    delete engine;
    g_host.engine = nullptr;
  }
  if (g_host.settings.verbose)
    CloseConsole();
}

int host_main(HINSTANCE instance, const char *commandLine) {
  HostSettings &settings = g_host.settings;
  route_unattended_reports_to_trace();

  // conf.xml (before the engine exists: its trace lines wait in the
  // kernel log until the file is open), the trace level, the options.
  load_config(kConfigFileName, settings);
  const bool hasCommandLine = commandLine != nullptr && commandLine[0] != '\0';
  apply_command_line(hasCommandLine ? commandLine : nullptr, settings);

  // The program's module and thread, and the common controls of the dialog.
  g_host.module = instance;
  g_host.main_thread_id = GetCurrentThreadId();
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  InitCommonControlsEx(&controls);

  // The engine and its trace file at the configured level.
  g_host.engine = new qel::AppEngine;
  qel::AppEngine &engine = *g_host.engine;
  engine.set_app_name(kProgramName);
  engine.set_xml_root_node_name(kSceneRootElement);
  engine.set_scripting_module_lib_prefix("sw_");
  engine.init_traces(kTraceFileName, settings.trace_level);
  engine.send_traces_to_terminal(settings.verbose);

  // The start-up lines of the trace.
  const char *name = g_host.program_name.c_str();
  engine.trace_info("%s: %s", name, kProgramDescription);
  char platform[32];
  std::snprintf(platform, sizeof platform, "Windows %d-bit", qel3d::Is64BitApp() ? 64 : 32);
  g_host.platform_text = platform;
  engine.trace_info("%s v%d.%d.%d (%s) is starting up...", name, kVersionMajor, kVersionMinor, kVersionPatch,
                    platform);
  engine.trace_info("%s", kNoticeLine);
  if (hasCommandLine)
    engine.trace_debug("Command line: %s", commandLine);

  // /help shows the switches and ends the program.
  if (hasCommandLine && std::strstr(commandLine, "/help") != nullptr) {
    show_info(nullptr, "%s", help_text(name).c_str());
    shutdown_host();
    return kHostExitOk;
  }

  // The engine started: buffer usage, plug-in folder, console, Lua states
  // and the data library's name (an OpenGL facts dump runs threaded, in a
  // window).
  engine.trace_debug("qel engine version: %d.%d.%d", engine.get_version_major(), engine.get_version_minor(),
                     engine.get_version_patch());
  engine.init();
  engine.set_forced_buffer_object_usage(settings.vbo_usage, settings.ibo_usage);
  engine.trace_debug("%s directory: %s", name, engine.get_app_directory());
  engine.set_plugins_directory(engine.get_app_directory());
  if (settings.opengl_info_dump) {
    settings.threaded = true;
    settings.fullscreen = false;
  }
  if (settings.verbose)
    OpenConsole();
  engine.set_lua_scripts_share_state(false);
  qel_app_set_data_dynlib_filename(kDataLibraryFileName, 0);

  // The main dialog, or the test at once. A start that fails without
  // the dialog ends the program with its exit code instead of leaving it in
  // a message loop with no window.
  int exitCode = kHostExitOk;
  if (settings.show_dialog) {
    unattended::DialogBoxParamA(g_host.module, MAKEINTRESOURCEA(IDD_MAIN_DIALOG), nullptr, main_dialog_proc, 0);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  } else if (!start_selected_test(nullptr)) {
    exitCode = kHostExitStartFailed;
  } else {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    // A window that could not be set up ends the run, which then failed.
    if (g_host.run_failed)
      exitCode = kHostExitStartFailed;
  }

  // The test's window gone, the score line when the run asks for one, the
  // engine stopped.
  DestroyCurrentDemo();
  if (should_append_score_line(settings, qel_app_is_benchmark_completed() != 0))
    append_score_line(kScoreFileName, settings);
  shutdown_host();
  return exitCode;
}
