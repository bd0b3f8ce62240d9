// Vexa_Emberon.exe started as a user would: a copy of the program and the
// engine's DLLs in a fresh folder of its own, started with a working
// directory of its choice; its log, exit code and the files it leaves are
// the oracle. Every run is bounded in time and unattended (boxes only reach
// the log).

#include "test_support/run_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using test_support::BesideTests;
using test_support::Exists;
using test_support::ReadFile;

void DeleteTree(const std::string &folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..")
        continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        DeleteTree(folder + name + "\\");
      else
        DeleteFileA((folder + name).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.c_str());
}

// The program in `folder`, started with `work` (a subfolder) as its current
// directory: conf.xml is read from there, the log and the score file are
// written there, and conf.xml is written into the program's folder.
class HostRun {
public:
  HostRun() {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int counter = 0;
    folder_ = std::string(temp) + "vexa_host_e2e_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(++counter) + "\\";
    work_ = folder_ + "work\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    CreateDirectoryA(work_.c_str(), nullptr);
    for (const char *file : {"Vexa_Emberon.exe", "qel_x64.dll", "qel_3d_x64.dll"})
      CopyFileA(BesideTests(file).c_str(), (folder_ + file).c_str(), FALSE);
  }
  ~HostRun() { DeleteTree(folder_); }

  void WriteWork(const char *name, const std::string &text) {
    std::ofstream out(work_ + name, std::ios::binary);
    out << text;
  }

  // Returns the exit code, or -1 when the program had to be ended.
  int Run(const std::string &arguments, DWORD timeoutMs = 30000) {
    std::string commandLine = "\"" + folder_ + "Vexa_Emberon.exe\" " + arguments;
    return test_support::RunProgram(commandLine, work_, timeoutMs);
  }

  std::string Log() const { return ReadFile(work_ + "_vexa_emberon_log.txt"); }
  std::string ProgramConf() const { return ReadFile(folder_ + "conf.xml"); }
  bool WorkHas(const char *name) const { return Exists(work_ + name); }
  bool ProgramHas(const char *name) const { return Exists(folder_ + name); }

private:
  std::string folder_;
  std::string work_;
};

const char kDefaultConf[] =
    "<?xml version=\"1.0\"?>\n<emberon>\n\t<config \n\t\ttest_name=\"\"\n\t\twidth=\"1024\"\n\t\theight=\"576\"\n"
    "\t\tantialiasing=\"Off\"\n\t/>\n</emberon>";

TEST(Host, HelpLogsItsBoxAndWritesConfIntoTheProgramFolder) {
  HostRun run;
  EXPECT_EQ(run.Run("/help"), 0);
  const std::string log = run.Log();
  for (const char *line : {
           "[INFO] Vexa Emberon: Vexa Graphics Cards Burn-in and Benchmarking Utility\r\n",
           "[INFO] Vexa Emberon v3.3.0 (Windows 64-bit) is starting up...\r\n",
           "[INFO] Vexa Emberon: Vexa Graphics Cards Burn-in and Benchmarking Utility\r\n=========",
           "\r\nSyntax: VexaEmberon.exe [options]\r\nOptions:\r\n/demofile=\"demo_file_name\"       \r\n",
           "/print_num_frames_console>      \n\r\n",
           "[INFO] Stopping Vexa Emberon...\r\n",
           "[INFO] Exit from Vexa Emberon.\n\r\n",
       }) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  EXPECT_EQ(log.find("qel engine version"), std::string::npos) << "the engine is not started after /help";
  EXPECT_EQ(run.ProgramConf(), kDefaultConf);
  EXPECT_FALSE(run.WorkHas("conf.xml"));
}

TEST(Host, TracesReachTheLogByLevel) {
  struct Row {
    const char *arguments;
    std::vector<const char *> present, absent;
  } rows[] = {
      {"/help",
       {"[ERROR] XML configuration file - ./conf.xml\r\n", "[INFO] Stopping Vexa Emberon..."},
       {"[DEBUG]", "[WARNING]"}},
      {"/help /tl=4",
       {"[ERROR] XML configuration file - ./conf.xml\r\n", "[DEBUG] Command line: /help /tl=4\r\n",
        "[DEBUG] qel kernel cleaning up...\r\n", "[INFO] Stopping"},
       {}},
      {"/tl=1 /help", {"[ERROR] XML configuration file - ./conf.xml\r\n"}, {"[INFO]", "[DEBUG]"}},
      {"/nogui /tl=4",
       {"[DEBUG] qel engine version: ", "[DEBUG] Vexa Emberon directory: ",
        "[ERROR] Unable to start the 3D test.\r\n", "[INFO] Exit from Vexa Emberon."},
       {}},
  };
  for (const Row &r : rows) {
    HostRun run;
    run.Run(r.arguments);
    const std::string log = run.Log();
    // The conf.xml line was traced before the log was open: it comes first.
    EXPECT_EQ(log.find("XML configuration file - "), log.find("] ") + 2) << r.arguments << "\n" << log;
    for (const char *piece : r.present)
      EXPECT_NE(log.find(piece), std::string::npos) << r.arguments << ": " << piece << "\n" << log;
    for (const char *piece : r.absent)
      EXPECT_EQ(log.find(piece), std::string::npos) << r.arguments << ": " << piece << "\n" << log;
  }
}

TEST(Host, ConfFromTheWorkingDirectoryIsWrittenBackWithTheCommandLine) {
  HostRun run;
  run.WriteWork("conf.xml",
                "<?xml version=\"1.0\"?>\n<emberon>\n\t<config \n\t\ttest_name=\"Fur &quot;deluxe&quot; &amp; co\"\n"
                "\t\twidth=\"640\"\n\t\theight=\"360\"\n\t\tantialiasing=\"2X MSAA\"\n\t/>\n</emberon>");
  EXPECT_EQ(run.Run("/help /width=800 /antialiasing=8"), 0);
  EXPECT_EQ(run.ProgramConf(),
            "<?xml version=\"1.0\"?>\n<emberon>\n\t<config \n\t\ttest_name=\"Fur &quot;deluxe&quot; &amp; co\"\n"
            "\t\twidth=\"800\"\n\t\theight=\"360\"\n\t\tantialiasing=\"8X MSAA\"\n\t/>\n</emberon>");
  EXPECT_EQ(run.Log().find("XML configuration file"), std::string::npos) << run.Log();
}

TEST(Host, BrokenConfIsTracedAndTheDefaultsStay) {
  HostRun run;
  run.WriteWork("conf.xml", "<settings width=\"10\"/>");
  EXPECT_EQ(run.Run("/help"), 0);
  EXPECT_NE(run.Log().find("[ERROR] XML configuration file - root element must be <emberon>. Loading aborted.\r\n"),
            std::string::npos)
      << run.Log();
  EXPECT_EQ(run.ProgramConf(), kDefaultConf);
}

TEST(Host, StartsThatCannotRunEndWithAnExitCode) {
  struct Row {
    const char *arguments;
    const char *message;
  } rows[] = {
      {"/nogui /test3d_name=1022 /benchmark_duration_ms=3000 /benchmark_log_score",
       "No 3D kernel in this build: the test \"Tessellated Spheres (X64)\" cannot run."},
      {"", "The main dialog is not available in this build"},
  };
  for (const Row &r : rows) {
    HostRun run;
    EXPECT_EQ(run.Run(r.arguments), 2) << r.arguments;
    EXPECT_NE(run.Log().find(r.message), std::string::npos) << run.Log();
    EXPECT_NE(run.Log().find("[INFO] Exit from Vexa Emberon."), std::string::npos);
    EXPECT_TRUE(run.ProgramHas("conf.xml"));
    EXPECT_FALSE(run.WorkHas("_vexa_emberon_scores.csv")) << "no completed benchmark, no row";
  }
}

}  // namespace
