// Fields of a run's options (g_runOptions) that two threads touch: the UI
// thread changes them from the hot keys, the render thread reads them every
// frame. The fields live in the plain option record, so the accesses are
// made atomic here (relaxed: a stale value costs one frame).
#pragma once

inline unsigned char LoadFlag(const unsigned char &flag) {
  return __atomic_load_n(&flag, __ATOMIC_RELAXED);
}

inline void StoreFlag(unsigned char &flag, unsigned char value) {
  __atomic_store_n(&flag, value, __ATOMIC_RELAXED);
}

// 1 when the byte is 0, else 0.
inline void FlipFlag(unsigned char &flag) { StoreFlag(flag, LoadFlag(flag) ? 0 : 1); }

inline int LoadOptionInt(const int &value) { return __atomic_load_n(&value, __ATOMIC_RELAXED); }
inline void StoreOptionInt(int &value, int v) { __atomic_store_n(&value, v, __ATOMIC_RELAXED); }
