/*
 * Checks the CSV score log step by step: the header, the quoting of a field, the formatting of a
 * row, the decision whether a run is logged, and the appending to a file. Texts are compared byte
 * for byte, so column order, the degree byte and the line ends are all fixed. Only the last test
 * touches the disk.
 */
#include "score_file.h"

#include "gpu_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Binary mode keeps CR LF as stored; text mode on Windows would turn it into a bare line feed and
// hide a wrong line end. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ScoreFile, HeaderIsByteExact) {
  const std::string header = kScoreFileHeader;
  // 199 bytes with a bare line feed; the file carries CR LF.
  EXPECT_EQ(header.size(), 200u);
  EXPECT_EQ(header.substr(0, 40), "Test name,Renderer,Driver,GPU clock(MHz)");
  EXPECT_NE(header.find(",GPU temp start(\xB0" "C),GPU temp end(\xB0" "C),GPU temp max(\xB0" "C),"),
            std::string::npos);
  EXPECT_EQ(header.substr(header.size() - 25), "AVG FPS,MIN FPS,MAX FPS\r\n");
}

// A comma, a quote, a line feed or a carriage return forces quotes, and inner quotes are doubled.
// The percent sign must pass through untouched.
TEST(ScoreFile, TextFieldsAreQuotedOnlyWhenNeeded) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"Fur rendering", "Fur rendering"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\rhere", "\"cr\rhere\""},
      {"100% GPU", "100% GPU"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CsvField(c.in), c.out) << c.in;
}

TEST(ScoreFile, RowCarriesEveryColumnAndQuotesTheTestName) {
  SystemInfo system;
  std::strcpy(system.renderer, "Sim GPU 9000");
  std::strcpy(system.driver, "R331.58 (r331_00 - 1)");
  system.msaaSamples = 4;
  RunParameters params;
  params.clientWidth = 320;
  params.clientHeight = 200;
  params.timeBased = 1;
  params.maxTimeMs = 5000;
  RunResults results;
  // The flags are printed as words, here NO for fullscreen and YES for the time limit. Floats get
  // two decimals, so 1006.5 becomes 1006.50, and the average FPS comes before the minimum and
  // maximum.
  results.fullscreenUsed = 0;
  results.score = 1234;
  results.gpuClockMhz = 1006.5f;
  results.memoryClockMhz = 3004.0f;
  results.gpuTempStart = 40.0f;
  results.gpuTempEnd = 71.25f;
  results.maxGpuTemperature = 72.0f;
  results.avgFps = 50;
  results.minFps = 45;
  results.maxFps = 61;
  EXPECT_EQ(FormatScoreRow("Fur, \"Xtreme\"", system, params, results),
            "\"Fur, \"\"Xtreme\"\"\",Sim GPU 9000,R331.58 (r331_00 - 1),1006.50,3004.00,4,320,200,NO,YES,"
            "5000,1234,40.00,71.25,72.00,50,45,61");

  // A name far longer than the old 512-byte row is kept whole.
  const std::string longName(2000, 'n');
  EXPECT_EQ(FormatScoreRow(longName.c_str(), system, params, results).substr(0, 2000), longName);
}

TEST(ScoreFile, RowOnlyForACompletedBenchmarkWithLoggingOn) {
  // Either the done or the completed flag is enough, but run mode 1 and the logging option are
  // both required.
  struct Case {
    int runMode;
    OptionFlag logScore;
    int done, completed;
    bool expected;
  } cases[] = {
      {1, 1, 0, 1, true},   // the result dialog was shown
      {1, 1, 1, 0, true},   // score display off: the dialog left the flag
      {1, 1, 0, 0, false},  // nothing finished: no row
      {2, 1, 0, 1, false},  // stability run (launcher shown)
      {1, 0, 1, 1, false},
  };
  for (const Case &c : cases) {
    StartupOptions options;
    options.log_score = c.logScore;
    RunParameters params;
    params.runMode = c.runMode;
    RunResults results;
    results.benchmarkDone = c.done;
    results.benchmarkCompleted = c.completed;
    EXPECT_EQ(ShouldAppendScoreRow(options, params, results), c.expected)
        << c.runMode << " " << int(c.logScore) << " " << c.done << " " << c.completed;
  }
}

TEST(ScoreFile, TwoRunsGiveOneHeaderAndTwoRows) {
  const char *path = "scores_test.csv";
  // A file left by an earlier run would already hold a header and rows, and the exact comparison
  // below would fail.
  std::remove(path);
  ASSERT_TRUE(AppendScoreRow(path, "first"));
  ASSERT_TRUE(AppendScoreRow(path, "\"a\nb\",second"));
  // The line feed inside the quoted field also becomes CR LF on disk, just like the end of each
  // row.
  EXPECT_EQ(ReadBytes(path), std::string(kScoreFileHeader) + "first\r\n\"a\r\nb\",second\r\n");
  std::remove(path);
  EXPECT_FALSE(AppendScoreRow("no_such_folder/x/scores.csv", "row"));
}

}  // namespace
