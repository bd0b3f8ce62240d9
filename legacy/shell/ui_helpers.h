// Small UI helpers of the legacy program's dialogs.
#pragma once

#include <windows.h>

// Turns the static control `controlId` of `dialog` into a link: yellow text
// (RGB(220, 220, 10)), the hand cursor, underlined while the pointer is over
// it. Clicks reach the dialog as the control's notifications. Everything is
// undone when the control and the dialog are destroyed (procedures put back,
// the underlined font deleted). True.
bool MakeHyperlink(HWND dialog, int controlId);

// Fullscreen display mode: with `restore` set, returns the display to the
// mode stored in the registry and clears RunParameters::fullscreen; else
// changes the current mode's width and height for fullscreen use and sets
// RunParameters::fullscreen (cleared when the change fails). 1 on success,
// 0 on failure.
int ChangeDisplayMode(int width, int height, int restore);

// The dialogs' background brush RGB(5, 9, 17) (g_dialogBrush, made on first
// use when the program has not made it yet).
HBRUSH DialogBrush();
// A colour message of a dialog that paints white text on that background:
// sets up the control's device context `dc` and returns the brush.
INT_PTR WhiteOnDialogBrush(HDC dc);
