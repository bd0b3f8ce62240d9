// VexaEmberon.exe started as a user would, each run in a fresh folder of its
// own (a copy of the program, and of emdata.dll when the case wants it), with
// its log, its exit code and the files it leaves as the oracle. Every run is
// bounded by its progress; the runs are unattended, so boxes only reach the log.

#include "program_lifetime.h"

#include "test_support/run_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using test_support::BesideTests;
using test_support::Exists;
using test_support::ReadFile;

class ProgramRun {
public:
  // `program`: the file beside the tests that is run as VexaEmberon.exe.
  explicit ProgramRun(const char *program = "VexaEmberon.exe", bool withEmdata = true) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int counter = 0;
    folder_ = std::string(temp) + "vexa_e2e_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(++counter) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    Copy(program, "VexaEmberon.exe");
    if (withEmdata)
      Copy("emdata.dll", "emdata.dll");
  }
  ~ProgramRun() {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder_ + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do
        DeleteFileA((folder_ + found.cFileName).c_str());
      while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(folder_.c_str());
  }

  // Copies a file from beside the test program into the run's folder.
  bool Copy(const char *from, const char *to) {
    return CopyFileA(BesideTests(from).c_str(), (folder_ + to).c_str(), FALSE) != 0;
  }
  void Write(const char *name, const std::string &text) {
    std::ofstream out(folder_ + name, std::ios::binary);
    out << text;
  }

  // Starts the program in its folder and waits for its end while its log
  // grows; returns its exit code, or -1 when it had to be ended.
  int Run(const std::string &arguments) {
    std::string commandLine = "\"" + folder_ + "VexaEmberon.exe\" " + arguments;
    return test_support::RunProgram(commandLine, folder_, folder_ + "emberon_log.txt");
  }

  std::string Log() const { return ReadFile(folder_ + "emberon_log.txt"); }
  bool LogHas(const std::string &piece) const { return Log().find(piece) != std::string::npos; }
  bool Has(const char *name) const { return Exists(folder_ + name); }
  const std::string &Folder() const { return folder_; }

private:
  std::string folder_;
};

TEST(Program, VersionIsShownBeforeTheGpuLibraryStarts) {
  ProgramRun run;
  EXPECT_EQ(run.Run("/version"), kExitOk);
  EXPECT_TRUE(run.LogHas(">> Vexa Emberon DX11 is starting up.\r\n"));
  EXPECT_TRUE(run.LogHas(">> Vexa Emberon v2.5.6\r\n")) << run.Log();
  EXPECT_FALSE(run.LogHas("ProbeGPU")) << run.Log();
  EXPECT_FALSE(run.LogHas("Exit from"));
}

TEST(Program, VersionFromTheSettingsFile) {
  ProgramRun run;
  run.Write("startup_options.xml", "<?xml version=\"1.0\"?><emberon><settings display_version=\"1\"/></emberon>");
  EXPECT_EQ(run.Run(""), kExitOk);
  EXPECT_TRUE(run.LogHas(">> Vexa Emberon v2.5.6\r\n")) << run.Log();
}

TEST(Program, MonitoringToolIsSeenThroughItsSharedMemory) {
  {
    ProgramRun run;
    run.Run("/version");
    EXPECT_TRUE(run.LogHas(">> Vexa Tachyra not found.\r\n")) << run.Log();
  }
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "TCHMSharedMemory");
  ASSERT_NE(mapping, nullptr);
  ProgramRun run;
  run.Run("/version");
  CloseHandle(mapping);
  EXPECT_TRUE(run.LogHas(">> Vexa Tachyra is running...\r\n")) << run.Log();
}

TEST(Program, TwoSimulatedGpusAreDetectedAndMonitored) {
  char profile[MAX_PATH];
  GetFullPathNameA("testdata\\two_gpus.profile", MAX_PATH, profile, nullptr);
  SetEnvironmentVariableA("VEXA_GPU_PROFILE", profile);
  ProgramRun run;
  const int code = run.Run("/display_gui=0 /test3d=0");
  SetEnvironmentVariableA("VEXA_GPU_PROFILE", nullptr);
  EXPECT_EQ(code, kExitRunNotStarted);
  const std::string log = run.Log();
  for (const char *line : {">> Found 2 GPU(s).\r\n", ">> - GPU 1: Sim Radeon Vexa\r\n",
                           ">>   - Vexa model name: Vexa Ember 650 Inferno\r\n", ">> - GPU 2: Sim GeForce Boost\r\n",
                           "  - GTX 600 series - GPU base clock: 1006MHz - GPU boost clock: 1058MHz",
                           ">> Exit from Vexa Emberon.\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  const std::size_t at = log.find("GPU monitor thread ended in ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_LE(std::atoi(log.c_str() + at + std::strlen("GPU monitor thread ended in ")), 2000);
}

TEST(Program, EachCompletedBenchmarkAppendsOneScoreRow) {
  ProgramRun run;
  const std::string benchmark = "/display_gui=0 /test3d=2003 /run_mode=1 /width=64 /height=64 /max_time=500 "
                                "/log_score /noscore";
  ASSERT_EQ(run.Run(benchmark), kExitOk) << run.Log();
  ASSERT_EQ(run.Run(benchmark), kExitOk) << run.Log();
  EXPECT_EQ(run.Run("/display_gui=0 /test3d=2001 /run_mode=1 /log_score"), kExitRunNotStarted);
  const std::string csv = ReadFile(run.Folder() + "Emberon_Scores.csv");
  const std::string header = "Test name,Renderer,Driver,GPU clock(MHz),";
  ASSERT_EQ(csv.compare(0, header.size(), header), 0) << csv;
  EXPECT_EQ(csv.find(header, 1), std::string::npos) << "one header";
  int rows = 0;
  for (std::size_t at = csv.find("\r\nFurry Vexa GL2,"); at != std::string::npos;
       at = csv.find("\r\nFurry Vexa GL2,", at + 1))
    ++rows;
  EXPECT_EQ(rows, 2) << csv;
  EXPECT_EQ(csv.compare(csv.size() - 2, 2, "\r\n"), 0);
}

// The cases below run the program with a scripted GPU library of two GPUs
// (an AMD one on bus 3 listed first, an NVIDIA one on bus 1), so that the
// library's failures can be chosen and the paths after its start-up run
// quickly.
const char kScripted[] = "vexa_emberon_scripted_gpus.exe";

// Sets VEXA_TEST_SCRIPTED_GPU for the programs started meanwhile.
class ScriptedMode {
public:
  explicit ScriptedMode(const char *mode) { SetEnvironmentVariableA("VEXA_TEST_SCRIPTED_GPU", mode); }
  ~ScriptedMode() { SetEnvironmentVariableA("VEXA_TEST_SCRIPTED_GPU", nullptr); }
};

TEST(ScriptedProgram, GpuLibraryFailuresEndWithTheirTexts) {
  {
    ScriptedMode mode("startup-fails");
    ProgramRun run(kScripted);
    EXPECT_EQ(run.Run("/display_gui=0"), kExitStartupFailed);
    EXPECT_TRUE(run.LogHas(">> Could not initialize ProbeGPU. Vexa Emberon startup failed. Bye!\r\n")) << run.Log();
  }
  ScriptedMode mode("no-hardware");
  ProgramRun run(kScripted);
  EXPECT_EQ(run.Run("/display_gui=0"), kExitStartupFailed);
  EXPECT_TRUE(run.LogHas(">> Graphics drivers detection failed. Bye!\r\n")) << run.Log();
}

// The scripted program and the real one.
std::vector<const char *> ProgramsPastTheGpuLibrary() { return {kScripted, "VexaEmberon.exe"}; }

TEST(ScriptedProgram, MissingDataLibraryIsFatal) {
  for (const char *program : ProgramsPastTheGpuLibrary()) {
    SCOPED_TRACE(program);
    ProgramRun run(program, false);
    EXPECT_EQ(run.Run("/display_gui=0"), kExitStartupFailed);
    EXPECT_TRUE(run.LogHas(">> FATAL ERROR: unable to load emdata library.\r\n")) << run.Log();
    EXPECT_FALSE(run.LogHas("Detecting GPUs"));
  }
}

TEST(ScriptedProgram, MissingDataLibraryExportIsFatal) {
  for (const char *program : ProgramsPastTheGpuLibrary()) {
    SCOPED_TRACE(program);
    ProgramRun run(program, false);
    ASSERT_TRUE(run.Copy("testdlls\\emdata_partial.dll", "emdata.dll"));
    EXPECT_EQ(run.Run("/display_gui=0"), kExitStartupFailed);
    EXPECT_TRUE(run.LogHas(">> FATAL ERROR: unable to load emdata pointers.\r\n")) << run.Log();
  }
}

TEST(ScriptedProgram, GpusAreDetectedAndTheMonitorThreadEndsInTime) {
  ProgramRun run(kScripted);
  EXPECT_EQ(run.Run("/display_gui=0 /test3d=0"), kExitRunNotStarted);
  const std::string log = run.Log();
  for (const char *line : {">> Detecting GPUs...\r\n", ">> Found 2 GPU(s).\r\n", ">> - GPU 1: Scripted GeForce\r\n",
                           ">> - GPU 2: Scripted Radeon\r\n", ">> Display modes: ", ">> Exit from Vexa Emberon.\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_EQ(log.find("the dialog brush is still allocated"), std::string::npos) << "freed at shutdown";
  // The monitor period is 1000 ms: the stop must not wait longer than two.
  const std::size_t at = log.find("GPU monitor thread ended in ");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_LE(std::atoi(log.c_str() + at + std::strlen("GPU monitor thread ended in ")), 2000);
}

// A monitor thread stuck in the GPU library: the program gives up on it
// after two monitor periods and ends without shutting the library down or
// destroying anything under it.
TEST(ScriptedProgram, StuckMonitorThreadLeavesTheGpuLibraryAlone) {
  ScriptedMode mode("stuck-monitor");
  ProgramRun run(kScripted);
  // A burn-in start (whatever becomes of it here) takes long enough for
  // the monitor thread to be inside a read when the program ends. The read
  // never comes back: a program that waits for it never ends.
  EXPECT_NE(-1, run.Run("/display_gui=0 /test3d=2003 /run_mode=1 /width=160 /height=120 /max_time=500"))
      << "the program waited for the stuck read";
  const std::string log = run.Log();
  EXPECT_NE(log.find("GPU monitor thread did not end in time"), std::string::npos) << log;
  EXPECT_NE(log.find(">> Exit from Vexa Emberon.\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("during a sensor read"), std::string::npos) << log;
}

TEST(ScriptedProgram, RunsThatStartNothingEndWithAMessage) {
  struct Case {
    const char *arguments, *text;
  } cases[] = {
      {"/display_gui=0 /test3d=2001", "Test id 2001 starts no run: nothing to do."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.arguments);
    ProgramRun run(kScripted);
    EXPECT_EQ(run.Run(std::string(c.arguments) + " /log_score /run_mode=1"), kExitRunNotStarted);
    EXPECT_TRUE(run.LogHas(c.text)) << run.Log();
    EXPECT_TRUE(run.LogHas(">> Exit from Vexa Emberon.\r\n"));
    EXPECT_FALSE(run.Has("startup_options.xml")) << "written only after the launcher was shown";
    EXPECT_FALSE(run.Has("Emberon_Scores.csv")) << "no benchmark completed";
  }
}

}  // namespace
