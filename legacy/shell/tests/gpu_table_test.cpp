/*
 * Checks the GPU table from detection to the launcher's labels, with a scripted probe in place of
 * real hardware. Detection builds the table and makes a first poll; later polls bring the probe's
 * readings into the records and raise their peaks, and a reset starts the peaks again from the
 * present readings. A monitor thread can do the polling, so some tests check that it stops in
 * time, posts its message to a launcher window and lets readers see whole records. Each test sets
 * up the fake GPUs before detection, and a running thread has to end before the table it fills is
 * freed.
 */
#include "gpu_table.h"

#include "fake_gpu_probe.h"
#include "log_watch.h"
#include "test_support/progress_wait.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

struct TableFixture : ::testing::Test {
  AppState app;
  SystemInfo system;
  PrimaryGpuFacts primary;
  FakeGpuProbe probe;
  // The body runs before the members are destroyed, and also after a failed ASSERT, so app and
  // probe still exist while the thread that uses them is being stopped.
  ~TableFixture() override {
    StopGpuMonitorThread(app);
    // Only after the stop: the monitor thread writes into this table. Tests that never started a
    // thread or never filled the table come through here too, so both calls have to accept having
    // nothing to do.
    FreeGpuTable(app);
  }
};

// The highest level stands in the middle (1050, between 300 and 950), so a poll that simply took
// the first or the last level would fail the clock checks.
FakeGpu Amd(const char *name, int bus) {
  FakeGpu g;
  g.name = name;
  g.vendor = 0x1002;
  g.device = 0x6798;
  g.bus = bus;
  g.levels = {{0, 300, 150, 0.85f}, {0, 1050, 1500, 1.2f}, {0, 950, 1375, 1.1f}};
  return g;
}

// The vendor stays at the fake's default, which the record test below expects to read back as
// 0x10DE.
FakeGpu Nvidia(const char *name, int bus) {
  FakeGpu g;
  g.name = name;
  g.bus = bus;
  return g;
}

TEST_F(TableFixture, MixedVendorsAreSortedByBusAndLogged) {
  // The probe lists bus 3 before bus 1, so the expected order can only come from the sort: the GPU
  // on bus 1 ends at index 0 and is logged as GPU 1.
  probe.gpus = {Amd("Sim Radeon", 3), Nvidia("Sim GeForce", 1)};
  probe.gpus[0].subVendor = kPciSubVendorVexa;
  probe.gpus[0].subDevice = 0x5007;
  LogWatch log;
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  EXPECT_EQ(probe.sortCalls, 1);
  ASSERT_EQ(app.gpuCount, 2);
  EXPECT_STREQ(app.gpuInfo[0].name, "Sim GeForce");
  EXPECT_STREQ(app.gpuInfo[1].name, "Sim Radeon");
  EXPECT_EQ(app.gpuInfo[0].busId, 1);
  EXPECT_STREQ(system.renderer, "Primary Sim");
  EXPECT_STREQ(primary.glRenderer, "Sim Renderer") << "the probe context's renderer, for the submission";
  EXPECT_STREQ(system.systemMemoryText, "8192 MB");
  EXPECT_STREQ(app.gpuInfo[0].driverText, "R331.58 (9.18.13.3158 - r331_00)");
  // The degree sign is written as two adjacent literals because C is a hex digit: in one literal
  // the escape would run on and swallow it.
  for (const char *line : {"Main graphics card device ID: 1002-6798", "OpenGL: version 4.5 detected.",
                           "Max texture size supported (OpenGL): 16384x16384", "Max tessellation level: 64.0",
                           "Main graphics drivers: 9.18.13.3158 (2013-10-01)", "CPU speed: 3400 MHz",
                           "Detecting GPUs...", "Found 2 GPU(s).", "- GPU 1: Sim GeForce", "- GPU 2: Sim Radeon",
                           "  - Vexa model name: Vexa Ember 650 Inferno", "  - GPU temperature: 40\xB0" "C",
                           "  - GPU load: 10 %", "  - Fan speed: 30 %", "  - Fan speed: 1200 RPM",
                           "  - Current values of true clock speeds: 900 MHz (GPU) and 3000 MHz (memory)",
                           "  - Current GPU voltage (VDDC): 1.100 V",
                           "  - PState 1 - GPU clock: 900 MHz - memory clock: 3000 MHz - GPU voltage: 1.100V",
                           "  - Graphics driver: R331.58 (9.18.13.3158 - r331_00)"})
    EXPECT_TRUE(log.Has(line)) << line;
  EXPECT_FALSE(log.Has("GTX 600 series"));  // no boost data
  // The first poll: AMD takes the highest of its levels.
  EXPECT_EQ(app.gpuInfo[1].coreClock, 1050.0f);
  // The levels offer 150, 1500 and 1375 for the memory; the poll inside the detection call has
  // already taken 1500, as no separate poll is made here.
  EXPECT_EQ(app.gpuInfo[1].memoryClock, 1500.0f);
  EXPECT_FLOAT_EQ(app.gpuInfo[1].voltage, 1.2f);
  // 900 MHz times 32, divided by 1000, gives 28.8.
  EXPECT_FLOAT_EQ(app.gpuInfo[0].pixelFillRate, 900 * 32 * 0.001f);
}

TEST_F(TableFixture, AmdOnlyKeepsTheLibraryOrder) {
  // Bus 5 comes before bus 2 on purpose. With Amd() boards alone the sort must not run, so index 0
  // keeps the board on the higher bus.
  probe.gpus = {Amd("first", 5), Amd("second", 2)};
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  EXPECT_EQ(probe.sortCalls, 0);
  EXPECT_STREQ(app.gpuInfo[0].name, "first");
}

TEST_F(TableFixture, CatalystDriverText) {
  probe.primaryVendorCode = 2;
  probe.gpus = {Amd("a", 1)};
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  EXPECT_STREQ(system.driver, "Catalyst 13.11 - 13.251 (2013-10-01)");
  // A version text of "0" counts as unknown: the "13.11 - " part disappears and the driver version
  // moves up behind the name. The second detection runs on the same app without a free in between,
  // so it has to replace the first table.
  probe.catalyst = "0";
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  EXPECT_STREQ(system.driver, "Catalyst 13.251 (2013-10-01)");
}

TEST_F(TableFixture, NoGpuLeavesAnEmptyTable) {
  LogWatch log;
  // Finding nothing is reported as false and leaves a null table. Polling and resetting then fail
  // as well instead of touching the null pointer, while freeing still succeeds, and succeeds again
  // in the fixture's destructor.
  EXPECT_FALSE(DetectSystemAndGpus(probe, app, system, primary));
  EXPECT_EQ(app.gpuCount, 0);
  EXPECT_EQ(app.gpuInfo, nullptr);
  EXPECT_TRUE(log.Has("Found 0 GPU(s)."));
  EXPECT_FALSE(PollGpuSensors(probe, app));
  EXPECT_FALSE(ResetGpuSensorPeaks(probe, app));
  EXPECT_TRUE(FreeGpuTable(app));
}

TEST_F(TableFixture, PeaksFollowTheRunAndRestartAtAReset) {
  FakeGpu boost = Nvidia("Sim GTX 680", 1);
  boost.base = 1006;
  boost.boost = 1058;
  boost.powerTarget = 100;
  probe.gpus = {boost};
  LogWatch log;
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  // A reference into the table itself, so it shows each later poll, and it may be used only as
  // long as the table is neither freed nor rebuilt.
  GpuInfo &g = app.gpuInfo[0];
  EXPECT_EQ(g.hasBoostInfo, 1);
  EXPECT_TRUE(log.Has("  - GTX 600 series - GPU base clock: 1006MHz - GPU boost clock: 1058MHz - GPU power "
                      "target: 100.0 % TDP (195W)"));

  probe.gpus[0].trueCore = 1110;
  probe.gpus[0].powerPercent = 97;
  probe.gpus[0].temperature = 80;
  ASSERT_TRUE(PollGpuSensors(probe, app));
  // Every reading falls in the second poll. The current clock follows it down to 1006, while the
  // maxima must hold the first poll's 1110, 97 and 80.
  probe.gpus[0].trueCore = 1006;
  probe.gpus[0].powerPercent = 60;
  probe.gpus[0].temperature = 75;
  ASSERT_TRUE(PollGpuSensors(probe, app));
  EXPECT_EQ(g.coreClock, 1006.0f);
  EXPECT_EQ(g.coreClockMax, 1110.0f);
  EXPECT_EQ(g.powerPercentMax, 97.0f);
  EXPECT_EQ(g.temperatureMax, 80.0f);

  // A reset restarts the peaks at the present readings, not at zero: the temperature maximum drops
  // from 80 to 75, and 75 also becomes the run's start temperature.
  ASSERT_TRUE(ResetGpuSensorPeaks(probe, app));
  EXPECT_EQ(g.temperatureStart, 75.0f);
  EXPECT_EQ(g.temperatureMax, 75.0f);
  EXPECT_EQ(g.coreClockMax, 1006.0f);
  EXPECT_EQ(g.powerPercentMax, 60.0f);
}

TEST_F(TableFixture, FailedFanReadKeepsTheLastValue) {
  probe.gpus = {Nvidia("a", 1)};
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  // The fake would now report 99 but refuses the read. The poll as a whole still succeeds, and the
  // record keeps the 30 percent that the detection's poll stored.
  probe.gpus[0].fanReadable = false;
  probe.gpus[0].fanPercent = 99;
  ASSERT_TRUE(PollGpuSensors(probe, app));
  EXPECT_EQ(app.gpuInfo[0].fanPercent, 30.0f);
}

TEST_F(TableFixture, ThrottleIsTheGapToTheTrueClock) {
  probe.gpus = {Nvidia("a", 1)};
  // The fake's ordinary clock is 900 MHz, so a true clock of 850 leaves a gap of 50.
  probe.gpus[0].trueCore = 850;
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  EXPECT_EQ(app.gpuInfo[0].throttleMhz, 50.0f);
}

TEST_F(TableFixture, MonitorThreadPollsAndStopsWithinTwoPeriods) {
  probe.gpus = {Nvidia("a", 1)};
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  app.monitorPeriodMs = 300;
  // Detection has already polled, so the waits count from here and not from zero.
  const int before = probe.polls.load();
  ASSERT_TRUE(StartGpuMonitorThread(probe, app));
  EXPECT_TRUE(test_support::WaitUntil("two polls", [&] { return probe.polls.load() - before >= 2; }));
  // Unsigned subtraction of tick counts stays right even when the counter wraps during the stop.
  // The limit of 600 ms is two periods of 300.
  const DWORD start = GetTickCount();
  EXPECT_TRUE(StopGpuMonitorThread(app));
  EXPECT_LT(GetTickCount() - start, 600u);
  EXPECT_EQ(app.monitorThread, nullptr);
  const int after = probe.polls.load();
  // Longer than one period, so a thread that had survived the stop would have polled again and
  // changed the count.
  Sleep(400);
  EXPECT_EQ(probe.polls.load(), after);
  EXPECT_TRUE(StopGpuMonitorThread(app));  // nothing running: nothing to do
}

// The program starts the monitor thread before its launcher exists; the UI
// thread then sets the launcher (and may change the period) while the thread
// runs and reads both. No race detector exists for this target, so the
// fields' types are held here: plain ones would be a data race.
static_assert(std::is_same<decltype(AppState::mainDialog), std::atomic<HWND>>::value,
              "the launcher handle is written and read by two threads");
static_assert(std::is_same<decltype(AppState::monitorPeriodMs), std::atomic<int>>::value,
              "the monitor period is written and read by two threads");

TEST_F(TableFixture, RunningMonitorPostsToALauncherSetLater) {
  probe.gpus = {Nvidia("a", 1)};
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  app.monitorPeriodMs = 1;
  const int before = probe.polls.load();
  ASSERT_TRUE(StartGpuMonitorThread(probe, app));
  // These polls run with a null launcher handle: the thread has to keep polling and skip the
  // message until a launcher is set.
  ASSERT_TRUE(test_support::WaitUntil(
      "three polls without a launcher", [&] { return probe.polls.load() - before >= 3; },
      [&] { return probe.polls.load(); }, 1));

  // A plain hidden window is enough: posted messages land in the queue of the thread that created
  // it, where the test takes them out itself.
  HWND launcher = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(launcher, nullptr);
  app.mainDialog = launcher;
  MSG message;
  EXPECT_TRUE(test_support::WaitUntil(
      "the running monitor's message to the launcher",
      [&] {
        // Sleeps up to 100 ms but wakes as soon as a posted message arrives; the peek after it
        // then accepts only the monitor's message for this window.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
        return PeekMessageA(&message, launcher, kGpuRecordsUpdatedMessage, kGpuRecordsUpdatedMessage, PM_REMOVE) !=
               FALSE;
      },
      [&] { return probe.polls.load(); }, 0));
  // Cleared while the window still exists, so that the thread has no handle left to post to by the
  // time the window is destroyed.
  app.mainDialog = nullptr;
  bool stopped = false;
  // One stop waits for two periods, only 2 ms here, and returns false if the thread has not ended
  // by then, so it is asked again until it has.
  for (int attempt = 0; attempt < 2500 && !stopped; ++attempt)
    stopped = StopGpuMonitorThread(app);
  EXPECT_TRUE(stopped);
  DestroyWindow(launcher);
}

// Each poll gives every reading of a GPU the same new value, so the fields
// of one published record always agree with each other.
class SequenceProbe : public FakeGpuProbe {
public:
  std::atomic<int> sequence{0};
  // A plain float is enough: the detection's poll writes it before the monitor thread starts, and
  // afterwards only that thread uses it.
  float current = 0;  // the poll in progress (monitor thread)
  // The temperature read starts a new value and the usage and fan reads repeat it, so a poll must
  // read a GPU's temperatures first or its record would mix two values. Each call counts as one
  // poll, so a pass over two GPUs adds two.
  bool readGpuTemperatures(int, float *gpu, float *board, float *memory, float *psu) override {
    ++polls;
    current = static_cast<float>(++sequence);
    for (float *out : {gpu, board, memory, psu})
      if (out) *out = current;
    return true;
  }
  bool readGpuUsage(int, float *load, float *mc) override {
    if (load) *load = current;
    if (mc) *mc = current;
    return true;
  }
  bool readGpuFan(int, float *percent, float *rpm) override {
    if (percent) *percent = current;
    if (rpm) *rpm = current;
    return true;
  }
};

TEST(GpuRecords, ReadersSeeOnlyWholeRecordsWhileTheMonitorPublishes) {
  AppState app;
  SystemInfo system;
  PrimaryGpuFacts primary;
  SequenceProbe probe;
  // Listed in bus order, so index i holds bus i + 1, which the identity check in the loop relies
  // on.
  probe.gpus = {Nvidia("Board A", 1), Amd("Board B", 2)};
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  // The launcher's stand-in: the monitor thread posts to it.
  HWND launcher = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
  app.mainDialog = launcher;
  app.monitorPeriodMs = 1;
  ASSERT_TRUE(StartGpuMonitorThread(probe, app));

  // Reads for at least half a second and 50 polls (the polls are the
  // progress on a busy machine).
  int torn = 0, mismatched = 0, reads = 0;
  float first = -1, last = -1;
  GpuInfo g;
  const int pollsBefore = probe.polls.load();
  test_support::Patience patience("50 polls");
  for (;;) {
    if ((patience.elapsedMs() >= 500 && probe.polls.load() - pollsBefore >= 50) ||
        !patience.goOn(static_cast<uint64_t>(probe.polls.load())))
      break;
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(ReadGpuRecord(app, i, g));
      ++reads;
      const float t = g.temperature;
      // The maximum belongs to the same record as the reading, so even a peak below the current
      // temperature shows a half-written record.
      if (t != g.boardTemperature || t != g.memoryTemperature || t != g.psuTemperature || t != g.load ||
          t != g.memoryControllerLoad || t != g.fanPercent || t != g.fanRpm || g.temperatureMax < t)
        ++torn;
      // Name, bus and vendor do not change between polls; a difference here means that a record
      // was read from the wrong slot or was damaged.
      if (std::strcmp(g.name, i == 0 ? "Board A" : "Board B") != 0 || g.busId != i + 1 ||
          g.vendorId != (i == 0 ? 0x10DE : 0x1002))
        ++mismatched;
      if (first < 0) first = t;
      last = t;
    }
  }
  // A stop waits two periods (2 ms here): ask until the thread has ended.
  bool stopped = false;
  for (int attempt = 0; attempt < 2500 && !stopped; ++attempt)
    stopped = StopGpuMonitorThread(app);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(0, torn) << "of " << reads << " reads";
  EXPECT_EQ(0, mismatched);
  // The loop can also end because the patience ran out, so the poll count is checked on its own.
  EXPECT_GE(probe.polls.load() - pollsBefore, 20) << "the monitor polled at a high rate";
  EXPECT_GT(last, first) << "the reader saw new records";

  // The monitor thread told the launcher by posted messages; it never
  // touched the launcher's controls itself.
  MSG message;
  EXPECT_TRUE(PeekMessageA(&message, launcher, kGpuRecordsUpdatedMessage, kGpuRecordsUpdatedMessage, PM_REMOVE));
  DestroyWindow(launcher);
  FreeGpuTable(app);
}

TEST_F(TableFixture, RunSensorsGiveTheScoreColumns) {
  probe.gpus = {Nvidia("a", 1)};
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  RunResults results;
  RecordRunSensorsAtStart(results, app);
  EXPECT_EQ(results.gpuTempStart, 40.0f);
  // This lowers the clocks that the next poll reads. The result columns still show 900 and 3000,
  // the peaks from the detection's poll, while the end temperature is the latest reading, 66.
  probe.gpus[0].current = 0;  // clocks fall: the peak stays
  probe.gpus[0].temperature = 66;
  PollGpuSensors(probe, app);
  RecordRunSensorsEachSecond(results, app);
  RecordRunSensorsAtEnd(results, app);
  EXPECT_EQ(results.gpuClockMhz, 900.0f);
  EXPECT_EQ(results.memoryClockMhz, 3000.0f);
  EXPECT_EQ(results.gpuTempEnd, 66.0f);

  // Without a GPU table the recording calls must leave the results at zero rather than read a
  // missing first record.
  AppState empty;
  RunResults none;
  RecordRunSensorsAtStart(none, empty);
  RecordRunSensorsAtEnd(none, empty);
  EXPECT_EQ(none.gpuTempEnd, 0.0f);
}

// A stand-in for the launcher: the GPU labels and bars by their ids.
struct BarsWindow {
  HWND window = nullptr;
  BarsWindow() {
    window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    for (int id : {1145, 1147, 1149, 1151, 1156, 1158})
      CreateWindowA(PROGRESS_CLASSA, "", WS_CHILD, 0, 0, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    nullptr, nullptr);
    for (int id : {1146, 1148, 1150, 1152, 1153, 1154, 1157, 1159})
      CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 10, window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                    nullptr, nullptr);
  }
  // Destroying the parent also destroys the child controls, so their handles need not be kept.
  ~BarsWindow() { DestroyWindow(window); }
  std::string Text(int id) const {
    char text[128];
    GetDlgItemTextA(window, id, text, sizeof text);
    return text;
  }
  int Position(int id) const { return static_cast<int>(SendDlgItemMessageA(window, id, PBM_GETPOS, 0, 0)); }
};

TEST_F(TableFixture, LauncherBarsShowTheTableAndNAForMissingGpus) {
  BarsWindow bars;
  ASSERT_NE(bars.window, nullptr);
  // Both calls return false without a table, yet they still write: the labels turn to N/A and the
  // bars go to 0, so no old reading stays on the launcher.
  EXPECT_FALSE(ShowGpuNames(bars.window, app));
  EXPECT_FALSE(UpdateSensorBars(bars.window, app));
  EXPECT_EQ(bars.Text(1153), "GPU 1: N/A");
  EXPECT_EQ(bars.Text(1154), "GPU 2: N/A");
  for (int label : {1146, 1148, 1150, 1152})
    EXPECT_EQ(bars.Text(label), "N/A") << label;
  for (int bar : {1145, 1147, 1149, 1151})
    EXPECT_EQ(bars.Position(bar), 0) << bar;
  EXPECT_FALSE(UpdateSensorBars(nullptr, app));

  FakeGpu boost = Nvidia("Sim GTX 680", 1);
  boost.base = 1006;
  boost.boost = 1058;
  boost.powerTarget = 100;
  // Fractions just below the next whole number show that labels and bars cut instead of rounding:
  // 87.9 becomes 87, 61.5 becomes 61 and 99.9 becomes 99.
  boost.powerPercent = 87.9f;
  boost.temperature = 61.5f;
  boost.load = 99.9f;
  probe.gpus = {boost};
  ASSERT_TRUE(DetectSystemAndGpus(probe, app, system, primary));
  EXPECT_TRUE(ShowGpuNames(bars.window, app));
  EXPECT_TRUE(UpdateSensorBars(bars.window, app));
  EXPECT_EQ(bars.Text(1153), "GPU 1: Sim GTX 680");
  EXPECT_EQ(bars.Text(1154), "GPU 2: N/A");
  EXPECT_EQ(bars.Text(1146), "61\xB0" "C");
  EXPECT_EQ(bars.Text(1148), "99%");
  EXPECT_EQ(bars.Text(1157), "87 % TDP");
  EXPECT_EQ(bars.Position(1145), 61);
  EXPECT_EQ(bars.Position(1147), 99);
  EXPECT_EQ(bars.Position(1156), 87);
  EXPECT_EQ(bars.Text(1150), "N/A");
}

TEST(BoardModels, VexaTableHas21Names) {
  int found = 0;
  // Scans the whole block from 0x5000 to 0x50FF, so a name added or lost within it changes the
  // count. An id outside it gives null, not a substitute name.
  for (int id = 0x5000; id < 0x5100; ++id)
    found += VexaBoardModelName(id) != nullptr;
  EXPECT_EQ(found, 21);
  EXPECT_EQ(VexaBoardModelName(0x1234), nullptr);
}

}  // namespace
