// Cooked meshes as bytes: a writer that appends little-endian values to a
// growing buffer and a reader that takes them back in order, refusing to
// read past the end. The bytes pass through the caller's streams and may
// come back damaged, so every read is checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vec.h"

namespace physics {

class BlobWriter {
 public:
  explicit BlobWriter(std::vector<std::uint8_t> *out) : out_(out) {}
  void U32(std::uint32_t v) {
    const std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                               std::uint8_t(v >> 24)};
    out_->insert(out_->end(), b, b + 4);
  }
  void F32(float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void V3(const Vec3 &v) { F32(v.x); F32(v.y); F32(v.z); }

 private:
  std::vector<std::uint8_t> *out_;
};

class BlobReader {
 public:
  BlobReader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  bool U32(std::uint32_t *v) {
    if (size_ - pos_ < 4) return Fail();
    const std::uint8_t *b = data_ + pos_;
    *v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
         std::uint32_t(b[3]) << 24;
    pos_ += 4;
    return true;
  }
  bool F32(float *f) {
    std::uint32_t v;
    if (!U32(&v)) return false;
    std::memcpy(f, &v, 4);
    return true;
  }
  bool V3(Vec3 *v) { return F32(&v->x) && F32(&v->y) && F32(&v->z); }
  // Whether `count` items of `itemBytes` each can still be read: checked
  // before sizing an array by a count read from the bytes.
  bool Holds(std::uint32_t count, std::size_t itemBytes) const {
    return !failed_ && count <= (size_ - pos_) / itemBytes;
  }
  bool AtEnd() const { return !failed_ && pos_ == size_; }

 private:
  bool Fail() { failed_ = true; return false; }
  const std::uint8_t *data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

}  // namespace physics
