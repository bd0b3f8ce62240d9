/*
 * Turns plain numbers and strings into display lines with snprintf, which cuts a text to fit its
 * buffer and ends it with a zero byte when size is above 0. The GPU line formatters first choose a
 * reading, then either print it or hand over to Clear, whose false result tells the caller to skip
 * the line. No state is kept here; callers compare keys to decide when to format again.
 */
#include "hud_text.h"

#include <cstdio>

void FormatHudTitleLine(char *buffer, size_t size, const char *apiLabel, int width, int height,
                        const char *aaMode, const char *gpuName) {
  std::snprintf(buffer, size, "%s - %s, %dx%d (AA: %s), %s", "Vexa Emberon", apiLabel ? apiLabel : "",
                width, height, aaMode ? aaMode : "", gpuName ? gpuName : "");
}

void FormatHudFpsLine(char *buffer, size_t size, int last, int min, int max, int avg) {
  std::snprintf(buffer, size, "FPS: %d (min:%d, max:%d, avg:%d)", last, min, max, avg);
}

void FormatElapsedClock(char *buffer, size_t size, uint32_t elapsedMs) {
  const uint32_t seconds = elapsedMs / 1000;
  // Each field is divided down first and wrapped afterwards: 7384 s gives 7384 / 3600 = 2, 7384 /
  // 60 = 123 and 123 % 60 = 3, 7384 % 60 = 4, so "02:03:04".
  std::snprintf(buffer, size, "%.2d:%.2d:%.2d", static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

void FormatHudFramesLine(char *buffer, size_t size, bool benchmark, uint32_t frames,
                         uint32_t elapsedMs) {
  char clock[32];
  FormatElapsedClock(clock, sizeof clock, elapsedMs);
  std::snprintf(buffer, size, "%s - Frames=%lu - Elapsed time=%s",
                benchmark ? "Benchmarking" : "Stability Test", static_cast<unsigned long>(frames),
                clock);
}

static bool Clear(char *buffer, size_t size) {
  // With size 0 there is no byte that may be written, so the buffer is left alone.
  if (size) buffer[0] = '\0';
  return false;
}

bool FormatGpuCoreLine(char *buffer, size_t size, float trueCoreClock, float coreClock) {
  // The true clock wins whenever it is above 0, otherwise the other reading is used. The cast
  // below truncates, so 1349.9 prints as 1349.
  float mhz = trueCoreClock > 0.0f ? trueCoreClock : coreClock;
  if (mhz <= 0.0f) return Clear(buffer, size);
  std::snprintf(buffer, size, "CORE: %d MHz", static_cast<int>(mhz));
  return true;
}

bool FormatGpuThrottleLine(char *buffer, size_t size, float throttleMhz) {
  if (throttleMhz <= 2.0f) return Clear(buffer, size);
  std::snprintf(buffer, size, "GPU throttling:: -%d MHz", static_cast<int>(throttleMhz));
  return true;
}

bool FormatGpuMemoryLine(char *buffer, size_t size, float trueMemoryClock, float memoryClock) {
  float mhz = trueMemoryClock > 0.0f ? trueMemoryClock : memoryClock;
  if (mhz <= 0.0f) return Clear(buffer, size);
  std::snprintf(buffer, size, "MEM: %d MHz", static_cast<int>(mhz));
  return true;
}

bool FormatGpuVoltageLine(char *buffer, size_t size, float vddc, float voltage) {
  float volts = vddc > 0.0f ? vddc : voltage;
  if (volts <= 0.0f) return Clear(buffer, size);
  std::snprintf(buffer, size, "VDDC: %.3f V", volts);
  return true;
}

void FormatRunningTitle(char *buffer, size_t size, const char *apiLabel, int fps,
                        bool haveGpuTable, float gpu1Temperature) {
  if (haveGpuTable) {
    // The literal is split before the C because a hex escape takes in every hex digit that follows
    // it, so an unsplit \xB0C would be read as one escape.
    std::snprintf(buffer, size, "%s - %s - FPS=%d, GPU1 temp: %d\xB0" "C", "Vexa Emberon",
                  apiLabel ? apiLabel : "", fps, static_cast<int>(gpu1Temperature));
  } else {
    std::snprintf(buffer, size, "%s - %s - FPS=%d", "Vexa Emberon", apiLabel ? apiLabel : "", fps);
  }
}

int64_t HudTextKey(const char *text) {
  uint64_t hash = 1469598103934665603ull;
  for (const char *p = text; p && *p; ++p) {
    // The cast keeps bytes above 127 from being sign-extended into the upper bits of the hash
    // where char is signed.
    hash ^= static_cast<unsigned char>(*p);
    hash *= 1099511628211ull;
  }
  return static_cast<int64_t>(hash);
}
