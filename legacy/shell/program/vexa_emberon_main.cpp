// VexaEmberon.exe: the legacy program's entry point.

#include "gpu_probe_binding.h"
#include "program_lifetime.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
  return VexaEmberonMain(instance, commandLine, ProcessGpuProbe());
}
