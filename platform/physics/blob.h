// Mesh input and cooked meshes as bytes. Cooked bytes: a writer that appends little-endian values to a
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

// Caller arrays with any stride: points whose first three floats are x, y,
// z, and triangles of three 16- or 32-bit indices.
inline Vec3 ReadStridedPoint(const void *points, std::size_t stride, std::size_t i) {
  float f[3];
  std::memcpy(f, static_cast<const std::uint8_t *>(points) + i * stride, sizeof f);
  return {f[0], f[1], f[2]};
}

inline void ReadStridedTriangles(const void *triangles, std::size_t count, std::size_t stride,
                                 bool indices16, std::vector<std::uint32_t> *out) {
  out->resize(count * 3);
  const auto *tri = static_cast<const std::uint8_t *>(triangles);
  for (std::size_t t = 0; t < count; ++t, tri += stride) {
    for (int k = 0; k < 3; ++k) {
      std::uint32_t index;
      if (indices16) {
        std::uint16_t i16;
        std::memcpy(&i16, tri + k * 2, 2);
        index = i16;
      } else {
        std::memcpy(&index, tri + k * 4, 4);
      }
      (*out)[t * 3 + k] = index;
    }
  }
}

}  // namespace physics
