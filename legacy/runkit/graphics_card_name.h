// Names of the graphics card that the burn-in shows and logs, taken from the
// program's GPU library (gpu_probe_api.h; in test programs that set none,
// the names are empty).
#pragma once

// The primary GPU's name for the HUD; "" when the library has none.
const char *PrimaryGpuNameForHud();
// The graphics card name of the temperature log: the OpenGL renderer text,
// or null when none is known (the log then names an unknown card).
const char *GraphicsCardNameForLog();
