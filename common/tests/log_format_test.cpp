/*
 * Checks the two halves of a log line, the prefix with date and time and the printf-style message,
 * as text written into a caller's buffer. Both formatters cut to the buffer's size, keep the
 * terminating null and return the length actually stored. The long inputs and small buffers pin
 * down these limits.
 */
#include "log_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second) {
  SYSTEMTIME t{};
  t.wYear = year;
  t.wMonth = month;
  t.wDay = day;
  t.wHour = hour;
  t.wMinute = minute;
  t.wSecond = second;
  return t;
}

TEST(LogFormat, Prefixes) {
  const struct {
    SYSTEMTIME time;
    int id;  // < 0: the variant without a running number
    const char *expected;
  } cases[] = {
      {Time(2014, 3, 5, 9, 5, 7), -1, "2014/3/5 @ 09:05:07 >> "},
      {Time(2013, 11, 14, 9, 5, 3), 1, "2013/11/14 @ 09:05:03, ID=1 >> "},
      {Time(2000, 12, 31, 23, 59, 59), 123456, "2000/12/31 @ 23:59:59, ID=123456 >> "},
      {Time(2001, 1, 1, 0, 0, 0), -1, "2001/1/1 @ 00:00:00 >> "},
      {Time(2001, 1, 1, 0, 0, 0), 2147483647, "2001/1/1 @ 00:00:00, ID=2147483647 >> "},
  };
  // The table's negative id picks the formatter without a number; the largest int also shows that
  // kLogPrefixSize has room for ten digits.
  for (const auto &c : cases) {
    char out[kLogPrefixSize];
    const std::size_t n = c.id < 0 ? FormatLogPrefix(out, sizeof out, c.time)
                                   : FormatLogPrefixWithId(out, sizeof out, c.time, c.id);
    EXPECT_STREQ(c.expected, out);
    EXPECT_EQ(std::strlen(c.expected), n);
  }
}

TEST(LogFormat, PrefixIsCutToItsBuffer) {
  char out[8];
  std::memset(out, 'X', sizeof out);
  // Eight bytes hold seven characters and the null. The result is 7, not the full length that
  // snprintf would report.
  EXPECT_EQ(7u, FormatLogPrefixWithId(out, sizeof out, Time(2014, 3, 5, 9, 5, 7), 1));
  EXPECT_STREQ("2014/3/", out);
}

TEST(LogFormat, MessageIsCutTo4095Characters) {
  const struct {
    std::size_t length;
    std::size_t expected;
  } cases[] = {{0, 0}, {1, 1}, {4094, 4094}, {4095, 4095}, {4096, 4095}, {5000, 4095}};
  for (const auto &c : cases) {
    std::string text(c.length, 'a');
    // A distinct last character shows where the text ends: at length 4095 the 'z' must survive, at
    // 4096 it is the one character cut off.
    if (c.length)
      text.back() = 'z';
    // The 16 extra bytes are a guard zone. The formatter is told of kLogMessageSize alone, so the
    // 'X' just behind that must stay.
    char out[kLogMessageSize + 16];
    std::memset(out, 'X', sizeof out);
    const std::size_t n = FormatLogMessage(out, kLogMessageSize, "%s", text.c_str());
    EXPECT_EQ(c.expected, n) << "length " << c.length;
    EXPECT_EQ(c.expected, std::strlen(out)) << "length " << c.length;
    EXPECT_EQ(0, text.compare(0, c.expected, out)) << "length " << c.length;
    EXPECT_EQ('X', out[kLogMessageSize]) << "wrote past the buffer, length " << c.length;
  }
}

TEST(LogFormat, MessageFormatting) {
  char out[kLogMessageSize];
  EXPECT_EQ(24u, FormatLogMessage(out, sizeof out, "Render thread killed ok."));
  EXPECT_STREQ("Render thread killed ok.", out);
  // 1LL << 40 does not fit in 32 bits, so a %lld read at the wrong width would show.
  FormatLogMessage(out, sizeof out, "%s=%d (%.2f) %lld %%", "w", 64, 0.5, 1LL << 40);
  EXPECT_STREQ("w=64 (0.50) 1099511627776 %", out);
  EXPECT_EQ(0u, FormatLogMessage(out, sizeof out, nullptr));
  EXPECT_STREQ("", out);
}

} // namespace
