#include "thread_wait.h"

#include "app_log.h"

void WaitForThreadHandlingSentMessages(HANDLE thread, const char *who, DWORD noticeMs) {
  const DWORD start = GetTickCount();
  bool noticed = false;
  for (;;) {
    DWORD waitMs = noticed ? INFINITE : noticeMs;
    DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, waitMs, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0 || r == WAIT_FAILED) return;
    if (r == WAIT_OBJECT_0 + 1) {
      MSG msg;
      // Only sent messages are handled here: PM_QS_SENDMESSAGE dispatches
      // them inside the peek and removes nothing else.
      PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    if (!noticed && GetTickCount() - start >= noticeMs) {
      WriteLog(&g_appLog, "%s still running after %lu ms, waiting for its end...", who,
               static_cast<unsigned long>(noticeMs));
      noticed = true;
    }
  }
}
