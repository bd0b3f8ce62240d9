// Byte layouts of the NVIDIA driver answers that are read as raw blocks.
//
// Several NVIDIA calls (most of them obtained from the driver by interface
// id) answer into a block of bytes whose first 32-bit word is the structure
// version the caller wrote, (version << 16) | size. Only a few fields of
// each block are ours to read; their byte offsets are fixed here, once, and
// every reader and writer of a block goes through the functions below.
//
// All values are little-endian 32-bit words unless said otherwise. Readers
// are pure: they never read past `size`, clamp every count the driver
// reports to what the block can hold, and return false only when the block
// is too small for the fixed fields (or an argument is null). Writers are
// used by the stand-in driver and by callers that build a request; they
// never write past `size` either.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gpu_sensors {

// A raw answer block of N bytes. Value-initialise it (`NvUsagesBlock b{};`)
// and stamp its version with NvInitBlock before the call.
template <std::size_t N>
struct NvBlock {
  static constexpr std::size_t kSize = N;
  alignas(8) std::uint8_t bytes[N];
};

// The version word the driver expects for a structure of `size` bytes.
constexpr std::uint32_t NvStructVersion(std::size_t size, std::uint32_t revision) {
  return static_cast<std::uint32_t>(size) | (revision << 16);
}

// Zeroes the block and writes `version` into its first word.
void NvInitBlockBytes(void *data, std::size_t size, std::uint32_t version);
template <std::size_t N>
void NvInitBlock(NvBlock<N> &block, std::uint32_t version) {
  NvInitBlockBytes(block.bytes, N, version);
}

// The first word of a block (0 when it is shorter than a word).
std::uint32_t NvBlockVersion(const void *data, std::size_t size);

// ---------------------------------------------------------------------------
// GPU usages (136 bytes): loads in percent at words 3, 7 and 11.
constexpr std::uint32_t kNvUsagesVersion = NvStructVersion(136, 1);
using NvUsagesBlock = NvBlock<136>;
constexpr int kNvUsageWords = 33;  // the words after the version

struct NvUsages {
  std::uint32_t gpuLoad = 0;               // word 3
  std::uint32_t memoryControllerLoad = 0;  // word 7
  std::uint32_t videoEngineLoad = 0;       // word 11
  std::uint32_t words[kNvUsageWords] = {}; // words 1..33, for the log
};
bool DecodeNvUsages(const void *data, std::size_t size, NvUsages *out);
bool WriteNvUsages(void *data, std::size_t size, std::uint32_t gpuLoad,
                   std::uint32_t memoryControllerLoad, std::uint32_t videoEngineLoad);

// ---------------------------------------------------------------------------
// Display-driver memory information (24 bytes), sizes in KB.
constexpr std::uint32_t kNvMemoryInfoVersion = NvStructVersion(24, 2);
using NvMemoryInfoBlock = NvBlock<24>;

struct NvMemoryInfo {
  std::uint32_t dedicatedKb = 0;           // byte 4
  std::uint32_t availableDedicatedKb = 0;  // byte 20, what is free right now
};
bool DecodeNvMemoryInfo(const void *data, std::size_t size, NvMemoryInfo *out);
bool WriteNvMemoryInfo(void *data, std::size_t size, const NvMemoryInfo &info);

// ---------------------------------------------------------------------------
// Cooler settings (1368 bytes): count at byte 4, coolers of 68 bytes from
// byte 8, each with its type at +0 and its current level (percent) at +24.
constexpr std::uint32_t kNvCoolerSettingsVersion = NvStructVersion(1368, 4);
using NvCoolerSettingsBlock = NvBlock<1368>;
constexpr int kNvMaxCoolers = 20;  // what 1368 bytes hold
constexpr std::uint32_t kNvCoolerTypeFan = 1;

struct NvCooler {
  std::uint32_t type = 0;
  std::uint32_t currentLevel = 0;
};
struct NvCoolerSettings {
  std::uint32_t reportedCount = 0;  // as the driver wrote it
  int count = 0;                    // entries actually in `coolers`
  NvCooler coolers[kNvMaxCoolers];
};
bool DecodeNvCoolerSettings(const void *data, std::size_t size, NvCoolerSettings *out);
// Writes `count` as the reported count and as many of `coolers` as fit.
bool WriteNvCoolerSettings(void *data, std::size_t size, std::uint32_t count,
                           const NvCooler *coolers, int coolerCount);

// ---------------------------------------------------------------------------
// Voltage-domain status (140 bytes): flags at byte 4, sixteen entries of
// {domain id, microvolts} from byte 8.
constexpr std::uint32_t kNvVoltageDomainsVersion = NvStructVersion(140, 1);
using NvVoltageDomainsBlock = NvBlock<140>;
constexpr int kNvVoltageDomainEntries = 16;
constexpr std::uint32_t kNvVoltageDomainCore = 0;
constexpr std::uint32_t kNvVoltageDomainUnused = 0xFF;

struct NvVoltageDomain {
  std::uint32_t domainId = kNvVoltageDomainUnused;
  std::uint32_t microvolts = 0;
};
struct NvVoltageDomains {
  int count = 0;  // entries that lie inside the block
  NvVoltageDomain entries[kNvVoltageDomainEntries];
};
bool DecodeNvVoltageDomains(const void *data, std::size_t size, NvVoltageDomains *out);
// The core voltage in volts from the first entry of domain 0; false when
// the block is too small or no entry has domain 0.
bool NvCoreVoltage(const NvVoltageDomains &domains, float *volts);
bool WriteNvVoltageDomains(void *data, std::size_t size, const NvVoltageDomain *entries,
                           int count);

// ---------------------------------------------------------------------------
// Power topology and power policy status (72 bytes, the same shape): entry
// count in the byte at 4, entries of 16 bytes from byte 16, each beginning
// with the power in thousandths of a percent of TDP and the power in mW.
// The block ends inside the fourth entry, after the two words read here.
constexpr std::uint32_t kNvPowerStatusVersion = NvStructVersion(72, 1);
using NvPowerStatusBlock = NvBlock<72>;
constexpr int kNvMaxPowerEntries = 4;

struct NvPowerEntry {
  std::uint32_t milliPercent = 0;  // thousandths of a percent of TDP
  std::uint32_t milliwatts = 0;
};
struct NvPowerStatus {
  std::uint32_t reportedCount = 0;  // the count byte as written
  int count = 0;                    // entries actually in `entries`
  NvPowerEntry entries[kNvMaxPowerEntries];
};
bool DecodeNvPowerStatus(const void *data, std::size_t size, NvPowerStatus *out);
bool WriteNvPowerStatus(void *data, std::size_t size, std::uint8_t count,
                        const NvPowerEntry *entries, int entryCount);

// ---------------------------------------------------------------------------
// Dynamic P-state information (72 bytes): flags at byte 4, eight entries of
// {flags (bit 0 = present), percent} from byte 8. Entries 0..3 are the GPU,
// frame-buffer, video-engine and bus utilisation.
constexpr std::uint32_t kNvDynamicPstatesVersion = NvStructVersion(72, 1);
using NvDynamicPstatesBlock = NvBlock<72>;
constexpr int kNvUtilizationEntries = 8;
enum NvUtilizationDomain { kNvUtilGpu = 0, kNvUtilFrameBuffer = 1, kNvUtilVideoEngine = 2, kNvUtilBus = 3 };

struct NvUtilization {
  bool present = false;
  std::uint32_t percent = 0;
};
struct NvDynamicPstates {
  NvUtilization entries[kNvUtilizationEntries];
};
bool DecodeNvDynamicPstates(const void *data, std::size_t size, NvDynamicPstates *out);
bool WriteNvDynamicPstates(void *data, std::size_t size, const NvDynamicPstates &info);

// ---------------------------------------------------------------------------
// Illumination parameters (24 bytes), for the query and the set call: the
// physical GPU handle (64-bit) at byte 8, the attribute at 16, and at 20
// the answer "supported" (query) or the value 0..100 (set and get).
constexpr std::uint32_t kNvIlluminationVersion = NvStructVersion(24, 1);
using NvIlluminationBlock = NvBlock<24>;
constexpr std::uint32_t kNvIlluminationLogoBrightness = 0;

struct NvIllumination {
  std::uint64_t gpuHandle = 0;
  std::uint32_t attribute = 0;
  std::uint32_t value = 0;  // "supported" or the brightness
};
bool DecodeNvIllumination(const void *data, std::size_t size, NvIllumination *out);
// Writes the version word and every field.
bool WriteNvIllumination(void *data, std::size_t size, const NvIllumination &params);

}  // namespace gpu_sensors
