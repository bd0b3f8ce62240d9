// Reads what the program log gained since the watch was made.
//
// CTest runs every test case as a process of its own, several at a time in
// one working directory: each process moves g_appLog to a file of its own
// (testlogs\emberon_log_<process id>.txt) on first use, so that no process
// truncates or reads another's log.
#pragma once

#include "app_log.h"

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>

inline const std::string &ProcessLogPath() {
  static const std::string path = [] {
    CreateDirectoryA("testlogs", nullptr);
    const std::string p = "testlogs\\emberon_log_" + std::to_string(GetCurrentProcessId()) + ".txt";
    g_appLog.open(p.c_str());
    return p;
  }();
  return path;
}

class LogWatch {
public:
  LogWatch() : start_(Read().size()) {}
  std::string Text() const {
    const std::string all = Read();
    return all.size() > start_ ? all.substr(start_) : std::string();
  }
  bool Has(const std::string &piece) const { return Text().find(piece) != std::string::npos; }

private:
  static std::string Read() {
    std::ifstream in(ProcessLogPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::size_t start_;
};
