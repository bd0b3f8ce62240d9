/*
 * Checks the byte layout of the multi-GPU request blocks and the reading of the count from their
 * answer. Both builders run over buffers prefilled with 0xCC, so a byte they fail to set shows up;
 * the readers get hand-made answers, whole and one byte short.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "adl_escape.h"

namespace gpu_sensors {
namespace {

// Low byte first. The top byte is cast before the shift because a value of 0x80 or more shifted by
// 24 does not fit an int.
std::uint32_t WordAt(const std::uint8_t *p, std::size_t at) {
  return p[at] | p[at + 1] << 8 | p[at + 2] << 16 | static_cast<std::uint32_t>(p[at + 3]) << 24;
}

TEST(AdlEscape, InputBlock) {
  std::uint8_t in[kAtiEscapeInputSize];
  std::memset(in, 0xCC, sizeof in);
  BuildAtiMultiGpuInput(in);
  const std::uint32_t words[6] = {16, 0x00400134, 0, 0, 64, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(WordAt(in, 4 * i), words[i]) << "word " << i;
  for (std::size_t i = 24; i < sizeof in; ++i) EXPECT_EQ(in[i], 0) << "byte " << i;
}

TEST(AdlEscape, PrivateBlock) {
  std::uint8_t block[kAtiEscapePrivateSize];
  std::memset(block, 0xCC, sizeof block);
  BuildAtiMultiGpuPrivateBlock(block);
  EXPECT_EQ(WordAt(block, 0), 128u);
  EXPECT_EQ(WordAt(block, 4), 0x10000u);
  EXPECT_EQ(WordAt(block, 8), 0x03000003u);
  // Words 0, 1, 4 and 5 of the input block, moved up by 128.
  EXPECT_EQ(WordAt(block, 128), 16u);  // the input block
  EXPECT_EQ(WordAt(block, 132), 0x00400134u);
  EXPECT_EQ(WordAt(block, 144), 64u);
  EXPECT_EQ(WordAt(block, 148), 1u);
  EXPECT_EQ(WordAt(block, 212), 320u);
  EXPECT_EQ(WordAt(block, 216), 320u);
  EXPECT_EQ(WordAt(block, 220), 0u);  // where the answer goes
  for (std::size_t i = 12; i < 128; ++i) EXPECT_EQ(block[i], 0) << "byte " << i;
  for (std::size_t i = 224; i < sizeof block; ++i) EXPECT_EQ(block[i], 0) << "byte " << i;
}

TEST(AdlEscape, Answers) {
  std::uint8_t out[kAtiEscapeOutputSize] = {};
  out[4] = 2;
  int count = -1;
  ASSERT_TRUE(ReadAtiMultiGpuCountFromOutput(out, sizeof out, &count));
  EXPECT_EQ(count, 2);
  // The count fills bytes 4 to 7, so 7 bytes cut its last one.
  EXPECT_FALSE(ReadAtiMultiGpuCountFromOutput(out, 7, &count));

  std::uint8_t block[kAtiEscapePrivateSize] = {};
  block[220] = 4;
  ASSERT_TRUE(ReadAtiMultiGpuCountFromPrivate(block, sizeof block, &count));
  EXPECT_EQ(count, 4);
  // Likewise 220 + 4 = 224 bytes are needed.
  EXPECT_FALSE(ReadAtiMultiGpuCountFromPrivate(block, 223, &count));
  EXPECT_FALSE(ReadAtiMultiGpuCountFromPrivate(nullptr, sizeof block, &count));
}

}  // namespace
}  // namespace gpu_sensors
