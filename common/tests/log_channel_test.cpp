/*
 * Drives LogChannel against a real file in the temp folder and compares the file's raw bytes with
 * the expected lines. The fixture gives the tests a fresh path and swaps the clock for a fixed
 * one, so a whole line, time stamp included, can be compared as text. Most channels live in an
 * inner block, so that their destructor has run before the file is checked.
 */
#include "log_channel.h"

#include "log_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// One-digit month, day, hour, minute and second show which fields are padded: the date prints as
// 2014/3/5, the time as 09:05:07.
void FixedTime(SYSTEMTIME *t) {
  *t = SYSTEMTIME{};
  t->wYear = 2014;
  t->wMonth = 3;
  t->wDay = 5;
  t->wHour = 9;
  t->wMinute = 5;
  t->wSecond = 7;
}

// Binary mode keeps the \r\n line ends that the expectations spell out.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string &path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class LogChannelTest : public ::testing::Test {
protected:
  void SetUp() override {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // The process id keeps test programs that run at the same time off one another's file.
    path = std::string(dir) + "log_channel_test_" + std::to_string(GetCurrentProcessId()) + ".log";
    std::remove(path.c_str());
    SetLogTimeSourceForTesting(FixedTime);
  }
  void TearDown() override {
    // The time source is set outside the fixture, so it would otherwise stay in place for later
    // tests.
    SetLogTimeSourceForTesting(nullptr);
    std::remove(path.c_str());
  }
  std::string path;
};

TEST_F(LogChannelTest, DisabledChannelCreatesNoFile) {
  {
    LogChannel channel(path.c_str(), false, false);
    EXPECT_FALSE(channel.isEnabled());
    EXPECT_FALSE(channel.isOpen());
    channel.write("HardwareCaps::init() - START");
    channel.close();
  }
  EXPECT_FALSE(FileExists(path));

  LogChannel closed;
  EXPECT_FALSE(closed.isEnabled());
  closed.write("nothing %d", 1);
  closed.close();
}

TEST_F(LogChannelTest, EnabledChannelWritesTimeStampedLines) {
  {
    LogChannel channel(path.c_str(), false, true);
    ASSERT_TRUE(channel.isOpen());
    channel.write("HardwareCaps::init() - START");
    channel.write("GPU %d: %s", 0, "bus 1");
    // Flushed line by line: readable while the channel is still open.
    EXPECT_EQ("2014/3/5 @ 09:05:07 >> HardwareCaps::init() - START\r\n"
              "2014/3/5 @ 09:05:07 >> GPU 0: bus 1\r\n",
              ReadFile(path));
  }
  EXPECT_TRUE(FileExists(path));
}

TEST_F(LogChannelTest, AppendFlagKeepsOrDropsOldLines) {
  const struct {
    bool append;
    const char *expected;
  } cases[] = {{true, "old line\r\n2014/3/5 @ 09:05:07 >> new\r\n"},
               {false, "2014/3/5 @ 09:05:07 >> new\r\n"}};
  for (const auto &c : cases) {
    {
      // A text-mode stream: on Windows its \n reaches the file as \r\n, hence the \r\n after "old
      // line" in the expectation.
      std::ofstream old(path);
      old << "old line\n";
    }
    {
      LogChannel channel(path.c_str(), c.append, true);
      channel.write("new");
    }
    EXPECT_EQ(c.expected, ReadFile(path)) << "append " << c.append;
  }
}

TEST_F(LogChannelTest, UnopenableFileAndClosedChannelLoseLinesHarmlessly) {
  LogChannel missing("Z:\\no such folder\\deeper\\adl.log", false, true);
  // isEnabled() follows the constructor's flag, isOpen() the file itself, so the two differ here.
  EXPECT_TRUE(missing.isEnabled());
  EXPECT_FALSE(missing.isOpen());
  missing.write("lost %s", "line");
  missing.close();

  LogChannel channel(path.c_str(), false, true);
  channel.write("before close");
  channel.close();
  EXPECT_FALSE(channel.isOpen());
  channel.write("after close");
  channel.close();
  EXPECT_EQ("2014/3/5 @ 09:05:07 >> before close\r\n", ReadFile(path));
}

TEST_F(LogChannelTest, LongMessageIsCutTo4095Characters) {
  {
    LogChannel channel(path.c_str(), false, true);
    channel.write("%s", std::string(5000, 'n').c_str());
  }
  EXPECT_EQ("2014/3/5 @ 09:05:07 >> " + std::string(4095, 'n') + "\r\n", ReadFile(path));
}

} // namespace
