// An in-memory byte stream for cooked data, as a caller of the SDK writes
// one: stores append, reads take the bytes back in order from the start
// (zeros past the end).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "nx_physics.h"

namespace physics {
namespace testing {

class MemoryStream : public NxStream {
 public:
  std::vector<std::uint8_t> bytes;

  NxU8 readByte() const override { return Read<NxU8>(); }
  NxU16 readWord() const override { return Read<NxU16>(); }
  NxU32 readDword() const override { return Read<NxU32>(); }
  NxF32 readFloat() const override { return Read<NxF32>(); }
  NxF64 readDouble() const override { return Read<NxF64>(); }
  void readBuffer(void *buffer, NxU32 size) const override {
    std::memset(buffer, 0, size);
    const std::size_t n = std::min<std::size_t>(size, bytes.size() - std::min(pos_, bytes.size()));
    if (n) std::memcpy(buffer, bytes.data() + pos_, n);
    pos_ += size;
  }
  NxStream &storeByte(NxU8 b) override { return Store(b); }
  NxStream &storeWord(NxU16 w) override { return Store(w); }
  NxStream &storeDword(NxU32 d) override { return Store(d); }
  NxStream &storeFloat(NxF32 f) override { return Store(f); }
  NxStream &storeDouble(NxF64 f) override { return Store(f); }
  NxStream &storeBuffer(const void *buffer, NxU32 size) override {
    const auto *p = static_cast<const std::uint8_t *>(buffer);
    bytes.insert(bytes.end(), p, p + size);
    return *this;
  }
  void Rewind() const { pos_ = 0; }

 private:
  template <typename T>
  T Read() const {
    T v{};
    readBuffer(&v, sizeof v);
    return v;
  }
  template <typename T>
  NxStream &Store(T v) {
    return storeBuffer(&v, sizeof v);
  }
  mutable std::size_t pos_ = 0;
};

}  // namespace testing
}  // namespace physics
