// Millisecond stopwatch of the render threads (one per thread, not shared).
//
// It counts with the performance counter and checks it against the tick
// count: some machines' performance counters leap forward (power-state or
// multi-core faults); such a leap is absorbed at the query that sees it, so
// that frame keeps its tick-count length.
#pragma once

#include <cstdint>

// The clock a cTimer reads. Process-wide; tests replace it with a fake.
struct TimerClockSource {
  uint32_t (*tickCount)();  // GetTickCount, ms
  int64_t (*counter)();     // QueryPerformanceCounter, ticks
  int64_t (*frequency)();   // QueryPerformanceFrequency, ticks per second
};

// Replaces the clock of every cTimer (read at each call); null restores
// Win32. Set it only while no timer is in use on another thread.
void SetTimerClockSource(const TimerClockSource *source);

class cTimer {
public:
  cTimer();  // same as reset()
  ~cTimer() {}

  // Starts counting from now.
  void reset();

  // Milliseconds since the last reset (wraps after about 24 days, as int32).
  int32_t getMilliseconds();

private:
  uint32_t startTick;       // tick count at the last reset
  int64_t previousElapsed;  // counter ticks elapsed at the previous query
  int64_t start;            // counter at the last reset, moved by drift corrections
  int64_t frequency;        // counter ticks per second
  int32_t queryCount;       // queries since the frequency was last read
};
