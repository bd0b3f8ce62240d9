/*
 * Formats a message, logs it and shows it through the unattended layer, which supplies the answer.
 * The public functions differ only in caption, buttons and icon; each opens and closes its own
 * argument list around ShowBox.
 */
#include "message_boxes.h"

#include "app_log.h"
#include "unattended.h"

#include <windows.h>

#include <cstdarg>
#include <cstdio>

namespace {

int ShowBox(const char *caption, UINT type, const char *format, va_list args) {
  char text[kMessageBoxTextSize];
  // A null format or a formatting error gives an empty text; longer text is cut to 4095
  // characters.
  if (format == nullptr || std::vsnprintf(text, sizeof text, format, args) < 0)
    text[0] = '\0';
  // Logged before the box is shown: the line is there even while the box
  // waits for a person.
  WriteLog(&g_appLog, "%s", text);
  return unattended::MessageBoxA(nullptr, text, caption, type);
}

// Passing the line as an argument keeps its percent signs from being read as format codes.
void LogUnattendedReport(const char *line) { WriteLog(&g_appLog, "%s", line); }

}  // namespace

void ShowInfoBox(const char *format, ...) {
  va_list args;
  va_start(args, format);
  ShowBox("Vexa Emberon Information", MB_OK | MB_ICONINFORMATION, format, args);
  va_end(args);
}

void ShowErrorBox(const char *format, ...) {
  va_list args;
  va_start(args, format);
  ShowBox("Vexa Emberon Error", MB_OK | MB_ICONERROR, format, args);
  va_end(args);
}

int AskQuestionBox(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const int answer = ShowBox("Vexa Emberon Question", MB_YESNO | MB_ICONQUESTION, format, args);
  va_end(args);
  return answer;
}

void RouteUnattendedReportsToLog() { unattended::SetLogSink(LogUnattendedReport); }
