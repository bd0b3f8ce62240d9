// Vexa_Emberon with a hand that drops files on it, for the end-to-end tests:
// the program itself (host_main), and a thread that waits until the
// program's 3D window shows its frame rate in its title (its render loop
// runs) and then posts WM_DROPFILES to it with the files named in
// VEXA_TEST_DROP_FILES ('|' between them), as the shell does for a user's
// drop. It drops once.

#include "host_context.h"
#include "host_main.h"

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>
#include <string>

namespace {

// The visible 3D window of this process whose title shows a frame rate.
HWND FindRenderingWindow() {
  struct Search {
    HWND found;
  } search = {nullptr};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        char name[64] = "";
        GetClassNameA(window, name, sizeof name);
        // The title is read from the window structure: asking the window
        // itself would wait for the main thread.
        WCHAR title[256] = L"";
        InternalGetWindowText(window, title, 256);
        if (owner == GetCurrentProcessId() && IsWindowVisible(window) &&
            std::strcmp(name, "ShadewrightWindowClass") == 0 && std::wcsstr(title, L"FPS, ") != nullptr) {
          reinterpret_cast<Search *>(data)->found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

DWORD WINAPI DropFiles(void *) {
  char files[4096] = "";
  if (GetEnvironmentVariableA("VEXA_TEST_DROP_FILES", files, sizeof files) == 0)
    return 0;
  HWND window = nullptr;
  // No bound of its own: the test that started the program bounds the run.
  while ((window = FindRenderingWindow()) == nullptr)
    Sleep(50);
  // DROPFILES, then the paths, each ended by a zero, and one more zero.
  std::string list(files);
  for (char &c : list) {
    if (c == '|')
      c = '\0';
  }
  list.push_back('\0');
  list.push_back('\0');
  HGLOBAL drop = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
  DROPFILES *header = static_cast<DROPFILES *>(GlobalLock(drop));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = FALSE;
  std::memcpy(reinterpret_cast<char *>(header) + sizeof(DROPFILES), list.data(), list.size());
  GlobalUnlock(drop);
  if (!PostMessageA(window, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0))
    GlobalFree(drop);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  init_host_context();
  HANDLE hand = CreateThread(nullptr, 0, DropFiles, nullptr, 0, nullptr);
  if (hand != nullptr)
    CloseHandle(hand);
  const int code = host_main(instance, commandLine);
  cleanup_host_context();
  return code;
}
