// Line formatting shared by the program's text logs (the graphics library's
// log, the application log and the GPU detection library's log channels).
//
// A log line is a prefix with the local date and time, then a printf-style
// message, then an end of line. Every function here is bounded: it writes at
// most `size` bytes including the terminating NUL and never reads past its
// buffers. Nothing here allocates or touches a file.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstddef>

// Buffer sizes of the line parts. A message longer than kLogMessageMax
// characters is cut to that length (byte-wise: the program writes ANSI text);
// the end of line is written after the cut text all the same, so a cut line
// is still one whole line.
constexpr std::size_t kLogPrefixSize = 128;
constexpr std::size_t kLogMessageSize = 4096;
constexpr std::size_t kLogMessageMax = kLogMessageSize - 1;

// "Y/M/D @ hh:mm:ss, ID=n >> " (year, month and day not padded; hour, minute
// and second two digits). Returns the length written (cut to size - 1).
std::size_t FormatLogPrefixWithId(char *out, std::size_t size, const SYSTEMTIME &time, int id);

// "Y/M/D @ hh:mm:ss >> ", the same without the running number.
std::size_t FormatLogPrefix(char *out, std::size_t size, const SYSTEMTIME &time);

// printf-style formatting into out[size]; the result is always NUL-terminated
// and cut to size - 1 characters when longer. A null format or a formatting
// error gives an empty text. Returns the length written.
std::size_t FormatLogMessageV(char *out, std::size_t size, const char *format, va_list args);
std::size_t FormatLogMessage(char *out, std::size_t size, const char *format, ...)
    __attribute__((format(gnu_printf, 3, 4)));

// The local time stamped on log lines: GetLocalTime, unless a test has
// replaced the source. Process-wide; set it only while no thread logs.
using LogTimeSource = void (*)(SYSTEMTIME *time);
void GetLogTime(SYSTEMTIME *time);
void SetLogTimeSourceForTesting(LogTimeSource source); // null: GetLocalTime
