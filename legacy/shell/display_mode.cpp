/*
 * Switches the primary display to a given full-screen size or back to its registry settings.
 */
#include "run_options.h"
#include "ui_helpers.h"

int ChangeDisplayMode(int width, int height, int restore) {
  if (restore) {
    ChangeDisplaySettingsA(nullptr, 0);
    g_runParams.fullscreen = 0;
    return 1;
  }
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode))
    return 0;
  // Only the size changes: depth and frequency stay the current ones.
  mode.dmPelsWidth = static_cast<DWORD>(width);
  mode.dmPelsHeight = static_cast<DWORD>(height);
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  // A size of zero or less is rejected before Windows is asked; either failure clears the
  // fullscreen flag.
  if (width <= 0 || height <= 0 ||
      ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
    g_runParams.fullscreen = 0;
    return 0;
  }
  g_runParams.fullscreen = 1;
  return 1;
}
