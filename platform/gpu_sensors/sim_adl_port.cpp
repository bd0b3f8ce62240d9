// The simulated AMD display library: AdlPort answered from the profile's boards.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "sim_state.h"

namespace gpu_sensors {
namespace {

// Halves round away from zero, so 2.5 becomes 3; a plain cast would drop the fraction and could
// lose a unit when a product lands just under a whole number.
int Round(double v) { return static_cast<int>(std::lround(v)); }
// One MHz is 100 units of 10 kHz, so 725.5 MHz becomes 72550. Od5PerformanceLevelsSet undoes this
// by dividing by 100.
int Clock10KHz(double mhz) { return Round(mhz * 100.0); }
int Millivolts(double volts) { return Round(volts * 1000.0); }

// Answers each call from the shared state, in a fixed pattern: take the mutex, pass a gate, check
// the arguments, then write the answer. The private helpers expect the mutex to be held already
// and must not lock it, because std::mutex is not recursive. The port keeps no data of its own, so
// the loaded and created flags live in the state and are seen by everyone who uses it.
class SimAdlPort final : public AdlPort {
 public:
  explicit SimAdlPort(GpuSim::State &s) : s_(s) {}

  // --- Library -----------------------------------------------------------------------
  bool Load() override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    // Loading succeeds only if the state has the library at all. It does not create the main
    // control, so gated calls go on answering NotInit until MainControlCreate succeeds.
    s_.adlLoaded = s_.adlLibrary;
    return s_.adlLoaded;
  }

  void Unload() override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    s_.adlLoaded = false;
    // Creation ends with the library. Were this flag kept, a later Load would make gated calls
    // work without a new MainControlCreate.
    s_.adlCreated = false;
  }

  bool HasEntry(const char *name) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    SimCall call;
    // The order matters: call is set only when the name is found, so the lookup must come before
    // the tests that read it. A known NVIDIA name still answers false. Creation is not required,
    // only loading.
    return s_.adlLoaded && SimCallByName(name, &call) && !SimCallInfoOf(call).nvidia &&
           !s_.Missing(call);
  }

  AdlStatus MainControlCreate(AdlAllocCallback alloc, int) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    // Gate can't serve here, since it demands the created flag that this method is about to set;
    // its other checks are therefore repeated by hand.
    if (!s_.adlLoaded) return AdlStatus::NotInit;
    if (s_.Missing(SimCall::AdlMainControlCreate)) return AdlStatus::NotSupported;
    if (!alloc) return AdlStatus::NullPointer;
    // Board -1 stands for a library-wide call. A failure leaves adlCreated as it was.
    if (s_.Fault(FaultKind::Fail, SimCall::AdlMainControlCreate, -1, s_.Now())) return AdlStatus::Error;
    s_.adlCreated = true;
    return AdlStatus::Ok;
  }

  AdlStatus MainControlDestroy() override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    // Only loading is checked, so destroying twice, or without a prior create, still answers Ok.
    if (!s_.adlLoaded) return AdlStatus::NotInit;
    if (s_.Missing(SimCall::AdlMainControlDestroy)) return AdlStatus::NotSupported;
    s_.adlCreated = false;
    return AdlStatus::Ok;
  }

  // --- Adapters ------------------------------------------------------------------------
  AdlStatus AdapterNumberOfAdaptersGet(int *count) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    // The gate comes before the pointer check, so a null count on a library not yet created yields
    // NotInit, not NullPointer.
    const AdlStatus st = Gate(SimCall::AdlAdapterNumberOfAdaptersGet);
    if (st != AdlStatus::Ok) return st;
    if (!count) return AdlStatus::NullPointer;
    *count = Reported(SimCall::AdlAdapterNumberOfAdaptersGet, -1, static_cast<int>(s_.adlAdapters.size()));
    return AdlStatus::Ok;
  }

  AdlStatus AdapterAdapterInfoGet(AdlAdapterInfo *infos, int bufferBytes) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    const AdlStatus st = Gate(SimCall::AdlAdapterAdapterInfoGet);
    if (st != AdlStatus::Ok) return st;
    if (!infos) return AdlStatus::NullPointer;
    // Whole records only: a buffer of two and a half records has capacity 2. Zero or negative
    // sizes give 0 and are refused below.
    const int capacity = bufferBytes > 0 ? bufferBytes / static_cast<int>(sizeof(AdlAdapterInfo)) : 0;
    if (capacity < 1) return AdlStatus::InvalidParamSize;
    // A buffer too short for the full list is no error; the first n adapters are filled and the
    // rest left out. An inflated count from AdapterNumberOfAdaptersGet has no effect here, as n is
    // bounded by the real list.
    const int n = std::min(capacity, static_cast<int>(s_.adlAdapters.size()));
    // The caller must preset size in each record to be filled. Checking them all before the first
    // write means a bad one leaves the whole buffer untouched.
    for (int i = 0; i < n; ++i)
      if (infos[i].size != static_cast<int>(sizeof(AdlAdapterInfo))) return AdlStatus::InvalidParamSize;
    for (int i = 0; i < n; ++i) {
      const GpuSim::State::Adapter &a = s_.adlAdapters[i];
      // The adapter index and the board index differ: an adapter is one output of a board, and its
      // entry names the board by its place in the profile.
      const BoardSpec &b = s_.profile.boards[a.board];
      AdlAdapterInfo &info = infos[i];
      // This also wipes the size the caller set, so it has to be written again next.
      std::memset(&info, 0, sizeof info);
      info.size = sizeof info;
      info.adapterIndex = i;
      CopyText(info.udid, sizeof info.udid, BoardUdid(b, a.output));
      info.busNumber = b.bus;
      info.deviceNumber = 0;
      info.functionNumber = a.output;
      info.vendorId = AdlVendorNumber(b.vendorId);
      CopyText(info.adapterName, sizeof info.adapterName, b.name);
      // Display numbers start at 1, so adapter 0 becomes \\.\DISPLAY1; each backslash is doubled
      // in the literal.
      std::snprintf(info.displayName, sizeof info.displayName, "\\\\.\\DISPLAY%d", i + 1);
      // An inactive adapter stays in the list: it still exists but is not present.
      // AdapterActiveGet reads the same source, so the two agree.
      info.present = s_.AdapterInactive(i) ? 0 : 1;
      info.exist = 1;
    }
    return AdlStatus::Ok;
  }

  AdlStatus AdapterActiveGet(int adapter, int *active) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    // GateAdapter needs somewhere to store the board index, though activity is looked up by
    // adapter.
    int board;
    const AdlStatus st = GateAdapter(SimCall::AdlAdapterActiveGet, adapter, &board);
    if (st != AdlStatus::Ok) return st;
    if (!active) return AdlStatus::NullPointer;
    *active = s_.AdapterInactive(adapter) ? 0 : 1;
    return AdlStatus::Ok;
  }

  AdlStatus AdapterMemoryInfoGet(int adapter, AdlMemoryInfo *info) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const AdlStatus st = GateAdapter(SimCall::AdlAdapterMemoryInfoGet, adapter, &board);
    if (st != AdlStatus::Ok) return st;
    if (!info) return AdlStatus::NullPointer;
    const BoardSpec &b = s_.profile.boards[board];
    // Megabytes to bytes. Widening before the multiplication matters: 4096 MB is 4294967296 bytes,
    // one more than 32 bits can hold.
    info->memorySize = static_cast<long long>(b.memoryMb) * 1048576LL;
    CopyText(info->memoryType, sizeof info->memoryType, b.memoryTypeText);
    info->memoryBandwidth = b.bandwidthMbps;
    return AdlStatus::Ok;
  }

  AdlStatus OverdriveCaps(int adapter, int *supported, int *enabled, int *version) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const AdlStatus st = GateAdapter(SimCall::AdlOverdriveCaps, adapter, &board);
    if (st != AdlStatus::Ok) return st;
    if (!supported || !enabled || !version) return AdlStatus::NullPointer;
    // A board without Overdrive is no error: the call succeeds with three zeros. GateOd compares
    // this same number, so a board answers either the Overdrive 5 calls or the Overdrive 6 calls,
    // never both.
    const int od = s_.profile.boards[board].overdrive;
    *supported = od != 0;
    *enabled = od != 0;
    *version = od;
    return AdlStatus::Ok;
  }

  // --- Overdrive 5 -------------------------------------------------------------------
  AdlStatus Od5TemperatureGet(int adapter, int thermalController, AdlTemperature *temperature) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    // t receives the instant at which the gate tested for faults. Using it for the reading too
    // keeps the fault and the value at the same moment.
    const AdlStatus st = GateOd(SimCall::AdlOd5TemperatureGet, 5, adapter, &board, &t);
    if (st != AdlStatus::Ok) return st;
    if (!temperature) return AdlStatus::NullPointer;
    if (thermalController != 0) return AdlStatus::InvalidControllerIndex;
    if (temperature->size != static_cast<int>(sizeof *temperature)) return AdlStatus::InvalidParamSize;
    // Tested after the arguments, so a wrong index or size is reported as such even on a board
    // with no thermal controller.
    if (!s_.profile.boards[board].thermalController) return AdlStatus::NotSupported;
    // Thousandths of a degree: 63.5 becomes 63500.
    temperature->temperature = Round(s_.ReadingAt(board, t).temperature * 1000.0);
    return AdlStatus::Ok;
  }

  AdlStatus Od5FanSpeedGet(int adapter, int thermalController, AdlFanSpeedValue *value) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    const AdlStatus st = GateOd(SimCall::AdlOd5FanSpeedGet, 5, adapter, &board, &t);
    if (st != AdlStatus::Ok) return st;
    if (!value) return AdlStatus::NullPointer;
    if (thermalController != 0) return AdlStatus::InvalidControllerIndex;
    if (value->size != static_cast<int>(sizeof *value)) return AdlStatus::InvalidParamSize;
    // speedType is an input: the caller picks the unit, and fanSpeed is answered in it.
    if (value->speedType != kAdlFanSpeedTypePercent && value->speedType != kAdlFanSpeedTypeRpm)
      return AdlStatus::InvalidParam;
    if (!s_.profile.boards[board].fan) return AdlStatus::NotSupported;
    const BoardReading r = s_.ReadingAt(board, t);
    value->fanSpeed = Round(value->speedType == kAdlFanSpeedTypePercent ? r.fanPercent : r.fanRpm);
    value->flags = 0;
    return AdlStatus::Ok;
  }

  AdlStatus Od5ParametersGet(int adapter, AdlOdParameters *parameters) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const AdlStatus st = GateOd(SimCall::AdlOd5ParametersGet, 5, adapter, &board);
    if (st != AdlStatus::Ok) return st;
    if (!parameters) return AdlStatus::NullPointer;
    if (parameters->size != static_cast<int>(sizeof *parameters)) return AdlStatus::InvalidParamSize;
    // Ranges come from the profile's levels, not the live ones, so they stay the same after
    // Od5PerformanceLevelsSet.
    const std::vector<PerfLevelSpec> &levels = s_.profile.boards[board].levels;
    AdlOdParameters out{};
    out.size = sizeof out;
    // Only the count can be inflated by a fault; the ranges below still cover the real levels.
    out.numberOfPerformanceLevels =
        Reported(SimCall::AdlOd5ParametersGet, board, static_cast<int>(levels.size()));
    out.activityReportingSupported = 1;
    out.discretePerformanceLevels = 1;
    // Both ends start at the first level and the loop widens them. Starting from zero would pin
    // every minimum at 0. With levels of 157, 600 and 850 MHz the engine range ends as 15700 to
    // 85000. The list must not be empty, as front() needs an element.
    out.engineClock = {Clock10KHz(levels.front().gpuMaxMhz), Clock10KHz(levels.front().gpuMaxMhz), 500};
    out.memoryClock = {Clock10KHz(levels.front().memoryMhz), Clock10KHz(levels.front().memoryMhz), 500};
    out.vddc = {Millivolts(levels.front().volts), Millivolts(levels.front().volts), 5};
    for (const PerfLevelSpec &l : levels) {
      out.engineClock.min = std::min(out.engineClock.min, Clock10KHz(l.gpuMaxMhz));
      out.engineClock.max = std::max(out.engineClock.max, Clock10KHz(l.gpuMaxMhz));
      out.memoryClock.min = std::min(out.memoryClock.min, Clock10KHz(l.memoryMhz));
      out.memoryClock.max = std::max(out.memoryClock.max, Clock10KHz(l.memoryMhz));
      out.vddc.min = std::min(out.vddc.min, Millivolts(l.volts));
      out.vddc.max = std::max(out.vddc.max, Millivolts(l.volts));
    }
    *parameters = out;
    return AdlStatus::Ok;
  }

  AdlStatus Od5PerformanceLevelsGet(int adapter, int isDefault, AdlOdPerformanceLevels *levels) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const AdlStatus st = GateOd(SimCall::AdlOd5PerformanceLevelsGet, 5, adapter, &board);
    if (st != AdlStatus::Ok) return st;
    if (!levels) return AdlStatus::NullPointer;
    // Nonzero isDefault reads the profile's untouched levels; zero reads the live copy that
    // Od5PerformanceLevelsSet edits.
    const std::vector<PerfLevelSpec> &source =
        isDefault ? s_.profile.boards[board].levels : s_.boards[board].levels;
    const int n = static_cast<int>(source.size());
    // The caller's size must leave room for all n levels; a larger buffer is accepted, a smaller
    // one refused before anything is written.
    if (AdlOdPerformanceLevelsCapacity(levels->size) < n) return AdlStatus::InvalidParamSize;
    AdlOdPerformanceLevel *out = AdlOdLevels(levels);
    for (int i = 0; i < n; ++i) {
      // A level here has a single engine clock, so the upper end of the range is given and
      // gpuMinMhz goes unreported.
      out[i].engineClock = Clock10KHz(source[i].gpuMaxMhz);
      out[i].memoryClock = Clock10KHz(source[i].memoryMhz);
      out[i].vddc = Millivolts(source[i].volts);
    }
    return AdlStatus::Ok;
  }

  AdlStatus Od5PerformanceLevelsSet(int adapter, AdlOdPerformanceLevels *levels) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    const AdlStatus st = GateOd(SimCall::AdlOd5PerformanceLevelsSet, 5, adapter, &board);
    if (st != AdlStatus::Ok) return st;
    if (!levels) return AdlStatus::NullPointer;
    // Edits go to the live levels only. The number of levels is fixed: n comes from the current
    // list, and further entries in the caller's buffer are ignored.
    std::vector<PerfLevelSpec> &current = s_.boards[board].levels;
    const int n = static_cast<int>(current.size());
    if (AdlOdPerformanceLevelsCapacity(levels->size) < n) return AdlStatus::InvalidParamSize;
    const AdlOdPerformanceLevel *in = AdlOdLevels(levels);
    // All entries are checked before any is stored, so a negative value in the last level can't
    // leave the earlier ones changed.
    for (int i = 0; i < n; ++i) {
      if (in[i].engineClock < 0 || in[i].memoryClock < 0 || in[i].vddc < 0) return AdlStatus::InvalidParam;
    }
    for (int i = 0; i < n; ++i) {
      // Both ends of the range take the one clock given, so ComputeReading yields it for this
      // level at whatever load. Dividing by 100.0 keeps fractions: 72550 becomes 725.5 MHz. The
      // shader clock is left as it was.
      current[i].gpuMinMhz = current[i].gpuMaxMhz = in[i].engineClock / 100.0;
      current[i].memoryMhz = in[i].memoryClock / 100.0;
      current[i].volts = in[i].vddc / 1000.0;
    }
    return AdlStatus::Ok;
  }

  AdlStatus Od5CurrentActivityGet(int adapter, AdlPmActivity *activity) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    const AdlStatus st = GateOd(SimCall::AdlOd5CurrentActivityGet, 5, adapter, &board, &t);
    if (st != AdlStatus::Ok) return st;
    if (!activity) return AdlStatus::NullPointer;
    if (activity->size != static_cast<int>(sizeof *activity)) return AdlStatus::InvalidParamSize;
    // One reading feeds all the fields, so clocks, voltage, load and level belong to the same
    // instant.
    const BoardReading r = s_.ReadingAt(board, t);
    AdlPmActivity out{};
    out.size = sizeof out;
    out.engineClock = Clock10KHz(r.gpuMhz);
    out.memoryClock = Clock10KHz(r.memoryMhz);
    out.vddc = Millivolts(r.volts);
    out.activityPercent = Round(r.load);
    out.currentPerformanceLevel = r.level;
    out.currentBusLanes = static_cast<int>(s_.profile.boards[board].pcieWidth);
    out.maximumBusLanes = 16;
    *activity = out;
    return AdlStatus::Ok;
  }

  // --- Overdrive 6 -------------------------------------------------------------------
  AdlStatus Od6ThermalControllerCaps(int adapter, AdlOd6ThermalControllerCaps *caps) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    // No time is requested, since the limits come from the profile and don't change with load.
    const AdlStatus st = GateOd(SimCall::AdlOd6ThermalControllerCaps, 6, adapter, &board);
    if (st != AdlStatus::Ok) return st;
    if (!caps) return AdlStatus::NullPointer;
    const BoardSpec &b = s_.profile.boards[board];
    AdlOd6ThermalControllerCaps out{};
    // A board without a controller still answers Ok, with no capability bit; Od6TemperatureGet is
    // the call that refuses it.
    out.capabilities = b.thermalController ? kAdlOd6CapThermalController : 0;
    out.fanMinPercent = Round(b.fanMinPercent);
    out.fanMaxPercent = Round(b.fanMaxPercent);
    // Speed limits are shares of the top speed: 3000 rpm at 20 percent gives 600. ComputeReading
    // scales its fan speed the same way.
    out.fanMinRpm = Round(b.fanRpmMax * b.fanMinPercent / 100.0);
    out.fanMaxRpm = Round(b.fanRpmMax * b.fanMaxPercent / 100.0);
    *caps = out;
    return AdlStatus::Ok;
  }

  AdlStatus Od6TemperatureGet(int adapter, int *milliDegrees) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    const AdlStatus st = GateOd(SimCall::AdlOd6TemperatureGet, 6, adapter, &board, &t);
    if (st != AdlStatus::Ok) return st;
    if (!milliDegrees) return AdlStatus::NullPointer;
    if (!s_.profile.boards[board].thermalController) return AdlStatus::NotSupported;
    *milliDegrees = Round(s_.ReadingAt(board, t).temperature * 1000.0);
    return AdlStatus::Ok;
  }

  AdlStatus Od6CurrentStatusGet(int adapter, AdlOd6CurrentStatus *status) override {
    std::lock_guard<std::mutex> lock(s_.mutex);
    int board;
    double t;
    const AdlStatus st = GateOd(SimCall::AdlOd6CurrentStatusGet, 6, adapter, &board, &t);
    if (st != AdlStatus::Ok) return st;
    if (!status) return AdlStatus::NullPointer;
    // Same source as Od5CurrentActivityGet, but no voltage is filled in and no size is asked of
    // the caller.
    const BoardReading r = s_.ReadingAt(board, t);
    AdlOd6CurrentStatus out{};
    out.engineClock = Clock10KHz(r.gpuMhz);
    out.memoryClock = Clock10KHz(r.memoryMhz);
    out.activityPercent = Round(r.load);
    out.currentPerformanceLevel = r.level;
    out.currentBusLanes = static_cast<int>(s_.profile.boards[board].pcieWidth);
    out.maximumBusLanes = 16;
    *status = out;
    return AdlStatus::Ok;
  }

 private:
  // Loaded, created, entry point present, library-wide faults.
  AdlStatus Gate(SimCall call) {
    if (!s_.adlLoaded || !s_.adlCreated) return AdlStatus::NotInit;
    if (s_.Missing(call)) return AdlStatus::NotSupported;
    // Per-board calls skip this test because the board isn't known yet; GateAdapter tests them
    // once it has the index.
    if (!SimCallInfoOf(call).perBoard && s_.Fault(FaultKind::Fail, call, -1, s_.Now()))
      return AdlStatus::Error;
    return AdlStatus::Ok;
  }

  // Gate, then the adapter index (-> *board, the profile index) and its faults.
  AdlStatus GateAdapter(SimCall call, int adapter, int *board, double *t = nullptr) {
    const AdlStatus st = Gate(call);
    if (st != AdlStatus::Ok) return st;
    // A caller that trusts an inflated adapter count ends up here for the indices past the real
    // list.
    if (adapter < 0 || adapter >= static_cast<int>(s_.adlAdapters.size())) return AdlStatus::InvalidAdapterIndex;
    *board = s_.adlAdapters[adapter].board;
    // Read once, so the fault test and the caller's reading can't fall on different instants.
    const double now = s_.Now();
    if (t) *t = now;
    if (s_.Fault(FaultKind::Fail, call, *board, now)) return AdlStatus::Error;
    return AdlStatus::Ok;
  }

  // GateAdapter, then the board's Overdrive version must be `version`.
  AdlStatus GateOd(SimCall call, int version, int adapter, int *board, double *t = nullptr) {
    // *board is valid only after Ok, so the version can't be compared before this returns.
    const AdlStatus st = GateAdapter(call, adapter, board, t);
    if (st != AdlStatus::Ok) return st;
    return s_.profile.boards[*board].overdrive == version ? AdlStatus::Ok : AdlStatus::NotSupported;
  }

  // A fault can raise a count but never lower it: with 3 real entries, an override of 40 gives 40
  // and one of 2 still gives 3.
  int Reported(SimCall call, int board, int count) const {
    std::uint32_t over = 0;
    if (s_.Fault(FaultKind::Oversize, call, board, s_.Now(), &over))
      return std::max(count, static_cast<int>(over));
    return count;
  }

  // Not owned; the state must outlive the port.
  GpuSim::State &s_;
};

}  // namespace

// The caller owns the port but not the state behind it. The class is local to its source, so this
// is how other code obtains one.
std::unique_ptr<AdlPort> MakeSimAdlPort(GpuSim::State &state) {
  return std::unique_ptr<AdlPort>(new SimAdlPort(state));
}

}  // namespace gpu_sensors
