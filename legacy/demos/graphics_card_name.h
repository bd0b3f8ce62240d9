// Names of the graphics card that the burn-in shows and logs, taken from the
// GPU detection library (started by the program at start-up; before that,
// and in test programs that never start it, the names are empty).
#pragma once

// The primary GPU's name for the HUD; "" when the library has none.
const char *PrimaryGpuNameForHud();
// The graphics card name of the temperature log: the OpenGL renderer text,
// or null when none is known (the log then names an unknown card).
const char *GraphicsCardNameForLog();
