/*
 * Writes log lines to a temporary file and compares the text, the running number and the effect of
 * the enabled and verbose flags. The fixture swaps the log's clock for a fixed time, which makes
 * whole lines predictable, and clears that source again after each test. The file is read only
 * after the log is closed.
 */
#include "nyx5_log.h"

#include "log_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The one-digit values show the padding: the date stays 2014/3/5 while the time becomes 09:05:07.
void FixedTime(SYSTEMTIME *t) {
  *t = SYSTEMTIME{};
  t->wYear = 2014;
  t->wMonth = 3;
  t->wDay = 5;
  t->wHour = 9;
  t->wMinute = 5;
  t->wSecond = 7;
}

std::string ReadFile(const std::string &path) {
  // Binary mode keeps the \r\n endings as written, so the tests can compare them.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class Nyx5LogTest : public ::testing::Test {
protected:
  void SetUp() override {
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // The process id keeps test processes running at the same time from sharing a file.
    path = std::string(dir) + "nyx5_log_test_" + std::to_string(GetCurrentProcessId()) + ".txt";
    SetLogTimeSourceForTesting(FixedTime);
  }
  void TearDown() override {
    SetLogTimeSourceForTesting(nullptr);
    std::remove(path.c_str());
  }
  std::string path;
};

TEST(Nyx5LogGlobal, StartsEnabledNotVerboseWithoutFile) {
  EXPECT_TRUE(g_nyx5Log.isEnabled());
  EXPECT_FALSE(g_nyx5Log.isVerbose());
  // Without a file every line is only counted.
  const int32_t before = g_nyx5Log.getCounter();
  g_nyx5Log.log("cTexture::load() - %s", "dropped");
  EXPECT_EQ(before + 1, g_nyx5Log.getCounter());
}

TEST_F(Nyx5LogTest, CountsAndWritesByFlags) {
  const struct {
    bool enabled, verbose, withFile;
    // The counter rises without a file too, and a disabled log counts nothing, even when verbose.
    int logged;   // counter increase after one log and one logVerbose
    int lines;    // lines in the file
  } cases[] = {
      {true, false, true, 1, 1},  {true, true, true, 2, 2},   {false, false, true, 0, 0},
      {false, true, true, 0, 0},  {true, false, false, 1, 0}, {true, true, false, 2, 0},
      {false, true, false, 0, 0},
  };
  for (const auto &c : cases) {
    // A new log per row starts counting at 0. The path is the same each time, so open() has to
    // replace the old text or the line counts would add up.
    cNyx5Log log;
    if (c.withFile) {
      ASSERT_TRUE(log.open(path.c_str()));
    }
    log.setEnabled(c.enabled);
    log.setVerbose(c.verbose);
    log.log("plain %d", 1);
    log.logVerbose("verbose %d", 2);
    log.close();
    const std::string note = std::string("enabled ") + (c.enabled ? "1" : "0") + " verbose " +
                             (c.verbose ? "1" : "0") + " file " + (c.withFile ? "1" : "0");
    EXPECT_EQ(c.logged, log.getCounter()) << note;
    if (c.withFile) {
      const std::string text = ReadFile(path);
      int lines = 0;
      for (char ch : text)
        lines += ch == '\n';
      EXPECT_EQ(c.lines, lines) << note << "\n" << text;
    }
  }
}

TEST_F(Nyx5LogTest, LineFormatAndRunningNumber) {
  cNyx5Log log;
  ASSERT_TRUE(log.open(path.c_str()));
  log.log("cGpuShader::load() - %s", "OK");
  log.setVerbose(true);
  log.logVerbose("texture %dx%d", 256, 128);
  log.write("0(12) : error C0000: syntax error");
  // A null text adds no line at all.
  log.write(nullptr);
  log.log("Render thread killed ok.");
  log.close();
  EXPECT_EQ(3, log.getCounter());  // write() is not counted
  EXPECT_EQ("2014/3/5 @ 09:05:07, ID=1 >> cGpuShader::load() - OK\r\n"
            "2014/3/5 @ 09:05:07, ID=2 >> texture 256x128\r\n"
            "0(12) : error C0000: syntax error\r\n"
            "2014/3/5 @ 09:05:07, ID=3 >> Render thread killed ok.\r\n",
            ReadFile(path));
}

TEST_F(Nyx5LogTest, DisabledLogWritesNoText) {
  cNyx5Log log;
  ASSERT_TRUE(log.open(path.c_str()));
  log.setEnabled(false);
  log.write("compiler output");
  log.close();
  EXPECT_EQ("", ReadFile(path));
}

TEST_F(Nyx5LogTest, LongMessageIsCut) {
  cNyx5Log log;
  ASSERT_TRUE(log.open(path.c_str()));
  // The message is cut to 4095 characters; the prefix and the line ending are not part of that
  // limit.
  const std::string longText(5000, 'x');
  log.log("%s", longText.c_str());
  log.close();
  const std::string prefix = "2014/3/5 @ 09:05:07, ID=1 >> ";
  EXPECT_EQ(prefix + std::string(4095, 'x') + "\r\n", ReadFile(path));
}

} // namespace
