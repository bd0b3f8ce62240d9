// The decoders read buffers built here byte by byte, at the offsets the
// NVIDIA driver uses, so that a wrong offset in the code shows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "nv_layouts.h"

namespace gpu_sensors {
namespace {

// A zeroed or prefilled buffer with writers that can be chained. The writers do not check the
// offset, so `at` and the bytes after it must lie inside the size given.
struct Bytes {
  std::vector<std::uint8_t> data;
  explicit Bytes(std::size_t size, std::uint8_t fill = 0) : data(size, fill) {}
  Bytes &Word(std::size_t at, std::uint32_t v) {
    // Low byte first: 0x10088 is stored as 88 00 01 00.
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    return *this;
  }
  Bytes &Byte(std::size_t at, std::uint8_t v) {
    data[at] = v;
    return *this;
  }
  const std::uint8_t *p() const { return data.data(); }
  std::size_t size() const { return data.size(); }
};

TEST(NvLayouts, VersionsCarryTheSize) {
  // The upper half is the struct's version and the lower half its size in bytes: 0x10088 is
  // version 1 with 0x88 = 136 bytes, and 0x40558 is version 4 with 1368.
  EXPECT_EQ(kNvUsagesVersion, 0x10088u);
  EXPECT_EQ(kNvMemoryInfoVersion, 0x20018u);
  EXPECT_EQ(kNvCoolerSettingsVersion, 0x40558u);
  EXPECT_EQ(kNvVoltageDomainsVersion, 0x1008Cu);
  EXPECT_EQ(kNvPowerStatusVersion, 0x10048u);
  EXPECT_EQ(kNvDynamicPstatesVersion, 0x10048u);
  EXPECT_EQ(kNvIlluminationVersion, 0x10018u);
  NvUsagesBlock b;
  // Filled with junk first, so that the zero in the last byte shows NvInitBlock clears up to the
  // block's end.
  std::memset(b.bytes, 0xAB, sizeof b.bytes);
  NvInitBlock(b, kNvUsagesVersion);
  EXPECT_EQ(NvBlockVersion(b.bytes, sizeof b.bytes), kNvUsagesVersion);
  EXPECT_EQ(b.bytes[135], 0);
}

TEST(NvLayouts, Usages) {
  Bytes b(136);
  b.Word(0, kNvUsagesVersion).Word(12, 97).Word(28, 41).Word(44, 3).Word(132, 0xDEAD);
  NvUsages u;
  ASSERT_TRUE(DecodeNvUsages(b.p(), b.size(), &u));
  EXPECT_EQ(u.gpuLoad, 97u);
  EXPECT_EQ(u.memoryControllerLoad, 41u);
  EXPECT_EQ(u.videoEngineLoad, 3u);
  // The version word is left out of `words`, so word n has index n - 1: byte 12 is word 3, at
  // index 2.
  EXPECT_EQ(u.words[2], 97u);          // word 3
  EXPECT_EQ(u.words[32], 0xDEADu);     // word 33, the last
  // The word at byte 44 needs 48 bytes in all, so 47 is one too few.
  EXPECT_FALSE(DecodeNvUsages(b.p(), 47, &u));  // the video-engine word is cut
  EXPECT_FALSE(DecodeNvUsages(nullptr, 136, &u));
  // A shorter block still decodes what it holds, never past its end.
  ASSERT_TRUE(DecodeNvUsages(b.p(), 48, &u));
  EXPECT_EQ(u.videoEngineLoad, 3u);
  // Index 11 is word 12 at byte 48, the first one outside the shorter block; it stays 0.
  EXPECT_EQ(u.words[11], 0u);
}

TEST(NvLayouts, MemoryInfo) {
  Bytes b(24);
  // Sizes are in KB: 2 GB in all and 1.5 GB available. The words between hold other values so that
  // a wrong offset gives a wrong number.
  b.Word(0, kNvMemoryInfoVersion).Word(4, 2097152).Word(8, 1).Word(16, 2).Word(20, 1572864);
  NvMemoryInfo m;
  ASSERT_TRUE(DecodeNvMemoryInfo(b.p(), b.size(), &m));
  EXPECT_EQ(m.dedicatedKb, 2097152u);
  EXPECT_EQ(m.availableDedicatedKb, 1572864u);
  // The available size is the last word, bytes 20 to 23.
  EXPECT_FALSE(DecodeNvMemoryInfo(b.p(), 23, &m));
}

TEST(NvLayouts, CoolerSettings) {
  struct Case {
    std::uint32_t count;
    std::size_t size;
    int expected;
    const char *note;
  };
  // An 8-byte header and 68 bytes per cooler: 8 + 20 * 68 = 1368, so 20 coolers fill the block
  // exactly. With 8 + 3 * 68 - 1 = 211 bytes only two coolers are whole.
  const Case cases[] = {
      {2, 1368, 2, "two coolers"},
      {0, 1368, 0, "none"},
      {20, 1368, 20, "the most the block holds"},
      {21, 1368, 20, "one more than fits: clamped"},
      {0xFFFFFFFF, 1368, 20, "absurd count"},
      {5, 8 + 3 * 68, 3, "a short block holds three"},
      {5, 8 + 3 * 68 - 1, 2, "the third cooler is cut"},
  };
  for (const Case &c : cases) {
    // The fill is not zero, so a field read from a wrong place gives 0x77777777 rather than a
    // believable 0.
    Bytes b(1368, 0x77);
    b.Word(0, kNvCoolerSettingsVersion).Word(4, c.count);
    b.Word(8 + 0, 1).Word(8 + 24, 45);           // cooler 0: fan at 45 %
    b.Word(8 + 68 + 0, 2).Word(8 + 68 + 24, 60); // cooler 1: another type
    NvCoolerSettings s;
    ASSERT_TRUE(DecodeNvCoolerSettings(b.p(), c.size, &s)) << c.note;
    // reportedCount keeps the raw number for the caller to see; count is how many coolers were
    // decoded and bounds any walk over them.
    EXPECT_EQ(s.reportedCount, c.count) << c.note;
    EXPECT_EQ(s.count, c.expected) << c.note;
    if (s.count >= 2) {
      EXPECT_EQ(s.coolers[0].type, 1u);
      EXPECT_EQ(s.coolers[0].currentLevel, 45u);
      EXPECT_EQ(s.coolers[1].type, 2u);
      EXPECT_EQ(s.coolers[1].currentLevel, 60u);
    }
  }
}

TEST(NvLayouts, VoltageDomains) {
  Bytes b(140);
  b.Word(0, kNvVoltageDomainsVersion).Word(4, 0);
  // Each entry is first given another domain, because a zeroed one would carry id 0 and pass for
  // the core domain.
  for (int i = 0; i < 16; ++i) b.Word(8 + 8 * i, 0xFF);
  b.Word(8 + 8 * 3, 0).Word(8 + 8 * 3 + 4, 1175000);  // entry 3: core
  b.Word(8 + 8 * 5, 0).Word(8 + 8 * 5 + 4, 900000);   // a later core entry does not count
  NvVoltageDomains d;
  ASSERT_TRUE(DecodeNvVoltageDomains(b.p(), b.size(), &d));
  EXPECT_EQ(d.count, 16);
  float volts = 0;
  ASSERT_TRUE(NvCoreVoltage(d, &volts));
  EXPECT_FLOAT_EQ(volts, 1.175f);
  // Cut before entry 3: no core entry.
  ASSERT_TRUE(DecodeNvVoltageDomains(b.p(), 8 + 8 * 3, &d));
  // 8 + 3 * 8 = 32 bytes hold entries 0 to 2, so the core entry at index 3 is out of reach. The
  // block still decodes; only the voltage lookup fails.
  EXPECT_EQ(d.count, 3);
  EXPECT_FALSE(NvCoreVoltage(d, &volts));
}

TEST(NvLayouts, PowerStatus) {
  struct Case {
    std::uint8_t count;
    std::size_t size;
    int expected;
    const char *note;
  };
  // Entries start at 16 and lie 16 bytes apart, but only their first two words are read. The
  // fourth therefore needs bytes 64 to 71 and just fits into 72, while 71 bytes leave three.
  const Case cases[] = {
      {1, 72, 1, "one channel"},
      {4, 72, 4, "four: the fourth's two words end the block"},
      {5, 72, 4, "five: clamped to four"},
      {255, 72, 4, "absurd count byte"},
      {4, 71, 3, "the fourth entry is cut"},
      {0, 72, 0, "none"},
  };
  for (const Case &c : cases) {
    Bytes b(72, 0x55);
    // The count is a single byte: the word is cleared of the fill first, then its low byte is set.
    b.Word(0, kNvPowerStatusVersion).Word(4, 0).Byte(4, c.count);
    for (int i = 0; i < 3; ++i) b.Word(16 + 16 * i, 87500 + i).Word(20 + 16 * i, 170000 + i);
    b.Word(64, 12345).Word(68, 678);
    NvPowerStatus s;
    ASSERT_TRUE(DecodeNvPowerStatus(b.p(), c.size, &s)) << c.note;
    EXPECT_EQ(s.reportedCount, c.count) << c.note;
    EXPECT_EQ(s.count, c.expected) << c.note;
    if (s.count >= 1) {
      EXPECT_EQ(s.entries[0].milliPercent, 87500u) << c.note;
      EXPECT_EQ(s.entries[0].milliwatts, 170000u) << c.note;
    }
    if (s.count == 4) {
      EXPECT_EQ(s.entries[3].milliPercent, 12345u);
      EXPECT_EQ(s.entries[3].milliwatts, 678u);
    }
  }
}

TEST(NvLayouts, DynamicPstates) {
  // Entry k is a flags word at 8 + 8 * k followed by its percentage. Only bit 0 of the flags means
  // present, so 3 counts and 2 does not.
  Bytes b(72);
  b.Word(0, kNvDynamicPstatesVersion).Word(4, 1);
  b.Word(8, 1).Word(12, 58);      // GPU
  b.Word(16, 0).Word(20, 99);     // frame buffer: not present
  b.Word(24, 3).Word(28, 7);      // video engine: bit 0 set among others
  b.Word(32, 2).Word(36, 11);     // bus: bit 0 clear
  b.Word(64, 1).Word(68, 42);     // entry 7
  NvDynamicPstates d;
  ASSERT_TRUE(DecodeNvDynamicPstates(b.p(), b.size(), &d));
  EXPECT_TRUE(d.entries[kNvUtilGpu].present);
  EXPECT_EQ(d.entries[kNvUtilGpu].percent, 58u);
  EXPECT_FALSE(d.entries[kNvUtilFrameBuffer].present);
  EXPECT_TRUE(d.entries[kNvUtilVideoEngine].present);
  EXPECT_FALSE(d.entries[kNvUtilBus].present);
  EXPECT_TRUE(d.entries[7].present);
  EXPECT_EQ(d.entries[7].percent, 42u);
  ASSERT_TRUE(DecodeNvDynamicPstates(b.p(), 71, &d));
  EXPECT_FALSE(d.entries[7].present);  // cut: left at its default
}

TEST(NvLayouts, Illumination) {
  Bytes b(24);
  // The handle has 64 bits with the low half at 8 and the high half at 12: 1 << 32 plus 0x4E500010
  // gives 0x14E500010.
  b.Word(0, kNvIlluminationVersion).Word(8, 0x4E500010).Word(12, 0x1).Word(16, 0).Word(20, 42);
  NvIllumination i;
  ASSERT_TRUE(DecodeNvIllumination(b.p(), b.size(), &i));
  EXPECT_EQ(i.gpuHandle, 0x14E500010ull);
  EXPECT_EQ(i.attribute, 0u);
  EXPECT_EQ(i.value, 42u);

  NvIlluminationBlock out;
  NvIllumination set;
  set.gpuHandle = 0x4E500020;
  set.attribute = kNvIlluminationLogoBrightness;
  set.value = 100;
  ASSERT_TRUE(WriteNvIllumination(out.bytes, sizeof out.bytes, set));
  // The whole block is compared, so the word at 4, the handle's high half and the attribute have
  // to be 0 as well.
  Bytes expected(24);
  expected.Word(0, 0x10018).Word(8, 0x4E500020).Word(20, 100);
  EXPECT_EQ(0, std::memcmp(out.bytes, expected.p(), 24));
}

TEST(NvLayouts, WritersStayInsideTheBlock) {
  // A guard byte after each block must survive every writer.
  std::uint8_t buf[1368 + 1];
  // Clears the buffer, puts 0xEE right behind a block of `size` bytes and returns the start, so
  // the first byte written too far changes the guard.
  auto guarded = [&](std::size_t size) {
    std::memset(buf, 0, sizeof buf);
    buf[size] = 0xEE;
    return buf;
  };
  // Five coolers more than the block can hold; the writer has to stop at 20.
  NvCooler coolers[25] = {};
  WriteNvCoolerSettings(guarded(1368), 1368, 25, coolers, 25);
  EXPECT_EQ(buf[1368], 0xEE);
  NvPowerEntry entries[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
  WriteNvPowerStatus(guarded(72), 72, 4, entries, 4);
  EXPECT_EQ(buf[72], 0xEE);
  // Reading back shows that the fourth entry, which ends the block, was written in full.
  NvPowerStatus s;
  ASSERT_TRUE(DecodeNvPowerStatus(buf, 72, &s));
  EXPECT_EQ(s.count, 4);
  EXPECT_EQ(s.entries[3].milliwatts, 8u);
  NvVoltageDomain domains[16] = {};
  WriteNvVoltageDomains(guarded(140), 140, domains, 16);
  EXPECT_EQ(buf[140], 0xEE);
  WriteNvDynamicPstates(guarded(72), 72, NvDynamicPstates{});
  EXPECT_EQ(buf[72], 0xEE);
  WriteNvUsages(guarded(136), 136, 1, 2, 3);
  EXPECT_EQ(buf[136], 0xEE);
}

}  // namespace
}  // namespace gpu_sensors
