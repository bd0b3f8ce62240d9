/*
 * Translates between raw driver blocks and plain structs, one decoder and one writer per block
 * kind, both built on the same offset constants so that what a writer stores its decoder finds. A
 * decoder checks pointers and size before it touches the result, then loads the fields; a writer
 * checks the same way, clears the old answer and stores the new one. For blocks with tables,
 * EntriesThatFit turns the byte size into the number of entries that may be touched. No decoder
 * looks at the version word: NvInitBlockBytes stamps it and NvBlockVersion reads it back for
 * callers that need to compare. Nothing is kept between calls.
 */
#include "nv_layouts.h"

#include <algorithm>
#include <cstring>

namespace gpu_sensors {
namespace {

// Every offset read or written below, in one place.
constexpr std::size_t kUsagesGpuAt = 3 * 4;
constexpr std::size_t kUsagesMemoryControllerAt = 7 * 4;
constexpr std::size_t kUsagesVideoEngineAt = 11 * 4;
// 48 bytes: enough for the three loads, though a full block has 136. The raw word list is
// shortened for a block in between.
constexpr std::size_t kUsagesMinSize = kUsagesVideoEngineAt + 4;

constexpr std::size_t kMemoryDedicatedAt = 4;
constexpr std::size_t kMemoryAvailableAt = 20;

constexpr std::size_t kCoolerCountAt = 4;
constexpr std::size_t kCoolersAt = 8;
constexpr std::size_t kCoolerStride = 68;
constexpr std::size_t kCoolerTypeAt = 0;
constexpr std::size_t kCoolerLevelAt = 24;

constexpr std::size_t kVoltageEntriesAt = 8;
constexpr std::size_t kVoltageStride = 8;

constexpr std::size_t kPowerCountAt = 4;
constexpr std::size_t kPowerEntriesAt = 16;
constexpr std::size_t kPowerStride = 16;
// Counting only these 8 bytes admits the fourth entry of a 72-byte block, which starts at byte 64
// and is cut off at 72. Requiring the full 16 bytes would leave three entries.
constexpr std::size_t kPowerUsedBytes = 8;  // the two words read of each entry

constexpr std::size_t kUtilEntriesAt = 8;
constexpr std::size_t kUtilStride = 8;

constexpr std::size_t kIllumHandleAt = 8;
constexpr std::size_t kIllumAttributeAt = 16;
constexpr std::size_t kIllumValueAt = 20;
constexpr std::size_t kIllumSize = 24;

// memcpy rather than a pointer cast, so that no alignment is demanded of `data`. The word is taken
// in the host's byte order, and nothing is checked here: the caller must have made sure that at +
// 4 lies within the block.
std::uint32_t Load32(const void *data, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<const std::uint8_t *>(data) + at, 4);
  return v;
}

std::uint64_t Load64(const void *data, std::size_t at) {
  std::uint64_t v;
  std::memcpy(&v, static_cast<const std::uint8_t *>(data) + at, 8);
  return v;
}

void Store32(void *data, std::size_t at, std::uint32_t v) {
  std::memcpy(static_cast<std::uint8_t *>(data) + at, &v, 4);
}

void Store64(void *data, std::size_t at, std::uint64_t v) {
  std::memcpy(static_cast<std::uint8_t *>(data) + at, &v, 8);
}

// Zeroes what follows the version word: an answer replaces all of it.
void ClearAnswer(void *data, std::size_t size) {
  // The test also keeps size - 4 from wrapping around to a huge length, as the size is unsigned.
  if (size > 4) std::memset(static_cast<std::uint8_t *>(data) + 4, 0, size - 4);
}

// How many entries of `stride` bytes starting at `first` have their first
// `used` bytes inside a block of `size` bytes.
int EntriesThatFit(std::size_t size, std::size_t first, std::size_t stride, std::size_t used) {
  // Must come before the subtraction below, which is unsigned and would wrap. Worked example for
  // coolers: (1368 - 8 - 68) / 68 + 1 = 19 + 1 = 20 entries.
  if (size < first + used) return 0;
  return static_cast<int>((size - first - used) / stride + 1);
}

}  // namespace

void NvInitBlockBytes(void *data, std::size_t size, std::uint32_t version) {
  if (!data) return;
  // A block shorter than a word is still zeroed, but gets no version.
  std::memset(data, 0, size);
  if (size >= 4) Store32(data, 0, version);
}

std::uint32_t NvBlockVersion(const void *data, std::size_t size) {
  return (data && size >= 4) ? Load32(data, 0) : 0;
}

bool DecodeNvUsages(const void *data, std::size_t size, NvUsages *out) {
  if (!data || !out || size < kUsagesMinSize) return false;
  *out = NvUsages{};
  out->gpuLoad = Load32(data, kUsagesGpuAt);
  out->memoryControllerLoad = Load32(data, kUsagesMemoryControllerAt);
  out->videoEngineLoad = Load32(data, kUsagesVideoEngineAt);
  // The division drops a trailing partial word and the 1 taken off is the version word: 136 bytes
  // give 34 - 1 = 33 words, 48 bytes give 11. Words beyond that stay 0 from the reset above.
  const int words = std::min<int>(kNvUsageWords, static_cast<int>(size / 4) - 1);
  // Index i holds word i + 1 of the block, so words[2] repeats gpuLoad.
  for (int i = 0; i < words; ++i) out->words[i] = Load32(data, 4 + 4 * i);
  return true;
}

bool WriteNvUsages(void *data, std::size_t size, std::uint32_t gpuLoad,
                   std::uint32_t memoryControllerLoad, std::uint32_t videoEngineLoad) {
  if (!data || size < kUsagesMinSize) return false;
  // Done only after the size check, so a refused block keeps its content. The version word
  // survives, which means the caller's stamp stays valid in the answer.
  ClearAnswer(data, size);
  Store32(data, kUsagesGpuAt, gpuLoad);
  Store32(data, kUsagesMemoryControllerAt, memoryControllerLoad);
  Store32(data, kUsagesVideoEngineAt, videoEngineLoad);
  return true;
}

bool DecodeNvMemoryInfo(const void *data, std::size_t size, NvMemoryInfo *out) {
  // No reset of *out is needed here, since both of its fields are assigned below.
  if (!data || !out || size < kMemoryAvailableAt + 4) return false;
  out->dedicatedKb = Load32(data, kMemoryDedicatedAt);
  out->availableDedicatedKb = Load32(data, kMemoryAvailableAt);
  return true;
}

bool WriteNvMemoryInfo(void *data, std::size_t size, const NvMemoryInfo &info) {
  if (!data || size < kMemoryAvailableAt + 4) return false;
  ClearAnswer(data, size);
  Store32(data, kMemoryDedicatedAt, info.dedicatedKb);
  Store32(data, kMemoryAvailableAt, info.availableDedicatedKb);
  return true;
}

bool DecodeNvCoolerSettings(const void *data, std::size_t size, NvCoolerSettings *out) {
  if (!data || !out || size < kCoolersAt) return false;
  *out = NvCoolerSettings{};
  out->reportedCount = Load32(data, kCoolerCountAt);
  const int fit = std::min(kNvMaxCoolers,
                           EntriesThatFit(size, kCoolersAt, kCoolerStride, kCoolerStride));
  // Compared as unsigned, so a reported count of 0xFFFFFFFF becomes `fit` instead of -1.
  out->count = static_cast<int>(std::min<std::uint32_t>(out->reportedCount, fit));
  for (int i = 0; i < out->count; ++i) {
    const std::size_t at = kCoolersAt + i * kCoolerStride;
    out->coolers[i].type = Load32(data, at + kCoolerTypeAt);
    out->coolers[i].currentLevel = Load32(data, at + kCoolerLevelAt);
  }
  return true;
}

bool WriteNvCoolerSettings(void *data, std::size_t size, std::uint32_t count,
                           const NvCooler *coolers, int coolerCount) {
  if (!data || size < kCoolersAt || (coolerCount > 0 && !coolers)) return false;
  ClearAnswer(data, size);
  // Stored as given, even when it exceeds the entries written, so a block can carry an excessive
  // count for the decoder to clamp.
  Store32(data, kCoolerCountAt, count);
  const int fit = EntriesThatFit(size, kCoolersAt, kCoolerStride, kCoolerStride);
  for (int i = 0; i < std::min(fit, coolerCount); ++i) {
    const std::size_t at = kCoolersAt + i * kCoolerStride;
    Store32(data, at + kCoolerTypeAt, coolers[i].type);
    Store32(data, at + kCoolerLevelAt, coolers[i].currentLevel);
  }
  return true;
}

bool DecodeNvVoltageDomains(const void *data, std::size_t size, NvVoltageDomains *out) {
  if (!data || !out || size < kVoltageEntriesAt) return false;
  *out = NvVoltageDomains{};
  // This block has no entry count, so `count` is its capacity, 16 for 140 bytes, and includes
  // unused slots. Only the domain id tells those apart.
  out->count = std::min(kNvVoltageDomainEntries,
                        EntriesThatFit(size, kVoltageEntriesAt, kVoltageStride, kVoltageStride));
  for (int i = 0; i < out->count; ++i) {
    const std::size_t at = kVoltageEntriesAt + i * kVoltageStride;
    out->entries[i].domainId = Load32(data, at);
    out->entries[i].microvolts = Load32(data, at + 4);
  }
  return true;
}

bool NvCoreVoltage(const NvVoltageDomains &domains, float *volts) {
  // The second bound protects the array when a caller has filled in `count` itself.
  for (int i = 0; i < domains.count && i < kNvVoltageDomainEntries; ++i) {
    if (domains.entries[i].domainId == kNvVoltageDomainCore) {
      // 1050000 microvolts give 1.05 V. A null `volts` just asks whether a core entry exists.
      if (volts) *volts = static_cast<float>(domains.entries[i].microvolts / 1000000.0);
      return true;
    }
  }
  return false;
}

bool WriteNvVoltageDomains(void *data, std::size_t size, const NvVoltageDomain *entries,
                           int count) {
  if (!data || size < kVoltageEntriesAt || (count > 0 && !entries)) return false;
  ClearAnswer(data, size);
  const int fit = std::min(kNvVoltageDomainEntries,
                           EntriesThatFit(size, kVoltageEntriesAt, kVoltageStride, kVoltageStride));
  for (int i = 0; i < fit; ++i) {
    const std::size_t at = kVoltageEntriesAt + i * kVoltageStride;
    // Slots past `count` need the default entry with id 0xFF. Left at the zeros of ClearAnswer
    // they would carry domain id 0, the core's, and NvCoreVoltage would report 0 V for a block
    // without a core entry.
    const NvVoltageDomain entry = i < count ? entries[i] : NvVoltageDomain{};
    Store32(data, at, entry.domainId);
    Store32(data, at + 4, entry.microvolts);
  }
  return true;
}

bool DecodeNvPowerStatus(const void *data, std::size_t size, NvPowerStatus *out) {
  if (!data || !out || size < kPowerCountAt + 1) return false;
  *out = NvPowerStatus{};
  // The count is a single byte, so a word load would mix in the three bytes after it. Blocks of 5
  // to 23 bytes are accepted too, but yield no entries.
  out->reportedCount = static_cast<const std::uint8_t *>(data)[kPowerCountAt];
  const int fit = std::min(kNvMaxPowerEntries,
                           EntriesThatFit(size, kPowerEntriesAt, kPowerStride, kPowerUsedBytes));
  out->count = static_cast<int>(std::min<std::uint32_t>(out->reportedCount, fit));
  for (int i = 0; i < out->count; ++i) {
    const std::size_t at = kPowerEntriesAt + i * kPowerStride;
    out->entries[i].milliPercent = Load32(data, at);
    out->entries[i].milliwatts = Load32(data, at + 4);
  }
  return true;
}

bool WriteNvPowerStatus(void *data, std::size_t size, std::uint8_t count,
                        const NvPowerEntry *entries, int entryCount) {
  if (!data || size < kPowerCountAt + 1 || (entryCount > 0 && !entries)) return false;
  ClearAnswer(data, size);
  static_cast<std::uint8_t *>(data)[kPowerCountAt] = count;
  const int fit = EntriesThatFit(size, kPowerEntriesAt, kPowerStride, kPowerUsedBytes);
  for (int i = 0; i < std::min(fit, entryCount); ++i) {
    const std::size_t at = kPowerEntriesAt + i * kPowerStride;
    Store32(data, at, entries[i].milliPercent);
    Store32(data, at + 4, entries[i].milliwatts);
  }
  return true;
}

bool DecodeNvDynamicPstates(const void *data, std::size_t size, NvDynamicPstates *out) {
  if (!data || !out || size < kUtilEntriesAt) return false;
  *out = NvDynamicPstates{};
  const int fit = std::min(kNvUtilizationEntries,
                           EntriesThatFit(size, kUtilEntriesAt, kUtilStride, kUtilStride));
  // Entries outside a short block keep present = false from the reset.
  for (int i = 0; i < fit; ++i) {
    const std::size_t at = kUtilEntriesAt + i * kUtilStride;
    // Only bit 0 counts; other flag bits are ignored, and the writer stores them as 0.
    out->entries[i].present = (Load32(data, at) & 1u) != 0;
    out->entries[i].percent = Load32(data, at + 4);
  }
  return true;
}

bool WriteNvDynamicPstates(void *data, std::size_t size, const NvDynamicPstates &info) {
  if (!data || size < kUtilEntriesAt) return false;
  ClearAnswer(data, size);
  const int fit = std::min(kNvUtilizationEntries,
                           EntriesThatFit(size, kUtilEntriesAt, kUtilStride, kUtilStride));
  for (int i = 0; i < fit; ++i) {
    const std::size_t at = kUtilEntriesAt + i * kUtilStride;
    Store32(data, at, info.entries[i].present ? 1u : 0u);
    Store32(data, at + 4, info.entries[i].percent);
  }
  return true;
}

bool DecodeNvIllumination(const void *data, std::size_t size, NvIllumination *out) {
  if (!data || !out || size < kIllumSize) return false;
  out->gpuHandle = Load64(data, kIllumHandleAt);
  out->attribute = Load32(data, kIllumAttributeAt);
  out->value = Load32(data, kIllumValueAt);
  return true;
}

bool WriteNvIllumination(void *data, std::size_t size, const NvIllumination &params) {
  if (!data || size < kIllumSize) return false;
  // Clears the version word as well, unlike the other writers, because this block is also built as
  // a request. It is stamped next, so no NvInitBlock is needed beforehand.
  std::memset(data, 0, size);
  Store32(data, 0, kNvIlluminationVersion);
  Store64(data, kIllumHandleAt, params.gpuHandle);
  Store32(data, kIllumAttributeAt, params.attribute);
  Store32(data, kIllumValueAt, params.value);
  return true;
}

}  // namespace gpu_sensors
