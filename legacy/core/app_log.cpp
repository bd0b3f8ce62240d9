#include "app_log.h"

#include "log_format.h"

#include <cstdarg>
#include <cstring>

AppLog::AppLog() : counter(0) {}

AppLog::AppLog(const char *path) : counter(0) { open(path); }

AppLog::~AppLog() { close(); }

bool AppLog::open(const char *path) {
  std::lock_guard<std::mutex> lock(mutex);
  if (stream.is_open())
    stream.close();
  stream.clear();
  // Text mode: "\n" becomes CR LF. The runtime's fopen, under the stream,
  // denies other processes nothing, so the log can be read (or tailed) while
  // the program runs.
  if (path)
    stream.open(path, std::ios::out | std::ios::trunc);
  return stream.is_open();
}

void AppLog::close() {
  std::lock_guard<std::mutex> lock(mutex);
  if (stream.is_open())
    stream.close();
}

bool AppLog::isOpen() {
  std::lock_guard<std::mutex> lock(mutex);
  return stream.is_open();
}

void WriteLog(AppLog *log, const char *format, ...) {
  if (!log)
    return;

  // Formatted outside the lock: other threads wait only for the write.
  char message[kLogMessageSize];
  va_list args;
  va_start(args, format);
  const std::size_t messageLength = FormatLogMessageV(message, sizeof message, format, args);
  va_end(args);

  std::lock_guard<std::mutex> lock(log->mutex);
  // Numbered under the lock so that the numbers increase down the file.
  const int32_t id = ++log->counter;
  SYSTEMTIME now;
  GetLogTime(&now);
  char prefix[kLogPrefixSize];
  const std::size_t prefixLength = FormatLogPrefixWithId(prefix, sizeof prefix, now, id);

  // A stream that failed to open or to write ignores all of this.
  log->stream.write(prefix, static_cast<std::streamsize>(prefixLength));
  log->stream.write(message, static_cast<std::streamsize>(messageLength));
  log->stream.put('\n');
  log->stream.flush();
}
