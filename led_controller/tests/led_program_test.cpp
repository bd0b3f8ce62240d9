// vexa-gtx-led-controller.exe as a process: a simulated machine named by a
// profile, the stand-in's call record as the oracle, the dialog worked
// through its window messages.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "led_resource_ids.h"
#include "test_support/progress_wait.h"
#include "test_support/run_program.h"

namespace {

struct RecordLine {
  double time = 0;
  unsigned long thread = 0;
  std::string call;
  int board = -1;
  unsigned value = 0;
  std::string status;
};

std::vector<RecordLine> ReadRecord(const std::string &path) {
  std::vector<RecordLine> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    RecordLine r;
    if (fields >> r.time >> r.thread >> r.call >> r.board >> r.value >> r.status)
      lines.push_back(r);
  }
  return lines;
}

std::vector<RecordLine> Sets(const std::vector<RecordLine> &record, unsigned value) {
  std::vector<RecordLine> out;
  for (const RecordLine &r : record)
    if (r.call == "NvAPI_GPU_SetIllumination" && r.value == value)
      out.push_back(r);
  return out;
}

// Waits for `ready`, polling every 50 ms (see progress_wait.h).
::testing::AssertionResult WaitFor(const std::function<bool()> &ready) {
  return test_support::WaitUntil("the program's state", ready, 50);
}

class LedProgram : public testing::Test {
public:
  std::string profile, record;
  test_support::ChildProcess process;

  void SetUp() override {
    const std::string base =
        test_support::BesideTests("led_program_") + testing::UnitTest::GetInstance()->current_test_info()->name();
    profile = base + ".profile";
    record = base + ".record";
    DeleteFileA(record.c_str());
  }
  void TearDown() override {
    process.stop();
    DeleteFileA(profile.c_str());
    DeleteFileA(record.c_str());
  }

  // Starts the program on `profileText` (null: no profile) and returns its
  // dialog, or null.
  HWND Start(const char *profileText) {
    if (profileText)
      std::ofstream(profile) << profileText;
    if (!process.start("\"" + test_support::BesideTests(LED_CONTROLLER_EXE) + "\"", "",
                       {{"VEXA_GPU_PROFILE", profileText ? profile.c_str() : nullptr},
                        {"VEXA_GPU_CALL_RECORD", record.c_str()},
                        {"VEXA_EMBERON_UNATTENDED", "600000"}}))  // the test quits it
      return nullptr;
    HWND dialog = nullptr;
    WaitFor([&] {
      dialog = process.window("#32770", "Vexa GTX LED Ctlr");
      return dialog != nullptr || process.ended();
    });
    return dialog;
  }

  void SelectMode(HWND dialog, int mode) {
    HWND combo = GetDlgItem(dialog, IDC_LED_MODE);
    SendMessageA(combo, CB_SETCURSEL, mode, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LED_MODE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
  }

  // Posts "Quit"; the milliseconds until the process has ended (-1: not
  // within 5 s).
  double Quit(HWND dialog) {
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    if (!process.endsWithin(5000))
      return -1;
    QueryPerformanceCounter(&t1);
    return static_cast<double>(t1.QuadPart - t0.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
  }
};

TEST_F(LedProgram, UsageThenTemperatureModeSetTheLogoEachSecondAndQuitEndsWithinASecondAndAHalf) {
  HWND dialog = Start("load = 73\n[nvidia]\ndevice = 0x1180\nled = yes\nidle_temp = 40\ntemp_limit = 120\n"
                      "start_temp = 104\nheat_rate = 0.01\ncool_rate = 0.01\n");
  ASSERT_NE(dialog, nullptr);
  SelectMode(dialog, 1);  // GPU usage
  ASSERT_TRUE(WaitFor([&] { return Sets(ReadRecord(record), 73).size() >= 3; }));
  SelectMode(dialog, 2);  // GPU temperature: 104 degrees, clamped
  ASSERT_TRUE(WaitFor([&] { return Sets(ReadRecord(record), 100).size() >= 3; }));

  std::vector<RecordLine> usage = Sets(ReadRecord(record), 73);
  for (size_t i = 1; i < usage.size(); ++i) {
    EXPECT_GT(usage[i].time - usage[i - 1].time, 0.8);
    EXPECT_LT(usage[i].time - usage[i - 1].time, 1.5);
  }
  const unsigned long worker = usage.front().thread;

  // Quit while the worker sleeps: just after one of its cycles.
  const size_t count = ReadRecord(record).size();
  ASSERT_TRUE(WaitFor([&] { return ReadRecord(record).size() > count; }));
  Sleep(300);
  const double ms = Quit(dialog);
  std::printf("ended %.0f ms after Quit\n", ms);
  EXPECT_GE(ms, 0.0);
  EXPECT_LT(ms, 1500.0);
  EXPECT_EQ(process.exitCode(), 1u);

  // The driver session ends last, from the UI thread; the worker made no call after it.
  const std::vector<RecordLine> all = ReadRecord(record);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back().call, "NvAPI_Unload");
  EXPECT_NE(all.back().thread, worker);
}

TEST_F(LedProgram, StartsWithoutDriverLibraries) {
  HWND dialog = Start(nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(SendMessageA(GetDlgItem(dialog, IDC_LED_GPU_LIST), CB_GETCOUNT, 0, 0), 0);
  const double ms = Quit(dialog);
  EXPECT_GE(ms, 0.0);
  std::printf("ended %.0f ms after Quit\n", ms);
  EXPECT_EQ(process.exitCode(), 1u);
  EXPECT_TRUE(ReadRecord(record).empty());
}

}  // namespace
