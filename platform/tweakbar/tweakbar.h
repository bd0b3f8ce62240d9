// Stand-in for the tweak-bar library's calls that the legacy program makes:
// one or more bars of label rows, byte check boxes and separators, drawn
// with the fixed-function pipeline of a compatibility OpenGL context.
//
// The window procedures of the 3D windows offer every message to the bar
// first; a bar that handles a message makes the procedure return at once.
//
// Threads: the bars are built, drawn and deleted on the render thread (its
// GL context current); TwEventWin runs on the UI thread. A lock guards the
// bar list; a click flips its byte with a relaxed atomic store, which the
// render thread reads the same way.
#pragma once

#include <windows.h>

enum ETwGraphAPI { TW_OPENGL = 1 };

// TW_TYPE_BOOL8: one byte, 0 off, anything else on (a click stores 0 or 1).
enum ETwType { TW_TYPE_BOOL8 = 2 };

struct CTwBar;
typedef CTwBar TwBar;
typedef void(__stdcall *TwButtonCallback)(void *clientData);

// 1 on success; only TW_OPENGL with a null device is supported. Needs the
// GL context current (the label font is built there).
int TwInit(ETwGraphAPI graphAPI, void *device);
// Deletes every bar and the font; 0 when not initialised.
int TwTerminate();
// Size of the client area the bars are laid out and clamped in.
int TwWindowSize(int width, int height);
int TwDeleteAllBars();
// A new bar (null before TwInit or for an empty or taken name).
TwBar *TwNewBar(const char *name);
// "<bar> key=value key='a b c' ..." with the keys color, alpha, position,
// size; others (fontresizable, resizable, valueswidth, ...) are accepted and
// ignored. 0 for an unknown bar.
int TwDefine(const char *def);
// A row: a button (a label row when callback is null; def may hold
// "label='...'"), a byte check box bound to var, a separator.
int TwAddButton(TwBar *bar, const char *name, TwButtonCallback callback, void *clientData,
                const char *def);
int TwAddVarRW(TwBar *bar, const char *name, ETwType type, void *var, const char *def);
int TwAddSeparator(TwBar *bar, const char *name, const char *def);
// Draws every bar into the current viewport's window; the GL state
// (attributes, matrices, program) is as before afterwards.
int TwDraw();

// Offers one window message to the bars; non-zero when a bar handled it
// (the caller then does nothing more with it), 0 otherwise. A left click on
// a check-box row flips its byte; any left click inside a bar is handled.
int TwEventWin(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Number of bars that exist (0 until a caller creates one).
int TwGetBarCount();

// Layout queries (client pixels, y down): the rectangle of a bar and the
// centre of its row called name. 0 when there is no such bar or row.
int TwGetBarRect(const char *barName, RECT *rect);
int TwGetRowCentre(const char *barName, const char *rowName, POINT *centre);
