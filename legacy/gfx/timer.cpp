#include "timer.h"

#include <windows.h>

#include <atomic>

namespace {

uint32_t Win32TickCount() { return GetTickCount(); }

int64_t Win32Counter() {
  LARGE_INTEGER value;
  QueryPerformanceCounter(&value);
  return value.QuadPart;
}

int64_t Win32Frequency() {
  LARGE_INTEGER value;
  QueryPerformanceFrequency(&value);
  return value.QuadPart;
}

const TimerClockSource kWin32Clock = {Win32TickCount, Win32Counter, Win32Frequency};
std::atomic<const TimerClockSource *> g_clock{&kWin32Clock};

// Drift beyond this many ms between the counter and the tick count is a
// counter leap, not the tick count's own 10-16 ms granularity.
constexpr int32_t kMaxDriftMs = 100;

// Counter ticks to ms. A frequency of 0 (no counter) would divide by zero:
// such a timer reads 0.
int32_t TicksToMs(int64_t ticks, int64_t frequency) {
  if (frequency <= 0)
    return 0;
  return static_cast<int32_t>(ticks * 1000 / frequency);
}

} // namespace

void SetTimerClockSource(const TimerClockSource *source) {
  g_clock.store(source ? source : &kWin32Clock);
}

cTimer::cTimer() { reset(); }

void cTimer::reset() {
  const TimerClockSource *clock = g_clock.load();
  startTick = clock->tickCount();
  frequency = clock->frequency();
  start = clock->counter();
  previousElapsed = 0;
  queryCount = 0;
}

int32_t cTimer::getMilliseconds() {
  const TimerClockSource *clock = g_clock.load();
  const int64_t now = clock->counter();

  // The frequency may change with power states on some systems: re-read it
  // every 200 queries.
  if (queryCount++ == 199) {
    queryCount = 0;
    frequency = clock->frequency();
  }

  int64_t elapsed = now - start;
  int32_t ms = TicksToMs(elapsed, frequency);

  // Unsigned 32-bit arithmetic, then signed: correct across the tick
  // count's wrap after 49.7 days.
  const int32_t drift = static_cast<int32_t>(startTick + static_cast<uint32_t>(ms) -
                                             clock->tickCount());
  if (drift < -kMaxDriftMs || drift > kMaxDriftMs) {
    // Move the start by the drift, but never by more than the ticks gained
    // since the previous query: only a leap inside this frame is removed.
    int64_t adjust = static_cast<int64_t>(drift) * frequency / 1000;
    const int64_t gained = elapsed - previousElapsed;
    if (gained < adjust)
      adjust = gained;
    start += adjust;
    elapsed -= adjust;
    ms = TicksToMs(elapsed, frequency);
  }

  previousElapsed = elapsed;
  return ms;
}
