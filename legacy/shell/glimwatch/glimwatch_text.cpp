/*
 * Turns GPU records into plain text: each becomes a numbered heading with indented lines, and
 * Reading formats the values that can be unknown.
 */
#include "glimwatch_readings.h"

#include <cstdio>

namespace {

std::string Reading(float value, const char *format) {
  // Zero is a real reading, such as an idle load or a stopped fan; only negative values, like the
  // default -1, count as unknown.
  if (value < 0)
    return "n/a";
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

std::string FormatGlimwatchText(const std::vector<GlimwatchGpu> &gpus, bool detailed) {
  if (gpus.empty())
    return "No GPU found.";
  std::string text;
  char line[512];
  for (std::size_t i = 0; i < gpus.size(); ++i) {
    const GlimwatchGpu &g = gpus[i];
    std::snprintf(line, sizeof line, "GPU %d: %s (bus %d)\n", static_cast<int>(i + 1), g.name.c_str(), g.bus);
    text += line;
    // The literal is split after \xB0 because C is a hex digit and would otherwise join the
    // escape.
    text += "  Temperature: " + Reading(g.temperature, "%.0f \xB0" "C") + "\n";
    text += "  Load: " + Reading(g.load, "%.0f %%") + "\n";
    std::snprintf(line, sizeof line, "  Clocks: %.0f MHz (GPU), %.0f MHz (memory)\n", g.coreMhz, g.memoryMhz);
    text += line;
    if (detailed) {
      std::snprintf(line, sizeof line, "  Memory: %d MB\n", g.memoryMb);
      text += line;
      text += "  Fan: " + Reading(g.fanPercent, "%.0f %%") + ", " + Reading(g.fanRpm, "%.0f RPM") + "\n";
      std::snprintf(line, sizeof line, "  Voltage: %.3f V\n", g.volts);
      text += line;
      text += "  Power: " + Reading(g.powerPercent, "%.0f %% TDP") + "\n";
    }
  }
  return text;
}
