// Stand-in for the tweak-bar library's calls that the legacy program makes.
// The window procedures of the 3D windows offer every message to the bar
// first; a bar that handles a message makes the procedure return at once.
//
// So far no caller creates a bar (the Zelbench panel adds its calls with the
// Zelbench demo), and without a bar no message is handled.
#pragma once

#include <windows.h>

// Offers one window message to the bars; non-zero when a bar handled it
// (the caller then does nothing more with it), 0 otherwise.
int TwEventWin(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Number of bars that exist (0 until a caller creates one).
int TwGetBarCount();
