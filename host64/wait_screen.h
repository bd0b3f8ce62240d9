// The loading screen of a 3D window whose scene asks for it
// (display_waitscreen): black, a red progress bar across the middle and a
// yellow caption, drawn on a thread of its own with its own OpenGL 2.1
// context on the same native window, through the engine's OpenGL renderer
// plug-in. The render thread starts it after its first clear and stops it
// (flag, then an unbounded join) after the scene's init scripts.
#pragma once

#include <windows.h>

#include <cstddef>

struct Window3dSlot;

// The thread function; `slot` is the Window3dSlot. Ends once the slot's
// wait-screen stop flag is set, or at once when no render window can be
// made.
DWORD WINAPI wait_screen_thread_proc(void *slot);

// The bar of one pass: width * percent / 100 pixels wide (0..width), 20
// pixels high, its lower edge at height / 2 - 10 (pixels from the bottom).
struct WaitScreenBar {
  int x, y, width, height;
};
WaitScreenBar wait_screen_bar(int width, int height, int percent);

// The caption drawn under the bar: the scene's caption, or without one
// "<title> - loading and initializing in progress...", cut to 255 bytes.
void wait_screen_text(char *out, size_t size, const char *caption, const char *title);
