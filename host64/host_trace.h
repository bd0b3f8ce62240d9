// The host's traces and message boxes. Traces go to the engine's kernel log
// ("_vexa_emberon_log.txt" once the entry function has opened it); lines
// traced before it is open, such as conf.xml's, are kept and written when it
// opens.
#pragma once

#include "qel3d_kernel.h"

#include <windows.h>

// printf-style trace line at a qel3d::TraceLevel (1 error .. 4 debug).
void host_trace(int level, const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));

// Format into a 4096-byte text (cut at a character boundary), write it to the
// trace (information, respectively error level) and show it in a message box
// titled "Vexa Emberon" with the information, respectively error, icon. In
// unattended runs (common/unattended.h) no box is shown.
void show_info(HWND owner, const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
void show_error(HWND owner, const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));

// Points the unattended boxes' report lines at the trace (debug level).
void route_unattended_reports_to_trace();
