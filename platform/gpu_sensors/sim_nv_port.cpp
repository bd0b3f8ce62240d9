// The simulated NVIDIA driver: NvPort answered from the profile's boards.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "sim_state.h"

namespace gpu_sensors {
namespace {

// Handles are small tagged numbers, so that a handle of the wrong kind or
// from nowhere is recognised and refused as the driver would.
constexpr std::uintptr_t kPhysicalBase = 0x4E500000;
// The three bases lie at least 0x40000 apart, room for 16384 handles each. Read against the wrong
// base, the first logical handle gives display index 32768, far beyond a real count, so the range
// check in HandleIndex refuses it.
constexpr std::uintptr_t kLogicalBase = 0x4E4C0000;
constexpr std::uintptr_t kDisplayBase = 0x4E440000;
// Handles sit at whole multiples of 16 above their base, so a value changed by a few units fails
// the remainder check in HandleIndex.
constexpr std::uintptr_t kHandleStride = 0x10;

// The index is shifted by one so that the base itself is never a handle: physical index 0 becomes
// 0x4E500010 and index 2 becomes 0x4E500030. HandleIndex undoes exactly this sum, so the two must
// change together.
template <typename Handle>
Handle MakeHandle(std::uintptr_t base, int index) {
  return reinterpret_cast<Handle>(base + (index + 1) * kHandleStride);
}

// The inverse of MakeHandle. `count` is the number of handles that exist now, and *index is
// written only on success, so callers must test the result before they use it.
template <typename Handle>
bool HandleIndex(Handle handle, std::uintptr_t base, int count, int *index) {
  const std::uintptr_t v = reinterpret_cast<std::uintptr_t>(handle);
  // The comparison with the base must come first. It refuses null and keeps the unsigned
  // subtraction from wrapping. What passes is at least one full stride above the base, so the "-
  // 1" below cannot wrap either.
  if (v <= base || (v - base) % kHandleStride != 0) return false;
  const std::uintptr_t i = (v - base) / kHandleStride - 1;
  if (i >= static_cast<std::uintptr_t>(count)) return false;
  *index = static_cast<int>(i);
  return true;
}

// Rounds to the nearest kHz, since a product such as 1607.5 x 1000 may land just under the whole
// number and a plain cast would lose 1 kHz.
std::uint32_t KHz(double mhz) { return static_cast<std::uint32_t>(std::lround(mhz * 1000.0)); }
// Zero, negative values and NaN all fail the comparison and give 0, so nothing negative reaches
// the unsigned cast. Halves go up: 41.5 becomes 42.
std::uint32_t Round(double v) { return v > 0 ? static_cast<std::uint32_t>(std::lround(v)) : 0; }

// The public methods take the state's mutex, then run a gate, check arguments and structure
// version, and only then compute and write. The mutex is not recursive: the private helpers,
// except Fact, expect it to be held already, and one override must not call another. A call
// refused by its gate leaves the caller's output as it was.
class SimNvPort final : public NvPort {
 public:
  // Keeps a reference only, so the state must outlive the port. The session flag also lives in the
  // state, so ports made from the same state share one session.
  explicit SimNvPort(GpuSim::State &s) : s_(s) {}

  // --- Library -------------------------------------------------------------------
  bool Load() override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    // Only tells whether the library is present. The session starts with Initialize, and until
    // then the gated calls answer ApiNotInitialized.
    return s_.nvLibrary;
  }

  NvStatus Initialize() override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    if (!s_.nvLibrary) return NvStatus::LibraryNotFound;
    NvStatus st = NvStatus::Ok;
    // An injected failure wins over an empty board list. Only the success branch touches the
    // session flag, so a failed call leaves an earlier session open.
    if (s_.Fault(FaultKind::Fail, SimCall::NvInitialize, -1, s_.Now())) st = NvStatus::Error;
    else if (s_.nvBoards.empty()) st = NvStatus::DeviceNotFound;
    else s_.nvInitialized = true;
    // Refusals are recorded as well as successes, but a call without the library returns before
    // this point. Board -1 marks a call that belongs to no single board.
    s_.Record("NvAPI_Initialize", -1, 0, static_cast<int>(st));
    return st;
  }

  NvStatus Unload() override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    if (!s_.nvLibrary) return NvStatus::LibraryNotFound;
    // The status is taken before the flag is cleared, so the first Unload gives Ok and a second
    // one in a row gives ApiNotInitialized. Board state such as the LED brightness is kept.
    const NvStatus st = s_.nvInitialized ? NvStatus::Ok : NvStatus::ApiNotInitialized;
    s_.nvInitialized = false;
    s_.Record("NvAPI_Unload", -1, 0, static_cast<int>(st));
    return st;
  }

  // Works without a session, unlike the gated calls, so entry points can be looked up before
  // Initialize.
  bool QueryInterface(std::uint32_t id) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    // Id 0 is refused before the search, so a table entry holding 0 can never be matched.
    if (!s_.nvLibrary || id == 0) return false;
    for (int i = 0; i < kSimCallCount; ++i) {
      const SimCall call = static_cast<SimCall>(i);
      // The first call with this id decides. An entry point the profile marks as missing is denied
      // here and also refused by Gate, so both ways of asking agree.
      if (SimCallInfoOf(call).interfaceId == id) return !s_.Missing(call);
    }
    return false;
  }

  // --- Versions --------------------------------------------------------------------
  NvStatus GetInterfaceVersionString(char (&text)[kNvShortStringSize]) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    const NvStatus st = Gate(SimCall::NvGetInterfaceVersionString);
    if (st != NvStatus::Ok) return st;
    CopyText(text, sizeof text, s_.profile.nvInterface);
    return NvStatus::Ok;
  }

  NvStatus GetDisplayDriverVersion(NvDisplayHandle display, NvDisplayDriverVersion *info) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    NvStatus st = Gate(SimCall::NvGetDisplayDriverVersion);
    if (st != NvStatus::Ok) return st;
    if (!info) return NvStatus::InvalidArgument;
    // The version is compared before anything is written, so a caller with another structure
    // layout gets its structure back unchanged.
    if (info->version != kNvDisplayDriverVersionVersion) return NvStatus::IncompatibleStructVersion;
    // A null display is accepted and stands for the first NVIDIA board. Index 0 exists because
    // Initialize refuses an empty board list.
    int k = 0;
    if (display && !DisplayBoard(display, &k)) return NvStatus::InvalidHandle;
    std::string adapter = s_.profile.nvAdapter;
    // The profile's adapter name is used only for a null display. With a display given, or with no
    // adapter name in the profile, the name of the board behind it is reported.
    if (display || adapter.empty()) adapter = Spec(k).name;
    info->driverVersion = s_.profile.nvDriverVersion;
    CopyText(info->buildBranch, sizeof info->buildBranch, s_.profile.nvBranch);
    CopyText(info->adapter, sizeof info->adapter, adapter);
    return NvStatus::Ok;
  }

  NvStatus GetDriverAndBranchVersion(std::uint32_t *driverVersion,
                                     char (&buildBranch)[kNvShortStringSize]) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    const NvStatus st = Gate(SimCall::NvGetDriverAndBranchVersion);
    if (st != NvStatus::Ok) return st;
    // Only the pointer can be null; buildBranch is a reference to a whole array.
    if (!driverVersion) return NvStatus::InvalidArgument;
    *driverVersion = s_.profile.nvDriverVersion;
    CopyText(buildBranch, sizeof buildBranch, s_.profile.nvBranch);
    return NvStatus::Ok;
  }

  // --- Enumeration -------------------------------------------------------------------
  NvStatus EnumNvidiaDisplayHandle(std::uint32_t index, NvDisplayHandle *display) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    const NvStatus st = Gate(SimCall::NvEnumNvidiaDisplayHandle);
    if (st != NvStatus::Ok) return st;
    if (!display) return NvStatus::InvalidArgument;
    // The normal end of the caller's loop, not a failure: with two displays, indices 0 and 1 give
    // handles and index 2 gives EndEnumeration.
    if (index >= s_.nvDisplays.size()) return NvStatus::EndEnumeration;
    *display = MakeHandle<NvDisplayHandle>(kDisplayBase, static_cast<int>(index));
    return NvStatus::Ok;
  }

  NvStatus EnumLogicalGpus(NvLogicalGpuHandle (&handles)[kNvMaxLogicalGpus],
                           std::uint32_t *count) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    const NvStatus st = Gate(SimCall::NvEnumLogicalGpus);
    if (st != NvStatus::Ok) return st;
    if (!count) return NvStatus::InvalidArgument;
    // Limits the loop to the caller's fixed array. The reported count may still be larger under an
    // oversize fault, and then the entries from n on keep whatever the caller had in them.
    const int n = std::min(s_.nvLogicalCount, kNvMaxLogicalGpus);
    for (int i = 0; i < n; ++i) handles[i] = MakeHandle<NvLogicalGpuHandle>(kLogicalBase, i);
    *count = Reported(SimCall::NvEnumLogicalGpus, -1, static_cast<std::uint32_t>(n));
    return NvStatus::Ok;
  }

  NvStatus EnumPhysicalGpus(NvPhysicalGpuHandle (&handles)[kNvMaxPhysicalGpus],
                            std::uint32_t *count) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    const NvStatus st = Gate(SimCall::NvEnumPhysicalGpus);
    if (st != NvStatus::Ok) return st;
    if (!count) return NvStatus::InvalidArgument;
    // The handle carries the position in nvBoards, not the profile index, because a profile can
    // list boards that are not in nvBoards. GateGpu makes the translation on the way back.
    const int n = std::min(static_cast<int>(s_.nvBoards.size()), kNvMaxPhysicalGpus);
    for (int i = 0; i < n; ++i) handles[i] = MakeHandle<NvPhysicalGpuHandle>(kPhysicalBase, i);
    *count = Reported(SimCall::NvEnumPhysicalGpus, -1, static_cast<std::uint32_t>(n));
    return NvStatus::Ok;
  }

  NvStatus GetPhysicalGpusFromDisplay(NvDisplayHandle display,
                                      NvPhysicalGpuHandle (&handles)[kNvMaxPhysicalGpus],
                                      std::uint32_t *count) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    const NvStatus st = Gate(SimCall::NvGetPhysicalGpusFromDisplay);
    if (st != NvStatus::Ok) return st;
    if (!count) return NvStatus::InvalidArgument;
    int k;
    // Null is refused here, since it lies below the display base. GetDisplayDriverVersion and
    // GetDisplayDriverMemoryInfo accept it.
    if (!DisplayBoard(display, &k)) return NvStatus::InvalidHandle;
    // A display maps to one board, so one handle is enough. It is built from the same position in
    // nvBoards as in EnumPhysicalGpus, so both calls give equal handles for the same board.
    handles[0] = MakeHandle<NvPhysicalGpuHandle>(kPhysicalBase, k);
    *count = Reported(SimCall::NvGetPhysicalGpusFromDisplay, -1, 1);
    return NvStatus::Ok;
  }

  // --- Static facts --------------------------------------------------------------------
  NvStatus GetBusId(NvPhysicalGpuHandle gpu, std::uint32_t *bus) override {
    // Fact takes the lock, gates the call and checks the pointer. Locking here as well would lock
    // the same mutex twice.
    return Fact(SimCall::NvGetBusId, gpu, bus, [](const BoardSpec &b) { return std::uint32_t(b.bus); });
  }

  NvStatus GetBusSlotId(NvPhysicalGpuHandle gpu, std::uint32_t *slot) override {
    return Fact(SimCall::NvGetBusSlotId, gpu, slot, [](const BoardSpec &b) { return std::uint32_t(b.slot); });
  }

  NvStatus GetPciIdentifiers(NvPhysicalGpuHandle gpu, NvPciIdentifiers *ids) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const NvStatus st = GateGpu(SimCall::NvGetPciIdentifiers, gpu, &board);
    if (st != NvStatus::Ok) return st;
    if (!ids) return NvStatus::InvalidArgument;
    const BoardSpec &b = s_.profile.boards[board];
    // Device id in the upper half, vendor id in the lower: device 0x1234 and vendor 0x10DE give
    // 0x123410DE. The mask keeps a wide vendor value from spilling into the device half.
    ids->deviceId = (b.deviceId << 16) | (b.vendorId & 0xFFFF);
    ids->subSystemId = (b.subsystemDeviceId << 16) | (b.subsystemVendorId & 0xFFFF);
    ids->revisionId = b.revision;
    ids->extDeviceId = b.extDeviceId;
    return NvStatus::Ok;
  }

  NvStatus GetFullName(NvPhysicalGpuHandle gpu, char (&name)[kNvShortStringSize]) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const NvStatus st = GateGpu(SimCall::NvGetFullName, gpu, &board);
    if (st != NvStatus::Ok) return st;
    CopyText(name, sizeof name, s_.profile.boards[board].name);
    return NvStatus::Ok;
  }

  NvStatus GetGpuCoreCount(NvPhysicalGpuHandle gpu, std::uint32_t *count) override {
    return Fact(SimCall::NvGetGpuCoreCount, gpu, count, [](const BoardSpec &b) { return b.cores; });
  }

  NvStatus GetCurrentPcieDownstreamWidth(NvPhysicalGpuHandle gpu, std::uint32_t *lanes) override {
    return Fact(SimCall::NvGetCurrentPcieDownstreamWidth, gpu, lanes,
                [](const BoardSpec &b) { return b.pcieWidth; });
  }

  NvStatus GetPhysicalFrameBufferSize(NvPhysicalGpuHandle gpu, std::uint32_t *kb) override {
    // Megabytes to kilobytes: 8192 MB gives 8388608.
    return Fact(SimCall::NvGetPhysicalFrameBufferSize, gpu, kb,
                [](const BoardSpec &b) { return b.memoryMb * 1024u; });
  }

  NvStatus GetVirtualFrameBufferSize(NvPhysicalGpuHandle gpu, std::uint32_t *kb) override {
    return Fact(SimCall::NvGetVirtualFrameBufferSize, gpu, kb, [](const BoardSpec &b) {
      // A virtual size of 0 means that the profile gives none, and the physical size stands in for
      // it.
      return (b.virtualMemoryMb ? b.virtualMemoryMb : b.memoryMb) * 1024u;
    });
  }

  NvStatus GetVbiosVersionString(NvPhysicalGpuHandle gpu, char (&text)[kNvShortStringSize]) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const NvStatus st = GateGpu(SimCall::NvGetVbiosVersionString, gpu, &board);
    if (st != NvStatus::Ok) return st;
    const BoardSpec &b = s_.profile.boards[board];
    // A profile without a BIOS text shows as a board that cannot answer, rather than as Ok with an
    // empty string.
    if (b.bios.empty()) return NvStatus::NotSupported;
    CopyText(text, sizeof text, b.bios);
    return NvStatus::Ok;
  }

  NvStatus GetIrq(NvPhysicalGpuHandle gpu, std::uint32_t *irq) override {
    return Fact(SimCall::NvGetIrq, gpu, irq, [](const BoardSpec &b) { return b.irq; });
  }

  NvStatus GetShaderPipeCount(NvPhysicalGpuHandle gpu, std::uint32_t *count) override {
    return Fact(SimCall::NvGetShaderPipeCount, gpu, count, [](const BoardSpec &b) { return b.shaderPipes; });
  }

  NvStatus GetPartitionCount(NvPhysicalGpuHandle gpu, std::uint32_t *count) override {
    return Fact(SimCall::NvGetPartitionCount, gpu, count, [](const BoardSpec &b) { return b.partitions; });
  }

  NvStatus GetFbWidthAndLocation(NvPhysicalGpuHandle gpu, std::uint32_t *busWidthBits,
                                 std::uint32_t *location) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const NvStatus st = GateGpu(SimCall::NvGetFbWidthAndLocation, gpu, &board);
    if (st != NvStatus::Ok) return st;
    // Both pointers are checked before either is written, so a refused call never leaves half an
    // answer.
    if (!busWidthBits || !location) return NvStatus::InvalidArgument;
    *busWidthBits = s_.profile.boards[board].memoryBusWidth;
    *location = s_.profile.boards[board].memoryLocation;
    return NvStatus::Ok;
  }

  NvStatus GetRamType(NvPhysicalGpuHandle gpu, std::uint32_t *type) override {
    return Fact(SimCall::NvGetRamType, gpu, type, [](const BoardSpec &b) { return b.memoryTypeCode; });
  }

  // --- Sensors --------------------------------------------------------------------
  NvStatus GetThermalSettings(NvPhysicalGpuHandle gpu, std::uint32_t sensorIndex,
                              NvThermalSettings *settings) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    const NvStatus st = GateGpu(SimCall::NvGetThermalSettings, gpu, &board, &t);
    if (st != NvStatus::Ok) return st;
    if (!settings) return NvStatus::InvalidArgument;
    if (settings->version != kNvThermalSettingsVersion) return NvStatus::IncompatibleStructVersion;
    const BoardSpec &b = s_.profile.boards[board];
    const int sensors = static_cast<int>(b.sensors.size());
    const bool all = sensorIndex == kNvThermalAllSensors;
    // The all-sensors value is exempt from the range check. On a board without sensors it
    // therefore gives Ok with count 0, while any single index is refused.
    if (!all && sensorIndex >= static_cast<std::uint32_t>(sensors)) return NvStatus::InvalidArgument;
    const BoardReading r = s_.ReadingAt(board, t);
    // Filled in a zeroed local and copied out at the end, so the unused sensor slots reach the
    // caller as zeros and not as old data.
    NvThermalSettings out{};
    out.version = settings->version;
    const int first = all ? 0 : static_cast<int>(sensorIndex);
    // A single sensor is always written to slot 0, whatever its index: asking for sensor 2 reads
    // b.sensors[2] into out.sensor[0]. For all sensors, those beyond the array's size are dropped.
    const int n = all ? std::min(sensors, kNvMaxThermalSensors) : 1;
    for (int i = 0; i < n; ++i) {
      const SensorSpec &s = b.sensors[first + i];
      NvThermalSensor &o = out.sensor[i];
      o.controller = s.target == kNvThermalTargetGpu ? 1 : 0;
      o.defaultMinTemp = 0;
      o.defaultMaxTemp = 127;
      // Each sensor is the GPU temperature plus its own fixed offset: 64.6 with offset 10 gives
      // 75. The signed lround is used instead of Round, which would turn readings below zero into
      // 0.
      o.currentTemp = static_cast<std::int32_t>(std::lround(r.temperature + s.offset));
      o.target = s.target;
    }
    // Only the count can be oversized; the slots filled above stay at n.
    out.count = Reported(SimCall::NvGetThermalSettings, board, static_cast<std::uint32_t>(n));
    *settings = out;
    return NvStatus::Ok;
  }

  NvStatus GetTachReading(NvPhysicalGpuHandle gpu, std::uint32_t *rpm) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    const NvStatus st = GateGpu(SimCall::NvGetTachReading, gpu, &board, &t);
    if (st != NvStatus::Ok) return st;
    if (!rpm) return NvStatus::InvalidArgument;
    // A board without a fan answers NotSupported, which a caller can tell apart from a fan
    // standing still at 0 rpm.
    if (!s_.profile.boards[board].fan) return NvStatus::NotSupported;
    *rpm = Round(s_.ReadingAt(board, t).fanRpm);
    return NvStatus::Ok;
  }

  // The cooler index is ignored: every request gets the single fan.
  NvStatus GetCoolerSettings(NvPhysicalGpuHandle gpu, std::uint32_t, NvCoolerSettingsBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    NvStatus st = GateGpu(SimCall::NvGetCoolerSettings, gpu, &board, &t);
    // The block is checked only after the gate has passed, so a bad handle or an injected failure
    // is reported ahead of a wrong version.
    if (st == NvStatus::Ok) st = CheckBlock(block, kNvCoolerSettingsVersion);
    if (st != NvStatus::Ok) return st;
    if (!s_.profile.boards[board].fan) return NvStatus::NotSupported;
    const NvCooler fan{kNvCoolerTypeFan, Round(s_.ReadingAt(board, t).fanPercent)};
    // One cooler is passed whatever count is reported, so an oversize fault changes the count in
    // the block but supplies no further entries.
    WriteNvCoolerSettings(block->bytes, sizeof block->bytes,
                          Reported(SimCall::NvGetCoolerSettings, board, 1), &fan, 1);
    return NvStatus::Ok;
  }

  NvStatus GetUsages(NvPhysicalGpuHandle gpu, NvUsagesBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    NvStatus st = GateGpu(SimCall::NvGetUsages, gpu, &board, &t);
    if (st == NvStatus::Ok) st = CheckBlock(block, kNvUsagesVersion);
    if (st != NvStatus::Ok) return st;
    const BoardReading r = s_.ReadingAt(board, t);
    // All three loads come from a single reading, so they belong to the same moment. The bus load
    // is not passed here; GetDynamicPstatesInfoEx gives it.
    WriteNvUsages(block->bytes, sizeof block->bytes, Round(r.load), Round(r.memoryControllerLoad),
                  Round(r.videoEngineLoad));
    return NvStatus::Ok;
  }

  NvStatus GetDynamicPstatesInfoEx(NvPhysicalGpuHandle gpu, NvDynamicPstatesBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    NvStatus st = GateGpu(SimCall::NvGetDynamicPstatesInfoEx, gpu, &board, &t);
    if (st == NvStatus::Ok) st = CheckBlock(block, kNvDynamicPstatesVersion);
    if (st != NvStatus::Ok) return st;
    const BoardReading r = s_.ReadingAt(board, t);
    NvDynamicPstates info;
    // Four utilisation entries are filled, each flagged true even when its load is 0, so an idle
    // engine still shows as a valid reading.
    info.entries[kNvUtilGpu] = {true, Round(r.load)};
    info.entries[kNvUtilFrameBuffer] = {true, Round(r.memoryControllerLoad)};
    info.entries[kNvUtilVideoEngine] = {true, Round(r.videoEngineLoad)};
    info.entries[kNvUtilBus] = {true, Round(r.busLoad)};
    WriteNvDynamicPstates(block->bytes, sizeof block->bytes, info);
    return NvStatus::Ok;
  }

  NvStatus GetDisplayDriverMemoryInfo(NvDisplayHandle display, NvMemoryInfoBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    NvStatus st = Gate(SimCall::NvGetDisplayDriverMemoryInfo);
    if (st != NvStatus::Ok) return st;
    int k = 0;
    if (display && !DisplayBoard(display, &k)) return NvStatus::InvalidHandle;
    // A null display means the first one, so at least one must exist before nvDisplays[0] is read
    // below.
    if (!display && s_.nvDisplays.empty()) return NvStatus::DeviceNotFound;
    if (display == nullptr) k = s_.nvDisplays[0];
    // Two steps: the display gives a position in nvBoards, and that position gives the profile
    // index used for faults and readings.
    const int board = s_.nvBoards[k];
    const double t = s_.Now();
    // There is no GPU handle here, so GateGpu cannot be used, and Gate leaves out the fault check
    // for calls marked per board. The check is made here once the board is known.
    if (s_.Fault(FaultKind::Fail, SimCall::NvGetDisplayDriverMemoryInfo, board, t)) return NvStatus::Error;
    st = CheckBlock(block, kNvMemoryInfoVersion);
    if (st != NvStatus::Ok) return st;
    const BoardSpec &b = s_.profile.boards[board];
    const BoardReading r = s_.ReadingAt(board, t);
    NvMemoryInfo info;
    info.dedicatedKb = b.memoryMb * 1024u;
    // Use is capped at the board's memory so that the unsigned subtraction below cannot wrap. With
    // 8192 MB and 1024.5 MB in use, 8388608 - 1049088 leaves 7339520 KB.
    const double usedKb = std::min(r.memoryUsedMb * 1024.0, static_cast<double>(info.dedicatedKb));
    info.availableDedicatedKb = info.dedicatedKb - Round(usedKb);
    WriteNvMemoryInfo(block->bytes, sizeof block->bytes, info);
    return NvStatus::Ok;
  }

  // --- Performance levels, clocks, voltage, power -----------------------------------
  NvStatus GetCurrentPstate(NvPhysicalGpuHandle gpu, std::uint32_t *pstateId) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    const NvStatus st = GateGpu(SimCall::NvGetCurrentPstate, gpu, &board, &t);
    if (st != NvStatus::Ok) return st;
    if (!pstateId) return NvStatus::InvalidArgument;
    // The level number in the reading is an index into the levels held in the state, not an id.
    // The driver's id is looked up from the same list, which must be the one the reading was made
    // with.
    const BoardReading r = s_.ReadingAt(board, t);
    *pstateId = s_.boards[board].levels[r.level].id;
    return NvStatus::Ok;
  }

  NvStatus GetPstates20(NvPhysicalGpuHandle gpu, NvPstates20 *pstates) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const NvStatus st = GateGpu(SimCall::NvGetPstates20, gpu, &board);
    if (st != NvStatus::Ok) return st;
    if (!pstates) return NvStatus::InvalidArgument;
    if (pstates->version != kNvPstates20Version) return NvStatus::IncompatibleStructVersion;
    const std::vector<PerfLevelSpec> &levels = s_.boards[board].levels;
    // The clock count is shared by all levels, so one level with a shader clock gives every level
    // a third entry. A level without one then shows 0 kHz there.
    const bool shader = HasShaderClock(levels);
    // The version is saved across the memset, which clears the whole structure so that unused
    // levels and fields read as zero.
    const std::uint32_t version = pstates->version;
    std::memset(pstates, 0, sizeof *pstates);
    pstates->version = version;
    const int n = std::min(static_cast<int>(levels.size()), kNvMaxPstates20);
    const std::uint32_t clocks = shader ? 3 : 2;
    for (int i = 0; i < n; ++i) {
      const PerfLevelSpec &l = levels[i];
      NvPstate20 &p = pstates->pstates[i];
      p.pstateId = l.id;
      p.clocks[0].domainId = kNvClockDomainGraphics;
      // Only the graphics clock can be a range, filled with both ends. For a fixed clock the
      // minimum is taken as the single frequency.
      if (l.IsRange()) {
        p.clocks[0].typeId = kNvClockEntryRange;
        p.clocks[0].minFrequencyKHz = KHz(l.gpuMinMhz);
        p.clocks[0].maxFrequencyKHz = KHz(l.gpuMaxMhz);
      } else {
        p.clocks[0].typeId = kNvClockEntrySingle;
        p.clocks[0].frequencyKHz = KHz(l.gpuMinMhz);
      }
      p.clocks[1] = {kNvClockDomainMemory, kNvClockEntrySingle, KHz(l.memoryMhz), 0, 0};
      if (shader) p.clocks[2] = {kNvClockDomainProcessor, kNvClockEntrySingle, KHz(l.shaderMhz), 0, 0};
      // Volts to microvolts: 1.05 V gives 1050000. GetPstatesInfo uses millivolts for the same
      // value.
      p.baseVoltages[0] = {kNvVoltageDomainCoreId, Round(l.volts * 1000000.0)};
    }
    // Each count goes through Reported on its own, so an oversize fault on this call can raise all
    // three, while the arrays hold only what the loop wrote.
    pstates->numPstates = Reported(SimCall::NvGetPstates20, board, static_cast<std::uint32_t>(n));
    pstates->numClocks = Reported(SimCall::NvGetPstates20, board, clocks);
    pstates->numBaseVoltages = Reported(SimCall::NvGetPstates20, board, 1);
    return NvStatus::Ok;
  }

  NvStatus GetPstatesInfo(NvPhysicalGpuHandle gpu, NvPstatesInfo *pstates) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const NvStatus st = GateGpu(SimCall::NvGetPstatesInfo, gpu, &board);
    if (st != NvStatus::Ok) return st;
    if (!pstates) return NvStatus::InvalidArgument;
    if (pstates->version != kNvPstatesInfoVersion) return NvStatus::IncompatibleStructVersion;
    const std::vector<PerfLevelSpec> &levels = s_.boards[board].levels;
    const std::uint32_t version = pstates->version;
    std::memset(pstates, 0, sizeof *pstates);
    pstates->version = version;
    const int n = std::min(static_cast<int>(levels.size()), kNvMaxPstatesInfo);
    for (int i = 0; i < n; ++i) {
      const PerfLevelSpec &l = levels[i];
      NvPstateInfo &p = pstates->pstates[i];
      p.pstateId = l.id;
      // This older form has no ranges, so a level with a range shows its highest clock.
      p.clocks[0] = {kNvClockDomainGraphics, KHz(l.gpuMaxMhz)};
      p.clocks[1] = {kNvClockDomainMemory, KHz(l.memoryMhz)};
      // Always filled, unlike in GetPstates20: without a shader clock the entry is 0 kHz and the
      // clock count stays 3.
      p.clocks[2] = {kNvClockDomainProcessor, KHz(l.shaderMhz)};
      // Volts to millivolts: 1.05 V gives 1050.
      p.voltages[0] = {kNvVoltageDomainCoreId, Round(l.volts * 1000.0)};
    }
    pstates->numPstates = Reported(SimCall::NvGetPstatesInfo, board, static_cast<std::uint32_t>(n));
    pstates->numClocks = Reported(SimCall::NvGetPstatesInfo, board, 3);
    pstates->numVoltages = Reported(SimCall::NvGetPstatesInfo, board, 1);
    return NvStatus::Ok;
  }

  NvStatus GetAllClockFrequencies(NvPhysicalGpuHandle gpu, NvClockFrequencies *clocks) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    const NvStatus st = GateGpu(SimCall::NvGetAllClockFrequencies, gpu, &board, &t);
    if (st != NvStatus::Ok) return st;
    if (!clocks) return NvStatus::InvalidArgument;
    if (clocks->version != kNvClockFrequenciesVersion) return NvStatus::IncompatibleStructVersion;
    // The two lowest bits select the clock type. The remaining bits play no part in the choice but
    // go back to the caller unchanged with the whole word.
    const std::uint32_t type = clocks->clockType & 3u;
    if (type > kNvClockTypeBoost) return NvStatus::InvalidArgument;
    const BoardSpec &b = s_.profile.boards[board];
    const std::vector<PerfLevelSpec> &levels = s_.boards[board].levels;
    // The level for full load serves as the source of the base and boost answers, so these do not
    // move with the current load. `levels` must not be empty.
    const PerfLevelSpec &top = levels[LevelForLoad(levels, 100)];
    const BoardReading r = s_.ReadingAt(board, t);
    const std::uint32_t version = clocks->version, typeWord = clocks->clockType;
    std::memset(clocks, 0, sizeof *clocks);
    clocks->version = version;
    clocks->clockType = typeWord;
    // A domain is marked present only when it is set. The others stay zero from the memset, which
    // tells the caller that the board has no such clock.
    auto set = [&](std::uint32_t domain, double mhz) {
      clocks->domain[domain].present = 1;
      clocks->domain[domain].frequencyKHz = KHz(mhz);
    };
    if (type == kNvClockTypeCurrent) {
      set(kNvClockDomainGraphics, r.gpuMhz);
      set(kNvClockDomainMemory, r.memoryMhz);
      // A board without a shader clock leaves the domain absent instead of reporting 0 kHz.
      if (r.shaderMhz > 0) set(kNvClockDomainProcessor, r.shaderMhz);
    } else if (type == kNvClockTypeBase) {
      set(kNvClockDomainGraphics, b.baseClockMhz > 0 ? b.baseClockMhz : top.gpuMinMhz);
      set(kNvClockDomainMemory, top.memoryMhz);
    } else {
      // Without a boost clock in the profile the graphics domain stays absent. The base branch
      // above differs: it falls back to the top level's minimum clock.
      if (b.boostClockMhz > 0) set(kNvClockDomainGraphics, b.boostClockMhz);
      set(kNvClockDomainMemory, top.memoryMhz);
    }
    return NvStatus::Ok;
  }

  NvStatus GetVoltageDomainsStatus(NvPhysicalGpuHandle gpu, NvVoltageDomainsBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    NvStatus st = GateGpu(SimCall::NvGetVoltageDomainsStatus, gpu, &board, &t);
    if (st == NvStatus::Ok) st = CheckBlock(block, kNvVoltageDomainsVersion);
    if (st != NvStatus::Ok) return st;
    // Volts to microvolts, taken at the time that GateGpu used for its fault check.
    const NvVoltageDomain core{kNvVoltageDomainCore, Round(s_.ReadingAt(board, t).volts * 1000000.0)};
    WriteNvVoltageDomains(block->bytes, sizeof block->bytes, &core, 1);
    return NvStatus::Ok;
  }

  NvStatus PowerTopologyGetStatus(NvPhysicalGpuHandle gpu, NvPowerStatusBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    NvStatus st = GateGpu(SimCall::NvPowerTopologyGetStatus, gpu, &board, &t);
    if (st == NvStatus::Ok) st = CheckBlock(block, kNvPowerStatusVersion);
    if (st != NvStatus::Ok) return st;
    const BoardSpec &b = s_.profile.boards[board];
    // Without a power limit there is nothing to take a percentage of, and the check also keeps the
    // division below from dividing by zero.
    if (b.tdpW <= 0) return NvStatus::NotSupported;
    const double mw = s_.ReadingAt(board, t).powerMilliwatts;
    // The first value is in thousandths of a percent, the second in milliwatts. For 120 W on a 180
    // W board, 120000 x 100 / 180 gives 66667, that is 66.667 %.
    const NvPowerEntry entry{Round(mw * 100.0 / b.tdpW), Round(mw)};
    WritePower(block, SimCall::NvPowerTopologyGetStatus, board, entry);
    return NvStatus::Ok;
  }

  NvStatus PowerPoliciesGetStatus(NvPhysicalGpuHandle gpu, NvPowerStatusBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    NvStatus st = GateGpu(SimCall::NvPowerPoliciesGetStatus, gpu, &board);
    if (st == NvStatus::Ok) st = CheckBlock(block, kNvPowerStatusVersion);
    if (st != NvStatus::Ok) return st;
    const BoardSpec &b = s_.profile.boards[board];
    if (b.tdpW <= 0) return NvStatus::NotSupported;
    // The set target, not the present draw, in the same units as PowerTopologyGetStatus. With 180
    // W and a target of 110 %, the values are 110000 and 180 x 110 x 10 = 198000 mW.
    const NvPowerEntry entry{Round(b.powerTargetPercent * 1000.0),
                             Round(b.tdpW * b.powerTargetPercent * 10.0)};
    WritePower(block, SimCall::NvPowerPoliciesGetStatus, board, entry);
    return NvStatus::Ok;
  }

  // --- Illumination -----------------------------------------------------------------
  NvStatus QueryIlluminationSupport(NvIlluminationBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    NvIllumination params;
    // Stays -1 until the handle in the block has been resolved, so a call refused before that is
    // recorded without a board.
    int board = -1;
    NvStatus st = GateIllumination(SimCall::NvQueryIlluminationSupport, block, &params, &board);
    if (st == NvStatus::Ok) {
      // An attribute other than the logo brightness, or a board without an LED, is a valid
      // question with the answer 0. GetIllumination and SetIllumination refuse both through
      // CheckLed.
      params.value = (params.attribute == kNvIlluminationLogoBrightness && s_.profile.boards[board].led) ? 1 : 0;
      WriteNvIllumination(block->bytes, sizeof block->bytes, params);
    }
    return Recorded(SimCall::NvQueryIlluminationSupport, board, st == NvStatus::Ok ? params.value : 0, st);
  }

  NvStatus GetIllumination(NvIlluminationBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    NvIllumination params;
    int board = -1;
    NvStatus st = GateIllumination(SimCall::NvGetIllumination, block, &params, &board);
    if (st == NvStatus::Ok) st = CheckLed(params, board);
    if (st == NvStatus::Ok) {
      // Returns what the last accepted SetIllumination stored, or the state's starting value if
      // there was none.
      params.value = s_.boards[board].ledBrightness;
      WriteNvIllumination(block->bytes, sizeof block->bytes, params);
    }
    // On failure params still holds what the caller sent, or its defaults, so 0 is recorded in
    // place of a value that was never an answer.
    return Recorded(SimCall::NvGetIllumination, board, st == NvStatus::Ok ? params.value : 0, st);
  }

  NvStatus SetIllumination(NvIlluminationBlock *block) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    NvIllumination params;
    int board = -1;
    NvStatus st = GateIllumination(SimCall::NvSetIllumination, block, &params, &board);
    if (st == NvStatus::Ok) st = CheckLed(params, board);
    // Tested after CheckLed, so a board without an LED gives NotSupported even for a value out of
    // range. 100 is accepted, 101 is refused and the stored brightness stays as it was.
    if (st == NvStatus::Ok && params.value > 100) st = NvStatus::InvalidArgument;
    if (st == NvStatus::Ok) s_.boards[board].ledBrightness = params.value;
    // A refused value is recorded as sent, so that a test sees it.
    return Recorded(SimCall::NvSetIllumination, board, params.value, st);
  }

 private:
  // `k` is a position in nvBoards, as found in a handle, not a profile index.
  const BoardSpec &Spec(int k) const { return s_.profile.boards[s_.nvBoards[k]]; }

  // Library, session and entry point, then the library-wide faults.
  NvStatus Gate(SimCall call) {
    if (!s_.nvLibrary) return NvStatus::LibraryNotFound;
    // The order decides which error a caller sees: without a session even a missing entry point
    // gives ApiNotInitialized.
    if (!s_.nvInitialized) return NvStatus::ApiNotInitialized;
    if (s_.Missing(call)) return NvStatus::NoImplementation;
    // Calls marked per board are left out, because their faults can be matched only once the board
    // is known. GateGpu does that after it has resolved the handle.
    if (!SimCallInfoOf(call).perBoard && s_.Fault(FaultKind::Fail, call, -1, s_.Now()))
      return NvStatus::Error;
    return NvStatus::Ok;
  }

  // Gate, then the handle (-> *board, the profile index) and its faults.
  NvStatus GateGpu(SimCall call, NvPhysicalGpuHandle gpu, int *board, double *t = nullptr) {
    const NvStatus st = Gate(call);
    if (st != NvStatus::Ok) return st;
    int k;
    // The count is that of nvBoards, so a handle beyond the present boards is refused even if it
    // has the right form.
    if (!HandleIndex(gpu, kPhysicalBase, static_cast<int>(s_.nvBoards.size()), &k))
      return NvStatus::InvalidHandle;
    *board = s_.nvBoards[k];
    // The clock is read once and handed to the caller, so the fault check and the reading that
    // follows use the same time.
    const double now = s_.Now();
    if (t) *t = now;
    // *board is already set at this point, so an illumination call that fails by a fault is still
    // recorded against its board.
    if (s_.Fault(FaultKind::Fail, call, *board, now)) return NvStatus::Error;
    return NvStatus::Ok;
  }

  // The handle is inside the block, so the block must be checked and decoded before GateGpu can
  // run. Gate goes first so that a missing library or session is reported ahead of a bad block.
  NvStatus GateIllumination(SimCall call, NvIlluminationBlock *block, NvIllumination *params, int *board) {
    NvStatus st = Gate(call);
    if (st == NvStatus::Ok) st = CheckBlock(block, kNvIlluminationVersion);
    if (st != NvStatus::Ok) return st;
    DecodeNvIllumination(block->bytes, sizeof block->bytes, params);
    const auto handle = reinterpret_cast<NvPhysicalGpuHandle>(static_cast<std::uintptr_t>(params->gpuHandle));
    // The block holds a 64-bit handle, but a pointer may have only 32 bits. There 0x14E500010
    // would shrink to 0x4E500010 and pass as the first board; comparing the value after the round
    // trip refuses it.
    if (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle)) != params->gpuHandle)
      return NvStatus::InvalidHandle;
    return GateGpu(call, handle, board);
  }

  // Returns the status it records, so that callers end with one statement and the log cannot
  // differ from what was returned.
  NvStatus Recorded(SimCall call, int board, std::uint32_t value, NvStatus st) {
    s_.Record(SimCallInfoOf(call).name, board, value, static_cast<int>(st));
    return st;
  }

  NvStatus CheckLed(const NvIllumination &params, int board) const {
    // The attribute is judged before the board: an unknown one is InvalidArgument whether or not
    // the board has an LED.
    if (params.attribute != kNvIlluminationLogoBrightness) return NvStatus::InvalidArgument;
    return s_.profile.boards[board].led ? NvStatus::Ok : NvStatus::NotSupported;
  }

  template <typename Block>
  static NvStatus CheckBlock(Block *block, std::uint32_t version) {
    if (!block) return NvStatus::InvalidArgument;
    // The blocks are raw bytes, so the version is read out of them rather than from a member. A
    // null block has been refused by then.
    if (NvBlockVersion(block->bytes, sizeof block->bytes) != version)
      return NvStatus::IncompatibleStructVersion;
    return NvStatus::Ok;
  }

  // A count as the driver reports it: the true one, or an oversized one.
  std::uint32_t Reported(SimCall call, int board, std::uint32_t count) const {
    std::uint32_t over = 0;
    // The fault can only raise a count, never lower it: with a true count of 2, a fault value of
    // 64 gives 64 and a fault value of 1 still gives 2.
    if (s_.Fault(FaultKind::Oversize, call, board, s_.Now(), &over)) return std::max(count, over);
    return count;
  }

  void WritePower(NvPowerStatusBlock *block, SimCall call, int board, const NvPowerEntry &entry) {
    const std::uint32_t count = Reported(call, board, 1);
    // The count is stored in 8 bits. It is capped at 255 before the cast, as 300 would otherwise
    // wrap to 44 and the oversize fault would look smaller than asked.
    WriteNvPowerStatus(block->bytes, sizeof block->bytes,
                       static_cast<std::uint8_t>(std::min<std::uint32_t>(count, 255)), &entry, 1);
  }

  // Gives a position in nvBoards, which Spec takes and nvBoards[k] turns into a profile index. *k
  // is left alone on failure.
  bool DisplayBoard(NvDisplayHandle display, int *k) const {
    int d;
    if (!HandleIndex(display, kDisplayBase, static_cast<int>(s_.nvDisplays.size()), &d)) return false;
    *k = s_.nvDisplays[d];
    return true;
  }

  static bool HasShaderClock(const std::vector<PerfLevelSpec> &levels) {
    for (const PerfLevelSpec &l : levels)
      if (l.shaderMhz > 0) return true;
    return false;
  }

  // One 32-bit fact of a board.
  template <typename Get>
  NvStatus Fact(SimCall call, NvPhysicalGpuHandle gpu, std::uint32_t *out, Get get) {
    // Held until the return, so `get` reads the board under the lock and must not call back into
    // the port.
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const NvStatus st = GateGpu(call, gpu, &board);
    if (st != NvStatus::Ok) return st;
    // A null pointer is reported only after the gate, so a bad handle takes precedence over it.
    if (!out) return NvStatus::InvalidArgument;
    *out = get(s_.profile.boards[board]);
    return NvStatus::Ok;
  }

  GpuSim::State &s_;
};

}  // namespace

// The caller owns the port but not the state behind it, and must destroy the port or stop using it
// before the state goes.
std::unique_ptr<NvPort> MakeSimNvPort(GpuSim::State &state) {
  return std::unique_ptr<NvPort>(new SimNvPort(state));
}

}  // namespace gpu_sensors
