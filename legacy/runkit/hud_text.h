// Texts of the fur demos' on-screen display, formatted from plain values
// into caller buffers (the HUD formats a line only when its values change).
#pragma once

#include <cstddef>
#include <cstdint>

// "Vexa Emberon - <api>, <w>x<h> (AA: <aa>), <gpu>"
void FormatHudTitleLine(char *buffer, size_t size, const char *apiLabel, int width, int height,
                        const char *aaMode, const char *gpuName);
// "FPS: <last> (min:<min>, max:<max>, avg:<avg>)"
void FormatHudFpsLine(char *buffer, size_t size, int last, int min, int max, int avg);
// A run time as "hh:mm:ss" (hours not wrapped): 3723000 ms -> "01:02:03".
void FormatElapsedClock(char *buffer, size_t size, uint32_t elapsedMs);
// "<Benchmarking|Stability Test> - Frames=<n> - Elapsed time=hh:mm:ss"
void FormatHudFramesLine(char *buffer, size_t size, bool benchmark, uint32_t frames,
                         uint32_t elapsedMs);
// The GPU list's clock and voltage lines; false (buffer empty) when the
// value is not above 0 (throttling: not above 2), so the line is left out.
bool FormatGpuCoreLine(char *buffer, size_t size, float trueCoreClock, float coreClock);
bool FormatGpuThrottleLine(char *buffer, size_t size, float throttleMhz);
bool FormatGpuMemoryLine(char *buffer, size_t size, float trueMemoryClock, float memoryClock);
bool FormatGpuVoltageLine(char *buffer, size_t size, float vddc, float voltage);

// Window title of a running demo: "Vexa Emberon - <api> - FPS=<n>", with
// ", GPU1 temp: <t>°C" (the degree sign as the byte 0xB0) when a GPU table
// exists.
void FormatRunningTitle(char *buffer, size_t size, const char *apiLabel, int fps,
                        bool haveGpuTable, float gpu1Temperature);

// One HUD line and the key of the values it was last formatted from. The
// frame asks for the text with this frame's key; the line is formatted
// again (by `format`, into `text`) only when the key differs or nothing
// was formatted yet. Render thread only.
struct HudLine {
  char text[192];
  int64_t key;
};

template <typename Format>
const char *HudText(char *text, int64_t &lastKey, int64_t key, Format format) {
  if (key != lastKey || text[0] == '\0') {
    lastKey = key;
    format();
  }
  return text;
}

template <typename Format>
const char *HudText(HudLine &line, int64_t key, Format format) {
  return HudText(line.text, line.key, key, format);
}

// A key for a HUD line that shows a text (FNV-1a of its bytes; null and ""
// give the same key).
int64_t HudTextKey(const char *text);
