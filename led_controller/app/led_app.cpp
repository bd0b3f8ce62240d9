/*
 * Runs a dialog that shows a GPU's usage and temperature and sets the brightness of its LED,
 * either from a typed value or from those readings. Opening the dialog builds one slot per GPU and
 * starts a worker thread, which refreshes the slots at a fixed period and sends the selected one's
 * readings to the dialog. Both threads work on g_ledApp: the UI thread stores mode, manual value
 * and selection, the worker stores readings. The slots must therefore exist before the worker
 * starts, and the worker must have ended before QVX stops.
 */
#include "led_app.h"

#include <commctrl.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "led_resource_ids.h"
#include "qvx.h"
#include "unattended.h"

// The index of a name is stored as the slot's mode and compared with the kLedMode constants, so
// the order here must follow them.
const char *const kLedModeNames[3] = {"Manual", "GPU usage", "GPU temperature"};

// Built during static construction, before the entry function runs.
LedAppState g_ledApp;

// The slots are freed through g_ledApp and not through this object, so the destructor suits that
// one global instance.
LedAppState::~LedAppState() { FreeGpuSlots(); }

namespace {

constexpr COLORREF kDialogColour = RGB(80, 20, 20);
constexpr COLORREF kTextColour = RGB(255, 255, 0);

// Also turns away the -1 that a combo box reports when nothing is selected, and index 0 when there
// are no GPUs.
bool IsSlot(int32_t slot) { return slot >= 0 && slot < g_ledApp.slotCount && g_ledApp.slots; }

// The attribute lets the compiler check the arguments against the format string; 3 and 4 are the
// positions of the format and of the first value.
void SetItemText(HWND dialog, int id, const char *format, ...) __attribute__((format(gnu_printf, 3, 4)));
void SetItemText(HWND dialog, int id, const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  SetDlgItemTextA(dialog, id, text);
}

void OnInitDialog(HWND dialog) {
  g_ledApp.dialog = dialog;
  SetClassLongPtrA(dialog, GCLP_HICON,
                   reinterpret_cast<LONG_PTR>(LoadIconA(g_ledApp.instance, MAKEINTRESOURCEA(IDI_LED_CONTROLLER))));

  HWND modes = GetDlgItem(dialog, IDC_LED_MODE);
  SendMessageA(modes, CB_RESETCONTENT, 0, 0);
  SendMessageA(modes, CB_INITSTORAGE, 5, 5 * 32);
  for (const char *name : kLedModeNames)
    SendMessageA(modes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // Setting the selection from code sends no CBN_SELCHANGE, so OnModeChange does not run here.
  SendMessageA(modes, CB_SETCURSEL, kLedModeManual, 0);

  HWND gpus = GetDlgItem(dialog, IDC_LED_GPU_LIST);
  SendMessageA(gpus, CB_RESETCONTENT, 0, 0);
  CreateGpuSlots();  // a dialog shown again starts with fresh slots
  for (int i = 0; i < g_ledApp.slotCount; ++i) {
    char item[300];
    std::snprintf(item, sizeof item, "GPU%d : %s", i, g_ledApp.slots[i].name);
    SendMessageA(gpus, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  SendMessageA(gpus, CB_SETCURSEL, 0, 0);
  // For the same reason the selection is stored and the controls filled by hand. With no GPU the
  // index 0 fails IsSlot and the controls stay as they are.
  g_ledApp.selectedGpu = 0;
  ShowManualControls(dialog, g_ledApp.selectedGpu);

  char caption[64];
  std::snprintf(caption, sizeof caption, "Vexa %s", "GTX LED Ctlr");
  SetWindowTextA(dialog, caption);
  SetDlgItemTextA(dialog, IDC_LED_PRODUCT, "Vexa Emberon GTX LED Controller");
  SetDlgItemTextA(dialog, IDC_LED_DESCRIPTION, "LED controller for NVIDIA GeForce GTX 600/700 series");
  SetItemText(dialog, IDC_LED_BUILD, "Build:%s@%s", __DATE__, __TIME__);
  char version[32];
  std::snprintf(version, sizeof version, "v%d.%d.%d", 0, 1, 0);
  SetItemText(dialog, IDC_LED_VERSION, "%s - the LEDs keep their last brightness when the program ends.",
              version);

  // Last, because the worker reads the dialog handle, the slots and the selection from its first
  // pass.
  StartUpdateThread();
}

void OnApply(HWND dialog) {
  const int32_t index = static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_LED_GPU_LIST, CB_GETCURSEL, 0, 0));
  if (!IsSlot(index))
    return;
  char text[128];
  GetDlgItemTextA(dialog, IDC_LED_MANUAL_VALUE, text, 127);
  text[127] = '\0';
  // Text that does not begin with a number gives 0.
  const float value = static_cast<float>(LeadingDecimal(text));
  GpuSlot &slot = g_ledApp.slots[index];
  // Kept even when the LED is not supported, so that the value shows again when this GPU is next
  // selected.
  slot.manualBrightness = value;
  if (slot.ledSupported)
    SetGpuLedBrightness(index, value);
}

void OnModeChange(HWND dialog) {
  const int32_t index = g_ledApp.selectedGpu;
  if (!IsSlot(index))
    return;
  HWND modes = GetDlgItem(dialog, IDC_LED_MODE);
  const LRESULT item = SendMessageA(modes, CB_GETCURSEL, 0, 0);
  // CB_GETLBTEXT writes the whole item: its length is checked first.
  const LRESULT length = SendMessageA(modes, CB_GETLBTEXTLEN, item, 0);
  // A length of 63 just leaves room for the terminator in the 64-byte buffer. Both queries return
  // a negative value when nothing is selected.
  if (item < 0 || length < 0 || length > 63)
    return;
  char text[64] = {};
  SendMessageA(modes, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text));
  for (int32_t mode = 0; mode < 3; ++mode) {
    // Matching by text and not by position keeps the mode right even if the list is sorted.
    if (std::strncmp(text, kLedModeNames[mode], 63) == 0)
      g_ledApp.slots[index].mode = mode;
  }
}

}  // namespace

void LedUpdateGpu(int32_t j) {
  if (!IsSlot(j))
    return;
  GpuSlot &slot = g_ledApp.slots[j];
  QvxGpuRecord *record = QvxGpu(j);
  // These zeros are what the dialog shows for a GPU that none of the branches below reads.
  float usage = 0.0f, temperature = 0.0f;
  const bool nvidia = record && record->pciVendorId == kQvxVendorNvidia && record->nvHandle;
  if (nvidia) {
    QvxNvReadUsages(record, &usage);
    QvxNvReadTemperatures(record, &temperature);
  } else if (record && record->pciVendorId == kQvxVendorAmd) {
    // Overdrive 6 has calls of its own; all other versions take the Overdrive 5 path.
    if (record->overdriveVersion == 6) {
      QvxAdlReadOd6Activity(record, &usage);
      QvxAdlReadOd6Temperature(record, &temperature);
    } else {
      QvxAdlReadOd5Activity(record, &usage);
      QvxAdlReadOd5Temperature(record, &temperature);
    }
  }
  slot.usage = usage;
  slot.temperature = temperature;
  float brightness;
  // The reading is used directly as the brightness: at 65 % usage the LED is set to 65. In manual
  // mode LedModeBrightness returns false, so the worker does not overwrite the value that OnApply
  // set.
  if (slot.ledSupported && nvidia && LedModeBrightness(slot.mode, usage, temperature, &brightness))
    SetGpuLedBrightness(j, brightness);
}

void CreateGpuSlots() {
  FreeGpuSlots();
  const int count = QvxGpuCount();
  // Without GPUs the state stays as FreeGpuSlots left it: a null array and a count of 0.
  if (count <= 0)
    return;
  g_ledApp.slots = new GpuSlot[count];
  g_ledApp.slotCount = count;
  for (int i = 0; i < count; ++i) {
    GpuSlot &slot = g_ledApp.slots[i];
    const QvxGpuRecord *record = QvxGpu(i);
    std::snprintf(slot.name, sizeof slot.name, "%s", record->name);
    std::snprintf(slot.codename, sizeof slot.codename, "%s", record->codename);
    slot.ledSupported = IsGpuLedSupported(i) ? 1 : 0;
  }
}

double LeadingDecimal(const char *text) {
  if (!text)
    return 0.0;
  // Only [blanks][sign]digits[.digits]: strtod alone would also take
  // "inf", "nan" and hexadecimal numbers.
  size_t start = 0;
  while (text[start] == ' ' || text[start] == '\t')
    ++start;
  size_t end = start;
  if (text[end] == '+' || text[end] == '-')
    ++end;
  // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while "-"
  // and "." give 0. From " 12.5abc" the result is 12.5.
  size_t digits = 0;
  while (text[end] >= '0' && text[end] <= '9')
    ++end, ++digits;
  if (text[end] == '.') {
    ++end;
    while (text[end] >= '0' && text[end] <= '9')
      ++end, ++digits;
  }
  if (digits == 0)
    return 0.0;
  char number[128];
  // Longer numbers are cut to 127 characters to fit the buffer with its terminator.
  const size_t length = std::min(end - start, sizeof number - 1);
  std::memcpy(number, text + start, length);
  number[length] = '\0';
  return std::strtod(number, nullptr);
}

int DisplayInt(float value) {
  // NaN is the one value not equal to itself. It and the values beyond the int range are caught
  // first, because converting them to int is undefined; the rest are cut, 70.9 to 70.
  if (!(value == value))
    return 0;
  if (value >= 2147483520.0f)  // the largest float below 2^31
    return INT_MAX;
  if (value <= -2147483648.0f)
    return INT_MIN;
  return static_cast<int>(value);
}

// False means that the mode names no reading, and *brightness is then left unwritten.
bool LedModeBrightness(int32_t mode, float usage, float temperature, float *brightness) {
  if (mode == kLedModeGpuUsage)
    *brightness = usage;
  else if (mode == kLedModeGpuTemperature)
    *brightness = temperature;
  else
    return false;
  return true;
}

void FreeGpuSlots() {
  delete[] g_ledApp.slots;
  g_ledApp.slots = nullptr;
  g_ledApp.slotCount = 0;
}

bool ShowGpuReadouts(HWND dialog, int32_t slot) {
  if (!IsSlot(slot))
    return false;
  const GpuSlot &s = g_ledApp.slots[slot];
  SetDlgItemTextA(dialog, IDC_LED_SUPPORTED, s.ledSupported ? "YES" : "NO");
  SetItemText(dialog, IDC_LED_GPU_USAGE, "%d %%", DisplayInt(s.usage));
  // The literal is split because a hexadecimal escape takes in all hex digits that follow, and C
  // is one of them.
  SetItemText(dialog, IDC_LED_GPU_TEMPERATURE, "%d \xB0" "C", DisplayInt(s.temperature));
  return true;
}

bool ShowManualControls(HWND dialog, int32_t slot) {
  if (!IsSlot(slot))
    return false;
  const GpuSlot &s = g_ledApp.slots[slot];
  SetItemText(dialog, IDC_LED_MANUAL_VALUE, "%d", DisplayInt(s.manualBrightness));
  // The manual group, its edit and the Apply button are greyed out for a GPU whose LED cannot be
  // controlled.
  for (int id : {IDC_LED_MANUAL_GROUP, IDC_LED_MANUAL_VALUE, IDC_LED_APPLY})
    EnableWindow(GetDlgItem(dialog, id), s.ledSupported ? TRUE : FALSE);
  return true;
}

DWORD WINAPI LedUpdateThread(LPVOID) {
  while (!g_ledApp.stop) {
    const int32_t count = g_ledApp.slotCount;
    for (int32_t j = 0; j < count; ++j)
      LedUpdateGpu(j);
    // Sent to the UI thread; once the dialog is gone the calls fail at once.
    ShowGpuReadouts(g_ledApp.dialog, g_ledApp.selectedGpu);
    // Waiting on the event and not sleeping lets StopUpdateThread end the pause at once.
    WaitForSingleObject(g_ledApp.stopEvent, static_cast<DWORD>(g_ledApp.UpdatePeriodMs));
  }
  return 0;
}

bool StartUpdateThread() {
  if (g_ledApp.workerThread)
    return true;
  // A manual-reset event, created once and used again by later starts. It stays set after a stop,
  // so it is reset before the new thread is created, as is the flag.
  if (!g_ledApp.stopEvent)
    g_ledApp.stopEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (!g_ledApp.stopEvent)
    return false;
  ResetEvent(g_ledApp.stopEvent);
  g_ledApp.stop = false;
  g_ledApp.workerThread = CreateThread(nullptr, 0, LedUpdateThread, nullptr, 0, nullptr);
  return g_ledApp.workerThread != nullptr;
}

void StopUpdateThread() {
  if (!g_ledApp.workerThread)
    return;
  // The flag is set before the event, so that a worker woken by the event finds it at the loop's
  // test.
  g_ledApp.stop = true;
  SetEvent(g_ledApp.stopEvent);
  // Until the worker has ended: QVX frees what it reads only after this.
  // Messages sent to this thread are handled meanwhile, so that a readout
  // update the worker is sending cannot block it.
  for (;;) {
    // The thread handle is object 0, so WAIT_OBJECT_0 + 1 means that a sent message is waiting.
    // Any other result, a failure included, leaves the loop.
    const DWORD r = MsgWaitForMultipleObjects(1, &g_ledApp.workerThread, FALSE, INFINITE, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 1)
      break;
    MSG msg;
    // The peek itself delivers the waiting sent messages to their window procedures; nothing is
    // removed from the queue and msg is not used.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  CloseHandle(g_ledApp.workerThread);
  g_ledApp.workerThread = nullptr;
}

INT_PTR CALLBACK LedDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_INITDIALOG:
    OnInitDialog(dialog);
    return TRUE;
  case WM_COMMAND:
    switch (LOWORD(wParam)) {
    case IDOK:      // "Quit"
    case IDCANCEL:  // Escape, and the unattended close
      EndDialog(dialog, LOWORD(wParam));
      return TRUE;
    case IDC_LED_APPLY:
      if (HIWORD(wParam) == BN_CLICKED)
        OnApply(dialog);
      return TRUE;
    case IDC_LED_GPU_LIST:
      if (HIWORD(wParam) == CBN_SELCHANGE) {
        // Stored first, since the worker takes the GPU it shows from this field; the two calls
        // then refresh the dialog without waiting for its next pass.
        g_ledApp.selectedGpu =
            static_cast<int32_t>(SendDlgItemMessageA(dialog, IDC_LED_GPU_LIST, CB_GETCURSEL, 0, 0));
        ShowGpuReadouts(dialog, g_ledApp.selectedGpu);
        ShowManualControls(dialog, g_ledApp.selectedGpu);
      }
      return TRUE;
    case IDC_LED_MODE:
      if (HIWORD(wParam) == CBN_SELCHANGE)
        OnModeChange(dialog);
      return TRUE;
    }
    return FALSE;
  case WM_CLOSE:
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLORSTATIC: {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, kTextColour);
    SetBkMode(dc, TRANSPARENT);
    // For the colour messages a dialog procedure returns the brush itself, not TRUE. The dialog
    // keeps painting with it, so it is deleted only after the dialog has closed.
    return reinterpret_cast<INT_PTR>(g_ledApp.dialogBrush);
  }
  case WM_CTLCOLORDLG:
    return reinterpret_cast<INT_PTR>(g_ledApp.dialogBrush);
  }
  (void)lParam;
  return FALSE;
}

int LedControllerMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_ledApp.instance = instance;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  g_ledApp.dialogBrush = CreateSolidBrush(kDialogColour);

  // QVX starts before the dialog, because WM_INITDIALOG already counts the GPUs and starts reading
  // them.
  QvxStart();
  unattended::DialogBoxParamA(instance, MAKEINTRESOURCEA(IDD_LED_CONTROLLER), nullptr, LedDialogProc, 0);
  g_ledApp.dialog = nullptr;
  // The call above returns once the dialog has closed, but the worker may still be in a pass that
  // reads QVX records, so it is joined before QvxStop.
  StopUpdateThread();
  QvxStop();

  DeleteObject(g_ledApp.dialogBrush);
  g_ledApp.dialogBrush = nullptr;
  return 1;
}
