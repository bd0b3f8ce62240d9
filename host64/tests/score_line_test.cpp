// "_vexa_emberon_scores.csv": the row's format, when a row is written, and
// the header of a new file.

#include "score_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Compares the text of a score row, the rule for writing one and the file that results.
// Completed() supplies one finished run; the row cases alter a copy of it and compare the
// formatted line, and the file test appends the same run twice and reads the result back. Reading
// is binary, so that line ends are compared as they stand on disk.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The fractions are chosen to show that the row cuts and does not round: 170.9 is expected as 170.
// The comma in the renderer makes that field need quotes.
HostSettings Completed() {
  HostSettings s;
  s.run_test_name = "GPU core burner (Varaz Udidi)";
  s.antialiasing = "Off";
  s.benchmark_duration_ms = 3000;
  s.last_run.width = 320;
  s.last_run.height = 200;
  s.last_run.renderer = "llvmpipe (LLVM 15.0.6, 256 bits)";
  s.last_run.gl_version = "4.5";
  s.last_run.score = 512;
  s.last_run.average_fps = 170.9f;
  s.last_run.minimum_fps = 165.0f;
  s.last_run.maximum_fps = 176.2f;
  return s;
}

TEST(ScoreLine, Rows) {
  struct Case {
    // Lambdas without captures convert to this plain function pointer, so a case carries just its
    // difference from Completed().
    void (*change)(HostSettings &);
    std::string expected;
  } cases[] = {
      {[](HostSettings &s) { s.last_run.renderer = "llvmpipe"; },
       "GPU core burner (Varaz Udidi),llvmpipe,4.5,320,200,NO,Off,3000,0,512,170,165,176\n"},
      {[](HostSettings &) {},  // the renderer holds a comma
       "GPU core burner (Varaz Udidi),\"llvmpipe (LLVM 15.0.6, 256 bits)\",4.5,320,200,NO,Off,3000,0,512,170,165,176\n"},
      {[](HostSettings &s) {
         // A quote inside a field is doubled and the whole field quoted; the line feed in the
         // antialiasing text below also forces quotes.
         s.run_test_name = "Fur \"deluxe\"";
         s.last_run.renderer = "r";
         s.antialiasing = "a\nb";
         s.last_run.fullscreen = true;
       },
       "\"Fur \"\"deluxe\"\"\",r,4.5,320,200,YES,\"a\nb\",3000,0,512,170,165,176\n"},
      {[](HostSettings &s) {
         s.last_run.renderer = "";
         s.last_run.gl_version = "";
         // Values of -1 are written as -1, and empty texts leave empty fields without quotes.
         s.last_run.average_fps = -1.0f;
         s.last_run.minimum_fps = -1.0f;
         s.last_run.maximum_fps = -1.0f;
         s.last_run.max_gpu_temperature = 71.8f;
       },
       "GPU core burner (Varaz Udidi),,,320,200,NO,Off,3000,71,512,-1,-1,-1\n"},
  };
  for (const Case &c : cases) {
    HostSettings s = Completed();
    c.change(s);
    EXPECT_EQ(format_score_row(s), c.expected);
  }
}

TEST(ScoreLine, WrittenOnlyForACompletedLoggedBenchmark) {
  struct Row {
    int duration;
    bool completed, logScore, append;
  } rows[] = {
      {3000, true, true, true},   {0, true, true, false},     {3000, false, true, false},
      {3000, true, false, false}, {-1, true, true, false},
  };
  // A row needs three things at once: a duration above 0, a completed run and logging switched on.
  for (const Row &r : rows) {
    HostSettings s;
    s.benchmark_duration_ms = r.duration;
    s.log_score = r.logScore;
    EXPECT_EQ(should_append_score_line(s, r.completed), r.append) << r.duration << r.completed << r.logScore;
  }
}

TEST(ScoreLine, HeaderOnceThenRows) {
  EXPECT_STREQ(kScoreFileHeader,
               "Module,Renderer,ApiVersion,Width,Height,Fullscreen,AntiAliasing,Duration,MaxGpuTemp,Score,AvgFPS,"
               "MinFPS,MaxFPS\n");
  // A file left by an earlier run would already hold a header and rows, and the exact comparison
  // below would fail.
  std::remove("scores_test.csv");
  const HostSettings s = Completed();
  ASSERT_TRUE(append_score_line("scores_test.csv", s));
  ASSERT_TRUE(append_score_line("scores_test.csv", s));
  EXPECT_EQ(ReadFile("scores_test.csv"), kScoreFileHeader + format_score_row(s) + format_score_row(s));
  EXPECT_FALSE(append_score_line("no_such_folder\\scores.csv", s));
}

}  // namespace
