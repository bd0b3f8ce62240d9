/*
 * Checks the log writer against real files: the fixture gives each test a path in the temp folder,
 * the test opens an AppLog on it, writes through WriteLog, closes the log and compares the bytes
 * read back. Tests that compare whole file contents first install FixedTime, because each line
 * starts with a time stamp; the others look for the ID and the text only.
 */
#include "app_log.h"

#include "log_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

void FixedTime(SYSTEMTIME *t) {
  *t = SYSTEMTIME{};
  // Hour, minute and second have one digit, so the expected "09:05:03" also shows that they are
  // padded to two.
  t->wYear = 2013;
  t->wMonth = 11;
  t->wDay = 14;
  t->wHour = 9;
  t->wMinute = 5;
  t->wSecond = 3;
}

// Binary mode keeps each CR LF pair as it is on disk; text mode on Windows would turn it into "\n"
// and the exact comparisons would fail.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class AppLogTest : public ::testing::Test {
protected:
  void SetUp() override {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // GetTempPathA returns a path that ends in a backslash, so the name is appended directly. The
    // process id keeps test processes that run at the same time off each other's file.
    path = std::string(dir) + "app_log_test_" + std::to_string(GetCurrentProcessId()) + ".txt";
  }
  // The time source is set outside any AppLog object, so without this reset FixedTime would still
  // be in place for the next test.
  void TearDown() override {
    SetLogTimeSourceForTesting(nullptr);
    std::remove(path.c_str());
  }
  std::string path;
};

TEST_F(AppLogTest, NumberedLinesWithCrLf) {
  SetLogTimeSourceForTesting(FixedTime);
  AppLog log;
  ASSERT_TRUE(log.open(path.c_str()));
  WriteLog(&log, "Render thread killed ok.");
  WriteLog(&log, "Loading %s (%d bytes)", "C:\\Vexa Emberon\\emdata.dll", 1024);
  WriteLog(&log, "ends in a line break\n");
  WriteLog(&log, "two\nlines");
  WriteLog(&log, "%s", "");
  log.close();
  EXPECT_EQ(5, log.getCounter());
  EXPECT_EQ("2013/11/14 @ 09:05:03, ID=1 >> Render thread killed ok.\r\n"
            "2013/11/14 @ 09:05:03, ID=2 >> Loading C:\\Vexa Emberon\\emdata.dll (1024 bytes)\r\n"
            "2013/11/14 @ 09:05:03, ID=3 >> ends in a line break\r\n\r\n"
            "2013/11/14 @ 09:05:03, ID=4 >> two\r\nlines\r\n"
            "2013/11/14 @ 09:05:03, ID=5 >> \r\n",
            ReadFile(path));
}

TEST_F(AppLogTest, LongTextsAreCutTo4095Characters) {
  SetLogTimeSourceForTesting(FixedTime);
  const struct {
    std::size_t length, written;
  } cases[] = {{4094, 4094}, {4095, 4095}, {4096, 4095}, {5000, 4095}};
  for (const auto &c : cases) {
    // A new log for each length starts numbering again, which is why each case expects ID=1.
    AppLog log;
    ASSERT_TRUE(log.open(path.c_str()));
    std::string text(c.length, 'p');
    text.back() = 'E';  // the end shows whether the text was cut
    WriteLog(&log, "%s", text.c_str());
    log.close();
    EXPECT_EQ("2013/11/14 @ 09:05:03, ID=1 >> " + text.substr(0, c.written) + "\r\n",
              ReadFile(path))
        << "length " << c.length;
  }
}

TEST_F(AppLogTest, FailedOpenHarmsNothingAndNumbersAdvance) {
  AppLog log;
  EXPECT_FALSE(log.open("Z:\\no such folder\\deeper\\emberon_log.txt"));
  EXPECT_FALSE(log.isOpen());
  for (int i = 0; i < 3; ++i)
    WriteLog(&log, "lost line %d", i);
  EXPECT_EQ(3, log.getCounter());

  // The same object works once a file opens; numbering carries on.
  ASSERT_TRUE(log.open(path.c_str()));
  // The three lost lines used up IDs 1 to 3, so the first line that reaches the file is number 4.
  WriteLog(&log, "kept");
  log.close();
  EXPECT_NE(std::string::npos, ReadFile(path).find(", ID=4 >> kept\r\n"));

  WriteLog(nullptr, "no log at all");
  AppLog closed;
  WriteLog(&closed, "never opened");
  EXPECT_EQ(1, closed.getCounter());
}

TEST_F(AppLogTest, OpenTruncatesAndSharesTheFile) {
  {
    std::ofstream old(path);
    old << "previous run\n";
  }
  AppLog log(path.c_str());
  ASSERT_TRUE(log.isOpen());
  WriteLog(&log, "new run");
  // Another process may read and write the file while the log is open.
  HANDLE other = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, other) << "error " << GetLastError();
  if (other != INVALID_HANDLE_VALUE)
    CloseHandle(other);
  log.close();
  const std::string text = ReadFile(path);
  EXPECT_EQ(std::string::npos, text.find("previous run"));
  EXPECT_NE(std::string::npos, text.find(", ID=1 >> new run\r\n"));
}

TEST_F(AppLogTest, ThreadsWriteWholeLinesWithUniqueNumbers) {
  constexpr int kThreads = 8, kLines = 200, kTotal = kThreads * kLines;
  AppLog log;
  ASSERT_TRUE(log.open(path.c_str()));
  // Long texts make torn lines likely if the writes were not one unit.
  const std::string padding(300, '.');
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i)
        WriteLog(&log, "thread %d line %d %s", t, i, padding.c_str());
    });
  for (std::thread &thread : threads)
    thread.join();
  log.close();
  EXPECT_EQ(kTotal, log.getCounter());

  const std::string text = ReadFile(path);
  // The thread number is matched as a single digit, so kThreads must not go above 10.
  const std::regex line(R"(\d{4}/\d{1,2}/\d{1,2} @ \d\d:\d\d:\d\d, ID=(\d+) >> thread (\d) line (\d+) \.{300})");
  std::vector<int> nextLineOfThread(kThreads, 0);
  int expectedId = 1;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    ASSERT_NE(std::string::npos, end) << "unterminated line at byte " << pos;
    const std::string one = text.substr(pos, end - pos);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(one, m, line)) << "malformed line: " << one;
    // Numbers are taken under the lock: they run 1..N down the file.
    EXPECT_EQ(expectedId++, std::stoi(m[1]));
    const int t = std::stoi(m[2]);
    // IDs may interleave the threads in any order, but the lines of one thread must appear as 0,
    // 1, 2 and so on.
    EXPECT_EQ(nextLineOfThread[t]++, std::stoi(m[3])) << "thread " << t;
    pos = end + 2;
  }
  // 8 threads with 200 lines each give IDs 1 to 1600, so the next expected ID is 1601; a lost line
  // would leave it lower.
  EXPECT_EQ(kTotal + 1, expectedId);
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(kLines, nextLineOfThread[t]) << "thread " << t;
}

} // namespace
