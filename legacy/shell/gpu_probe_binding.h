// The program's binding of the GPU detection library.
#pragma once

#include "gpu_probe_api.h"

// The ProbeGPU facade behind the GpuProbeApi interface.
GpuProbeApi &ProcessGpuProbe();
