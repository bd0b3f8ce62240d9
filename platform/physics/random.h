// The core's only source of randomness: a small seeded generator, so that
// a world started with the same seed and driven by the same calls gives the
// same result bit for bit. Not for cryptographic use.
#pragma once

#include <cstdint>

namespace physics {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { Seed(seed); }
  void Seed(std::uint64_t seed) { state_ = seed; }

  // splitmix64: every seed, 0 included, gives a full-period sequence.
  std::uint64_t NextU64() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, 1).
  float Next01() { return static_cast<float>(NextU64() >> 40) * (1.0f / 16777216.0f); }
  // Uniform in [-1, 1).
  float NextSigned() { return Next01() * 2.0f - 1.0f; }

 private:
  std::uint64_t state_;
};

}  // namespace physics
