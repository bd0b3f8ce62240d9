// VexaEmberon with a scripted GPU library in place of the real one: the
// program's whole lifetime (data library binding, GPU table, monitor thread,
// runs, shutdown) on two simulated GPUs, for the end-to-end tests. The
// environment variable VEXA_TEST_SCRIPTED_GPU picks a failure instead:
// "startup-fails", "no-hardware" or "stuck-monitor" (a sensor read on the
// monitor thread that never comes back).

#include "../fake_gpu_probe.h"
#include "app_log.h"
#include "app_state.h"
#include "program_lifetime.h"

#include <cstdlib>
#include <cstring>

namespace {

// Blocks every temperature read but the main thread's, and says in the log
// when the library is shut down or destroyed while such a read is running.
class StuckMonitorProbe : public FakeGpuProbe {
public:
  bool stuck = false;
  bool readGpuTemperatures(int n, float *gpu, float *board, float *a, float *b) override {
    if (!stuck || GetCurrentThreadId() == mainThread)
      return FakeGpuProbe::readGpuTemperatures(n, gpu, board, a, b);
    ++readsRunning;
    Sleep(INFINITE);
    --readsRunning;
    return false;
  }
  bool shutdown() override {
    if (readsRunning.load() > 0)
      WriteLog(&g_appLog, "Scripted GPU library shut down during a sensor read.");
    return true;
  }
  ~StuckMonitorProbe() override {
    if (readsRunning.load() > 0)
      WriteLog(&g_appLog, "Scripted GPU library destroyed during a sensor read.");
  }

private:
  const DWORD mainThread = GetCurrentThreadId();
  std::atomic<int> readsRunning{0};
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  static StuckMonitorProbe probe;
  const char *mode = std::getenv("VEXA_TEST_SCRIPTED_GPU");
  if (mode != nullptr && std::strcmp(mode, "startup-fails") == 0)
    probe.startupResult = false;
  if (mode != nullptr && std::strcmp(mode, "no-hardware") == 0)
    probe.hardwareFound = false;
  if (mode != nullptr && std::strcmp(mode, "stuck-monitor") == 0)
    probe.stuck = true;
  FakeGpu amd;
  amd.name = "Scripted Radeon";
  amd.vendor = 0x1002;
  amd.device = 0x6798;
  amd.bus = 3;
  FakeGpu nvidia;
  nvidia.name = "Scripted GeForce";
  nvidia.bus = 1;
  probe.gpus = {amd, nvidia};
  const int code = VexaEmberonMain(instance, commandLine, probe);
  if (g_dialogBrush != nullptr)
    WriteLog(&g_appLog, "Scripted program: the dialog brush is still allocated.");
  return code;
}
