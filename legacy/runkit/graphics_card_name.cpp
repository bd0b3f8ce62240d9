/*
 * Each call asks the GPU library afresh; a missing library and a null name both end in the same
 * fallback value.
 */
#include "graphics_card_name.h"

#include "gpu_probe_api.h"

const char *PrimaryGpuNameForHud() {
  GpuProbeApi *probe = ProgramGpuProbe();
  const char *name = probe ? probe->getPrimaryGpuName() : nullptr;
  return name ? name : "";
}

const char *GraphicsCardNameForLog() {
  GpuProbeApi *probe = ProgramGpuProbe();
  const char *renderer = probe ? probe->getGLRenderer() : nullptr;
  return renderer && renderer[0] ? renderer : nullptr;
}
