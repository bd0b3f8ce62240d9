// Reading a submission request the way the score server does: the query's
// values, the unscrambled record and its fields.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The value of `name` in the request line's query; empty when absent.
inline std::string QueryValue(const std::string &request, const std::string &name) {
  const std::size_t lineEnd = request.find(" HTTP/1.1\r\n");
  const std::size_t start = request.find(name + "=");
  if (lineEnd == std::string::npos || start == std::string::npos || start > lineEnd)
    return std::string();
  const std::size_t valueStart = start + name.size() + 1;
  const std::size_t end = std::min(request.find('&', valueStart), lineEnd);
  return request.substr(valueStart, end - valueStart);
}

// The record behind the hexadecimal text, and the sum of its bytes.
inline std::string Unscramble(const std::string &hex, unsigned char key, uint32_t &checksum) {
  std::string record;
  checksum = 0;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const unsigned char b = static_cast<unsigned char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)) ^ key;
    checksum += b;
    record += static_cast<char>(b);
  }
  return record;
}

inline std::vector<std::string> RecordFields(const std::string &record) {
  std::vector<std::string> fields(1);
  for (char c : record)
    if (c == '|')
      fields.emplace_back();
    else
      fields.back() += c;
  return fields;
}

// The record that a request carries; `checksumOk` tells whether its s value
// matches.
inline std::string RecordOfRequest(const std::string &request, unsigned char key, bool &checksumOk) {
  uint32_t checksum = 0;
  const std::string record = Unscramble(QueryValue(request, "d"), key, checksum);
  checksumOk = QueryValue(request, "s") == std::to_string(checksum);
  return record;
}
