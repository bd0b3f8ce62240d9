// Stand-in for the NVIDIA and AMD back ends until they are built: no driver
// library is loaded, so no GPU is found. Replaced by the real back ends.
#include "gpu_backends.h"

#include "hardware_caps.h"

void NVAPI_Init(HardwareCaps *caps) {
  caps->nvDisplayCount = 0;
  caps->nvPhysicalGpuCount = 0;
  caps->nvLogicalGpuCount = 0;
  caps->nvAdapter[0] = '\0';
  caps->nvBranch[0] = '\0';
  caps->nvDriverVersion = 0;
}

bool ATI_Init(HardwareCaps *caps) {
  caps->adlModule = nullptr;
  caps->adlAdapterInfo = nullptr;
  caps->adlAdapterCount = 0;
  caps->amdGpuCount = 0;
  caps->amdMultiGpuCount = 1;
  return false;
}

void AMD_Display_Library_Shutdown(HardwareCaps *caps) {
  caps->adlModule = nullptr;
  caps->adlAdapterInfo = nullptr;
}
