// The byte streams that mesh cooking writes into and reads back from.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "physx3_plugin.h"

namespace qel3d {

// A growable output buffer, freed here, and a cursor that reads cooked bytes back, clamped to what
// is left.
MemoryOutputStream::~MemoryOutputStream() { std::free(data_); }

std::uint32_t MemoryOutputStream::write(const void *src, std::uint32_t count) {
  const std::uint64_t needed = std::uint64_t(size_) + count;
  // Past this bound needed + 4096 would no longer fit the 32-bit capacity.
  if (needed > 0xFFFFFFFFull - 4096) return 0;
  if (needed > capacity_) {
    const auto grown = static_cast<std::uint32_t>(needed + 4096);
    // A failed realloc leaves the old block valid, so data_ changes only after the check.
    auto *bigger = static_cast<std::uint8_t *>(std::realloc(data_, grown));
    if (!bigger) return 0;
    data_ = bigger;
    capacity_ = grown;
  }
  std::memcpy(data_ + size_, src, count);
  size_ += count;
  return count;
}

std::uint32_t MemoryInputData::read(void *dest, std::uint32_t count) {
  const std::uint32_t n = std::min(count, length_ - position_);
  std::memcpy(dest, data_ + position_, n);
  position_ += n;
  return n;
}

}  // namespace qel3d
