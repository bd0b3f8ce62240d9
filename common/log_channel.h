// An optional text log of the GPU detection library (general, NVIDIA, ADL).
// A disabled channel opens no file and writes nothing; none is enabled in
// the program. Line format: "Y/M/D @ hh:mm:ss >> message" (log_format.h);
// messages longer than 4095 characters are cut.
#pragma once

#include <fstream>
#include <mutex>

class LogChannel {
public:
  // Closed and disabled.
  LogChannel();
  // Stores the enabled flag; when enabled, opens fileName for writing
  // (appending when append is true, else truncating), shared for reading and
  // writing with others. A file that cannot be opened leaves the channel
  // without a file; its lines are lost.
  LogChannel(const char *fileName, bool append, bool enabled);
  ~LogChannel();
  LogChannel(const LogChannel &) = delete;
  LogChannel &operator=(const LogChannel &) = delete;

  // When enabled, writes one line and flushes it. Lines from different
  // threads are not interleaved.
  void write(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));

  // Closes the file, if open; a failed close sets the stream's fail state.
  void close();

  bool isEnabled() const { return enabled; }
  bool isOpen();

private:
  bool enabled;
  std::ofstream stream;
  std::mutex mutex;
};
