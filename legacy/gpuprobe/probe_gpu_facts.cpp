/*
 * Pure rules that turn facts gathered elsewhere into one value or one line of text: a fallback
 * chain for memory size, a priority choice for the driver line, a code-to-text switch and an
 * in-place sort. Nothing here keeps state between calls, so the functions can be called in any
 * order.
 */
#include "probe_gpu_facts.h"

#include <cstdio>
#include <utility>

namespace {

const char *Text(const char *s) { return s ? s : ""; }

}  // namespace

int32_t GraphicsMemoryMb(int32_t vendorCode, uint32_t nvFrameBufferKb, int32_t nvCplMemoryMb,
                         uint64_t registryMemoryBytes) {
  // The division runs in 64 bits before the narrowing cast, so 8589934592 bytes become 8192
  // instead of overflowing int32_t.
  const int32_t registryMb = static_cast<int32_t>(registryMemoryBytes / 1048576u);
  if (vendorCode != 1)
    return registryMb;
  if (nvFrameBufferKb != 0)
    return static_cast<int32_t>(nvFrameBufferKb / 1024);
  return nvCplMemoryMb >= 1 ? nvCplMemoryMb : registryMb;
}

void FormatDriverDescription(const DriverDescriptionFacts &f, char *out, size_t size) {
  if (!out || size == 0)
    return;
  const char *cpl = Text(f.controlPanelDriver);
  const char *date = Text(f.driverDate);
  const char *gl = Text(f.openGLDriverName);
  const char *version = Text(f.driverVersion);
  const char *catalyst = Text(f.catalystVersion);
  // Each branch is chosen by its first character, which Text() makes readable even for null.
  // NVIDIA without control-panel text therefore falls through to the plain version branch.
  if (f.vendorCode == 1 && *cpl) {
    if (*gl)
      std::snprintf(out, size, "Forceware %s (%s) - GL:%s", cpl, date, gl);
    else
      std::snprintf(out, size, "Forceware %s (%s)", cpl, date);
  } else if (f.vendorCode == 2 && *catalyst) {
    std::snprintf(out, size, "%s - Catalyst %s (%s)", version, catalyst, date);
  } else if (*version) {
    if (*gl)
      std::snprintf(out, size, "%s (%s) - GL:%s", version, date, gl);
    else if (*date)
      std::snprintf(out, size, "%s (%s)", version, date);
    else
      std::snprintf(out, size, "%s", version);
  } else {
    std::snprintf(out, size, "unknown");
  }
}

const char *GpuMemoryLocationText(int32_t code) {
  switch (code) {
  case 1: return "GPU dedicated";
  case 2: return "Sys shared";
  case 3: return "Sys dedicated";
  default: return "Unknown";
  }
}

void BubbleSortInts(int32_t *values, int32_t count, void **companions) {
  if (!values)
    return;
  bool swapped = true;
  // Ends after a pass without swaps: {3, 1, 2} becomes {1, 2, 3} in the first pass and the second
  // only confirms it.
  while (swapped) {
    swapped = false;
    for (int32_t i = 0; i + 1 < count; ++i) {
      if (values[i + 1] < values[i]) {
        std::swap(values[i], values[i + 1]);
        if (companions)
          std::swap(companions[i], companions[i + 1]);
        swapped = true;
      }
    }
  }
}
