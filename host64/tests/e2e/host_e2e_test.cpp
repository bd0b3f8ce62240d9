// Vexa_Emberon.exe started as a user would: a copy of the program and the
// engine's DLLs in a fresh folder of its own, started with a working
// directory of its choice; its log, exit code and the files it leaves are
// the oracle. Every run is unattended (boxes only reach the log), and every
// wait ends on what it waits for or when the program's log stops growing
// (test_support/progress_wait.h).

#include "test_support/progress_wait.h"
#include "test_support/run_program.h"

#include <windows.h>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "test_support/window_capture.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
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

// The seconds the minimal scene's init holds the wait screen at 50 % and
// its warm-up lasts (the file has 2 and 4): none and 1 for the cases that
// are not about those times, a few seconds less a run; the hold for the
// wait screen's case; the whole warm-up where something must happen during
// it (a drop once the title shows the frame rate, after a second of frames).
struct SceneTimes {
  const char *hold;
  const char *warmup;
};
constexpr SceneTimes kQuick = {"0.0", "1"}, kHoldAtHalf = {"2.0", "1"}, kLongWarmUp = {"0.0", "4"};

// The minimal scene's text with `times`; empty when the scene no longer has
// those lines (the cases then fail on it).
std::string MinimalSceneText(SceneTimes times = kQuick) {
  std::string scene = ReadFile(BesideTests("testdata\\host64\\minimal_scene.xml"));
  const std::pair<std::string, std::string> changes[] = {
      {"hold_from < 2.0 do end", std::string("hold_from < ") + times.hold + " do end"},
      {"warmup_duration = 4\n", std::string("warmup_duration = ") + times.warmup + "\n"}};
  for (const auto &change : changes) {
    const size_t at = scene.find(change.first);
    if (at == std::string::npos)
      return std::string();
    scene.replace(at, change.first.size(), change.second);
  }
  return scene;
}

// The program in `folder`, started with `work` (a subfolder) as its current
// directory: conf.xml is read from there, the log and the score file are
// written there, and conf.xml is written into the program's folder.
enum class DataLibrary { kNone, kReal, kKeyless, kPartial };

class HostRun {
public:
  // `program`: the file beside the tests that runs as the program (the host,
  // or the host with its test hand that drops files).
  explicit HostRun(DataLibrary library = DataLibrary::kReal, const char *program = "Vexa_Emberon.exe")
      : program_(program) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    static int counter = 0;
    folder_ = std::string(temp) + "vexa_host_e2e_" + std::to_string(GetCurrentProcessId()) + "_" +
              std::to_string(++counter) + "\\";
    work_ = folder_ + "work\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
    CreateDirectoryA(work_.c_str(), nullptr);
    for (const char *file : {program, "qel_x64.dll", "qel_3d_x64.dll"})
      CopyFileA(BesideTests(file).c_str(), (folder_ + file).c_str(), FALSE);
    CreateDirectoryA((folder_ + "plugins").c_str(), nullptr);
    CopyFileA(BesideTests("plugins\\plugin_qel3d_physx3_x64.dll").c_str(),
              (folder_ + "plugins\\plugin_qel3d_physx3_x64.dll").c_str(), FALSE);
    if (library == DataLibrary::kReal)
      CopyFileA(BesideTests("emberon_data_x64.dll").c_str(), (folder_ + "emberon_data_x64.dll").c_str(), FALSE);
    else if (library == DataLibrary::kKeyless)
      CopyFileA(BesideTests("testdlls\\keyless\\emberon_data_x64.dll").c_str(),
                (folder_ + "emberon_data_x64.dll").c_str(), FALSE);
    else if (library == DataLibrary::kPartial)
      CopyFileA(BesideTests("testdlls\\partial\\emberon_data_x64.dll").c_str(),
                (folder_ + "emberon_data_x64.dll").c_str(), FALSE);
  }
  ~HostRun() {
    Stop();
    DeleteTree(folder_);
  }

  void WriteWork(const char *name, const std::string &text) {
    std::ofstream out(work_ + name, std::ios::binary);
    out << text;
  }

  // Returns the exit code, or -1 when the program had to be ended.
  int Run(const std::string &arguments) {
    std::string commandLine = "\"" + folder_ + program_ + "\" " + arguments;
    return test_support::RunProgram(commandLine, work_, LogPath());
  }

  // Starts the program without waiting; Wait() or Stop() end it.
  bool Start(const std::string &arguments) {
    return process_.start("\"" + folder_ + program_ + "\" " + arguments, work_);
  }
  // The exit code, or -1 when the program had to be ended (the reason and
  // the log are printed).
  int Wait() {
    const int code = process_.wait("the program's end", [this] { return LogSize(); }, 100);
    if (code == -1)
      std::printf("%s\n", Log().c_str());
    process_.stop();
    return code;
  }
  void Stop() { process_.stop(); }
  // The program's visible 3D window, once it shows.
  HWND WaitForWindow() { return WaitForClass("ShadewrightWindowClass"); }
  // The main dialog.
  HWND WaitForDialog() { return WaitForClass("#32770"); }
  // A visible window of the program whose class is `className`, or null.
  HWND FindClass(const char *className) { return process_.window(className, nullptr, true); }
  // Null when the program ends first or its log stops growing.
  HWND WaitForClass(const char *className) {
    return process_.waitForWindow(className, [this] { return LogSize(); }, nullptr, true);
  }
  // Waits until `done` holds while the program's log grows (see
  // progress_wait.h).
  ::testing::AssertionResult WaitUntil(const std::string &what, const std::function<bool()> &done) {
    return test_support::WaitUntil(what, done, [this] { return LogSize(); });
  }
  const std::string &Folder() const { return folder_; }
  const std::string &Work() const { return work_; }
  // The minimal scene beside the program: the switch that runs it (with a
  // data library that lacks the test's scene).
  std::string MinimalScene(SceneTimes times = kQuick) {
    CreateDirectoryA((folder_ + "scenes").c_str(), nullptr);
    std::ofstream(folder_ + "scenes\\minimal.xml", std::ios::binary) << MinimalSceneText(times);
    return " /demofile=\"scenes\\minimal.xml\"";
  }
  void CopyIntoFolder(const std::string &from, const std::string &relative) {
    CopyFileA(from.c_str(), (folder_ + relative).c_str(), FALSE);
  }
  // The files the scenes read beside the program: the bitmap font and the
  // fur images of data\.
  // The files the scenes read beside the program: "data\\" (font, images)
  // and "media\\" (the fluid's sprite).
  void CopySceneFiles() {
    for (const std::string folder : {"data\\", "media\\"}) {
      CreateDirectoryA((folder_ + folder).c_str(), nullptr);
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA(BesideTests((folder + "*").c_str()).c_str(), &found);
      if (search == INVALID_HANDLE_VALUE)
        continue;
      do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
          CopyIntoFolder(BesideTests((folder + found.cFileName).c_str()), folder + found.cFileName);
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
  }

  std::string LogPath() const { return work_ + "_vexa_emberon_log.txt"; }
  std::string Log() const { return ReadFile(LogPath()); }
  uint64_t LogSize() const { return test_support::FileSize(LogPath()); }
  std::string ProgramConf() const { return ReadFile(folder_ + "conf.xml"); }
  bool WorkHas(const char *name) const { return Exists(work_ + name); }
  bool ProgramHas(const char *name) const { return Exists(folder_ + name); }

private:
  std::string program_;
  std::string folder_;
  std::string work_;
  test_support::ChildProcess process_;
};

using test_support::ScopedEnvironment;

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
        "[ERROR] FATAL ERROR: unable to load emberon data library.\r\n", "[INFO] Exit from Vexa Emberon."},
       {}},
  };
  for (const Row &r : rows) {
    HostRun run(DataLibrary::kNone);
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
    DataLibrary library;
    const char *arguments;
    const char *message;
  } rows[] = {
      {DataLibrary::kKeyless, "/nogui /test3d_name=1022 /benchmark_duration_ms=3000 /benchmark_log_score",
       "[ERROR] Unable to load the XML demo file.\r\n"},
      {DataLibrary::kKeyless,
       "/nogui /benchmark_duration_ms=3000 /benchmark_log_score /demofile=\"no such scene.xml\"",
       "[ERROR] Unable to load the XML demo file.\r\n"},
      {DataLibrary::kNone, "/nogui", "[ERROR] FATAL ERROR: unable to load emberon data library.\r\n"},
  };
  for (const Row &r : rows) {
    HostRun run(r.library);
    EXPECT_EQ(run.Run(r.arguments), 2) << r.arguments;
    EXPECT_NE(run.Log().find(r.message), std::string::npos) << run.Log();
    EXPECT_NE(run.Log().find("[INFO] Exit from Vexa Emberon."), std::string::npos);
    EXPECT_TRUE(run.ProgramHas("conf.xml"));
    EXPECT_FALSE(run.WorkHas("_vexa_emberon_scores.csv")) << "no completed benchmark, no row";
  }
}

int CountLines(const std::string &text) {
  int lines = 0;
  for (char c : text)
    lines += c == '\n';
  return lines;
}

TEST(Host, NoGuiBenchmarkRunsTheSceneWhichStopsItselfAndAppendsOneScoreRow) {
  HostRun run;
  ASSERT_EQ(run.Run("/nogui /test3d_name=1000 /benchmark_duration_ms=1000 /benchmark_log_score /width=64 /height=64"), 0)
      << run.Log();
  const std::string log = run.Log();
  for (const char *line : {"] XML scene loaded: 1 window(s)", "] [Benchmark_Score] - test: ",
                           " points, ", "(64x64 windowed, duration:1000 ms).\r\n", "] # frames rendered: "}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  const std::string scores = ReadFile(run.Work() + "_vexa_emberon_scores.csv");
  ASSERT_EQ(CountLines(scores), 2) << scores;
  const std::string row = scores.substr(scores.find('\n') + 1);
  EXPECT_EQ(row.rfind("GPU core burner (Varaz Udidi),", 0), 0u) << row;
  EXPECT_NE(row.find(",64,64,NO,Off,1000,0,"), std::string::npos) << row;
  // The score (frames after the warm-up) is above 0; the average may be 0
  // when a loaded machine renders the scene at a few frames a second.
  const std::string figures = row.substr(row.find(",1000,0,") + 8);
  EXPECT_GT(std::atoi(figures.c_str()), 0) << row;

  // A second run appends to the same file.
  ASSERT_EQ(run.Run("/nogui /test3d_name=1000 /benchmark_duration_ms=1000 /benchmark_log_score /width=64 /height=64"), 0);
  EXPECT_EQ(CountLines(ReadFile(run.Work() + "_vexa_emberon_scores.csv")), 3);
}

// Every catalogue row, GUI-less: a benchmark of 1 s (after the scenes' fixed
// warm-up) in a 64x64 window that the scene stops itself, one score row
// appended. The memory rows run on a 2048 MB board (GPU 0 of the sensor
// profile) whose engine answers out-of-memory after 4 layer textures. The
// tessellation rows take levels 8, 8 from the command line: their default
// levels take minutes a frame on a software rasteriser. "PhysX 3 Fluids
// (GPU)" runs twice: here without a GPU for physics, where its fluid falls
// back to the CPU and says so, and with a stand-in CUDA device.
struct SceneRow {
  const char *code;
  const char *catalogueName;
  const char *arguments;
  bool memoryBoard;
  std::vector<const char *> traces;
  const char *cudaDevices = nullptr;  // VEXA_PHYSX3_CUDA: a GPU for physics
};

const char kTessellation8[] = " /tess_level_outer=8 /tess_level_inner=8";

const SceneRow kSceneRows[] = {
    {"1006", "GPU core burner v2 (Varaz Udidi)", "", false, {}},
    {"1005", "GPU core burner (Furry Vexa)", "", false, {}},
    {"1000", "GPU core burner (Varaz Udidi)", "", false, {}},
    {"1001", "GPU memory burner (1024MB)", "", true,
     {"[INFO] Selected GPU memory test mode: 1024\r\n",
      "[ERROR] *** OpenGL error: no enough GPU memory for fur textures (4) ***", " 4 layer texture(s)."}},
    {"1002", "GPU memory burner (2048MB)", "", true,
     {"[INFO] Selected GPU memory test mode: 2048\r\n",
      "[ERROR] *** OpenGL error: no enough GPU memory for fur textures (4) ***", " 4 layer texture(s)."}},
    {"1003", "GPU memory burner (3072MB)", "", true,
     {"[INFO] Selected GPU memory test mode: 2048\r\n",
      "[ERROR] *** OpenGL error: no enough GPU memory for fur textures (4) ***", " 4 layer texture(s)."}},
    {"1010", "Vexa HSD (HdrShadowDof)", "", false, {}},
    {"1020", "Tessellation burner", kTessellation8, false, {"Tessellation levels: outer 8, inner 8"}},
    {"1021", "Tessellated Spheres (X32)", kTessellation8, false, {"Tessellation levels: outer 8, inner 8"}},
    {"1022", "Tessellated Spheres (X64)", kTessellation8, false, {"Tessellation levels: outer 8, inner 8"}},
    {"1100", "Dovad er Ezuva v1.0 (piece of cake)", kTessellation8, false, {"Tessellation levels: outer 8, inner 8"}},
    {"1101", "Dovad er Ezuva v1.0 (let's rock)", kTessellation8, false, {"Tessellation levels: outer 8, inner 8"}},
    {"1102", "Dovad er Ezuva v1.0 (nightmare)", kTessellation8, false, {"Tessellation levels: outer 8, inner 8"}},
    {"1200", "PhysX 3 Fluids (GPU)", "", false,
     {"[INFO] PhysX 3 fluid - no GPU PhysX here: the fluid is simulated on the CPU.\r\n",
      "[INFO] PhysX 3 fluid - simulated on the CPU.\r\n"}},
    {"1200", "PhysX 3 Fluids (GPU)", "", false, {"[INFO] PhysX 3 fluid - simulated on the GPU.\r\n"}, "1"},
    {"1201", "PhysX 3 Fluids (CPU)", "", false, {"[INFO] PhysX 3 fluid - simulated on the CPU.\r\n"}},
    {"1202", "PhysX 3 Rigid Bodies (CPU)", "", false, {"Rigid body scene - 500 spheres of radius 1.2"}},
};

// The row's code names it in the test list (not its bytes).
void PrintTo(const SceneRow &r, std::ostream *out) { *out << r.code; }

class HostScene : public ::testing::TestWithParam<SceneRow> {};

TEST_P(HostScene, NoGuiBenchmarkStopsItselfAndAppendsItsScoreRow) {
  const SceneRow &r = GetParam();
  ScopedEnvironment profile("VEXA_GPU_PROFILE", r.memoryBoard ? VEXA_GPU_PROFILE_DIR "/full-load.profile" : nullptr);
  ScopedEnvironment outOfMemory("VEXA_QEL_TEXTURE_OOM_AFTER", r.memoryBoard ? "4" : nullptr);
  ScopedEnvironment cuda("VEXA_PHYSX3_CUDA", r.cudaDevices);
  HostRun run;
  run.CopySceneFiles();
  ASSERT_EQ(run.Run(std::string("/nogui /test3d_name=") + r.code +
                        " /benchmark_duration_ms=1000 /benchmark_log_score /width=64 /height=64" + r.arguments),
            0)
      << run.Log();
  const std::string log = run.Log();
  EXPECT_NE(log.find(std::string("] [Benchmark_Score] - test: ")), std::string::npos) << log;
  for (const char *line : r.traces)
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // The scene found the font and its images beside the program.
  EXPECT_EQ(log.find("[WARNING]"), std::string::npos) << log;
  const std::string scores = ReadFile(run.Work() + "_vexa_emberon_scores.csv");
  ASSERT_EQ(CountLines(scores), 2) << scores;
  const std::string row = scores.substr(scores.find('\n') + 1);
  EXPECT_EQ(row.rfind(std::string(r.catalogueName) + ",", 0), 0u) << row;
  EXPECT_NE(row.find(",64,64,NO,Off,1000,"), std::string::npos) << row;
}

INSTANTIATE_TEST_SUITE_P(CatalogueRows, HostScene, ::testing::ValuesIn(kSceneRows),
                         [](const ::testing::TestParamInfo<SceneRow> &info) {
                           return std::string("Row") + info.param.code + (info.param.cudaDevices ? "Cuda" : "");
                         });

TEST(Host, DemoFileRelativeOrAbsoluteRunsWhenTheLibraryLacksTheScene) {
  const std::string scene = MinimalSceneText();
  ASSERT_FALSE(scene.empty());
  HostRun run(DataLibrary::kKeyless);
  CreateDirectoryA((run.Folder() + "scenes").c_str(), nullptr);
  std::ofstream(run.Folder() + "scenes\\mine.xml", std::ios::binary) << scene;
  // The absolute path names a file outside the program's folder.
  const std::string absolute = run.Work() + "elsewhere.xml";
  run.WriteWork("elsewhere.xml", scene);
  for (const std::string &path : {std::string("scenes\\mine.xml"), absolute}) {
    DeleteFileA((run.Work() + "_vexa_emberon_log.txt").c_str());
    EXPECT_EQ(run.Run("/nogui /benchmark_duration_ms=1000 /width=64 /height=64 /demofile=\"" + path + "\""),
              0)
        << path << "\n"
        << run.Log();
    EXPECT_NE(run.Log().find("] [Benchmark_Score] - test: Vexa Emberon - minimal scene - Score: "),
              std::string::npos)
        << path << "\n"
        << run.Log();
  }
  EXPECT_FALSE(run.WorkHas("_vexa_emberon_scores.csv")) << "no /benchmark_log_score, no row";
}

TEST(Host, SceneAskingForMoreOpenGlThanTheSystemHasEndsWithAnExitCode) {
  HostRun run(DataLibrary::kKeyless);
  std::string scene = ReadFile(BesideTests("testdata\\host64\\minimal_scene.xml"));
  const size_t major = scene.find("gl_version_major=\"2\"");
  ASSERT_NE(major, std::string::npos);
  scene.replace(major, std::strlen("gl_version_major=\"2\""), "gl_version_major=\"9\"");
  run.WriteWork("gl9.xml", scene);
  EXPECT_EQ(run.Run("/nogui /width=96 /height=64 /demofile=\"" + run.Work() + "gl9.xml\""), 2) << run.Log();
  const std::string log = run.Log();
  for (const char *line : {"[ERROR] Unable to initialize the 3D window.\r\nAn OpenGL 9.1 support is required.\r\n",
                           "[WARNING] Render thread - window main - window3d init failed.\r\n",
                           "[INFO] Exit from Vexa Emberon."}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
}

// The quick minimal scene's text with `insert` placed after the first `after`.
std::string MinimalSceneWith(const std::string &after, const std::string &insert) {
  std::string scene = MinimalSceneText();
  const size_t at = scene.find(after);
  if (at == std::string::npos)
    return std::string();
  return scene.insert(at + after.size(), insert);
}

const char kInitScript[] = "stage=\"INIT\"><![CDATA[\n";
// The last line of the minimal scene's frame script, after its counting and drawing.
const char kFrameScriptEnd[] = "aa_name, duration_ms))\nend\n";

// A scene that cannot run as it should ends the run as failed: no score
// trace, no score row, exit code 2 without the dialog, and no hang. The
// physics rows with their plug-in missing or their physics scene refused; a
// scene file whose init fails before it sets what its frames need; one whose
// frames fail every time, after the scene's own counting.
TEST(Host, ScenesThatFailEndTheRunWithoutAScore) {
  struct Row {
    const char *note;
    const char *code;  // a catalogue row; null: the scene file
    std::string scene;
    const char *physicsFailures;  // VEXA_PHYSX3_FAIL
    bool withoutPlugin;
    std::vector<const char *> traces;
  } rows[] = {
      {"fluid without its plug-in", "1201", "", nullptr, true,
       {"[ERROR] Script init (INIT, window fluid) - init:", ": the PhysX 3 plug-in is not loaded\r\n",
        "[WARNING] Render thread - window fluid - the scene's init scripts failed.\r\n"}},
      {"rigid bodies whose physics scene is refused", "1202", "", "scene", false,
       {"[ERROR] qel3d::PhysX3 plugin - PhysX3::create_scene() failed.\r\n", ": no physics scene\r\n",
        "[WARNING] Render thread - window balls - the scene's init scripts failed.\r\n"}},
      {"init failing first", nullptr, MinimalSceneWith(kInitScript, "error('init fails first')\n"), nullptr, false,
       {"[ERROR] Script init (INIT, window main) - init:2: init fails first\r\n",
        "[WARNING] Render thread - window main - the scene's init scripts failed.\r\n"}},
      {"frames failing after their counting", nullptr, MinimalSceneWith(kFrameScriptEnd, "error('frame fails')\n"),
       nullptr, false,
       {"[ERROR] Script frame (FRAME, window main) - ", ": frame fails\r\n",
        "[ERROR] Render thread - window main - the scene's frame scripts failed: the run ends without a score.\r\n"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.note);
    ScopedEnvironment failures("VEXA_PHYSX3_FAIL", r.physicsFailures);
    HostRun run(r.code != nullptr ? DataLibrary::kReal : DataLibrary::kKeyless);
    run.CopySceneFiles();
    if (r.withoutPlugin) {
      ASSERT_TRUE(DeleteFileA((run.Folder() + "plugins\\plugin_qel3d_physx3_x64.dll").c_str()));
    }
    std::string arguments = "/nogui /benchmark_duration_ms=1000 /benchmark_log_score /width=64 /height=64";
    if (r.code != nullptr) {
      arguments += std::string(" /test3d_name=") + r.code;
    } else {
      ASSERT_FALSE(r.scene.empty());
      run.WriteWork("failing.xml", r.scene);
      arguments += " /demofile=\"" + run.Work() + "failing.xml\"";
    }
    EXPECT_EQ(run.Run(arguments), 2) << run.Log();
    const std::string log = run.Log();
    for (const char *line : r.traces)
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(log.find("[Benchmark_Score]"), std::string::npos) << log;
    EXPECT_NE(log.find("[INFO] Exit from Vexa Emberon."), std::string::npos) << log;
    EXPECT_FALSE(run.WorkHas("_vexa_emberon_scores.csv")) << "a failed run writes no row";
  }
}

const char kFrameScript[] = "stage=\"FRAME\"><![CDATA[\n";

// A script that never returns (a scene file is a program) is stopped when
// the run is closed: the program ends as after any close, exit code 0 and no
// row, with one line naming the script. The frame and init rows; one whose
// loop catches the stop's error with pcall and goes on.
TEST(Host, AScriptThatRunsOnIsStoppedByAClose) {
  struct Row {
    const char *note;
    const char *after;
    const char *loop;
    const char *stopped;
  } rows[] = {
      {"frame", kFrameScript, "while true do end\n",
       "[WARNING] Script frame (FRAME, window main) stopped: the run was asked to end while it ran.\r\n"},
      {"frame catching the stop", kFrameScript, "while true do pcall(function() while true do end end) end\n",
       "[WARNING] Script frame (FRAME, window main) stopped: the run was asked to end while it ran.\r\n"},
      {"init", kInitScript, "while true do end\n",
       "[WARNING] Script init (INIT, window main) stopped: the run was asked to end while it ran.\r\n"},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.note);
    HostRun run(DataLibrary::kKeyless);
    const std::string scene = MinimalSceneWith(r.after, std::string("sw_window.trace('looping on')\n") + r.loop);
    ASSERT_FALSE(scene.empty());
    run.WriteWork("looping.xml", scene);
    ASSERT_TRUE(run.Start("/nogui /benchmark_duration_ms=500 /benchmark_log_score /width=64 /height=64 /demofile=\"" +
                          run.Work() + "looping.xml\""));
    HWND window = run.WaitForWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    ASSERT_TRUE(run.WaitUntil("the script's loop",
                              [&] { return run.Log().find("[INFO] looping on\r\n") != std::string::npos; }))
        << run.Log();
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
    const std::string log = run.Log();
    EXPECT_NE(log.find(r.stopped), std::string::npos) << log;
    EXPECT_EQ(log.find("scripts failed"), std::string::npos) << "a close, not a failure\n" << log;
    EXPECT_NE(log.find("[INFO] Exit from Vexa Emberon."), std::string::npos) << log;
    EXPECT_FALSE(run.WorkHas("_vexa_emberon_scores.csv")) << "a close writes no row";
  }
}

// A scene of two windows: both render, each on its thread, and both publish
// the last run's figures (under one lock); the score row holds one window's
// whole renderer and version texts.
TEST(Host, TwoWindowsRenderAndTheScoreRowHoldsWholeTexts) {
  HostRun run(DataLibrary::kKeyless);
  const std::string scene = MinimalSceneWith(
      "display_waitscreen=\"1\" />\n",
      "  <window name=\"second\" title=\"Second window\" width=\"96\" height=\"64\" />\n"
      "  <script name=\"second_frame\" window=\"second\" stage=\"FRAME\"><![CDATA[\n"
      "sw_window.clear(0.2, 0.6, 0.2, 1)\n  ]]></script>\n");
  ASSERT_FALSE(scene.empty());
  run.WriteWork("two_windows.xml", scene);
  EXPECT_EQ(run.Run("/nogui /benchmark_duration_ms=1000 /benchmark_log_score /width=64 /height=64 /demofile=\"" +
                        run.Work() + "two_windows.xml\""),
            0)
      << run.Log();
  const std::string log = run.Log();
  EXPECT_NE(log.find("] XML scene loaded: 2 window(s)"), std::string::npos) << log;
  size_t ends = 0;
  for (size_t at = 0; (at = log.find("] # frames rendered: ", at)) != std::string::npos; ++at)
    ++ends;
  EXPECT_EQ(ends, 2u) << log;
  const std::string scores = ReadFile(run.Work() + "_vexa_emberon_scores.csv");
  ASSERT_EQ(CountLines(scores), 2) << scores;
  const std::string row = scores.substr(scores.find('\n') + 1);
  const std::string model = "- OpenGL renderer model: ";
  const size_t at = log.find(model);
  ASSERT_NE(at, std::string::npos) << log;
  const std::string renderer = log.substr(at + model.size(), log.find("\r\n", at) - at - model.size());
  const std::string field = renderer.find(',') != std::string::npos ? "\"" + renderer + "\"" : renderer;
  EXPECT_EQ(row.rfind("GPU core burner (Varaz Udidi)," + field + ",4.5,64,64,NO,Off,1000,0,", 0), 0u) << row;
}

// A scene file dropped on the window of a running test (GUI-less), by the
// program's test hand once the window renders. A file that cannot start is
// refused while the test runs on; one that passes that check but then does
// not start leaves nothing running, and the program ends instead of idling
// without a window; a good one replaces the test.
TEST(Host, ADroppedSceneStartsOrIsRefusedCleanly) {
  struct Row {
    const char *note;
    std::string dropped;
    int exitCode;
    std::vector<const char *> present, absent;
    int scoreRows;
  } rows[] = {
      {"broken after its root element", "<shadewright><window name='a'>", 0,
       {"[WARNING] Scene file ", "dropped.xml not started: ", "[ERROR] Unable to start the 3D test.\r\n",
        "[Benchmark_Score] - test: Vexa Emberon - minimal scene - Score: "},
       {"Unable to load the XML demo file."}, 1},
      {"without windows", "<shadewright></shadewright>", 2,
       {"[ERROR] Unable to load the XML demo file.\r\n", "[ERROR] Unable to start the 3D test.\r\n"},
       {"[Benchmark_Score]"}, 0},
      {"another scene", MinimalSceneWith("title=\"", "Dropped scene - "), 0,
       {"[Benchmark_Score] - test: Dropped scene - Vexa Emberon - minimal scene - Score: "},
       {"test: Vexa Emberon - minimal scene - Score:", "Unable to start the 3D test."}, 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.note);
    HostRun run(DataLibrary::kKeyless, "host_drop_files.exe");
    run.WriteWork("dropped.xml", r.dropped);
    ScopedEnvironment drop("VEXA_TEST_DROP_FILES", (run.Work() + "dropped.xml").c_str());
    EXPECT_EQ(run.Run("/nogui /benchmark_duration_ms=1000 /benchmark_log_score /width=64 /height=64" +
                          run.MinimalScene(kLongWarmUp)),
              r.exitCode)
        << run.Log();
    const std::string log = run.Log();
    for (const char *line : r.present)
      EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char *line : r.absent)
      EXPECT_EQ(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_EQ(CountLines(ReadFile(run.Work() + "_vexa_emberon_scores.csv")), r.scoreRows ? 1 + r.scoreRows : 0);
  }
}

// The screen's pixels of a rectangle (screen coordinates; RGBA rows from
// the top), read through the screen's device context.
std::vector<unsigned char> ReadScreen(POINT origin, int w, int h);
std::vector<unsigned char> ReadDc(HWND window, POINT origin, int w, int h);

// The read-back cases keep their window above the other cases' windows (the
// cases that read nothing run beside them): a window's pixels on the screen
// are whatever lies on top there.
void KeepOnTop(HWND window) {
  SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

std::vector<unsigned char> ReadClient(HWND window, int *width, int *height) {
  KeepOnTop(window);
  RECT client = {};  // a window that is gone reads as nothing
  POINT origin = {0, 0};
  if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
    client = {};
  *width = client.right;
  *height = client.bottom;
  return ReadScreen(origin, client.right, client.bottom);
}

// The pixels of `window` from its own device context (a layered window's
// surface, which the screen's device context does not show under Wine).
std::vector<unsigned char> ReadWindow(HWND window, int w, int h);

std::vector<unsigned char> ReadScreen(POINT origin, int w, int h) { return ReadDc(nullptr, origin, w, h); }

std::vector<unsigned char> ReadWindow(HWND window, int w, int h) {
  KeepOnTop(window);
  return ReadDc(window, {0, 0}, w, h);
}

std::vector<unsigned char> ReadDc(HWND window, POINT origin, int w, int h) {
  if (w <= 0 || h <= 0)
    return {};
  HDC dc = window != nullptr ? GetWindowDC(window) : GetDC(nullptr);
  std::vector<unsigned char> rgba = test_support::ReadDcPixels(dc, origin.x, origin.y, w, h);
  ReleaseDC(window, dc);
  return rgba;
}

bool IsRed(const unsigned char *p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }

// Red pixels from the left edge along row `y`.
int RedRun(const std::vector<unsigned char> &rgba, int width, int y) {
  int x = 0;
  while (x < width && IsRed(&rgba[(static_cast<size_t>(y) * width + x) * 4]))
    ++x;
  return x;
}

TEST(Host, WaitScreenShowsTheHalfBarWhileTheSceneInitialises) {
  HostRun run(DataLibrary::kKeyless);
  ASSERT_TRUE(run.Start("/nogui /benchmark_duration_ms=1000 /width=240 /height=120" +
                        run.MinimalScene(kHoldAtHalf)));
  HWND window = run.WaitForWindow();
  ASSERT_NE(window, nullptr) << run.Log();
  // The scene's init holds 2 s at 50 %: the bar spans half the width, 20
  // pixels high across the middle.
  int width = 0, height = 0, run50 = 0;
  std::vector<unsigned char> pixels;
  test_support::Patience patience("the wait screen's bar");
  while (IsWindow(window) && patience.goOn(run.LogSize())) {
    pixels = ReadClient(window, &width, &height);
    run50 = width > 0 ? RedRun(pixels, width, height / 2) : 0;
    if (run50 > 0)
      break;
    Sleep(50);
  }
  ASSERT_EQ(width, 240);
  ASSERT_EQ(height, 120);
  EXPECT_NEAR(run50, 120, 1) << "red run along the middle row";
  EXPECT_EQ(RedRun(pixels, width, height / 2 - 10), run50) << "the bar's top row";
  EXPECT_EQ(RedRun(pixels, width, height / 2 + 9), run50) << "the bar's bottom row";
  EXPECT_EQ(RedRun(pixels, width, height / 2 - 12), 0) << "above the bar";
  EXPECT_EQ(RedRun(pixels, width, height / 2 + 12), 0) << "below the bar";
  const unsigned char *corner = &pixels[0];
  EXPECT_LT(corner[0] + corner[1] + corner[2], 30) << "black around the bar";
  // The caption (yellow) above the bar.
  int yellow = 0;
  for (int y = height / 2 - 40; y < height / 2 - 20; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char *p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
      yellow += p[0] > 150 && p[1] > 150 && p[2] < 80;
    }
  EXPECT_GT(yellow, 20) << "the caption";
  stbi_write_png(BesideTests("host_wait_screen.png").c_str(), width, height, 4, pixels.data(), width * 4);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
}

// The window's title once its render loop has run a second (the frame rate
// in it), read from the window structure: asking the window would wait for
// the program's busy UI thread.
bool TitleShowsFrameRate(HWND window) {
  WCHAR title[256] = L"";
  InternalGetWindowText(window, title, 256);
  return std::wcsstr(title, L"FPS, ") != nullptr;
}

// Start and close by the window's close box at varied moments, in a 64x64
// window: at once, twice a little later (the engine's start, the scene's
// compile and init), once the title shows the frame rate (frames and title
// updates running) and a little after that. The minimal scene (a data
// library without the catalogue's scenes), whose init and frames cost
// little; the first cycle of each ten closes the catalogue's fur scene
// during its init (its layer textures take seconds). Four cases of five
// cycles each.
void StartAndCloseCycles(int first, int count) {
  HostRun minimal(DataLibrary::kKeyless), catalogue;
  const std::string minimalScene = minimal.MinimalScene();
  for (int cycle = first; cycle < first + count; ++cycle) {
    SCOPED_TRACE(cycle);
    const bool fur = cycle % 10 == 0;
    HostRun &run = fur ? catalogue : minimal;
    ASSERT_TRUE(run.Start("/nogui /width=64 /height=64" + (fur ? std::string(" /test3d_name=1000") : minimalScene)));
    HWND window = run.WaitForWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    const int moment = cycle % 5;
    if (moment == 1 || moment == 2)
      Sleep(static_cast<DWORD>(moment * 300));
    if (moment >= 3) {
      ASSERT_TRUE(run.WaitUntil("the frame rate in the title", [&] { return TitleShowsFrameRate(window); }))
          << run.Log();
      Sleep(static_cast<DWORD>((moment - 3) * 500));
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(run.Wait(), 0) << run.Log();
    EXPECT_NE(run.Log().find("[INFO] Exit from Vexa Emberon."), std::string::npos);
    EXPECT_NE(run.Log().find(fur ? "Fur Test (GL3)" : "minimal scene"), std::string::npos) << run.Log();
  }
  EXPECT_FALSE(minimal.WorkHas("_vexa_emberon_scores.csv")) << "stress runs write no row";
  EXPECT_FALSE(catalogue.WorkHas("_vexa_emberon_scores.csv")) << "stress runs write no row";
}

TEST(Host, StartAndCloseCyclesOneToFiveEndWithoutAHang) { StartAndCloseCycles(0, 5); }
TEST(Host, StartAndCloseCyclesSixToTenEndWithoutAHang) { StartAndCloseCycles(5, 5); }
TEST(Host, StartAndCloseCyclesElevenToFifteenEndWithoutAHang) { StartAndCloseCycles(10, 5); }
TEST(Host, StartAndCloseCyclesSixteenToTwentyEndWithoutAHang) { StartAndCloseCycles(15, 5); }

// ---------------------------------------------------------------- the main dialog

// Unattended runs close a modal dialog after VEXA_EMBERON_UNATTENDED ms. The
// dialog cases close theirs themselves: the longest time the programs take
// (600000) is only for a case that fails half-way, and a loaded machine
// never reaches it.
class DialogTime : public ScopedEnvironment {
public:
  DialogTime() : ScopedEnvironment("VEXA_EMBERON_UNATTENDED", "600000") {}
};

const char kSmallConf[] =
    "<?xml version=\"1.0\"?>\n<emberon>\n\t<config \n\t\ttest_name=\"GPU core burner (Varaz Udidi)\"\n"
    "\t\twidth=\"160\"\n\t\theight=\"100\"\n\t\tantialiasing=\"Off\"\n\t/>\n</emberon>";

void Click(HWND dialog, int control) {
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

bool StartButtonsEnabled(HWND dialog) {
  return IsWindowEnabled(GetDlgItem(dialog, 1029)) && IsWindowEnabled(GetDlgItem(dialog, 1035));
}

void SavePng(const std::string &name, const std::vector<unsigned char> &rgba, int w, int h) {
  stbi_write_png(BesideTests(name.c_str()).c_str(), w, h, 4, rgba.data(), w * 4);
}

TEST(HostDialog, ShowsItsListsAndIsCapturedThenClosesWithConf) {
  DialogTime time;
  HostRun run;
  run.WriteWork("conf.xml", kSmallConf);
  ASSERT_TRUE(run.Start(""));
  HWND dialog = run.WaitForDialog();
  ASSERT_NE(dialog, nullptr) << run.Log();
  char title[64] = "";
  GetWindowTextA(dialog, title, sizeof title);
  EXPECT_STREQ(title, "Vexa Emberon v3.3.0");
  struct Row {
    int control;
    int count;
    int selected;
  } rows[] = {{1033, 16, 2}, {1036, 4, 0}, {1030, 38, 0}, {1032, 4, 0}};
  for (const Row &r : rows) {
    EXPECT_EQ(SendDlgItemMessageA(dialog, r.control, CB_GETCOUNT, 0, 0), r.count) << r.control;
    EXPECT_EQ(SendDlgItemMessageA(dialog, r.control, CB_GETCURSEL, 0, 0), r.selected) << r.control;
  }
  // 160x100 is not in the list: "Custom" with both edits enabled.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1006)));
  EXPECT_EQ(GetDlgItemInt(dialog, 1006, nullptr, FALSE), 160u);
  EXPECT_EQ(GetDlgItemInt(dialog, 1007, nullptr, FALSE), 100u);
  EXPECT_TRUE(StartButtonsEnabled(dialog));
  // Not a black window once painted (a loaded machine paints late): the
  // background bitmap and the button faces.
  RECT r;
  ASSERT_TRUE(GetWindowRect(dialog, &r));
  std::vector<unsigned char> pixels;
  int dark = 0;
  test_support::Patience patience("the dialog's paint");
  do {
    Sleep(200);
    pixels = ReadWindow(dialog, r.right - r.left, r.bottom - r.top);
    dark = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
      dark += pixels[i] + pixels[i + 1] + pixels[i + 2] < 30;
  } while (dark >= static_cast<int>(pixels.size() / 4 / 2) && patience.goOn(run.LogSize()));
  SavePng("host_main_dialog.png", pixels, r.right - r.left, r.bottom - r.top);
  EXPECT_LT(dark, static_cast<int>(pixels.size() / 4 / 2)) << "mostly black";
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  EXPECT_NE(run.ProgramConf().find("test_name=\"GPU core burner (Varaz Udidi)\""), std::string::npos)
      << run.ProgramConf();
}

TEST(HostDialog, DataLibraryErrorBoxesAreLoggedAndLeaveTheButtonsEnabled) {
  struct Row {
    DataLibrary library;
    const char *line;
  } rows[] = {
      {DataLibrary::kNone, "[ERROR] FATAL ERROR: unable to load emberon data library.\r\n"},
      {DataLibrary::kPartial, "[ERROR] FATAL ERROR: unable to load emberon data pointers.\r\n"},
  };
  DialogTime time;
  for (const Row &row : rows) {
    HostRun run(row.library);
    run.WriteWork("conf.xml", kSmallConf);
    ASSERT_TRUE(run.Start(""));
    HWND dialog = run.WaitForDialog();
    ASSERT_NE(dialog, nullptr) << run.Log();
    Click(dialog, 1035);
    EXPECT_TRUE(run.WaitUntil(row.line, [&] { return run.Log().find(row.line) != std::string::npos; })) << run.Log();
    EXPECT_TRUE(run.WaitUntil("the start buttons", [&] { return StartButtonsEnabled(dialog); }));
    EXPECT_EQ(run.FindClass("ShadewrightWindowClass"), nullptr);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
  }
}

TEST(HostDialog, BenchmarkShowsTheScoreScreenAndACloseWritesNoRow) {
  DialogTime time;
  HostRun run(DataLibrary::kKeyless);
  run.WriteWork("conf.xml", kSmallConf);
  ASSERT_TRUE(run.Start("/benchmark_duration_ms=1000 /benchmark_log_score" + run.MinimalScene()));
  HWND dialog = run.WaitForDialog();
  ASSERT_NE(dialog, nullptr) << run.Log();
  Click(dialog, 1035);
  HWND window = run.WaitForWindow();
  ASSERT_NE(window, nullptr) << run.Log();
  EXPECT_FALSE(StartButtonsEnabled(dialog)) << "off while the test runs";
  // Where no other case's window lies over it: the screen shows whatever
  // window X put on top last, which Wine's own order does not know.
  test_support::PlaceOnTopAlone(window);
  // The progress bar (green, along an edge) shows while the benchmark
  // runs and is gone on the score screen, which then stays: three of its
  // frames (the centre's colour pulses from frame to frame) pass and the
  // window is still there. The picture's change is the progress.
  const int kScoreFrames = 3;
  int w = 0, h = 0, scoreFrames = 0;
  bool barSeen = false;
  uint32_t centre = 0;
  std::vector<unsigned char> pixels;
  test_support::Patience patience("the score screen's frames");
  while (IsWindow(window) && scoreFrames < kScoreFrames && patience.goOn(centre)) {
    pixels = ReadClient(window, &w, &h);
    if (w <= 0 || h <= 0)
      continue;
    int green = 0;
    for (int y : {10, h - 10})
      for (int x = 0; x < w; ++x) {
        const unsigned char *p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
        green += p[1] > 180 && p[0] < 100 && p[2] < 100;
      }
    const unsigned char *c = &pixels[(static_cast<size_t>(h / 2) * w + w / 2) * 4];
    const uint32_t now = c[0] << 16 | c[1] << 8 | c[2];
    if (green > w / 4)
      barSeen = true;
    else if (barSeen && now != centre)
      ++scoreFrames;
    centre = now;
    Sleep(50);
  }
  EXPECT_TRUE(barSeen) << patience.why();
  EXPECT_EQ(scoreFrames, kScoreFrames) << patience.why();
  EXPECT_TRUE(IsWindow(window)) << "the score screen waits for the user";
  EXPECT_EQ(run.Log().find("[Benchmark_Score]"), std::string::npos) << "never stop-demo";
  ASSERT_EQ(w, 160);
  SavePng("host_score_screen.png", pixels, w, h);
  int white = 0;  // the score screen's text
  for (size_t i = 0; i < pixels.size(); i += 4)
    white += pixels[i] > 200 && pixels[i + 1] > 200 && pixels[i + 2] > 200;
  EXPECT_GT(white, 50);
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(run.WaitUntil("the window's end and the start buttons",
                            [&] { return StartButtonsEnabled(dialog) && !IsWindow(window); }));
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  EXPECT_FALSE(run.WorkHas("_vexa_emberon_scores.csv")) << "no completed benchmark, no row";
}

// A scene file dropped on the running test's window that then cannot start:
// nothing runs any more, and RUN and BENCHMARK are usable again.
TEST(HostDialog, ADroppedSceneThatCannotStartLeavesTheButtonsUsable) {
  DialogTime time;
  HostRun run(DataLibrary::kKeyless, "host_drop_files.exe");
  run.WriteWork("conf.xml", kSmallConf);
  run.WriteWork("dropped.xml", "<shadewright></shadewright>");
  ScopedEnvironment drop("VEXA_TEST_DROP_FILES", (run.Work() + "dropped.xml").c_str());
  ASSERT_TRUE(run.Start("/benchmark_duration_ms=1000" + run.MinimalScene(kLongWarmUp)));
  HWND dialog = run.WaitForDialog();
  ASSERT_NE(dialog, nullptr) << run.Log();
  Click(dialog, 1035);
  EXPECT_TRUE(run.WaitUntil("the refused start",
                            [&] { return run.Log().find("[ERROR] Unable to start the 3D test.") != std::string::npos; }))
      << run.Log();
  EXPECT_TRUE(run.WaitUntil("the start buttons", [&] { return StartButtonsEnabled(dialog); })) << run.Log();
  EXPECT_EQ(run.FindClass("ShadewrightWindowClass"), nullptr);
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
}

// A custom size that conf.xml would refuse at the next start is refused at
// once, with a box owned by the dialog; nothing starts and conf.xml keeps the
// size it had.
TEST(HostDialog, ACustomSizeAboveTheLimitIsRefused) {
  DialogTime time;
  HostRun run;
  run.WriteWork("conf.xml", kSmallConf);
  ASSERT_TRUE(run.Start(""));
  HWND dialog = run.WaitForDialog();
  ASSERT_NE(dialog, nullptr) << run.Log();
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, 1006))) << "Custom, with both edits";
  SetDlgItemTextA(dialog, 1006, "20000");
  Click(dialog, 1035);
  EXPECT_TRUE(run.WaitUntil("the refused size",
                            [&] {
                              return run.Log().find("[ERROR] The custom resolution must be 1 to 16384 pixels wide "
                                                    "and high.\r\n") != std::string::npos;
                            }))
      << run.Log();
  EXPECT_TRUE(run.WaitUntil("the start buttons", [&] { return StartButtonsEnabled(dialog); }));
  EXPECT_EQ(run.FindClass("ShadewrightWindowClass"), nullptr);
  EXPECT_EQ(run.Log().find("XML scene loaded"), std::string::npos) << run.Log();
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  EXPECT_NE(run.ProgramConf().find("width=\"160\""), std::string::npos) << run.ProgramConf();
}

// A benchmark whose frame script never returns: the 3D window's close
// stops it, the start buttons come back and the dialog closes as usual.
TEST(HostDialog, AFrameThatRunsOnIsStoppedByTheWindowsClose) {
  DialogTime time;
  HostRun run(DataLibrary::kKeyless);
  run.WriteWork("conf.xml", kSmallConf);
  const std::string scene = MinimalSceneWith(kFrameScript, "sw_window.trace('looping on')\nwhile true do end\n");
  ASSERT_FALSE(scene.empty());
  run.WriteWork("looping.xml", scene);
  ASSERT_TRUE(run.Start("/benchmark_duration_ms=500 /benchmark_log_score /demofile=\"" + run.Work() + "looping.xml\""));
  HWND dialog = run.WaitForDialog();
  ASSERT_NE(dialog, nullptr) << run.Log();
  Click(dialog, 1035);
  HWND window = run.WaitForWindow();
  ASSERT_NE(window, nullptr) << run.Log();
  ASSERT_TRUE(run.WaitUntil("the script's loop",
                            [&] { return run.Log().find("[INFO] looping on\r\n") != std::string::npos; }))
      << run.Log();
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(run.WaitUntil("the window's end and the start buttons",
                            [&] { return StartButtonsEnabled(dialog) && !IsWindow(window); }))
      << run.Log();
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
  EXPECT_NE(run.Log().find("[WARNING] Script frame (FRAME, window main) stopped: the run was asked to end while it "
                           "ran.\r\n"),
            std::string::npos)
      << run.Log();
  EXPECT_FALSE(run.WorkHas("_vexa_emberon_scores.csv")) << "a close writes no row";
}

// Twenty RUN or BENCHMARK starts closed by the 3D window's close box, in two
// dialog sessions of ten, in a 64x64 window: the minimal scene (a data
// library without the selected test's scene), whose init and frames cost
// little.
void DialogCycles(int first, int count) {
  DialogTime time;
  HostRun run(DataLibrary::kKeyless);
  run.WriteWork("conf.xml",
                "<?xml version=\"1.0\"?>\n<emberon>\n\t<config \n\t\ttest_name=\"\"\n\t\twidth=\"64\"\n"
                "\t\theight=\"64\"\n\t\tantialiasing=\"Off\"\n\t/>\n</emberon>");
  ASSERT_TRUE(run.Start(run.MinimalScene()));
  HWND dialog = run.WaitForDialog();
  ASSERT_NE(dialog, nullptr) << run.Log();
  for (int cycle = first; cycle < first + count; ++cycle) {
    SCOPED_TRACE(cycle);
    Click(dialog, cycle % 2 == 0 ? 1029 : 1035);
    HWND window = run.WaitForWindow();
    ASSERT_NE(window, nullptr) << run.Log();
    Sleep(static_cast<DWORD>((cycle % 3) * 300));
    PostMessageA(window, WM_CLOSE, 0, 0);
    ASSERT_TRUE(run.WaitUntil("the window's end and the start buttons",
                              [&] { return !IsWindow(window) && StartButtonsEnabled(dialog); }))
        << run.Log();
  }
  PostMessageA(dialog, WM_CLOSE, 0, 0);
  EXPECT_EQ(run.Wait(), 0) << run.Log();
}

TEST(HostDialog, StartAndCloseCyclesOneToTenWithoutAHang) { DialogCycles(0, 10); }
TEST(HostDialog, StartAndCloseCyclesElevenToTwentyWithoutAHang) { DialogCycles(10, 10); }

}  // namespace
