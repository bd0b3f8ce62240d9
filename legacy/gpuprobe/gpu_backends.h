// Entry points of the driver back ends that HardwareCaps calls: NVIDIA
// (NVAPI) and AMD (ADL). Each back end appends one GpuRecord per GPU it
// finds to the GPU list and fills its own part of HardwareCaps.
#pragma once

class HardwareCaps;

// Detects NVIDIA GPUs; without NVAPI it leaves the NVIDIA counts at 0.
void NVAPI_Init(HardwareCaps *caps);

// Detects AMD GPUs and the multi-GPU count (at least 1); true when ADL started.
bool ATI_Init(HardwareCaps *caps);

// Frees the AMD adapter buffer and unloads ADL, when loaded.
void AMD_Display_Library_Shutdown(HardwareCaps *caps);
