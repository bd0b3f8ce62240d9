// The host's entry function and its end: the steps of WinMain in their order
// (program/host_winmain.cpp only calls host_main).
#pragma once

#include <windows.h>

#include <string>

// Exit codes of Vexa_Emberon.exe.
enum HostExitCode : int {
  kHostExitOk = 0,
  // A start without the main dialog whose test could not start, or a start
  // that needs what this build lacks.
  kHostExitStartFailed = 2,
};

// The whole program; returns its exit code.
int host_main(HINSTANCE instance, const char *commandLine);

// The "/help" box text for the program name.
std::string help_text(const char *programName);

// The end sequence: traces, conf.xml into the program's folder, engine
// cleanup, traces closed, engine deleted, console released.
void shutdown_host();
