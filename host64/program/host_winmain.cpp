// Vexa_Emberon.exe: the 64-bit host's entry point.

#include "host_context.h"
#include "host_main.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  init_host_context();
  const int code = host_main(instance, commandLine);
  cleanup_host_context();
  return code;
}
