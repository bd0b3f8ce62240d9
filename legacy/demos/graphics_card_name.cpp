/*
 * Gives callers a defined answer when no name was detected: "" for display, null for logging.
 */
#include "graphics_card_name.h"

#include "probe_gpu.h"

const char *PrimaryGpuNameForHud() {
  const char *name = ProbeGPU::getPrimaryGpuName();
  return name ? name : "";
}

const char *GraphicsCardNameForLog() {
  const char *renderer = ProbeGPU::getGLRenderer();
  return renderer && renderer[0] ? renderer : nullptr;
}
