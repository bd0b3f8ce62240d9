// The process's simulation, chosen through VEXA_GPU_PROFILE, and reads
// from several threads at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "sim_test_util.h"

namespace gpu_sensors {
namespace {

// Passed to MainControlCreate as its allocation callback. ADL expects callbacks to be __stdcall;
// on 32-bit Windows another convention would unbalance the stack.
void *__stdcall AdlAlloc(int size) { return std::malloc(size); }

// Reads the variable back from the process environment, where a reload may have rewritten it. On
// success the call returns the length without the terminator; when the buffer is too small it
// returns the size needed, so n < sizeof value rejects a value of 4096 characters or more. Unset,
// empty and too long all give an empty string.
std::string Variable() {
  char value[4096];
  const DWORD n = GetEnvironmentVariableA(kGpuProfileVariable, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value) : std::string();
}

// Sets the variable for one test and leaves the process without a profile.
class ProcessSim : public ::testing::Test {
 protected:
  // The simulation belongs to the process and outlives each test. The variable has to go before
  // the reload, because the reload reads it to decide whether there is a profile.
  void TearDown() override {
    SetEnvironmentVariableA(kGpuProfileVariable, nullptr);
    ReloadProcessGpuSim();
    ProcessGpuSim().SetTimeSource(SteadyTimeSource());
  }
  // Goes through the environment, as a real process would, so the variable must be set before the
  // reload. The result and the error text are those of ReloadProcessGpuSim.
  static bool Reload(const std::string &path, std::string *error) {
    SetEnvironmentVariableA(kGpuProfileVariable, path.c_str());
    return ReloadProcessGpuSim(error);
  }
};

TEST_F(ProcessSim, WithoutAProfileThereIsNoGpu) {
  SetEnvironmentVariableA(kGpuProfileVariable, nullptr);
  // Starts non-empty, so the check below shows that a successful reload clears old text.
  std::string error = "x";
  // An unset variable is a normal state and counts as success. The absence shows up in the ports:
  // Load fails, and Initialize then answers LibraryNotFound.
  EXPECT_TRUE(ReloadProcessGpuSim(&error));
  EXPECT_EQ(error, "");
  EXPECT_FALSE(ProcessGpuSim().HasProfile());
  EXPECT_FALSE(ProcessNvPort().Load());
  EXPECT_EQ(ProcessNvPort().Initialize(), NvStatus::LibraryNotFound);
  EXPECT_FALSE(ProcessAdlPort().Load());
  EXPECT_EQ(ProcessGpuProfileError(), "");
}

TEST_F(ProcessSim, TheNamedProfileIsLoaded) {
  std::string error;
  ASSERT_TRUE(Reload(ProfilePath("mixed.profile"), &error)) << error;
  // Three boards in all; the NVIDIA port lists two of them below, which leaves one for the ADL
  // port.
  EXPECT_EQ(ProcessGpuSim().BoardCount(), 3);
  ASSERT_TRUE(ProcessNvPort().Load());
  ASSERT_EQ(ProcessNvPort().Initialize(), NvStatus::Ok);
  NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus];
  std::uint32_t count = 0;
  ASSERT_EQ(ProcessNvPort().EnumPhysicalGpus(gpus, &count), NvStatus::Ok);
  EXPECT_EQ(count, 2u);
  ASSERT_TRUE(ProcessAdlPort().Load());

  // The clock can be replaced: readings follow it.
  FakeClock clock;
  // Set before the source is handed over, since the simulation counts its time from that moment:
  // 100 becomes second 0 and 110 becomes second 10.
  clock.now = 100;
  ProcessGpuSim().SetTimeSource(clock.Source());
  clock.now = 110;  // 10 s since the clock was set: full load since 5 s
  BoardReading r;
  ASSERT_TRUE(ProcessGpuSim().Reading(1, &r));
  EXPECT_DOUBLE_EQ(r.load, 100);
  // Five seconds of load at 1 degree per second on top of 36 give 41.
  EXPECT_NEAR(r.temperature, 36 + 5 * 1.0, 1e-9);
}

TEST_F(ProcessSim, ABadProfileIsReportedAndGivesNoGpu) {
  char dir[MAX_PATH], path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, dir), 0u);
  ASSERT_NE(GetTempFileNameA(dir, "gpu", 0, path), 0u);
  // GetTempFileNameA has already created the file, so this only fills it. Binary mode keeps the
  // line ends as written.
  std::FILE *f = std::fopen(path, "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("[nvidia]\nbus = 2\nfan_speed = 3\n", f);
  std::fclose(f);
  std::string error;
  EXPECT_FALSE(Reload(path, &error));
  // The message is built from the variable's name, the path and the parser's own text. The unknown
  // key stands on the third line written above.
  EXPECT_EQ(error, std::string("VEXA_GPU_PROFILE: ") + path + ": line 3: unknown key 'fan_speed'");
  EXPECT_EQ(ProcessGpuProfileError(), error);
  EXPECT_FALSE(ProcessGpuSim().HasProfile());
  EXPECT_FALSE(ProcessNvPort().Load());
  DeleteFileA(path);

  // This name was never created, so the failure comes from opening the file and the message
  // carries no line number.
  EXPECT_FALSE(Reload(std::string(path) + ".gone", &error));
  EXPECT_EQ(error, std::string("VEXA_GPU_PROFILE: ") + path + ".gone: cannot be opened");
}

TEST_F(ProcessSim, ARelativePathIsPassedOnInFull) {
  char cwd[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryA(MAX_PATH, cwd), 0u);
  std::FILE *f = std::fopen("relative-test.profile", "wb");
  ASSERT_NE(f, nullptr);
  // A bare section header is a complete profile: the defaults are enough for the ADL port to load.
  std::fputs("[amd]\n", f);
  std::fclose(f);
  std::string error;
  EXPECT_TRUE(Reload("relative-test.profile", &error)) << error;
  // The reload has put the full path back into the variable, so a later change of directory or a
  // child process started elsewhere still finds the same file.
  EXPECT_EQ(Variable(), std::string(cwd) + "\\relative-test.profile");
  EXPECT_TRUE(ProcessAdlPort().Load());
  DeleteFileA("relative-test.profile");
}

// VEXA_GPU_CALL_RECORD names a file that gets one line per recorded call.
TEST_F(ProcessSim, TheCallRecordGoesToTheNamedFile) {
  char dir[MAX_PATH], path[MAX_PATH];
  ASSERT_NE(GetTempPathA(MAX_PATH, dir), 0u);
  ASSERT_NE(GetTempFileNameA(dir, "rec", 0, path), 0u);
  // Only the unique name is wanted; the file found here later must come from the call record.
  DeleteFileA(path);
  SetEnvironmentVariableA(kGpuCallRecordVariable, path);
  std::string error;
  const bool loaded = Reload(ProfilePath("mixed.profile"), &error);
  // Cleared before the assertion, so a failed load can't leave the variable set for later tests.
  // The calls below are still recorded, because the name was picked up during the reload.
  SetEnvironmentVariableA(kGpuCallRecordVariable, nullptr);
  ASSERT_TRUE(loaded) << error;
  ASSERT_TRUE(ProcessNvPort().Load());
  ASSERT_EQ(ProcessNvPort().Initialize(), NvStatus::Ok);
  NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus];
  std::uint32_t count = 0;
  ASSERT_EQ(ProcessNvPort().EnumPhysicalGpus(gpus, &count), NvStatus::Ok);
  NvIlluminationBlock b{};
  NvIllumination p;
  p.gpuHandle = NvHandleBits(gpus[1]);
  p.value = 57;
  WriteNvIllumination(b.bytes, sizeof b.bytes, p);
  ASSERT_EQ(ProcessNvPort().SetIllumination(&b), NvStatus::Ok);

  // The record is read while the simulation is still using it, so lines must reach the file as the
  // calls happen and not only at the next reload.
  std::FILE *f = std::fopen(path, "rb");
  ASSERT_NE(f, nullptr);
  char text[512] = {};
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  DeleteFileA(path);
  ReloadProcessGpuSim();  // the variable is gone: no file from here on
  const std::string lines(text, n);
  const std::string thread = std::to_string(GetCurrentThreadId());
  // The fields from the thread id on are function, board, value and status. Initialize concerns no
  // board and shows -1; the illumination call shows board 1 and the value 57 set above. What
  // precedes the thread id is not checked.
  EXPECT_NE(lines.find("\t" + thread + "\tNvAPI_Initialize\t-1\t0\tOk\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\t" + thread + "\tNvAPI_GPU_SetIllumination\t1\t57\tOk\n"), std::string::npos) << lines;
}

// The monitor thread and render threads read the same boards at once while
// time moves on: every call succeeds and each thread sees the temperature
// only rise under full load, within its bounds.
TEST(GpuSimThreads, ConcurrentReadsAreConsistent) {
  // Atomic because the reader threads reach it through the time source while the main thread moves
  // it on.
  std::atomic<double> now{0};
  GpuProfile profile;
  std::string error;
  ASSERT_TRUE(LoadGpuProfileFile(ProfilePath("full-load.profile"), &profile, &error)) << error;
  GpuSim sim([&now] { return now.load(); });
  sim.Load(profile);
  ASSERT_EQ(sim.Nv().Initialize(), NvStatus::Ok);
  NvPhysicalGpuHandle gpus[kNvMaxPhysicalGpus];
  std::uint32_t count;
  ASSERT_EQ(sim.Nv().EnumPhysicalGpus(gpus, &count), NvStatus::Ok);
  ASSERT_TRUE(sim.Adl().Load());
  ASSERT_EQ(sim.Adl().MainControlCreate(AdlAlloc, 1), AdlStatus::Ok);

  std::atomic<bool> stop{false};
  std::atomic<int> failures{0};
  std::atomic<int> reads{0};
  auto reader = [&](bool nvidia) {
    // Local to each thread, so every reader checks the order of its own readings only; readings of
    // different threads may interleave freely.
    int last = -1000;
    while (!stop.load()) {
      ++reads;
      int temperature;
      if (nvidia) {
        NvThermalSettings t{};
        t.version = kNvThermalSettingsVersion;
        if (sim.Nv().GetThermalSettings(gpus[0], kNvThermalAllSensors, &t) != NvStatus::Ok) ++failures;
        // NVAPI gives whole degrees and ADL thousandths, so scaling lets both branches share the
        // bounds of 40000 to 70000, that is 40 to 70 degrees.
        temperature = t.sensor[0].currentTemp * 1000;
        NvUsagesBlock u{};
        NvInitBlock(u, kNvUsagesVersion);
        if (sim.Nv().GetUsages(gpus[0], &u) != NvStatus::Ok) ++failures;
      } else {
        AdlTemperature t{};
        t.size = sizeof t;
        if (sim.Adl().Od5TemperatureGet(0, 0, &t) != AdlStatus::Ok) ++failures;
        temperature = t.temperature;
        AdlPmActivity a{};
        a.size = sizeof a;
        if (sim.Adl().Od5CurrentActivityGet(0, &a) != AdlStatus::Ok || a.activityPercent != 100) ++failures;
      }
      if (temperature < last || temperature < 40000 || temperature > 70000) ++failures;
      last = temperature;
    }
  };
  std::vector<std::thread> threads;
  // Threads 0 and 2 read through NVAPI, 1 and 3 through ADL.
  for (int i = 0; i < 4; ++i) threads.emplace_back(reader, i % 2 == 0);
  for (int step = 1; step <= 400; ++step) {
    // 400 steps of 0.02 s bring the simulated time to 8 s, however long the loop really takes.
    now.store(step * 0.02);
    // Sleep(0) only yields; the 1 ms pause on every 40th step gives the readers time to run.
    Sleep(step % 40 == 0 ? 1 : 0);
  }
  stop.store(true);
  // The readers use sim and the counters by reference, so they must end before the totals are
  // judged and those locals go away.
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  // Guards against a pass in which the readers hardly ran.
  EXPECT_GT(reads.load(), 40);
  BoardReading r;
  ASSERT_TRUE(sim.Reading(0, &r));
  // After 8 s of full load the board has reached the upper bound the readers used.
  EXPECT_DOUBLE_EQ(r.temperature, 70);
}

}  // namespace
}  // namespace gpu_sensors
