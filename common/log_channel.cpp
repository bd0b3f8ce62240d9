/*
 * Writes time-stamped lines to a file when the channel is enabled. write formats the prefix and
 * message in local buffers before it takes the mutex, so threads wait for each other only during
 * stream output. close and isOpen take the same mutex, because they touch the same stream.
 */
#include "log_channel.h"

#include "log_format.h"

#include <cstdarg>

LogChannel::LogChannel() : enabled(false) {}

LogChannel::LogChannel(const char *fileName, bool append, bool enabled) : enabled(enabled) {
  if (!enabled || !fileName)
    return;
  // The runtime's fopen beneath the stream shares the file for reading and
  // writing with other processes.
  stream.open(fileName, std::ios::out | (append ? std::ios::app : std::ios::trunc));
}

LogChannel::~LogChannel() { close(); }

void LogChannel::write(const char *format, ...) {
  if (!enabled)
    return;

  char message[kLogMessageSize];
  va_list args;
  va_start(args, format);
  const std::size_t messageLength = FormatLogMessageV(message, sizeof message, format, args);
  va_end(args);

  SYSTEMTIME now;
  GetLogTime(&now);
  char prefix[kLogPrefixSize];
  const std::size_t prefixLength = FormatLogPrefix(prefix, sizeof prefix, now);

  std::lock_guard<std::mutex> lock(mutex);
  stream.write(prefix, static_cast<std::streamsize>(prefixLength));
  stream.write(message, static_cast<std::streamsize>(messageLength));
  stream << std::endl;
}

void LogChannel::close() {
  std::lock_guard<std::mutex> lock(mutex);
  // The check lets the destructor call close again after an explicit close without setting
  // failbit.
  if (stream.is_open())
    stream.close();  // sets failbit when the close fails
}

bool LogChannel::isOpen() {
  std::lock_guard<std::mutex> lock(mutex);
  return stream.is_open();
}
