// The LED controller in this process: the worker's cycle on simulated
// drivers, and dialog 129 driven from a helper thread while the test's
// thread runs LedControllerMain.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gpu_sim.h"
#include "sim_test_util.h"
#include "led_app.h"
#include "led_resource_ids.h"
#include "qvx.h"
#include "unattended.h"
#include "test_support/progress_wait.h"

using namespace gpu_sensors;

namespace {

// Runs the LED controller against simulated drivers at two levels: LedUpdateGpu called directly
// for one worker cycle, and the whole program, where RunDialog enters LedControllerMain on the
// test's thread while a helper thread works the real dialog and then posts "Quit". Results are
// read from g_ledApp, from the texts of the controls and from the simulator's call record, where
// the calls named here show value, board, time and thread. Tests without a dialog cover the choice
// of brightness per mode, number parsing and the resources.
const char kSet[] = "NvAPI_GPU_SetIllumination";

class LedAppTest : public testing::Test {
public:
  GpuSim sim;  // the steady clock: the worker runs in real time

  void SetUp() override {
    // The dialog stays until the test quits it.
    _putenv_s("VEXA_EMBERON_UNATTENDED", "60000");
    // The variable must already hold its new value when the settings are reloaded.
    unattended::ReloadForTests();
    QvxSetPorts(&sim.Nv(), &sim.Adl());
  }
  void TearDown() override {
    // Removed first: QvxStop still makes driver calls, and an observer set by a test refers to
    // local variables that are gone by now.
    sim.SetCallObserver(nullptr);
    QvxStop();
    FreeGpuSlots();
    QvxSetPorts(nullptr, nullptr);
  }

  void Load(const std::string &text) { LoadProfileText(sim, text); }

  // Copies the recorded brightness calls in order. The default of -2 stands for all boards;
  // otherwise only calls for the given board are returned.
  std::vector<SimCallRecord> Sets(int board = -2) {
    std::vector<SimCallRecord> out;
    for (const SimCallRecord &c : sim.CallRecord())
      if (std::strcmp(c.call, kSet) == 0 && (board == -2 || c.board == board))
        out.push_back(c);
    return out;
  }

  // Runs the program's entry on this thread while `driver` works the dialog
  // from another; the driver's end posts "Quit". Returns the milliseconds
  // from that post to the entry's return.
  double RunDialog(const std::function<void(HWND)> &driver) {
    std::atomic<bool> driverDone{false};
    // Needs no lock: the helper writes it, and this thread reads it only after join().
    std::chrono::steady_clock::time_point quitAt;
    std::thread helper([&] {
      // Shown once its initialisation is over.
      HWND dialog = nullptr;
      test_support::Patience patience("the dialog");
      while (!dialog && patience.goOn()) {
        // The window handle can be set before the dialog is shown, so visibility is tested as well
        // and the handle is dropped again until both hold.
        dialog = g_ledApp.dialog;
        if (!dialog || !IsWindowVisible(dialog)) {
          dialog = nullptr;
          Sleep(10);
        }
      }
      if (dialog)
        driver(dialog);
      else
        ADD_FAILURE() << "the dialog did not appear";
      // Taken before the post, so the measured time includes the delivery of the message.
      quitAt = std::chrono::steady_clock::now();
      // Posted, not sent: PostMessage returns at once, so the helper doesn't have to wait for the
      // dialog to handle its own closing.
      if (dialog)
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
      driverDone = true;
    });
    // Blocks until the dialog is closed, which is why the driver needs a thread of its own.
    EXPECT_EQ(LedControllerMain(GetModuleHandleA(nullptr), nullptr, const_cast<char *>(""), SW_SHOW), 1);
    // Taken before join() so that the end of the helper thread isn't counted as part of the
    // program's shutdown.
    const auto returned = std::chrono::steady_clock::now();
    helper.join();
    EXPECT_TRUE(driverDone);
    // The entry may return only after it has ended its worker and cleared the handle.
    EXPECT_EQ(g_ledApp.workerThread, nullptr);
    return std::chrono::duration<double, std::milli>(returned - quitAt).count();
  }
};

// The buffer starts zeroed, so a control that is missing or empty gives an empty string. Text
// beyond 255 characters is cut.
std::string ItemText(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// Waits for `ready`, polling every 20 ms (see progress_wait.h).
::testing::AssertionResult WaitFor(const std::function<bool()> &ready) {
  return test_support::WaitUntil("the dialog's state", ready, 20);
}

// CB_SETCURSEL doesn't raise CBN_SELCHANGE, so the notification is sent by hand as a user's click
// would cause it. SendMessage returns only when the dialog's thread has handled it, so the new
// selection is in effect afterwards.
void SelectItem(HWND dialog, int comboId, int item) {
  HWND combo = GetDlgItem(dialog, comboId);
  SendMessageA(combo, CB_SETCURSEL, item, 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

TEST(LedModeBrightness, EachModeAsksTheClampedReading) {
  // `sent` is the value after QvxLogoBrightnessValue: a temperature of 104 becomes 100, and a
  // usage of 57.8 becomes 57. Manual mode and an unknown mode must report that there is nothing to
  // set.
  const struct {
    int32_t mode;
    float usage, temperature;
    bool sets;
    uint32_t sent;
  } cases[] = {
      {kLedModeGpuUsage, 57.8f, 30.0f, true, 57},
      {kLedModeGpuTemperature, 20.0f, 104.0f, true, 100},
      {kLedModeGpuUsage, -3.0f, 50.0f, true, 0},
      {kLedModeGpuTemperature, 50.0f, -3.0f, true, 0},
      {kLedModeManual, 57.8f, 104.0f, false, 0},
      {7, 57.8f, 104.0f, false, 0},  // not a mode
  };
  for (const auto &c : cases) {
    float brightness = -1.0f;
    ASSERT_EQ(LedModeBrightness(c.mode, c.usage, c.temperature, &brightness), c.sets) << c.mode;
    if (c.sets) {
      EXPECT_EQ(QvxLogoBrightnessValue(brightness), c.sent) << c.mode;
    }
  }
}

TEST(LedManualValue, LeadingDecimalNumberAndItsDisplay) {
  // Parsing skips leading blanks and stops at the first character that doesn't belong to a plain
  // decimal number: "12abc" gives 12, "1e3" gives 1 and "0x1A" gives 0. Words such as "inf" and
  // "nan" give 0, so typed text can't bring in a value that isn't finite.
  const struct {
    const char *text;
    double value;
  } cases[] = {
      {"150", 150.0}, {"42.9", 42.9},   {" 7 %", 7.0},  {"-3", -3.0}, {"12abc", 12.0}, {"", 0.0},
      {"abc", 0.0},   {"inf", 0.0},     {"nan", 0.0},   {"0x1A", 0.0}, {".5", 0.5},     {"-", 0.0},
      {"1e3", 1.0},   {"99999999999999999999999999999999999999999999999999", 1e50},
  };
  for (const auto &c : cases)
    EXPECT_DOUBLE_EQ(LeadingDecimal(c.text), c.value) << c.text;
  EXPECT_DOUBLE_EQ(LeadingDecimal(nullptr), 0.0);

  // Display cuts towards zero, so -3.5 shows as -3. Values beyond the int range stop at its limits
  // and NaN shows as 0, because a plain cast would be undefined for them.
  const struct {
    float value;
    int shown;
  } shown[] = {{150.0f, 150}, {57.8f, 57}, {-3.5f, -3}, {1e30f, INT_MAX}, {-1e30f, INT_MIN},
               {std::numeric_limits<float>::infinity(), INT_MAX}, {std::nanf(""), 0}};
  for (const auto &c : shown)
    EXPECT_EQ(DisplayInt(c.value), c.shown) << c.value;
}

// One cycle of the worker for one GPU, per mode and machine.
struct CycleCase {
  const char *what;
  const char *profile;
  int32_t mode;
  float usage, temperature;  // what the slot shows after the cycle
  int sent;                  // brightness sent to board 0, -1: none
};

// Rows without start_temp expect 35, where the simulated board starts by itself. A failed reading
// counts as 0, so in usage mode the worker sends 0 and doesn't hold the last brightness. With
// failing Overdrive caps the version stays 0, and the board must still be read through Overdrive
// 5.
const CycleCase kCycleCases[] = {
    {"usage mode", "load = 57\n[nvidia]\ndevice = 0x1180\nled = yes\nstart_temp = 61\n", kLedModeGpuUsage, 57, 61, 57},
    {"temperature mode above 100", "load = 20\n[nvidia]\ndevice = 0x1180\nled = yes\nidle_temp = 40\n"
     "temp_limit = 120\nstart_temp = 104\n", kLedModeGpuTemperature, 20, 104, 100},
    {"manual mode leaves the LED", "load = 57\n[nvidia]\ndevice = 0x1180\nled = yes\n", kLedModeManual, 57, 35, -1},
    {"no LED: readings only", "load = 57\n[nvidia]\ndevice = 0x1180\n", kLedModeGpuUsage, 57, 35, -1},
    {"failed readings give 0 and send 0",
     "load = 57\n[nvidia]\ndevice = 0x1180\nled = yes\nfault = fail NvAPI_GPU_GetDynamicPstatesInfoEx\n"
     "fault = fail NvAPI_GPU_GetThermalSettings\n", kLedModeGpuUsage, 0, 0, 0},
    {"Overdrive 6 board", "load = 44\n[amd]\ndevice = 0x6798\noverdrive = 6\nstart_temp = 66\n", kLedModeGpuUsage,
     44, 66, -1},
    {"failing Overdrive caps: read through Overdrive 5",
     "load = 44\n[amd]\ndevice = 0x6798\nstart_temp = 66\nfault = fail ADL_Overdrive_Caps\n", kLedModeGpuUsage, 44,
     66, -1},
    {"Overdrive 5 temperature failing", "load = 44\n[amd]\ndevice = 0x6798\nstart_temp = 66\n"
     "fault = fail ADL_Overdrive5_Temperature_Get\n", kLedModeGpuTemperature, 44, 0, -1},
};

void PrintTo(const CycleCase &c, std::ostream *os) { *os << c.what; }

// Takes its setup and teardown from LedAppTest and adds only the table row.
class LedCycle : public LedAppTest, public testing::WithParamInterface<CycleCase> {};

TEST_P(LedCycle, ReadsAndDrivesTheLed) {
  const CycleCase &c = GetParam();
  double now = 0;
  sim.SetTimeSource([&now] { return now; });
  Load(c.profile);
  ASSERT_TRUE(QvxStart());
  // Comes after QvxStart because the slots are made for the GPUs it has found. TearDown frees
  // them.
  CreateGpuSlots();
  ASSERT_EQ(g_ledApp.slotCount, 1);
  // Set directly in the slot: no dialog and no worker thread exist here, so the single call below
  // is the whole cycle.
  g_ledApp.slots[0].mode = c.mode;
  LedUpdateGpu(0);
  EXPECT_FLOAT_EQ(g_ledApp.slots[0].usage, c.usage);
  EXPECT_FLOAT_EQ(g_ledApp.slots[0].temperature, c.temperature);
  const std::vector<SimCallRecord> sets = Sets();
  // -1 asks for no call at all, which is stricter than a call with brightness 0.
  if (c.sent < 0) {
    EXPECT_TRUE(sets.empty());
  } else {
    // Must be an ASSERT, since the next line reads the first element.
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].value, static_cast<uint32_t>(c.sent));
  }
  LedUpdateGpu(1);  // not a slot: nothing happens
  EXPECT_EQ(Sets().size(), sets.size());
}

INSTANTIATE_TEST_SUITE_P(Modes, LedCycle, testing::ValuesIn(kCycleCases),
                         [](const testing::TestParamInfo<CycleCase> &info) {
                           return "case" + std::to_string(info.index);
                         });

TEST_F(LedAppTest, AmdOnlyMachineShowsNoWithTheManualControlsDisabled) {
  // Warming slowly from 65 degrees (towards 68): whole degrees stay 65.
  Load("load = 40\n[amd]\ndevice = 0x6798\nidle_temp = 60\ntemp_limit = 80\nstart_temp = 65\n"
       "heat_rate = 0.001\n");
  RunDialog([&](HWND dialog) {
    // The worker's first readouts (temperature is written last).
    EXPECT_TRUE(WaitFor([&] { return ItemText(dialog, IDC_LED_GPU_TEMPERATURE) == "65 \xB0" "C"; }));
    EXPECT_EQ(ItemText(dialog, IDC_LED_GPU_USAGE), "40 %");
    EXPECT_EQ(ItemText(dialog, IDC_LED_SUPPORTED), "NO");
    EXPECT_EQ(ItemText(dialog, IDC_LED_GPU_LIST), "GPU0 : AMD Radeon HD 7970");
    EXPECT_EQ(ItemText(dialog, IDC_LED_MODE), "Manual");
    EXPECT_EQ(ItemText(dialog, IDC_LED_MANUAL_VALUE), "100");
    for (int id : {IDC_LED_MANUAL_GROUP, IDC_LED_MANUAL_VALUE, IDC_LED_APPLY})
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, id))) << id;
    // Apply does nothing for a GPU without LED.
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LED_APPLY, BN_CLICKED), 0);
  });
  // Checked after the program has ended, so it covers the worker's cycles as well as the click on
  // Apply.
  EXPECT_TRUE(Sets().empty());
}

TEST_F(LedAppTest, DialogTextsAndApplyingAboveTheRange) {
  Load("[nvidia]\ndevice = 0x1180\nname = GeForce GTX 680\nled = yes\nled_brightness = 30\n");
  RunDialog([&](HWND dialog) {
    char caption[64] = {};
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Vexa GTX LED Ctlr");
    EXPECT_EQ(ItemText(dialog, IDC_LED_PRODUCT), "Vexa Emberon GTX LED Controller");
    EXPECT_EQ(ItemText(dialog, IDC_LED_DESCRIPTION), "LED controller for NVIDIA GeForce GTX 600/700 series");
    // rfind with position 0 tests for a prefix; whatever follows it is left open.
    EXPECT_EQ(ItemText(dialog, IDC_LED_BUILD).rfind("Build:", 0), 0u);
    EXPECT_EQ(ItemText(dialog, IDC_LED_VERSION).rfind("v0.1.0", 0), 0u);
    EXPECT_EQ(ItemText(dialog, IDC_LED_GPU_LIST), "GPU0 : GeForce GTX 680");
    EXPECT_TRUE(WaitFor([&] { return ItemText(dialog, IDC_LED_SUPPORTED) == "YES"; }));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_LED_APPLY)));
    HWND modes = GetDlgItem(dialog, IDC_LED_MODE);
    // A failing ASSERT leaves only this lambda. RunDialog still posts "Quit" afterwards, so the
    // program ends normally.
    ASSERT_EQ(SendMessageA(modes, CB_GETCOUNT, 0, 0), 3);

    // The slot and the edit box keep the 150 as typed; the limit of 100 is applied only when the
    // value goes to the driver.
    SetDlgItemTextA(dialog, IDC_LED_MANUAL_VALUE, "150");
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LED_APPLY, BN_CLICKED), 0);
    EXPECT_FLOAT_EQ(g_ledApp.slots[0].manualBrightness, 150.0f);
    EXPECT_EQ(ItemText(dialog, IDC_LED_MANUAL_VALUE), "150");
    EXPECT_EQ(sim.LedBrightness(0), 100);
    ASSERT_FALSE(Sets().empty());
    EXPECT_EQ(Sets().back().value, 100u);
    EXPECT_EQ(Sets().back().thread, GetWindowThreadProcessId(dialog, nullptr));  // at once, on the UI thread
  });
}

// Per-GPU modes followed each second, then "Quit" while the worker sleeps:
// the program ends within 1.5 s, and the worker has ended before QVX lets
// go of the driver.
TEST_F(LedAppTest, ModesFollowEachSecondAndQuitEndsTheWorkerFirst) {
  // GPU1 starts at 104 degrees, above the brightness limit, and its slow heating and cooling rates
  // keep it there for the few seconds of the test. Each of its calls must therefore carry 100,
  // while GPU0 follows the load of 73.
  Load("load = 73\n"
       "[nvidia]\ndevice = 0x1180\nled = yes\n"
       "[nvidia]\ndevice = 0x1184\nled = yes\nidle_temp = 40\ntemp_limit = 120\nstart_temp = 104\n"
       "cool_rate = 0.01\nheat_rate = 0.01\n");
  // The test's own thread becomes the UI thread, because RunDialog calls the program's entry on
  // it. Brightness calls from another thread must be the worker's.
  std::atomic<unsigned long> uiThread{GetCurrentThreadId()};
  HANDLE worker = nullptr;
  // Two counters, so that the test can tell an unload that came too early from one that never
  // happened.
  std::atomic<int> unloads{0}, unloadsAfterWorkerEnded{0};
  sim.SetCallObserver([&](const SimCallRecord &c) {
    if (std::strcmp(c.call, kSet) == 0 && c.thread != uiThread && !worker)
      worker = OpenThread(SYNCHRONIZE, FALSE, c.thread);  // the worker is inside this call: alive
    if (std::strcmp(c.call, "NvAPI_Unload") == 0) {
      ++unloads;
      // A timeout of 0 only asks for the state: the handle is signalled once the thread has ended.
      // An open handle stays valid after that, whereas a bare thread id could be given to a new
      // thread.
      if (worker && WaitForSingleObject(worker, 0) == WAIT_OBJECT_0)
        ++unloadsAfterWorkerEnded;
    }
  });
  const double quitMs = RunDialog([&](HWND dialog) {
    SelectItem(dialog, IDC_LED_MODE, kLedModeGpuUsage);  // GPU0: usage
    // The mode box acts on the GPU selected in the list, so the order of these three selections
    // decides which slot gets which mode.
    SelectItem(dialog, IDC_LED_GPU_LIST, 1);
    SelectItem(dialog, IDC_LED_MODE, kLedModeGpuTemperature);  // GPU1: temperature
    // Three calls for each board give two intervals to measure.
    ASSERT_TRUE(WaitFor([&] { return Sets(0).size() >= 3 && Sets(1).size() >= 3; }));
    const std::vector<SimCallRecord> usage = Sets(0), temperature = Sets(1);
    for (size_t i = 0; i < usage.size(); ++i) {
      EXPECT_EQ(usage[i].value, 73u);
      if (i > 0) {
        // The worker sleeps about a second between cycles. The bounds leave room for the cycle
        // itself and for delays in scheduling.
        const double gap = usage[i].time - usage[i - 1].time;
        EXPECT_GT(gap, 0.8);
        EXPECT_LT(gap, 1.5);
      }
    }
    for (const SimCallRecord &c : temperature)
      EXPECT_EQ(c.value, 100u);
    // The worker sleeps now (its cycle takes a few milliseconds).
    const size_t before = Sets().size();
    // Well short of the one-second sleep, so no further call may appear, and "Quit" then arrives
    // while the worker is still sleeping.
    Sleep(300);
    EXPECT_EQ(Sets().size(), before);
  });
  EXPECT_LT(quitMs, 1500.0);
  EXPECT_EQ(unloads, 1);
  EXPECT_EQ(unloadsAfterWorkerEnded, 1);
  // Shows that the worker was really seen; without its handle the order of the two endings could
  // not have been tested.
  ASSERT_NE(worker, nullptr);
  CloseHandle(worker);
}

TEST_F(LedAppTest, ChangingTheGpuRefreshesItsReadoutsButNotTheModeBox) {
  Load("load = 30\n[nvidia]\ndevice = 0x1180\nled = yes\nstart_temp = 50\nheat_rate = 0.001\ncool_rate = 0.001\n"
       "[amd]\ndevice = 0x6798\nidle_temp = 60\ntemp_limit = 100\nstart_temp = 70\nheat_rate = 0.001\n");
  RunDialog([&](HWND dialog) {
    // Applied while GPU0 is still in manual mode, so that its slot holds a value different from
    // the 100 expected for GPU1.
    SetDlgItemTextA(dialog, IDC_LED_MANUAL_VALUE, "42");
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LED_APPLY, BN_CLICKED), 0);
    SelectItem(dialog, IDC_LED_MODE, kLedModeGpuUsage);
    EXPECT_TRUE(WaitFor([&] { return ItemText(dialog, IDC_LED_GPU_TEMPERATURE) == "50 \xB0" "C"; }));
    SelectItem(dialog, IDC_LED_GPU_LIST, 1);
    EXPECT_TRUE(WaitFor([&] { return ItemText(dialog, IDC_LED_GPU_TEMPERATURE) == "70 \xB0" "C"; }));
    EXPECT_EQ(ItemText(dialog, IDC_LED_SUPPORTED), "NO");
    // The manual value belongs to the slot: the 42 applied to GPU0 must not show up here.
    EXPECT_EQ(ItemText(dialog, IDC_LED_MANUAL_VALUE), "100");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_LED_APPLY)));
    EXPECT_EQ(ItemText(dialog, IDC_LED_MODE), "GPU usage");  // kept as it was
    // The box still reads "GPU usage", but selecting another GPU must not write that mode into its
    // slot.
    EXPECT_EQ(g_ledApp.slots[1].mode, kLedModeManual);
    SelectItem(dialog, IDC_LED_GPU_LIST, 0);
    EXPECT_EQ(ItemText(dialog, IDC_LED_SUPPORTED), "YES");
    EXPECT_EQ(ItemText(dialog, IDC_LED_MANUAL_VALUE), "42");
    // Switching away and back changes only what is shown; GPU0 keeps the mode chosen for it.
    EXPECT_EQ(g_ledApp.slots[0].mode, kLedModeGpuUsage);
  });
}

TEST_F(LedAppTest, NoGpuGivesAnEmptyListAndControlsThatDoNothing) {
  sim.Clear();
  RunDialog([&](HWND dialog) {
    EXPECT_EQ(SendDlgItemMessageA(dialog, IDC_LED_GPU_LIST, CB_GETCOUNT, 0, 0), 0);
    SetDlgItemTextA(dialog, IDC_LED_MANUAL_VALUE, "50");
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_LED_APPLY, BN_CLICKED), 0);
    // With no GPU there is no slot to write to, so choosing a mode must be harmless.
    SelectItem(dialog, IDC_LED_MODE, kLedModeGpuTemperature);
    // Lets the worker run for a moment with an empty slot list.
    Sleep(100);
  });
  EXPECT_EQ(g_ledApp.slotCount, 0);
  EXPECT_TRUE(Sets().empty());
}

// The dialog is drawn in its colours: the dark red background and yellow text.
TEST_F(LedAppTest, DialogDrawsItsColours) {
  Load("[nvidia]\ndevice = 0x1180\nled = yes\n");
  RunDialog([&](HWND dialog) {
    EXPECT_TRUE(WaitFor([&] { return ItemText(dialog, IDC_LED_SUPPORTED) == "YES"; }));
    RECT rc;
    GetClientRect(dialog, &rc);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sleep(200);
    // What is on screen, as the user sees it.
    HDC screen = GetDC(dialog);
    // The client area is copied into a bitmap in memory, and the pixels are read from that copy.
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, rc.right, rc.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    ASSERT_TRUE(BitBlt(dc, 0, 0, rc.right, rc.bottom, screen, 0, 0, SRCCOPY));
    int background = 0, yellow = 0, total = 0;
    // Every second pixel in both directions is enough, which means a quarter of the area.
    for (int y = 0; y < rc.bottom; y += 2)
      for (int x = 0; x < rc.right; x += 2) {
        const COLORREF c = GetPixel(dc, x, y);
        ++total;
        // The background is a solid fill and must match exactly. The yellow below has a tolerance,
        // because smoothed text blends into the background at its edges.
        if (GetRValue(c) == 80 && GetGValue(c) == 20 && GetBValue(c) == 20)
          ++background;
        if (GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 60)
          ++yellow;
      }
    // A bitmap can't be deleted while it is selected into a device context, so the old one is put
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(dialog, screen);
    // A third is enough, since the controls and the header picture cover part of the background.
    EXPECT_GT(background, total / 3) << "background pixels " << background << " of " << total;
    EXPECT_GT(yellow, 20) << "yellow text pixels";
  });
}

TEST(LedResources, HeaderBitmapAndIconLoad) {
  // The handle of the running program itself, so the resources must be linked into the test's
  // executable.
  HINSTANCE self = GetModuleHandleA(nullptr);
  HBITMAP header = LoadBitmapA(self, MAKEINTRESOURCEA(IDB_LED_HEADER));
  ASSERT_NE(header, nullptr);
  BITMAP info = {};
  GetObjectA(header, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 210);
  EXPECT_EQ(info.bmHeight, 45);
  // LoadBitmap hands ownership to the caller, while the icon from LoadIcon is shared and must not
  // be destroyed.
  DeleteObject(header);
  EXPECT_NE(LoadIconA(self, MAKEINTRESOURCEA(IDI_LED_CONTROLLER)), nullptr);
}

}  // namespace
