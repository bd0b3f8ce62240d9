// VexaEmberon's entry and lifetime: the start-up steps in their order, the
// launcher or the run without the GUI with its message loop, and the
// shutdown steps. WinMain (program/vexa_emberon_main.cpp) only calls
// VexaEmberonMain.
#pragma once

#include <windows.h>

// Exit codes of the program.
enum ProgramExitCode : int {
  kExitOk = 0,
  // The GPU library did not start, no display adapter was found, or the data
  // library or one of its exports is missing.
  kExitStartupFailed = 1,
  // A run without the GUI that could not start: its test id names no run,
  // or what it needs is not part of this build.
  kExitRunNotStarted = 2,
};

// What a test id of a run without the GUI starts.
enum class TestIdKind {
  kNone,    // 0, 2001 and every id not listed
  kBurnIn,  // 2003, 2102, 2006, 2010, 2015, 2205, 2206
  kTest3D,  // 2002, 2101, 2201, 2202, 2203, 2204
};
TestIdKind ClassifyTestId(int testId);

// The whole program with the given GPU library (the program passes
// ProcessGpuProbe(); tests a scripted one); returns its exit code.
class GpuProbeApi;
int VexaEmberonMain(HINSTANCE instance, const char *commandLine, GpuProbeApi &probe);
