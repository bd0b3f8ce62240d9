/*
 * Parses a text of "name = value" items separated by semicolons into a list of shader settings.
 * Each value is tried as a named matrix, then as a texture, then as plain numbers; the last two
 * share ParseNumbers with different limits. The first bad item ends the parse with a message.
 */
#include "probe_settings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace shaders {

namespace {

const float kQuad[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1};
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

std::string Trim(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  // For all-blank text b meets e and the result is empty.
  return s.substr(b, e - b);
}

// Numbers separated by blanks or commas; false for anything else.
bool ParseNumbers(const std::string &text, float *values, int *count, int limit) {
  *count = 0;
  const char *p = text.c_str();
  for (;;) {
    while (*p && (std::isspace(static_cast<unsigned char>(*p)) || *p == ',')) ++p;
    if (!*p) return *count > 0;
    char *end = nullptr;
    float v = std::strtof(p, &end);
    // Text such as "1.5x" fails on the second pass, where strtof cannot advance at x. A number
    // beyond the limit fails here too, before it is stored.
    if (end == p || *count == limit) return false;
    values[(*count)++] = v;
    p = end;
  }
}

}  // namespace

// A null text succeeds with an empty list. After a failure the list still holds the items before
// the bad one, and `error` may be null.
bool ParseProbeSettings(const char *text, std::vector<ProbeSetting> *settings, std::string *error) {
  settings->clear();
  if (!text) return true;
  std::stringstream all(text);
  std::string item;
  while (std::getline(all, item, ';')) {
    // Blank items are skipped, so a trailing semicolon is harmless.
    if (Trim(item).empty()) continue;
    size_t eq = item.find('=');
    ProbeSetting s;
    // Values past `count` stay 0.
    std::memset(s.values, 0, sizeof s.values);
    // Without '=' the name becomes empty.
    s.name = Trim(item.substr(0, eq == std::string::npos ? 0 : eq));
    if (eq == std::string::npos || s.name.empty()) {
      if (error) *error = "'" + Trim(item) + "': expected name = value";
      return false;
    }
    std::string value = Trim(item.substr(eq + 1));
    if (value == "quad" || value == "identity") {
      s.kind = ProbeSetting::Matrix;
      std::memcpy(s.values, value == "quad" ? kQuad : kIdentity, sizeof s.values);
      s.count = 16;
    } else if (value.compare(0, 8, "texture ") == 0) {
      s.kind = ProbeSetting::Texture;
      if (!ParseNumbers(value.substr(8), s.values, &s.count, 4) || s.count != 4) {
        if (error) *error = s.name + ": a texture takes four components";
        return false;
      }
    } else {
      s.kind = ProbeSetting::Numbers;
      if (!ParseNumbers(value, s.values, &s.count, 16)) {
        if (error) *error = s.name + ": '" + value + "' is not 1 to 16 numbers, a matrix or a texture";
        return false;
      }
    }
    settings->push_back(s);
  }
  return true;
}

}  // namespace shaders
