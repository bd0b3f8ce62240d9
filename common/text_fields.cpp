/*
 * Cuts, reads and escapes null-terminated byte strings without keeping state between calls.
 * CopyUtf8Bounded and Utf8Prefix share one cutting rule, and both rule out a null source before
 * they reach it. The two attribute writers share the table of entities, but only XmlAttributeUtf8
 * checks the bytes, one sequence at a time, and replaces what it cannot keep. SingleByteToUtf8
 * builds new UTF-8 from code points instead.
 */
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
    // src[length] is the first byte left out; if it is a continuation byte, the cut lies inside a
    // character. With "a" and the euro sign (61 E2 82 AC) and maxBytes 3, the length falls from 3
    // to 1, where E2 is a lead byte.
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
  // Afterwards start - 1 is the index of the last byte that is not a continuation byte. For E2 82
  // with length 2 that is index 0: E2 needs 3 bytes, only 2 are there, and the text ends before
  // it.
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
    // Tested before the multiplication, because signed overflow is undefined. After
    // 922337203685477580 a digit 7 still fits and gives LLONG_MAX; a digit 8 lowers the limit to
    // 922337203685477579 and saturates.
    if (value > (LLONG_MAX - digit) / 10) {
      value = LLONG_MAX;
      while (std::isdigit(static_cast<unsigned char>(*text)))
        ++text;
      break;
    }
    value = value * 10 + digit;
  }
  // value is at most LLONG_MAX, so negating it cannot overflow.
  return negative ? -value : value;
}

namespace {

// The entity of a character that markup reserves inside a double-quoted
// attribute value, or null.
const char *AttributeEntity(char c) {
  switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '"': return "&quot;";
    default: return nullptr;
  }
}

// The length of the well-formed UTF-8 sequence at `p` (1..4), or 0 when the
// bytes there are not one (Unicode's table of well-formed byte sequences: no
// overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t Utf8SequenceLength(const unsigned char *p) {
  // Later bytes are looked at only while the earlier ones fit, and a terminator fits no range, so
  // a sequence cut off by the end of the text gives 0 without reading past it.
  const unsigned char b = p[0];
  auto in = [](unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; };
  if (b < 0x80)
    return 1;
  if (in(b, 0xC2, 0xDF))
    return in(p[1], 0x80, 0xBF) ? 2 : 0;
  if (in(b, 0xE0, 0xEF)) {
    // After E0 a second byte below A0 would be an overlong form, and after ED one above 9F would
    // be a surrogate.
    const unsigned char low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
    return in(p[1], low, high) && in(p[2], 0x80, 0xBF) ? 3 : 0;
  }
  if (in(b, 0xF0, 0xF4)) {
    // F0 needs at least 90 to reach U+10000, and F4 at most 8F to stay within U+10FFFF.
    const unsigned char low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
    return in(p[1], low, high) && in(p[2], 0x80, 0xBF) && in(p[3], 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

const char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD

void AppendUtf8(std::string &out, unsigned codePoint) {
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

}  // namespace

std::string EscapeXmlAttribute(const char *text) {
  std::string out;
  if (text == nullptr)
    return out;
  for (; *text; ++text) {
    if (const char *entity = AttributeEntity(*text))
      out += entity;
    else
      out += *text;
  }
  return out;
}

std::string XmlAttributeUtf8(const char *text) {
  std::string out;
  if (text == nullptr)
    return out;
  const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
  while (*p != 0) {
    const std::size_t length = Utf8SequenceLength(p);
    if (length == 0) {
      // Only one byte is skipped, so a valid character right after a broken one survives: E2 82 41
      // gives two replacement characters and then A.
      out += kReplacementCharacter;
      ++p;
      continue;
    }
    if (length == 1) {
      const char c = static_cast<char>(*p);
      if (const char *entity = AttributeEntity(c))
        out += entity;
      else if (c == '\t')
        out += "&#9;";
      else if (c == '\n')
        out += "&#10;";
      else if (c == '\r')
        out += "&#13;";
      else if (*p < 0x20)
        out += kReplacementCharacter;
      else
        out += c;
    } else if (length == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
      out += kReplacementCharacter;  // U+FFFE, U+FFFF
    } else {
      out.append(reinterpret_cast<const char *>(p), length);
    }
    p += length;
  }
  return out;
}

std::string SingleByteToUtf8(const char *text, SingleByteEncoding encoding) {
  // Windows-1252 at 0x80..0x9F; 0 where the code page assigns nothing.
  static const unsigned short kWindows1252High[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
  };
  std::string out;
  if (text == nullptr)
    return out;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p != 0; ++p) {
    unsigned codePoint = *p;
    // Byte 0x80 becomes U+20AC, while 0x81 has a zero entry and stays U+0081.
    if (encoding == SingleByteEncoding::kWindows1252 && codePoint >= 0x80 && codePoint < 0xA0 &&
        kWindows1252High[codePoint - 0x80] != 0)
      codePoint = kWindows1252High[codePoint - 0x80];
    AppendUtf8(out, codePoint);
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
    // The text a"b comes out as "a""b" with its outer quotes.
    if (*p == '"')
      out += '"';
    out += *p;
  }
  out += '"';
  return out;
}
