// Kernel services of qel_3d_x64.dll used by the host, the plug-ins and the
// engine itself: clock, sleep, lock, process-unique ids, the trace log and
// aligned arrays. Every call may be made from any thread unless it says
// otherwise.
#pragma once

#include "qel_export.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace qel3d {

// Microsecond stopwatch on the performance counter. One per thread (not
// shared): the host's render threads each own one.
class QEL3D_API Timer {
public:
  Timer();  // same as reset()
  ~Timer();

  // Starts counting from now.
  void reset();
  // Microseconds since the last reset as an unsigned 32-bit count: it wraps
  // after about 71.6 minutes, so callers take differences modulo 2^32.
  uint32_t get_microseconds() const;
  // Milliseconds since the last reset (wraps after about 49.7 days).
  uint32_t get_milliseconds() const;
  // Seconds since the last reset, without wrap.
  double get_seconds() const;

private:
  int64_t start_;      // counter at the last reset
  int64_t frequency_;  // counter ticks per second
};

// Suspends the calling thread for `milliseconds` (0 gives up the time slice).
QEL3D_API void ThreadSleep(uint32_t milliseconds);

// A recursive lock (a critical section). Not copyable.
class QEL3D_API ThreadLock {
public:
  ThreadLock();
  ~ThreadLock();
  ThreadLock(const ThreadLock &) = delete;
  ThreadLock &operator=(const ThreadLock &) = delete;

  void lock();
  void unlock();

private:
  void *section_;  // the CRITICAL_SECTION, kept out of this header
};

// Holds a ThreadLock for the lifetime of a scope.
class ScopedThreadLock {
public:
  explicit ScopedThreadLock(ThreadLock &lock) : lock_(lock) { lock_.lock(); }
  ~ScopedThreadLock() { lock_.unlock(); }
  ScopedThreadLock(const ScopedThreadLock &) = delete;
  ScopedThreadLock &operator=(const ScopedThreadLock &) = delete;

private:
  ThreadLock &lock_;
};

// A new process-unique id: 1, 2, 3, ... in call order over every caller
// (engine objects, plug-in records). Never 0 or negative.
QEL3D_API int GenId();

// True in a 64-bit process.
QEL3D_API bool Is64BitApp();

// Trace levels: a line is written when its level is at most the log's level.
enum TraceLevel {
  kTraceError = 1,
  kTraceWarning = 2,
  kTraceInfo = 3,
  kTraceDebug = 4,
};

// A trace log on one text file. Each line is written whole (prefix, text,
// CR LF) under a lock and flushed at once, so a crash loses nothing and
// another process can read the file while it grows. The prefix is the local
// time and the level: "2026-12-17 04:44:09 [INFO] text".
//
// Lines traced before the log is opened for the first time are kept (at
// most 256; later ones are dropped) and written, filtered by the level, when
// it opens; after a close, lines are dropped until the next open.
class QEL3D_API Log {
public:
  Log();
  ~Log();
  Log(const Log &) = delete;
  Log &operator=(const Log &) = delete;

  // Creates (truncates) the file at `path` and sets the level (clamped to
  // 1..4). False when the file cannot be created; the log stays closed.
  bool open(const char *path, int level);
  void close();
  bool is_open() const;

  void set_level(int level);  // clamped to 1..4
  int get_level() const;
  // Also copies every written line to the standard output.
  void set_terminal(bool on);

  // printf-style; texts longer than 4095 bytes are cut at a UTF-8 character
  // boundary.
  void tracef(int level, const char *format, ...) __attribute__((format(gnu_printf, 3, 4)));
  void vtracef(int level, const char *format, va_list args);
  // The text as it stands (no formatting).
  void trace(int level, const char *text);

private:
  void *impl_;
};

// The kernel's own log: the one the application object opens with
// init_traces and that plug-ins write to.
QEL3D_API Log *GetKernelLogPtr();

// Aligned arrays. Each returns the aligned start of `count` elements (zeroed)
// and stores in *raw the pointer that must be given back to the matching
// delete; null (and *raw null) when the allocation fails or `count` is 0.
// `alignment` is a power of two, at least 4 (16 for SIMD data).
QEL3D_API uint32_t *AlignedNew_u32(size_t count, size_t alignment, void **raw);
QEL3D_API void AlignedDelete_u32(void *raw);  // null does nothing
QEL3D_API float *AlignedNew_f32(size_t count, size_t alignment, void **raw);
QEL3D_API void AlignedDelete_f32(void *raw);  // null does nothing

}  // namespace qel3d
