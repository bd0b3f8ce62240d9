// One whole Zelbench benchmark (test id 2206, the CPU physics path) in
// VexaEmberon.exe without its GUI at 320x240: about two minutes and a half
// of sub-tests and warm-up, so it has a program of its own that runs beside
// the other cases. Two simulated GPUs (a sensor profile) give the overlays
// their meters and list. The program folder holds no OpenAL32.dll: the run
// says so in its log and goes on without music. The oracle is the exit code,
// the log and the score row; a capture of each sub-test is kept for a
// person to look at.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "e2e_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

namespace {

const char *const kSubTestLines[] = {
    "GRAPHICS TEST 1 (fur rendering) - ",
    "GRAPHICS TEST 2 (tessellation) - ",
    "PHYSX TEST (particles + clothes) - ",
    "GRAPHICS TEST 3 (geometry instancing) - ",
    "COMBINED TEST - ",
};

// The text between `from` and the end of its line.
std::string RestOfLine(const std::string &text, size_t from) {
  const size_t end = text.find_first_of("\r\n", from);
  return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

TEST(ZelbenchBenchmark, GuiLessRunEndsByItselfWithItsScoreAndRow) {
  char profile[MAX_PATH];
  GetFullPathNameA("testdata\\two_gpus.profile", MAX_PATH, profile, nullptr);
  ASSERT_TRUE(Exists(profile)) << profile;
  Program program("zelbench_full_2206");
  ASSERT_TRUE(program.start("/display_gui=0 /test3d=2206 /run_mode=1 /width=320 /height=240 "
                            "/log_score /noscore",
                            profile));
  const DWORD start = GetTickCount();
  HWND window = WaitForWindowOfClass("Tuftor3DWindow", program);
  ASSERT_NE(nullptr, window) << program.log();
  EXPECT_TRUE(WaitUntilVisible(window, program));
  // Sub-tests of 20, 20, 20, 20 and 50 s after a 4 s warm-up: one capture
  // inside each (the scene clock runs at about the wall clock's pace here).
  const DWORD shown = GetTickCount();
  const DWORD captureAt[] = {14000, 34000, 54000, 74000, 104000};
  for (int i = 0; i < 5; ++i) {
    while (GetTickCount() - shown < captureAt[i] && WaitForSingleObject(program.process.hProcess, 200) == WAIT_TIMEOUT) {
    }
    if (WaitForSingleObject(program.process.hProcess, 0) != WAIT_TIMEOUT) break;
    SaveWindowPng(window, "zelbench_full_run_" + std::to_string(i) + ".png");
  }
  const int code = program.wait();
  const DWORD wallMs = GetTickCount() - start;
  std::printf("Zelbench 2206 benchmark at 320x240: %lu s from start to exit\n",
              static_cast<unsigned long>(wallMs / 1000));
  EXPECT_EQ(0, code) << program.log();

  const std::string log = program.log();
  for (const char *line : kSubTestLines) {
    const size_t at = log.find(line);
    ASSERT_NE(std::string::npos, at) << line << "\n" << log;
    EXPECT_GT(std::atoi(RestOfLine(log, at + std::strlen(line)).c_str()), 0)
        << "frames of " << line;
  }
  const size_t score = log.find("ZelScore: ");
  ASSERT_NE(std::string::npos, score) << log;
  const std::string scoreLine = RestOfLine(log, score);
  EXPECT_NE(std::string::npos, scoreLine.find(" points")) << scoreLine;
  EXPECT_NE(std::string::npos, log.find("Init OpenAL error - OpenAL32.dll could not be loaded: no music."))
      << log;
  EXPECT_NE(std::string::npos, log.find("benchmark finished - exit ok.")) << log;

  std::stringstream csv(ReadFile(program.folder + "Emberon_Scores.csv"));
  std::string header, row, extra;
  std::getline(csv, header);
  std::getline(csv, row);
  ASSERT_FALSE(row.empty()) << "no score row";
  EXPECT_EQ(0u, row.find("Zelbench GL4 CPU PhysX,")) << row;
  // The score goes where a fur benchmark writes its frame count, truncated,
  // while the log rounds it to one decimal: a logged 53.0 may be a 52.96
  // that the row holds as 52.
  const double logged = std::atof(scoreLine.c_str() + std::strlen("ZelScore: "));
  const int stored = std::atoi(Column(header, row, "Max frames").c_str());
  EXPECT_GE(stored, static_cast<int>(logged - 0.05)) << scoreLine << "\n" << header << "\n" << row;
  EXPECT_LE(stored, static_cast<int>(logged + 0.05)) << scoreLine << "\n" << header << "\n" << row;
  EXPECT_FALSE(std::getline(csv, extra) && !extra.empty() && extra != "\r") << "one row";
}

}  // namespace
