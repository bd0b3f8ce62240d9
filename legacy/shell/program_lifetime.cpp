#include "program_lifetime.h"

#include "app_log.h"
#include "app_state.h"
#include "burn_in.h"
#include "emdata_binding.h"
#include "fur_layers.h"
#include "gpu_table.h"
#include "launcher.h"
#include "message_boxes.h"
#include "monitoring_tools.h"
#include "result_dialog.h"
#include "run_options.h"
#include "score_file.h"
#include "test_framework.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace {

constexpr char kSettingsFileName[] = "startup_options.xml";

void EnableDpiAwareness() {
  HMODULE user32 = LoadLibraryA("user32.dll");
  if (user32 == nullptr)
    return;
  using SetAwareFn = BOOL(WINAPI *)();
  auto setAware = reinterpret_cast<SetAwareFn>(
      reinterpret_cast<void *>(GetProcAddress(user32, "SetProcessDPIAware")));
  if (setAware != nullptr)
    setAware();
  FreeLibrary(user32);
}

void LogSystem() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  OSVERSIONINFOA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExA(&version);
  WriteLog(&g_appLog, "CPU Arch: %i", static_cast<int>(info.wProcessorArchitecture));
  WriteLog(&g_appLog, "CPU Level: %i", static_cast<int>(info.wProcessorLevel));
  WriteLog(&g_appLog, "# of CPU processors: %u", static_cast<unsigned>(info.dwNumberOfProcessors));
  WriteLog(&g_appLog, "Windows Build: %u - Windows Ver: %u.%u", static_cast<unsigned>(version.dwBuildNumber),
           static_cast<unsigned>(version.dwMajorVersion), static_cast<unsigned>(version.dwMinorVersion));
}

// The program's folder, with its trailing separator, becomes the current
// directory: settings, score file and data library are found there.
void EnterProgramFolder() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH)
    return;
  char drive[_MAX_DRIVE], dir[_MAX_DIR];
  if (_splitpath_s(path, drive, sizeof drive, dir, sizeof dir, nullptr, 0, nullptr, 0) != 0)
    return;
  std::snprintf(g_app.programDir, sizeof g_app.programDir, "%s%s", drive, dir);
  SetCurrentDirectoryA(g_app.programDir);
}

void SettingsPath(char (&path)[1100]) {
  std::snprintf(path, sizeof path, "%s%s", g_app.programDir, kSettingsFileName);
}

void LogDisplayModes() {
  DEVMODEA mode = {};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i)
    WriteLog(&g_appLog, "Display modes: %dx%d (%dbpp) @ %dHz", static_cast<int>(mode.dmPelsWidth),
             static_cast<int>(mode.dmPelsHeight), static_cast<int>(mode.dmBitsPerPel),
             static_cast<int>(mode.dmDisplayFrequency));
}

int ReadPhysXVersion() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\AGEIA Technologies", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 0;
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG r = RegQueryValueExA(key, "PhysX Version", nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD ? static_cast<int>(value) : 0;
}

// Binds emdata.dll; false after showing the failure's box.
bool BindEmdata() {
  switch (BindDataLibrary("emdata.dll", kEmdataExportNames, &g_emdataBinding)) {
    case DataLibraryBindResult::kOk:
      return true;
    case DataLibraryBindResult::kNotLoaded:
      ShowErrorBox("FATAL ERROR: unable to load emdata library.");
      return false;
    case DataLibraryBindResult::kEntryMissing:
    default:
      ShowErrorBox("FATAL ERROR: unable to load emdata pointers.");
      return false;
  }
}

// Starts the run of a program started without the GUI. Returns true when a
// run was started (its window ends the message loop when it closes);
// false after saying why nothing could start.
bool StartRunWithoutGui(int testId) {
  switch (ClassifyTestId(testId)) {
    case TestIdKind::kBurnIn:
      return StartBurnIn();  // says why itself when it fails
    case TestIdKind::kTest3D:
      // A 60-second benchmark in run mode 1, else a stability run; says why
      // itself when it cannot start. Started from the command line, the
      // flame asks for no particle count.
      if (!SelectTestById(testId)) return false;
      g_app.startedFromCommandLine = 1;
      return StartSelectedTest(g_runParams.runMode == kRunModeBenchmark);
    case TestIdKind::kNone:
    default:
      WriteLog(&g_appLog, "Test id %d starts no run: nothing to do.", testId);
      return false;
  }
}

// The end of a burn-in run or a 3D test, after its window is gone: the result dialog,
// then the launcher again or, without it, the end of the message loop (exit
// code 2 when nothing could run).
void EndRun(bool runFailed) {
  ShowResultDialog();
  if (g_mainDialog) {
    ShowWindow(g_mainDialog, SW_SHOW);
  } else {
    PostQuitMessage(runFailed ? kExitRunNotStarted : kExitOk);
  }
}

// Shows the launcher until it is closed, then writes the options its pages
// left back to the settings file; false (after saying why) when it could
// not be shown.
bool ShowLauncher() {
  if (!RunLauncher()) {
    ShowErrorBox("The launcher could not be shown.");
    return false;
  }
  char path[1100];
  SettingsPath(path);
  WriteStartupOptions(path);  // a file that cannot be written is skipped
  return true;
}

int RunMessageLoop() {
  MSG message;
  BOOL got;
  while ((got = GetMessageA(&message, nullptr, 0, 0)) != 0 && got != -1)
    DispatchMessageA(&message);
  return got == 0 ? static_cast<int>(message.wParam) : kExitOk;
}

// False when the monitor thread did not end in time: it may still be inside
// the GPU library, so the library stays started and the GPU table allocated.
bool Shutdown(GpuProbeApi &probe) {
  FreeAllFurLayers();
  DestroyTestApps();
  UnbindDataLibrary(&g_emdataBinding);
  // The table and the GPU library are released only when the thread that
  // uses them has ended.
  const bool monitorRan = g_app.monitorThread != nullptr;
  const DWORD stopStart = GetTickCount();
  const bool monitorEnded = StopGpuMonitorThread(g_app);
  if (monitorEnded) {
    if (monitorRan)
      WriteLog(&g_appLog, "GPU monitor thread ended in %u ms.", static_cast<unsigned>(GetTickCount() - stopStart));
    FreeGpuTable(g_app);
    probe.shutdown();
  } else {
    WriteLog(&g_appLog, "GPU monitor thread did not end in time: the GPU library is left running and the process ends at once.");
  }
  if (g_app.burnInFullscreenClassRegistered) {
    UnregisterClassA("Tuftor3DFullscreen", g_instance);
    g_app.burnInFullscreenClassRegistered = 0;
  }
  if (g_app.burnInWindowClassRegistered) {
    UnregisterClassA("Tuftor3DWindow", g_instance);
    g_app.burnInWindowClassRegistered = 0;
  }
  if (ShouldAppendScoreRow(g_options, g_runParams, g_runResults))
    AppendScoreRow(kScoreFileName, FormatScoreRow(g_app.testName.c_str(), g_systemInfo, g_runParams, g_runResults));
  // Every dialog that painted with it is gone.
  if (g_dialogBrush != nullptr) {
    DeleteObject(g_dialogBrush);
    g_dialogBrush = nullptr;
  }
  return monitorEnded;
}

}  // namespace

TestIdKind ClassifyTestId(int testId) {
  switch (testId) {
    case 2003: case 2102: case 2006: case 2010: case 2015: case 2205: case 2206:
      return TestIdKind::kBurnIn;
    case 2002: case 2101: case 2201: case 2202: case 2203: case 2204:
      return TestIdKind::kTest3D;
    default:
      return TestIdKind::kNone;
  }
}

int VexaEmberonMain(HINSTANCE instance, const char *commandLine, GpuProbeApi &probe) {
  EnableDpiAwareness();
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  g_mainThreadId = GetCurrentThreadId();
  RouteUnattendedReportsToLog();
  SetProgramGpuProbe(&probe);
  SetRunEndHandler(EndRun);
  SetAboutBoxHandler(ShowAboutBox);

  WriteLog(&g_appLog, "%s DX11 is starting up.", kProductName);
  WriteLog(&g_appLog, "Build: %d.%d.%d [%s @ %s]", kVersionMajor, kVersionMinor, kVersionPatch, __DATE__, __TIME__);
  LogSystem();
  EnterProgramFolder();

  ResetSettingsToDefaults(g_options);
  char settings[1100];
  SettingsPath(settings);
  ReadStartupOptions(settings);
  ParseCommandLine(commandLine);

  g_app.tachyraRunning = IsTchmAvailable() ? 1 : 0;
  WriteLog(&g_appLog, g_app.tachyraRunning ? "Vexa Tachyra is running..." : "Vexa Tachyra not found.");

  g_app.instance = instance;
  g_instance = instance;
  g_dialogBrush = CreateSolidBrush(RGB(5, 9, 17));

  g_app.furLayerSize = 512;
  g_app.furHairDots = 200000;
  g_app.furShellCount = 120;
  g_app.furLength = 12.0f;
  g_app.furLayerCount = g_options.furry_object == kFurryVexa ? 18 : 12;

  if (g_options.display_version) {
    ShowInfoBox("%s v%d.%d.%d", kProductName, kVersionMajor, kVersionMinor, kVersionPatch);
    return kExitOk;
  }

  if (!probe.startup(0, 0, 32, 32, g_app.probeGLMajor, g_app.probeGLMinor, false)) {
    ShowErrorBox("Could not initialize ProbeGPU. %s startup failed. Bye!", kProductName);
    return kExitStartupFailed;
  }
  if (!probe.isHardwareFound()) {
    probe.shutdown();
    ShowErrorBox("Graphics drivers detection failed. Bye!");
    return kExitStartupFailed;
  }
  if (!BindEmdata()) {
    probe.shutdown();
    return kExitStartupFailed;
  }

  DetectSystemAndGpus(probe, g_app, g_systemInfo, g_primaryGpu);
  StartGpuMonitorThread(probe, g_app);
  LogDisplayModes();
  g_app.physxVersion = ReadPhysXVersion();
  CreateTestApps();
  SetTestRunEndHandler(EndRun);

  g_contestMode = CopyOptionsToRunParameters(g_options, g_runParams, g_runResults);

  int exitCode = kExitOk;
  if (g_options.display_gui) {
    if (!ShowLauncher())
      exitCode = kExitRunNotStarted;
  } else if (StartRunWithoutGui(g_options.test3d)) {
    exitCode = RunMessageLoop();
    // A burn-in that ended before its first frame (no demo for the id, or
    // its init failed) is a run that did not start.
    if (g_burnInRunFailed.load() || g_testRunFailed.load())
      exitCode = kExitRunNotStarted;
  } else {
    exitCode = kExitRunNotStarted;
  }

  const bool monitorEnded = Shutdown(probe);
  WriteLog(&g_appLog, "Exit from %s.", kProductName);
  if (!monitorEnded) {
    // Returning would destroy the statics (the GPU table's owner, the GPU
    // library binding, the log) while the monitor thread may still use
    // them; ending the process stops that thread first. The log is closed
    // by hand so that its last lines reach the file.
    g_appLog.close();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exitCode));
  }
  return exitCode;
}
