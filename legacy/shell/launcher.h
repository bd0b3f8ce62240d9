// The launcher: the legacy program's main window (dialog 170, skinned,
// dragged by its body), its four tab pages, the init box shown while
// Zelbench starts and the About box. Everything here runs on the UI thread;
// the monitor thread only posts kGpuRecordsUpdatedMessage (gpu_table.h).
#pragma once

#include <windows.h>

// Shows the launcher modally until CloseMainDialog ends it; false when the
// dialog could not be made. The options are read back from the pages before
// it ends; writing them to the settings file is the caller's.
bool RunLauncher();

INT_PTR CALLBACK MainDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK Tests3DPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK BurnInPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK ZelbenchPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK SettingsPageProc(HWND page, UINT message, WPARAM wp, LPARAM lp);
INT_PTR CALLBACK InitBoxProc(HWND box, UINT message, WPARAM wp, LPARAM lp);

// The pages as children of the launcher's tab control (item 2), their tabs,
// and their first filling; the 3D Tests page shows. False when the tab
// control is missing.
bool CreateTabPages(HWND launcher);
// CreateTabPages, then the primary GPU's facts and the sensor bars' ranges,
// colours and "N/A" texts.
void FillMainDialogInfo(HWND launcher);
// Reads the pages back into the options, stops a running 3D test, makes
// the chosen 3D test current, frees the skin, stops a running burn-in and
// ends the launcher.
void CloseMainDialog();

// Set a page from the options.
void FillTests3DPage(HWND page);
void FillBurnInPage(HWND page);
void FillZelbenchPage(HWND page);
void FillSettingsPage(HWND page);
// Write the options and run parameters from a page (the Burn-in and
// Zelbench pages read the Settings page first).
void ReadSettingsPage(HWND page);
void ReadBurnInPage(HWND page);
void ReadZelbenchPage(HWND page);

// The test named by the 3D Tests page's combo becomes current; false while
// a test is current or when no test has that name.
bool SelectTestFromCombo(HWND page);
// `api3d` from the Burn-in page's API combo.
void ApiFromComboText(HWND page);
// A Zelbench score preset: fullscreen benchmark at the size, post-FX on, no
// antialiasing, no temperature log.
void ApplyZelbenchPreset(HWND page, int width, int height);
// The Settings page's antialiasing combo for the option's API; with
// `preselect` the option's `aa_mode` is selected (else the first entry).
void FillMsaaList(HWND settingsPage, bool preselect);
// The init box, modeless; kept in AppState::initBoxWindow.
HWND ShowInitBox();
// The About box, modal over `owner` (closes itself in unattended runs).
INT_PTR ShowAboutBox(HWND owner);

// Addresses of the About box's links, in control order (1136 to 1139).
extern const char *const kAboutLinkUrls[4];
