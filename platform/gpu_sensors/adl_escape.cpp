/*
 * Packs and unpacks the fixed-offset messages of the multi-GPU escape in plain byte buffers. The
 * 80-byte input serves on its own for ExtEscape and is embedded again in the private block. The
 * two readers differ only in where the answered count lies.
 */
#include "adl_escape.h"

#include <cstring>

namespace gpu_sensors {
namespace {

constexpr std::size_t kOutputCountAt = 4;
constexpr std::size_t kPrivateInputAt = 128;
constexpr std::size_t kPrivateOutputSizeAt = 212;
constexpr std::size_t kPrivateOutputSize2At = 216;
constexpr std::size_t kPrivateCountAt = 220;

// Copying bytes means `at` needs no alignment; the caller keeps at + 4 inside the buffer.
void Store32(std::uint8_t *data, std::size_t at, std::uint32_t v) { std::memcpy(data + at, &v, 4); }

std::uint32_t Load32(const std::uint8_t *data, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, data + at, 4);
  return v;
}

}  // namespace

void BuildAtiMultiGpuInput(std::uint8_t (&input)[kAtiEscapeInputSize]) {
  std::memset(input, 0, sizeof input);
  Store32(input, 0, 16);
  Store32(input, 4, 0x00400134);
  Store32(input, 16, 64);
  Store32(input, 20, 1);
}

void BuildAtiMultiGpuPrivateBlock(std::uint8_t (&block)[kAtiEscapePrivateSize]) {
  std::memset(block, 0, sizeof block);
  Store32(block, 0, 128);
  Store32(block, 4, 0x10000);
  Store32(block, 8, 0x03000003);
  std::uint8_t input[kAtiEscapeInputSize];
  BuildAtiMultiGpuInput(input);
  // The input fills bytes 128 to 207, so it ends before the size words at 212 and 216.
  std::memcpy(block + kPrivateInputAt, input, sizeof input);
  Store32(block, kPrivateOutputSizeAt, kAtiEscapeOutputSize);
  Store32(block, kPrivateOutputSize2At, kAtiEscapeOutputSize);
}

bool ReadAtiMultiGpuCountFromOutput(const std::uint8_t *output, std::size_t size, int *count) {
  // Eight bytes are enough here; on false *count keeps its value.
  if (!output || !count || size < kOutputCountAt + 4) return false;
  *count = static_cast<int>(Load32(output, kOutputCountAt));
  return true;
}

bool ReadAtiMultiGpuCountFromPrivate(const std::uint8_t *block, std::size_t size, int *count) {
  if (!block || !count || size < kPrivateCountAt + 4) return false;
  *count = static_cast<int>(Load32(block, kPrivateCountAt));
  return true;
}

}  // namespace gpu_sensors
