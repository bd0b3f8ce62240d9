// The facade's rules on plain values: the graphics memory chain, the
// one-line driver text, the memory location names and the bus sort. No
// handles, no globals.
#pragma once

#include <cstddef>
#include <cstdint>

// Graphics memory in MB. NVIDIA (vendor code 1): physical GPU 0's frame
// buffer in KB / 1024 when not 0, else the control panel's MB when 1 or
// more, else the registry's bytes / 1048576. Every other vendor: the
// registry's bytes / 1048576.
int32_t GraphicsMemoryMb(int32_t vendorCode, uint32_t nvFrameBufferKb, int32_t nvCplMemoryMb,
                         uint64_t registryMemoryBytes);

struct DriverDescriptionFacts {
  int32_t vendorCode;
  const char *controlPanelDriver;  // NVIDIA's control-panel driver text
  const char *driverDate;
  const char *openGLDriverName;
  const char *driverVersion;
  const char *catalystVersion;
};

// The one-line driver text ("Forceware %s (%s) - GL:%s", "%s - Catalyst %s
// (%s)", "%s (%s) - GL:%s", "%s (%s)", "%s", or "unknown"), bounded by size.
// Null texts count as empty.
void FormatDriverDescription(const DriverDescriptionFacts &facts, char *out, size_t size);

// "GPU dedicated", "Sys shared", "Sys dedicated" or "Unknown".
const char *GpuMemoryLocationText(int32_t code);

// Sorts values ascending with repeated passes over adjacent pairs, swapping
// a pair only when the second is smaller (so equal values keep their
// order). When companions is not null, each swap is applied to it too.
void BubbleSortInts(int32_t *values, int32_t count, void **companions = nullptr);
