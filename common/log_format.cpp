/*
 * Builds the parts of a log line in buffers the caller supplies and fetches the time to stamp on
 * them. A null or zero-sized buffer is refused before any formatting; otherwise the snprintf
 * result goes through ClampedLength, which turns it into the number of characters really stored.
 */
#include "log_format.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<LogTimeSource> g_logTimeSource{nullptr};

// Length of what a bounded snprintf left in out: its result clamped to the
// buffer (a longer text was cut), 0 on a formatting error.
std::size_t ClampedLength(int written, char *out, std::size_t size) {
  if (written < 0) {
    out[0] = '\0';
    return 0;
  }
  // snprintf returns the length the full text would have had: with size 128 and a result of 200,
  // the length returned is 127. size must be at least 1 here, or size - 1 would wrap around.
  if (static_cast<std::size_t>(written) >= size) {
    out[size - 1] = '\0';
    return size - 1;
  }
  return static_cast<std::size_t>(written);
}

} // namespace

std::size_t FormatLogPrefixWithId(char *out, std::size_t size, const SYSTEMTIME &t, int id) {
  if (!out || size == 0)
    return 0;
  int n = std::snprintf(out, size, "%i/%i/%i @ %.2i:%.2i:%.2i, ID=%d >> ", t.wYear, t.wMonth,
                        t.wDay, t.wHour, t.wMinute, t.wSecond, id);
  return ClampedLength(n, out, size);
}

std::size_t FormatLogPrefix(char *out, std::size_t size, const SYSTEMTIME &t) {
  if (!out || size == 0)
    return 0;
  int n = std::snprintf(out, size, "%i/%i/%i @ %.2i:%.2i:%.2i >> ", t.wYear, t.wMonth, t.wDay,
                        t.wHour, t.wMinute, t.wSecond);
  return ClampedLength(n, out, size);
}

std::size_t FormatLogMessageV(char *out, std::size_t size, const char *format, va_list args) {
  if (!out || size == 0)
    return 0;
  if (!format) {
    out[0] = '\0';
    return 0;
  }
  int n = std::vsnprintf(out, size, format, args);
  return ClampedLength(n, out, size);
}

std::size_t FormatLogMessage(char *out, std::size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::size_t n = FormatLogMessageV(out, size, format, args);
  va_end(args);
  return n;
}

void GetLogTime(SYSTEMTIME *time) {
  // Loaded once, so the null test and the call use the same pointer even if another thread
  // replaces it in between.
  LogTimeSource source = g_logTimeSource.load();
  if (source)
    source(time);
  else
    GetLocalTime(time);
}

void SetLogTimeSourceForTesting(LogTimeSource source) { g_logTimeSource.store(source); }
