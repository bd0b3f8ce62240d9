// The result dialog shown after a completed benchmark, and the fur maps
// dialog of the Settings page. UI thread.
#pragma once

#include <windows.h>

#include "result_text.h"
#include "run_options.h"

// Shows the result dialog modally (no owner) when the run was a benchmark
// (RunParameters::runMode 1), RunResults::benchmarkDone is set and the
// display-score option is on; then clears benchmarkDone and returns true.
// Otherwise returns false at once (benchmarkDone stays as it is).
bool ShowResultDialog();

// The run and system facts the dialog shows, taken from the program's
// globals (run options, run results, Zelbench results, GPU table).
ResultRunFacts CollectResultRunFacts();
ResultSystemFacts CollectResultSystemFacts();

INT_PTR CALLBACK ResultDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);

// The fur maps dialog ("More settings"): picks the custom fur colour map and
// background image of the burn-in.
INT_PTR ShowFurMapsDialog(HWND owner);
INT_PTR CALLBACK FurMapsDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
// The two file choosers; true when a file was chosen (and stored).
bool PickFurColorMap(HWND dialog);
bool PickFurBackgroundMap(HWND dialog);

// Stores a chosen path (UTF-16) as the option's UTF-8 text, at most 1023
// bytes cut between characters, and asks the burn-in to reload the map.
// False for an empty or unconvertible path (nothing changes then).
bool StoreFurMapPath(const wchar_t *chosen, char (&field)[kFurMapPathSize], OptionFlag &reload);

// Addresses the dialog's links open.
extern const char kOnlineScoresUrl[];
extern const char kCreateAccountUrl[];
