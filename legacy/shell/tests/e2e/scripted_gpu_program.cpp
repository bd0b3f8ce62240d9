// VexaEmberon with a scripted GPU library in place of the real one: the
// program's whole lifetime (data library binding, GPU table, monitor thread,
// runs, shutdown) on two simulated GPUs, for the end-to-end tests. The
// environment variable VEXA_TEST_SCRIPTED_GPU picks a failure instead:
// "startup-fails" or "no-hardware".

#include "../fake_gpu_probe.h"
#include "program_lifetime.h"

#include <cstdlib>
#include <cstring>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  static FakeGpuProbe probe;
  const char *mode = std::getenv("VEXA_TEST_SCRIPTED_GPU");
  if (mode != nullptr && std::strcmp(mode, "startup-fails") == 0)
    probe.startupResult = false;
  if (mode != nullptr && std::strcmp(mode, "no-hardware") == 0)
    probe.hardwareFound = false;
  FakeGpu amd;
  amd.name = "Scripted Radeon";
  amd.vendor = 0x1002;
  amd.device = 0x6798;
  amd.bus = 3;
  FakeGpu nvidia;
  nvidia.name = "Scripted GeForce";
  nvidia.bus = 1;
  probe.gpus = {amd, nvidia};
  return VexaEmberonMain(instance, commandLine, probe);
}
