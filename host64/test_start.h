// The start of the selected test (main dialog's RUN and BENCHMARK, or at
// once without the dialog): the data library, the scene of the run test
// name, the preset, the run parameters handed to the engine and the demo.
// Main thread.
#pragma once

#include "host_settings.h"

#include <windows.h>

#include <string>

// Binds emberon_data_x64.dll once (until close_data_library). A failure
// shows "FATAL ERROR: unable to load emberon data library." or "... data
// pointers." (owner `owner`) and returns false.
bool load_data_library(HWND owner);
void close_data_library();
// Scene text and size of `key` into the host context; true only when both
// are non-zero.
bool fetch_scene_buffer(const char *key);

// A preset other than "Custom" sets fullscreen, size and antialiasing.
void apply_preset(HostSettings &settings);
// Benchmark mode: run mode 0 and a duration of 0 becomes 60000 ms; a stress
// run: run mode 1 and duration 0. Returns the engine's run mode.
int apply_run_mode(HostSettings &settings);
// The scene file of "/demofile=": a relative path is taken from the
// program's folder `appDirectory` (ending in a separator); an absolute one
// (drive and separator, or a leading separator) is used as it is.
std::string scene_file_full_path(const char *appDirectory, const std::string &path);

struct TestScene;
// Hands the run to the engine: the scene's memory size and descriptor where
// it gives them (else the engine keeps its values), the preset, run mode,
// monitoring-tool codename ("TCHM" or ""), score display, duration, window
// size, antialiasing and tessellation levels.
void set_run_parameters(HostSettings &settings, const TestScene *scene);

// True when a demo with its windows started; on failure "Unable to start
// the 3D test." (owner `dialog`, which gets RUN and BENCHMARK back).
bool start_selected_test(HWND dialog);
