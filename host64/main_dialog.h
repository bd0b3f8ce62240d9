// The main dialog of Vexa_Emberon (resource 140): the test list, presets,
// resolutions, antialiasing, RUN and BENCHMARK, the three utility buttons
// and the About box (resource 103). Main thread; modal.
#pragma once

#include "host_settings.h"

#include <windows.h>

#include <string>

INT_PTR CALLBACK main_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CALLBACK about_dialog_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

void init_main_dialog(HWND dialog);
// False when the custom size is out of range (see apply_main_dialog_values).
bool read_main_dialog(HWND dialog);
// RUN and BENCHMARK: buttons off, the dialog read, the test started; a custom
// size out of range is refused with a box and starts nothing.
void on_run(HWND dialog);
void close_main_dialog(HWND dialog);
// Shell "open" of a non-empty text (path or web address); false when empty.
bool shell_open(const char *target);
// Starts `fileName` from the program's folder (absolute path, empty command
// line, not awaited); false when it cannot be started.
bool start_outside_program(const char *fileName);

// The resolution list's entries in order, ending with a null entry.
extern const char *const kResolutionEntries[];

// What read_main_dialog takes from the controls, as texts.
struct MainDialogValues {
  std::string test;        // selected test name
  std::string preset;      // selected preset
  std::string resolution;  // selected resolution entry ("Custom", "1280x720", a group title, "")
  std::string width_edit;  // custom width and height edits
  std::string height_edit;
  std::string antialiasing;  // selected entry, "" with none
  bool fullscreen = false;
  bool connect = false;
};

// Applies the dialog's values: "Custom" reads both edits, another entry
// "%dx%d" (a group title or empty entry reads nothing); a width not above 0
// becomes 800, a height not above 0 600. A size above 16384 (which conf.xml
// would refuse at the next start) is not taken: false, and the settings keep
// their size (every other value is applied).
bool apply_main_dialog_values(const MainDialogValues &values, HostSettings &settings);
