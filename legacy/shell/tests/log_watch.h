// Reads what the program log (emberon_log.txt in the test's working
// directory, opened by the log's static initialisation) gained since the
// watch was made.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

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
    std::ifstream in("emberon_log.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::size_t start_;
};
