// Program-wide state of VexaEmberon: the one AppState record `g_app` and the
// few globals beside it. Every part of the legacy program reads g_app; the UI
// thread writes most of it (see each field's comment for other writers).
#pragma once

#include <windows.h>

#include <atomic>
#include <iosfwd>
#include <mutex>
#include <string>
#include <vector>

#include "msaa_mode.h"

struct GpuInfo;
class cTexture;

// Version of the program as the texts show it.
constexpr int kVersionMajor = 2;
constexpr int kVersionMinor = 5;
constexpr int kVersionPatch = 6;
extern const char kProductName[];  // "Vexa Emberon"

struct AppState {
  unsigned char burnInWindowClassRegistered = 0;      // "Tuftor3DWindow"
  unsigned char burnInFullscreenClassRegistered = 0;  // "Tuftor3DFullscreen"
  HINSTANCE instance = nullptr;
  // The launcher, set when it initialises (UI thread); the GPU monitor
  // thread, already running then, reads it to post its updates.
  std::atomic<HWND> mainDialog{nullptr};
  HWND tabControl = nullptr;
  HWND burnInPage = nullptr, zelbenchPage = nullptr, settingsPage = nullptr, tests3DPage = nullptr;
  HANDLE monitorThread = nullptr;
  std::atomic<unsigned char> monitorStop{0};  // 1 asks the monitor thread to end
  // The per-GPU table, gpuCount records. Read it through gpu_records.h:
  // records are published whole under gpuRecordsLock; gpuWriterLock
  // serialises the threads that change them.
  GpuInfo *gpuInfo = nullptr;
  int gpuCount = 0;
  mutable std::mutex gpuRecordsLock;
  std::mutex gpuWriterLock;
  std::atomic<int> monitorPeriodMs{1000};  // read by the running monitor thread
  HWND initBoxWindow = nullptr;
  int probeGLMajor = 4, probeGLMinor = 3;
  unsigned char tachyraRunning = 0;
  cTexture **furLayersStandard = nullptr;
  cTexture **furLayersGeneric = nullptr;
  cTexture **furLayersActive = nullptr;
  int furLayerCount = 10;
  int furLayerSize = 256;
  int furHairDots = 80000;
  int furShellCount = 16;
  float furLength = 8.0f;
  int radialBlurSamples = 50;
  float radialBlurScale = 0.998f;
  unsigned char physxOnGpu = 0;  // written by the Zelbench demo
  int physxVersion = 0;
  std::vector<MsaaMode> msaaModes;  // choices of the selected 3D API
  char programDir[1024] = "";       // with a trailing separator
  char tests3DInfoUrl[256] = "";
  std::string testName;             // set by the render threads
  unsigned char startedFromCommandLine = 0;
};

extern AppState g_app;
extern HINSTANCE g_instance;
extern DWORD g_mainThreadId;
extern HBRUSH g_dialogBrush;  // RGB(5, 9, 17), created by WinMain
extern HWND g_mainDialog;     // the launcher, null when not shown

// Shell "open" of a URL or file with normal show. Does nothing for a null or
// empty text and returns 0 then; otherwise the shell's result.
INT_PTR OpenUrl(const char *url);

// Opens an output text stream on a file name relative to the current
// directory (the program's folder after start-up): appending when `append`
// is set, else truncating. Other processes may read and write it meanwhile.
bool OpenProgramDirStream(std::ofstream &stream, const char *fileName, bool append);
