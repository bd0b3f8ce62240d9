/*
 * Formats the host's messages and sends them to the kernel log; the box functions share one helper
 * that traces a text first and then shows it, so the log has the line while the box is still open.
 */
#include "host_trace.h"
#include "text_fields.h"
#include "unattended.h"

#include <cstdarg>
#include <cstdio>

namespace {

const char kBoxTitle[] = "Vexa Emberon";

void ShowBox(HWND owner, int level, UINT icon, const char *format, va_list args) {
  char text[4096];
  text[0] = '\0';
  // vsnprintf returns the length the full text needs, so 4096 or more means it was cut to 4095
  // bytes, perhaps inside a multi-byte character, whose partial bytes are then dropped.
  if (std::vsnprintf(text, sizeof text, format, args) >= static_cast<int>(sizeof text))
    DropIncompleteUtf8Tail(text, sizeof text - 1);
  qel3d::GetKernelLogPtr()->trace(level, text);
  unattended::MessageBoxA(owner, text, kBoxTitle, MB_OK | icon);
}

void TraceUnattendedReport(const char *line) { qel3d::GetKernelLogPtr()->trace(qel3d::kTraceDebug, line); }

}  // namespace

void host_trace(int level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  qel3d::GetKernelLogPtr()->vtracef(level, format, args);
  va_end(args);
}

void show_info(HWND owner, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ShowBox(owner, qel3d::kTraceInfo, MB_ICONINFORMATION, format, args);
  va_end(args);
}

void show_error(HWND owner, const char *format, ...) {
  va_list args;
  va_start(args, format);
  ShowBox(owner, qel3d::kTraceError, MB_ICONERROR, format, args);
  va_end(args);
}

void route_unattended_reports_to_trace() { unattended::SetLogSink(TraceUnattendedReport); }
