/*
 * Writes numbered, timestamped diagnostic lines to an optional file. log and logVerbose check
 * their switches and pass the arguments to logV, which counts the line and, if a file is open,
 * formats it outside the lock and writes it under streamMutex. The atomic flags let callers skip
 * work without taking that lock.
 */
#include "nyx5_log.h"

#include "log_format.h"

#include <cstring>

cNyx5Log g_nyx5Log;

cNyx5Log::cNyx5Log() : enabled(true), verbose(false), counter(0), hasFile(false) {}

cNyx5Log::~cNyx5Log() { close(); }

bool cNyx5Log::open(const char *path) {
  std::lock_guard<std::mutex> lock(streamMutex);
  if (stream.is_open())
    stream.close();
  // Drops error flags left on the stream, for example by a thread that passed the hasFile check
  // just before close() and then wrote.
  stream.clear();
  if (path)
    stream.open(path, std::ios::out | std::ios::trunc);
  hasFile.store(stream.is_open());
  return stream.is_open();
}

void cNyx5Log::close() {
  std::lock_guard<std::mutex> lock(streamMutex);
  hasFile.store(false);
  if (stream.is_open())
    stream.close();
}

void cNyx5Log::logV(const char *format, va_list args) {
  // The first line gets 1. The number is taken before the lock, so concurrent lines can reach the
  // file out of order.
  const int32_t id = ++counter;
  // Without a file the line would be dropped: counting it is all there is
  // to do, and it spares the render threads the formatting.
  if (!hasFile.load())
    return;

  char message[kLogMessageSize];
  FormatLogMessageV(message, sizeof message, format, args);
  SYSTEMTIME now;
  GetLogTime(&now);
  char prefix[kLogPrefixSize];
  const std::size_t prefixLength = FormatLogPrefixWithId(prefix, sizeof prefix, now, id);

  std::lock_guard<std::mutex> lock(streamMutex);
  stream.write(prefix, static_cast<std::streamsize>(prefixLength));
  stream.write(message, static_cast<std::streamsize>(std::strlen(message)));
  stream << std::endl;
}

void cNyx5Log::log(const char *format, ...) {
  if (!enabled.load())
    return;
  va_list args;
  va_start(args, format);
  logV(format, args);
  va_end(args);
}

void cNyx5Log::logVerbose(const char *format, ...) {
  if (!enabled.load() || !verbose.load())
    return;
  va_list args;
  va_start(args, format);
  logV(format, args);
  va_end(args);
}

void cNyx5Log::write(const char *text) {
  if (!enabled.load() || !text || !hasFile.load())
    return;
  std::lock_guard<std::mutex> lock(streamMutex);
  stream << text << std::endl;
}
