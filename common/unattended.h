// Unattended (automated) runs: message boxes and modal dialogs must never wait
// for a person. Every program of the system shows them only through these
// calls.
//
// The mode is switched on by the environment variable VEXA_EMBERON_UNATTENDED
// (inherited by every process a program starts): unset, empty or "0" means
// interactive; any other number means unattended, and its value is how many
// milliseconds a modal dialog stays on screen before it is closed (so that a
// test can take a screenshot); "1" closes dialogs almost at once.
//
// In unattended mode:
// - a message box is not shown; the call returns the box's default button
//   (MB_DEFBUTTONn of its button set) and reports the text to the log sink;
// - a modal dialog is created and initialised as usual (its texts are built
//   and logged by its own code), then closed as if Escape were pressed
//   (WM_COMMAND IDCANCEL) after the configured time.
#pragma once

#include <windows.h>

namespace unattended {

// True when VEXA_EMBERON_UNATTENDED asks for an unattended run. Read once.
bool Enabled();

// Milliseconds a modal dialog stays up in unattended mode (at least 1).
unsigned DialogMilliseconds();

// Receives one line per box or dialog handled unattended. A program points
// it at its own log at start-up; null drops the lines.
using LogSink = void (*)(const char *line);
void SetLogSink(LogSink sink);

// The button a message box of this type would return when its default
// button is pressed (MB_DEFBUTTON1..4 over the MB_ button set).
int DefaultButton(UINT type);

// MessageBoxA, or in unattended mode the default answer without a box.
int MessageBoxA(HWND owner, const char *text, const char *caption, UINT type);

// DialogBoxParamA that closes itself in unattended mode (see above).
INT_PTR DialogBoxParamA(HINSTANCE instance, const char *templateName, HWND owner,
                        DLGPROC proc, LPARAM param);

// The same for a dialog built from an in-memory template.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                DLGPROC proc, LPARAM param);

// Testing: re-read the environment variable.
void ReloadForTests();

}  // namespace unattended
