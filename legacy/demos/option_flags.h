// Byte flags of StartupOptions that two threads touch: the UI thread flips
// them from the hot keys (and the launcher), the render thread reads them
// every frame. The bytes live in the shell's plain option record, so the
// accesses are made atomic here (relaxed: a stale value costs one frame).
#pragma once

inline unsigned char LoadFlag(const unsigned char &flag) {
  return __atomic_load_n(&flag, __ATOMIC_RELAXED);
}

inline void StoreFlag(unsigned char &flag, unsigned char value) {
  __atomic_store_n(&flag, value, __ATOMIC_RELAXED);
}

// 1 when the byte is 0, else 0.
inline void FlipFlag(unsigned char &flag) { StoreFlag(flag, LoadFlag(flag) ? 0 : 1); }
