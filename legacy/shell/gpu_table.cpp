/*
 * Shows the first two GPU records in the launcher and runs the thread that refreshes them. The
 * thread polls the sensors, posts a message and sleeps; the launcher answers by calling
 * UpdateSensorBars, so the controls are changed on its own thread. Starting and stopping share
 * g_monitor, whose wake event is created once and reused. A non-null monitorThread means a thread
 * is held, and it must be stopped successfully before another can be started.
 */
#include "gpu_table.h"

#include "app_log.h"

#include <commctrl.h>

#include <cstdio>

namespace {

struct BarControls {
  int temperatureBar, temperatureLabel, loadBar, loadLabel, powerBar, powerLabel, name;
};
const BarControls kBars[2] = {
    {1145, 1146, 1147, 1148, 1156, 1157, 1153},
    {1149, 1150, 1151, 1152, 1158, 1159, 1154},
};

void SetBar(HWND dialog, int id, float value) {
  SendDlgItemMessageA(dialog, id, PBM_SETPOS, static_cast<WPARAM>(static_cast<int>(value)), 0);
}

}  // namespace

bool ShowGpuNames(HWND dialog, const AppState &app) {
  if (dialog == nullptr)
    return false;
  char text[256];
  GpuInfo g;
  for (int i = 0; i < 2; ++i) {
    if (ReadGpuRecord(app, i, g))
      std::snprintf(text, sizeof text, "GPU %d: %s", i + 1, g.name);
    else
      std::snprintf(text, sizeof text, "GPU %d: N/A", i + 1);
    SetDlgItemTextA(dialog, kBars[i].name, text);
  }
  return GpuRecordCount(app) > 0;
}

bool UpdateSensorBars(HWND dialog, const AppState &app) {
  if (dialog == nullptr)
    return false;
  char text[64];
  GpuInfo g;
  for (int i = 0; i < 2; ++i) {
    const BarControls &c = kBars[i];
    // A missing record resets its row, so that no earlier reading stays on screen.
    if (!ReadGpuRecord(app, i, g)) {
      for (int bar : {c.temperatureBar, c.loadBar, c.powerBar})
        SetBar(dialog, bar, 0);
      for (int label : {c.temperatureLabel, c.loadLabel, c.powerLabel})
        SetDlgItemTextA(dialog, label, "N/A");
      continue;
    }
    SetBar(dialog, c.temperatureBar, g.temperature);
    std::snprintf(text, sizeof text, "%d\xB0" "C", static_cast<int>(g.temperature));
    SetDlgItemTextA(dialog, c.temperatureLabel, text);
    SetBar(dialog, c.loadBar, g.load);
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(g.load));
    SetDlgItemTextA(dialog, c.loadLabel, text);
    // Without boost information the power bar and label are left as they were, for instance at the
    // "N/A" set when the launcher opened.
    if (g.hasBoostInfo) {
      SetBar(dialog, c.powerBar, g.powerPercent);
      std::snprintf(text, sizeof text, "%d %% TDP", static_cast<int>(g.powerPercent));
      SetDlgItemTextA(dialog, c.powerLabel, text);
    }
  }
  return GpuRecordCount(app) > 0;
}

namespace {

// One monitor thread per process: its context and its wake-up event.
struct MonitorContext {
  GpuProbeApi *probe;
  AppState *app;
  HANDLE wake;
};
// Static storage keeps the context valid after StartGpuMonitorThread has returned.
MonitorContext g_monitor = {nullptr, nullptr, nullptr};

}  // namespace

DWORD WINAPI GpuMonitorThread(LPVOID context) {
  MonitorContext *monitor = static_cast<MonitorContext *>(context);
  AppState &app = *monitor->app;
  while (!app.monitorStop.load()) {
    PollGpuSensors(*monitor->probe, app);
    // The UI thread sets both while this thread runs (atomics).
    const HWND dialog = app.mainDialog.load();
    if (dialog != nullptr)
      PostMessageA(dialog, kGpuRecordsUpdatedMessage, 0, 0);
    const int periodMs = app.monitorPeriodMs.load();
    // The period is read on each round, so a change applies from the next wait. A negative one
    // would turn into a wait of weeks when cast to DWORD.
    const int period = periodMs > 0 ? periodMs : 1000;
    WaitForSingleObject(monitor->wake, static_cast<DWORD>(period));
  }
  return 0;
}

bool StartGpuMonitorThread(GpuProbeApi &probe, AppState &app) {
  if (app.monitorThread != nullptr)
    return true;
  if (g_monitor.wake == nullptr)
    g_monitor.wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (g_monitor.wake == nullptr)
    return false;
  g_monitor.probe = &probe;
  g_monitor.app = &app;
  // The flag is still set after an earlier stop; unless cleared before the thread is created, the
  // loop could end at its first test.
  app.monitorStop = 0;
  app.monitorThread = CreateThread(nullptr, 0, GpuMonitorThread, &g_monitor, 0, nullptr);
  return app.monitorThread != nullptr;
}

bool StartGpuMonitorThread() {
  GpuProbeApi *probe = ProgramGpuProbe();
  return probe != nullptr && StartGpuMonitorThread(*probe, g_app);
}

bool StopGpuMonitorThread(AppState &app) {
  if (app.monitorThread == nullptr)
    return true;
  // The flag is set before the event, so the woken thread finds it and does not sleep another
  // period.
  app.monitorStop = 1;
  if (g_monitor.wake != nullptr)
    SetEvent(g_monitor.wake);
  const int periodMs = app.monitorPeriodMs.load();
  const int period = periodMs > 0 ? periodMs : 1000;
  const DWORD deadline = GetTickCount() + 2 * static_cast<DWORD>(period);
  bool ended = false;
  for (;;) {
    const DWORD now = GetTickCount();
    // The signed difference survives the wrap of the tick count: with a deadline of 5 and now at
    // 0xFFFFFFFB, 10 ms are left.
    const DWORD left = static_cast<int>(deadline - now) > 0 ? deadline - now : 0;
    const DWORD r = MsgWaitForMultipleObjects(1, &app.monitorThread, FALSE, left, QS_SENDMESSAGE);
    if (r == WAIT_OBJECT_0) {
      ended = true;
      break;
    }
    if (r != WAIT_OBJECT_0 + 1)
      break;  // timed out (or failed)
    MSG message;
    PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // handles sent messages
  }
  // The handle is kept, so a later call can wait for the same thread again.
  if (!ended)
    return false;
  CloseHandle(app.monitorThread);
  app.monitorThread = nullptr;
  return true;
}

bool StopGpuMonitorThread() { return StopGpuMonitorThread(g_app); }
