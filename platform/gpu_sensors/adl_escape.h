// Byte layouts of the AMD display driver's multi-GPU escape, which asks the
// primary adapter's driver how many GPUs its multi-GPU group has.
//
// The escape itself goes through the real Windows calls (ExtEscape before
// Vista, D3DKMTEscape of the driver-private type from Vista on); these
// functions only build the messages and read the answer. Only the count is
// ours to read; the meaning of the other words is the driver's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gpu_sensors {

constexpr std::size_t kAtiEscapeInputSize = 80;
constexpr std::size_t kAtiEscapeOutputSize = 320;   // ExtEscape's output block
constexpr std::size_t kAtiEscapePrivateSize = 536;  // D3DKMTEscape's private block
constexpr int kAtiEscapeCode = 0x7306;              // ExtEscape code

// The 80-byte input block.
void BuildAtiMultiGpuInput(std::uint8_t (&input)[kAtiEscapeInputSize]);

// The 536-byte private block of the D3DKMTEscape path, with the input
// block inside it.
void BuildAtiMultiGpuPrivateBlock(std::uint8_t (&block)[kAtiEscapePrivateSize]);

// The GPU count answered in ExtEscape's output block (its second word).
// False when the block is too short.
bool ReadAtiMultiGpuCountFromOutput(const std::uint8_t *output, std::size_t size, int *count);

// The GPU count answered in the private block (the word at byte 220).
// False when the block is too short.
bool ReadAtiMultiGpuCountFromPrivate(const std::uint8_t *block, std::size_t size, int *count);

}  // namespace gpu_sensors
