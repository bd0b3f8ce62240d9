// Clock, sleep, lock, ids and aligned arrays of the kernel.

#include "qel3d_kernel.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace qel3d {

namespace {

// Wraps a few Windows services for the kernel: elapsed time, sleep, a lock, ids and aligned
// arrays. Timer stores a start count and the counter frequency, and its getters convert the
// difference on each call. The aligned arrays hand back two pointers, one to use and one to free.
int64_t Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

int64_t Frequency() {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  // At least 1, because the conversions divide by it.
  return frequency.QuadPart > 0 ? frequency.QuadPart : 1;
}

// Ticks converted without overflowing the 64-bit product for long runs.
uint64_t TicksTo(int64_t ticks, int64_t frequency, uint64_t unitsPerSecond) {
  if (ticks < 0)
    return 0;
  const uint64_t t = static_cast<uint64_t>(ticks);
  const uint64_t f = static_cast<uint64_t>(frequency);
  // Whole seconds and the remainder are scaled apart: 25 ticks at 10 per second in milliseconds
  // give 2 * 1000 + 5 * 1000 / 10 = 2500.
  return (t / f) * unitsPerSecond + (t % f) * unitsPerSecond / f;
}

std::atomic<int> g_lastId{0};

// Aligned blocks: the raw block from malloc, the aligned start inside it.
void *AlignedNew(size_t count, size_t elementSize, size_t alignment, void **raw) {
  if (raw != nullptr)
    *raw = nullptr;
  // The mask below works only for powers of two.
  if (raw == nullptr || count == 0 || alignment < 4 || (alignment & (alignment - 1)) != 0)
    return nullptr;
  // Guarantees that count * elementSize + alignment fits in size_t.
  if (count > (SIZE_MAX - alignment) / elementSize)
    return nullptr;
  const size_t bytes = count * elementSize;
  // The extra alignment bytes leave room to move the start up; calloc also zeroes the array.
  void *block = std::calloc(1, bytes + alignment);
  if (block == nullptr)
    return nullptr;
  // Rounds up to the next multiple: 0x1004 with alignment 16 becomes 0x1010.
  const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + alignment - 1) & ~(uintptr_t(alignment) - 1);
  *raw = block;
  return reinterpret_cast<void *>(start);
}

}  // namespace

Timer::Timer() : start_(0), frequency_(Frequency()) { reset(); }
Timer::~Timer() = default;

void Timer::reset() { start_ = Counter(); }

uint32_t Timer::get_microseconds() const {
  // The 32-bit result wraps after about 71.6 minutes; the millisecond getter lasts about 49.7
  // days.
  return static_cast<uint32_t>(TicksTo(Counter() - start_, frequency_, 1000000));
}

uint32_t Timer::get_milliseconds() const {
  return static_cast<uint32_t>(TicksTo(Counter() - start_, frequency_, 1000));
}

double Timer::get_seconds() const { return double(Counter() - start_) / double(frequency_); }

void ThreadSleep(uint32_t milliseconds) { Sleep(milliseconds); }

// A critical section may be entered again by the thread that holds it, and each lock then needs
// its own unlock.
ThreadLock::ThreadLock() : section_(new CRITICAL_SECTION) {
  InitializeCriticalSection(static_cast<CRITICAL_SECTION *>(section_));
}

ThreadLock::~ThreadLock() {
  DeleteCriticalSection(static_cast<CRITICAL_SECTION *>(section_));
  delete static_cast<CRITICAL_SECTION *>(section_);
}

void ThreadLock::lock() { EnterCriticalSection(static_cast<CRITICAL_SECTION *>(section_)); }
void ThreadLock::unlock() { LeaveCriticalSection(static_cast<CRITICAL_SECTION *>(section_)); }

// fetch_add returns the old value, so the first id is 1 and concurrent callers get different ones.
int GenId() { return g_lastId.fetch_add(1) + 1; }

bool Is64BitApp() { return sizeof(void *) == 8; }

uint32_t *AlignedNew_u32(size_t count, size_t alignment, void **raw) {
  return static_cast<uint32_t *>(AlignedNew(count, sizeof(uint32_t), alignment, raw));
}

// Takes the pointer stored through raw, not the aligned one that was returned, which may lie
// inside the block.
void AlignedDelete_u32(void *raw) { std::free(raw); }

float *AlignedNew_f32(size_t count, size_t alignment, void **raw) {
  return static_cast<float *>(AlignedNew(count, sizeof(float), alignment, raw));
}

void AlignedDelete_f32(void *raw) { std::free(raw); }

}  // namespace qel3d
