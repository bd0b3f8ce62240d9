// What follows a burn-in or 3D-test run once its render thread and window
// are gone (the shell's result dialog, then the launcher or the program's
// end); `runFailed` when the run ended before its first frame. Set on the UI
// thread while no run is active.
#pragma once

using RunEndHandler = void (*)(bool runFailed);
