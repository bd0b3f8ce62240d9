// The stop idiom of the render threads: after its stop flag is set, the UI
// thread waits until the thread has ended while still handling the messages
// other threads send to it (a render thread sets its window's title from its
// own thread, and that call waits for the UI thread).
#pragma once

#include <windows.h>

// Waits without limit until `thread` has ended, dispatching sent messages
// meanwhile; posted messages (input, WM_CLOSE) stay queued for the message
// loop. After `noticeMs` it writes one log line naming `who` and keeps
// waiting.
void WaitForThreadHandlingSentMessages(HANDLE thread, const char *who, DWORD noticeMs = 1000);
