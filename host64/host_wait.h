// Waits of the main thread for its render threads. A render thread updates
// its window's title with a synchronous window-text message to the main
// thread (and Wine's WGL may message the window's owner while a context is
// made), so every wait here keeps dispatching sent messages: the main thread
// never blocks a render thread that it is waiting for. Posted messages stay
// queued for the message loop.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

// Dispatches the messages sent to this thread by other threads.
void dispatch_sent_messages();

// Sleeps `milliseconds` while dispatching sent messages.
void sleep_dispatching(DWORD milliseconds);

// Polls `done` every 20 ms (dispatching sent messages) until it is true.
void wait_until(const std::function<bool()> &done);

// Waits without limit for `handle` (a thread) to be signalled, dispatching
// sent messages meanwhile; harmless for a null handle.
void wait_for_handle(HANDLE handle);
