// The graphics library's own diagnostics log. The program never opens it on a
// file, so lines are counted and dropped; tests open it on a file to read them.
//
// Line format: "Y/M/D @ hh:mm:ss, ID=n >> message" (see log_format.h);
// messages longer than 4095 characters are cut.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <fstream>
#include <mutex>

class cNyx5Log {
public:
  cNyx5Log();  // no file, enabled, not verbose, counter 0
  ~cNyx5Log();
  cNyx5Log(const cNyx5Log &) = delete;
  cNyx5Log &operator=(const cNyx5Log &) = delete;

  // When enabled: counts the line and writes it (with its running number)
  // to the file, if one is open.
  void log(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
  // The same, only when also verbose; otherwise nothing is formatted or counted.
  void logVerbose(const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
  // When enabled and text is not null: the text as it is, and an end of line
  // (compiler logs). Not counted.
  void write(const char *text);

  // Opens (truncates) a file for the lines; false when it cannot be opened.
  // The program does not call this; tests do.
  bool open(const char *path);
  void close();

  bool isEnabled() const { return enabled.load(); }
  void setEnabled(bool on) { enabled.store(on); }
  bool isVerbose() const { return verbose.load(); }
  void setVerbose(bool on) { verbose.store(on); }
  // Number of lines counted by log/logVerbose since construction.
  int32_t getCounter() const { return counter.load(); }

private:
  void logV(const char *format, va_list args);

  std::ofstream stream;
  std::atomic<bool> enabled;
  std::atomic<bool> verbose;
  std::atomic<int32_t> counter;  // render threads log concurrently
  std::atomic<bool> hasFile;     // skip formatting when lines would be dropped
  std::mutex streamMutex;
};

extern cNyx5Log g_nyx5Log;
