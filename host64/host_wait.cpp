#include "host_wait.h"

void dispatch_sent_messages() {
  MSG message;
  // Sent messages are delivered by the peek itself; nothing is removed.
  PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

void sleep_dispatching(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= milliseconds)
      break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds - elapsed, QS_SENDMESSAGE);
    dispatch_sent_messages();
  }
  dispatch_sent_messages();
}

void wait_until(const std::function<bool()> &done) {
  while (!done())
    sleep_dispatching(20);
}

void wait_for_handle(HANDLE handle) {
  if (handle == nullptr)
    return;
  for (;;) {
    const DWORD result = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE);
    if (result != WAIT_OBJECT_0 + 1)
      break;  // signalled, or a failed wait on a bad handle
    dispatch_sent_messages();
  }
}
