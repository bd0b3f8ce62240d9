/*
 * Checks the wording BuildResultTexts makes from two plain records, the facts of a run and the
 * facts of the system: a title, a score line, an info block and a submit flag. The builder tests
 * start from the same base records, change the fields their case turns on, call the builder and
 * compare the texts. Info lines are mostly matched as one long piece with their "\n\r" breaks, so
 * their order and adjacency are pinned, not merely their presence. TruncateToInt is tested on its
 * own at the end.
 */
#include "result_text.h"

#include "gpu_info.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Leaves api3d, the preset and after3DTest at the struct's defaults. The temperature 71.9 tells
// truncation from rounding: the text must show 71, where rounding would give 72.
ResultRunFacts BaseRun() {
  ResultRunFacts run;
  run.width = 320;
  run.height = 200;
  run.fullscreen = false;
  run.aaMode = "4X MSAA";
  run.postFx = true;
  run.score = 4321;
  run.minFpsShown = 40;
  run.maxFpsShown = 90;
  run.avgFpsShown = 72;
  run.maxTimeMs = 60000;
  run.maxGpuTemperature = 71.9f;
  return run;
}

// Sets no GPU table (gpu0) and no primaryIsNvidia, so a test that wants those lines adds them
// itself. The ids must come out as four hex digits each, "10DE-1180".
ResultSystemFacts BaseSystem() {
  ResultSystemFacts s;
  s.primaryGpuName = "Primary Sim";
  s.primaryVendorId = 0x10DE;
  s.primaryDeviceId = 0x1180;
  s.driverDescription = "9.18.13.1 (2013-10-01)";
  s.glVersion = "4.5 (Compatibility Profile) Mesa";
  s.cpuName = "Sim CPU";
  s.cpuSpeedMhz = 3400;
  s.systemMemoryText = "8192 MB";
  s.osName = "Windows 7 64-bit";
  return s;
}

bool Has(const char *text, const std::string &piece) {
  return std::string(text).find(piece) != std::string::npos;
}

// A null title or scoreLine means that text is not compared for the row; apiLine and submit are
// compared for each row.
struct RunCase {
  const char *note;
  int api, preset;
  const char *title, *scoreLine, *apiLine;
  bool submit;
};

// Submission needs both the api code 4 and a preset of 4 or 5: the row with api 11 and preset 4 is
// refused, and so is the one with api 4 and preset 0.
TEST(ResultTexts, BurnInAndZelbenchRuns) {
  const RunCase cases[] = {
      {"OpenGL 2", 2, 0, "Vexa Emberon - SCORE: 4321 points (60000 ms)",
       "SCORE: 4321 points, FPS: 72 (60000 ms)", "\n\r- Fur rendering (OpenGL 2)", false},
      {"OpenGL 3", 3, 0, "Vexa Emberon - SCORE: 4321 points (60000 ms)",
       "SCORE: 4321 points, FPS: 72 (60000 ms)", "\n\r- Fur rendering (OpenGL 3)", false},
      {"unlisted code is OpenGL 2", 7, 0, "Vexa Emberon - SCORE: 4321 points (60000 ms)",
       "SCORE: 4321 points, FPS: 72 (60000 ms)", "\n\r- Fur rendering (OpenGL 2)", false},
      {"Direct3D 9", 9, 0, nullptr, nullptr, "\n\r- Fur rendering (Direct3D 9)", false},
      {"Direct3D 10", 10, 0, nullptr, nullptr, "\n\r- Fur rendering (Direct3D 10)", false},
      {"Direct3D 11", 11, 0, nullptr, nullptr, "\n\r- Fur rendering (Direct3D 11)", false},
      {"a fur run after an X-score run keeps the points title", 11, 4,
       "Vexa Emberon - SCORE: 4321 points (60000 ms)", nullptr, "\n\r- Fur rendering (Direct3D 11)", false},
      {"Zelbench X", 4, 4, "Vexa Emberon SCORE: X4321", "SCORE: X4321 (72 FPS, 60000 ms)",
       "\n\r- Zelbench 1080 (OpenGL 4)", true},
      {"Zelbench P", 4, 5, "Vexa Emberon SCORE: P4321", "SCORE: P4321 (72 FPS, 60000 ms)",
       "\n\r- Zelbench 1080 (OpenGL 4)", true},
      {"Zelbench stress run", 4, 0, "Vexa Emberon - SCORE: 4321 points (60000 ms)",
       "SCORE: 4321 points, FPS: 72 (60000 ms)", "\n\r- Zelbench 1080 (OpenGL 4)", false},
  };
  for (const RunCase &c : cases) {
    SCOPED_TRACE(c.note);
    // A fresh copy for each case, so no field leaks into the next. The Zelbench scores are filled
    // in for the fur runs too, which shows that their lines are left out because of the api code
    // and not because the values are missing.
    ResultRunFacts run = BaseRun();
    run.api3d = c.api;
    run.zelbenchPreset = c.preset;
    run.presetName = "Zelbench 1080";
    run.zelbench.graphicsScore = 6000.9f;
    run.zelbench.graphicsAvgFps = 100.5f;
    run.zelbench.physxScore = 800;
    run.zelbench.physxAvgFps = 40;
    run.zelbench.physxAvgSps = 200;
    run.zelbench.combinedScore = 700;
    run.zelbench.combinedAvgFps = 35;
    run.zelbench.combinedAvgSps = 150;
    run.physxVersion = 2080608;
    run.physxOnGpu = false;
    ResultTexts texts;
    BuildResultTexts(run, BaseSystem(), texts);
    if (c.title) {
      EXPECT_STREQ(texts.title, c.title);
    }
    if (c.scoreLine) {
      EXPECT_STREQ(texts.scoreLine, c.scoreLine);
    }
    EXPECT_EQ(texts.submitAllowed, c.submit);
    // Compared from the first character, so the version line, the blank line and the heading must
    // come first, with the api line directly after them.
    const std::string start = std::string("Vexa Emberon v2.5.6\n\r\n\rBenchmark data:") + c.apiLine;
    EXPECT_EQ(std::string(texts.info).substr(0, start.size()), start) << texts.info;
    // The api code alone decides whether the sub-scores appear: the stress run with preset 0
    // prints them as well. Fractions are dropped, 6000.9 to 6000 and 100.5 to 100.
    const bool zelbench = c.api == 4;
    EXPECT_EQ(Has(texts.info, "\n\r- Graphics score: 6000 points (100 FPS)"
                              "\n\r- PhysX score: 800 points (40 FPS, 200 SPS)"
                              "\n\r- Combined score: 700 points (35 FPS, 150 SPS)"
                              "\n\r- PhysX version: 2080608 (PhysX CPU)"),
              zelbench);
    // The literal is split after \xB0 because a hex escape takes in every hex digit that follows,
    // and C is one.
    EXPECT_TRUE(Has(texts.info, "\n\r- Resolution: 320x200 (windowed)"
                                "\n\r- Anti-aliasing: 4X MSAA - PostFX:ON"
                                "\n\r- FPS: min=40  max=90  avg=72"
                                "\n\r- GPU max temperature: 71\xB0" "C"
                                "\n\r\n\rSystem information:"));
  }
}

TEST(ResultTexts, AfterA3DTest) {
  ResultRunFacts run = BaseRun();
  run.after3DTest = true;
  run.testName = "Wavy plane";
  // The extra info is inserted as it stands, so it has to bring its own line break and dash.
  run.testExtraInfo = "\n\r- Tessellation: 16";
  run.testHasOnlineScore = true;
  run.fullscreen = true;
  ResultTexts texts;
  BuildResultTexts(run, BaseSystem(), texts);
  EXPECT_STREQ(texts.title, "Vexa Emberon - 3D Test: Wavy plane");
  EXPECT_STREQ(texts.scoreLine, "SCORE: 4321 points, Avg FPS: 72 (60000 ms)");
  EXPECT_TRUE(Has(texts.info, "Benchmark data:\n\r- Wavy plane\n\r- Tessellation: 16\n\r- Resolution: 320x200 (fullscreen)"));
  EXPECT_TRUE(texts.submitAllowed);
}

TEST(ResultTexts, SystemLinesWithAndWithoutAGpuTable) {
  GpuInfo gpu;
  std::strcpy(gpu.name, "Sim GTX");
  gpu.unifiedShaders = 1536;
  gpu.coreClockMax = 1110.7f;
  gpu.memoryClockMax = 3004;
  gpu.powerPercentMax = 97.6f;
  gpu.hasBoostInfo = 1;
  gpu.vendorId = 0x10DE;
  gpu.deviceId = 0x1180;
  gpu.memorySizeMb = 2048;
  ResultSystemFacts s = BaseSystem();
  s.gpu0 = &gpu;
  s.primaryIsNvidia = true;
  s.driverVersion = "9.18.13.3158";
  // The last two digits become the decimals: 33158 is shown as R331.58.
  s.nvDriverVersion = 33158;
  s.nvDriverBranch = "r331_00";
  ResultTexts texts;
  BuildResultTexts(BaseRun(), s, texts);
  EXPECT_TRUE(Has(texts.info, "\n\r- Primary renderer: Sim GTX (1536 GPU cores)"
                              "\n\r- GPU: 1110 MHz, mem: 3004 MHz, power: 97 % TDP"
                              "\n\r- Device ID: 10DE-1180"
                              "\n\r- Graphics memory size: 2048MB"
                              "\n\r- Driver: 9.18.13.3158, R331.58 (branch: r331_00)"
                              "\n\r- OpenGL version: 4.5 (Compatibility Profile) Mesa"
                              "\n\r- CPU: Sim CPU\n\r- CPU speed: 3400MHz"
                              "\n\r- System memory: 8192 MB\n\r- OS: Windows 7 64-bit"))
      << texts.info;

  // The facts hold a pointer to gpu, so this change reaches the next build without touching s.
  // Finding "Device ID" right after the memory clock proves that the power part is gone.
  gpu.hasBoostInfo = 0;
  BuildResultTexts(BaseRun(), s, texts);
  EXPECT_TRUE(Has(texts.info, "\n\r- GPU: 1110 MHz, mem: 3004 MHz\n\r- Device ID"));

  ResultSystemFacts none = BaseSystem();  // no table, not NVIDIA
  BuildResultTexts(BaseRun(), none, texts);
  // The pieces touch each other, so this also proves that no core count, clock or memory size line
  // appears without a table.
  EXPECT_TRUE(Has(texts.info, "\n\r- Primary renderer: Primary Sim\n\r- Device ID: 10DE-1180"
                              "\n\r- Driver: 9.18.13.1 (2013-10-01)\n\r- OpenGL version"))
      << texts.info;
  // An empty description must drop the whole driver line, not leave a bare label.
  none.driverDescription = "";
  BuildResultTexts(BaseRun(), none, texts);
  EXPECT_FALSE(Has(texts.info, "Driver:"));
}

TEST(ResultTexts, LongNamesStayInsideTheBuffers) {
  const std::string longName(5000, 'x');
  ResultRunFacts run = BaseRun();
  run.api3d = 4;
  run.zelbenchPreset = 0;
  run.presetName = longName.c_str();
  run.aaMode = longName.c_str();
  ResultSystemFacts s = BaseSystem();
  s.cpuName = longName.c_str();
  s.osName = longName.c_str();
  ResultTexts texts;
  // Filled with non-zero bytes so that a terminator the builder failed to write would show up; a
  // zeroed struct would hide it.
  std::memset(&texts, 0x7F, sizeof texts);
  BuildResultTexts(run, s, texts);
  EXPECT_LT(std::strlen(texts.info), static_cast<std::size_t>(kResultInfoSize));
  // Each piece is at most 255 characters: the preset line is cut, and the
  // text still goes on with the next pieces.
  EXPECT_TRUE(Has(texts.info, "\n\r- " + std::string(251, 'x') + "\n\r- Graphics score"));

  run.after3DTest = true;
  run.testName = longName.c_str();
  BuildResultTexts(run, s, texts);
  // The title is cut at exactly one character below its size, which leaves room for the
  // terminator.
  EXPECT_EQ(std::strlen(texts.title), static_cast<std::size_t>(kResultTitleSize - 1));
  EXPECT_LT(std::strlen(texts.info), static_cast<std::size_t>(kResultInfoSize));
}

TEST(ResultTexts, FloatsShownAsIntegersStayInRange) {
  EXPECT_EQ(TruncateToInt(71.9f), 71);
  EXPECT_EQ(TruncateToInt(-3.5f), -3);
  // A plain cast of a float outside int's range is undefined in C++, so the results at both limits
  // are pinned here.
  EXPECT_EQ(TruncateToInt(1e20f), 2147483647);
  EXPECT_EQ(TruncateToInt(-1e20f), -2147483647 - 1);
  // Zero divided by zero gives NaN, which must become 0.
  EXPECT_EQ(TruncateToInt(0.0f / 0.0f), 0);
}

}  // namespace
