// vexa-gtx-led-controller.exe: takes no command-line arguments.
#include <windows.h>

#include "led_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  return LedControllerMain(instance, previous, commandLine, show);
}
