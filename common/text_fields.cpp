#include "text_fields.h"

#include <cctype>
#include <climits>
#include <cstring>

namespace {

// The length of src cut to at most maxBytes bytes without splitting a UTF-8
// character: steps back over continuation bytes (10xxxxxx) so that a
// character whose lead byte is kept is also kept whole.
std::size_t Utf8CutLength(const char *src, std::size_t maxBytes) {
  std::size_t length = std::strlen(src);
  if (length > maxBytes) {
    length = maxBytes;
    while (length > 0 && (static_cast<unsigned char>(src[length]) & 0xC0) == 0x80)
      --length;
  }
  return length;
}

}  // namespace

void CopyUtf8Bounded(char *dst, int size, const char *src) {
  if (dst == nullptr || size <= 0)
    return;
  if (src == nullptr) {
    dst[0] = '\0';
    return;
  }
  const std::size_t length = Utf8CutLength(src, static_cast<std::size_t>(size - 1));
  std::memcpy(dst, src, length);
  dst[length] = '\0';
}

void DropIncompleteUtf8Tail(char *text, size_t length) {
  size_t start = length;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80)
    --start;
  if (start == 0)
    return;
  const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  const size_t need = (lead & 0x80) == 0 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 4;
  if (length - (start - 1) < need)
    text[start - 1] = '\0';
}

std::string Utf8Prefix(const char *src, std::size_t maxBytes) {
  if (src == nullptr)
    return std::string();
  return std::string(src, Utf8CutLength(src, maxBytes));
}

long long ParseIntPrefix(const char *text, bool *ok) {
  if (ok)
    *ok = false;
  if (text == nullptr)
    return 0;
  while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n' || *text == '\f' ||
         *text == '\v')
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') {
    negative = *text == '-';
    ++text;
  }
  if (!std::isdigit(static_cast<unsigned char>(*text)))
    return 0;
  if (ok)
    *ok = true;
  long long value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
    const int digit = *text - '0';
    if (value > (LLONG_MAX - digit) / 10) {
      value = LLONG_MAX;
      while (std::isdigit(static_cast<unsigned char>(*text)))
        ++text;
      break;
    }
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::string EscapeXmlAttribute(const char *text) {
  std::string out;
  if (text == nullptr)
    return out;
  for (; *text; ++text) {
    switch (*text) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *text; break;
    }
  }
  return out;
}

std::string CsvField(const char *text) {
  if (text == nullptr)
    return std::string();
  if (std::strpbrk(text, ",\"\r\n") == nullptr)
    return text;
  std::string out = "\"";
  for (const char *p = text; *p; ++p) {
    if (*p == '"')
      out += '"';
    out += *p;
  }
  out += '"';
  return out;
}
