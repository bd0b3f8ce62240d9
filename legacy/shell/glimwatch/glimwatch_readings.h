// What Glimwatch shows of each GPU, and the text it draws.
#pragma once

#include <string>
#include <vector>

struct GlimwatchGpu {
  std::string name;
  int bus = -1;
  float temperature = -1;  // degrees C; below 0: unknown
  float load = -1;         // percent; below 0: unknown
  float coreMhz = 0, memoryMhz = 0;
  float fanPercent = -1;  // percent; below 0: unknown
  float fanRpm = -1;
  float volts = 0;
  float powerPercent = -1;
  int memoryMb = 0;
};

// The GPUs of the driver libraries, read afresh.
void ReadGlimwatchGpus(std::vector<GlimwatchGpu> &gpus);

// One block of lines per GPU; the detailed view adds memory, fan, voltage
// and power. Unknown readings show as "n/a".
std::string FormatGlimwatchText(const std::vector<GlimwatchGpu> &gpus, bool detailed);
