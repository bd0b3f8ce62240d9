// The legacy program's log, emberon_log.txt: one line per WriteLog call,
// "Y/M/D @ hh:mm:ss, ID=n >> message", CR LF line ends.
//
// Any thread may call WriteLog: each line is written whole under the log's
// mutex and the running number is taken under it too, so the numbers in the
// file increase line by line. A log whose file failed to open (or fails while
// writing) drops its lines silently; the number still advances. Messages
// longer than 4095 characters are cut to 4095.
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <mutex>

class AppLog {
public:
  AppLog();                          // no file: lines are counted and dropped
  explicit AppLog(const char *path); // opens path as open() does
  ~AppLog();
  AppLog(const AppLog &) = delete;
  AppLog &operator=(const AppLog &) = delete;

  // Opens (truncating) a text file for writing, shared for reading and
  // writing with other processes; closes any previous file first. False when
  // the file cannot be opened.
  bool open(const char *path);
  void close();
  bool isOpen();

  // Number of lines logged so far (the number of the last line).
  int32_t getCounter() const { return counter.load(); }

private:
  friend void WriteLog(AppLog *log, const char *format, ...);

  std::ofstream stream;
  std::atomic<int32_t> counter;
  std::mutex mutex;
};

// Formats and writes one line; a null log does nothing.
void WriteLog(AppLog *log, const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));

// The program's log, "emberon_log.txt" in the directory that is current when
// the program starts (opened during static initialisation, before the entry
// function changes the directory). Defined in app_log_global.cpp: a program
// that never names it creates no file.
extern AppLog g_appLog;
