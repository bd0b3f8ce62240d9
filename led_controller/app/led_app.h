// vexa-gtx-led-controller: sets the logo-LED brightness of the GPUs that
// QVX lists, by hand or following each GPU's usage or temperature.
//
// Threads: the UI thread runs LedControllerMain and the dialog; one worker
// (LedUpdateThread) reads every GPU once per update period, drives the LEDs
// of the GPUs in the usage and temperature modes and refreshes the
// readouts of the GPU shown. Values both threads touch are atomics; the
// slot array is made before the worker starts and freed only after it has
// ended.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

enum LedMode : int32_t {
  kLedModeManual = 0,
  kLedModeGpuUsage = 1,
  kLedModeGpuTemperature = 2,
};
// The mode box's texts, in LedMode order.
extern const char *const kLedModeNames[3];

struct GpuSlot {
  std::atomic<float> usage{0.0f};        // percent; written by the worker
  std::atomic<float> temperature{0.0f};  // degrees Celsius; written by the worker
  char name[128] = {};
  char codename[128] = {};
  std::atomic<int32_t> mode{kLedModeManual};  // written by the UI thread
  float manualBrightness = 100.0f;            // the value last applied, not clamped (UI thread)
  uint8_t ledSupported = 0;                   // set before the worker starts
};

struct LedAppState {
  HINSTANCE instance = nullptr;
  std::atomic<HWND> dialog{nullptr};
  std::atomic<bool> stop{false};
  HANDLE workerThread = nullptr;
  // Signalled with `stop`, so that a worker asleep between cycles wakes at
  // once instead of at the end of its period.
  HANDLE stopEvent = nullptr;
  int32_t UpdatePeriodMs = 1000;
  GpuSlot *slots = nullptr;  // new[]: the element count is kept in front of it
  int32_t slotCount = 0;
  std::atomic<int32_t> selectedGpu{0};
  HBRUSH dialogBrush = nullptr;

  LedAppState() = default;
  ~LedAppState();  // FreeGpuSlots
  LedAppState(const LedAppState &) = delete;
  LedAppState &operator=(const LedAppState &) = delete;
};
extern LedAppState g_ledApp;

// The program entry: starts QVX, runs dialog 129, ends the worker, stops
// QVX. Returns 1.
int LedControllerMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
INT_PTR CALLBACK LedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
DWORD WINAPI LedUpdateThread(LPVOID);

// False when the index is not a slot.
bool ShowGpuReadouts(HWND dialog, int32_t slot);
bool ShowManualControls(HWND dialog, int32_t slot);

// One GpuSlot per record of the QVX GPU list (name, codename, LED flag),
// replacing any earlier ones; only while no worker runs.
void CreateGpuSlots();
// Frees the slot array; only while no worker runs.
void FreeGpuSlots();

// One cycle's work for GPU j: its usage and temperature (0 for a failed
// reading) into its slot and QVX record, and its LED in the usage and
// temperature modes.
void LedUpdateGpu(int32_t j);

// The brightness a mode asks of a GPU's LED for its readings, or false for
// the manual mode (which leaves the LED as it is).
bool LedModeBrightness(int32_t mode, float usage, float temperature, float *brightness);

// The leading decimal number of a text ([blanks][sign]digits[.digits]:
// "150" -> 150, " 42.5 %" -> 42.5), 0 when it begins with none ("", "abc",
// "inf" -> 0; "0x1A" -> 0, its leading digit).
double LeadingDecimal(const char *text);
// A value shown as a whole number: truncated, held within int's range, NaN
// as 0 (a value typed in can be far outside any brightness).
int DisplayInt(float value);

// Starts the worker (clears the stop flag first). False when it could not
// be started.
bool StartUpdateThread();
// Sets the stop flag, wakes the worker and waits until it has ended,
// handling messages sent to this thread meanwhile. Nothing to do when no
// worker runs.
void StopUpdateThread();
