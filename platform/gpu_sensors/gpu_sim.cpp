/*
 * Keeps a simulated set of GPUs in one State and serves readings, clocks, faults and a call record
 * from it. Reset turns a profile into runtime boards and the index tables for the NVIDIA and AMD
 * sides. The two ports are built once on that State, so a later load changes what they see without
 * replacing them. The public methods that touch the State lock its mutex, while the State's own
 * methods take no lock and rely on their caller. The second half holds one simulation per process,
 * filled from environment variables on first use and again on request.
 */
#include "gpu_sim.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

#include "sim_state.h"

namespace gpu_sensors {

// --- State -------------------------------------------------------------------

void GpuSim::State::Reset(const GpuProfile *newProfile) {
  // A null profile leaves an empty simulation with both libraries absent. The call observer, the
  // record file and the time source survive a reset; the call record does not.
  loaded = newProfile != nullptr;
  profile = newProfile ? *newProfile : GpuProfile{};
  origin = time ? time() : 0;
  boards.clear();
  nvBoards.clear();
  nvLogicalOf.clear();
  nvDisplays.clear();
  adlAdapters.clear();
  nvLogicalCount = 0;
  std::map<int, int> logicalOfGroup;
  // Example: an NVIDIA board in SLI group 0, an AMD board with 2 outputs, then another NVIDIA
  // board in group 0, one display each. This gives nvBoards {0, 2}, nvLogicalOf {0, 0}, nvDisplays
  // {0, 1}, nvLogicalCount 1 and adlAdapters {1,0}, {1,1}.
  for (int i = 0; i < static_cast<int>(profile.boards.size()); ++i) {
    const BoardSpec &b = profile.boards[i];
    Board runtime;
    runtime.levels = b.levels;
    runtime.ledBrightness = static_cast<std::uint32_t>(b.ledBrightness);
    boards.push_back(runtime);
    if (b.vendor == GpuVendor::Nvidia) {
      const int k = static_cast<int>(nvBoards.size());
      // nvBoards holds profile indices, while nvLogicalOf and nvDisplays use positions in
      // nvBoards. Mixing the two goes wrong as soon as an AMD board comes first in the profile.
      nvBoards.push_back(i);
      int logical;
      // A negative group means no sharing, so each such board gets a logical GPU of its own.
      if (b.sliGroup >= 0 && logicalOfGroup.count(b.sliGroup)) {
        logical = logicalOfGroup[b.sliGroup];
      } else {
        logical = nvLogicalCount++;
        if (b.sliGroup >= 0) logicalOfGroup[b.sliGroup] = logical;
      }
      nvLogicalOf.push_back(logical);
      for (int d = 0; d < b.displays; ++d) nvDisplays.push_back(k);
    } else {
      for (int o = 0; o < b.outputs; ++o) adlAdapters.push_back({i, o});
    }
  }
  auto present = [&](LibraryPresence p, bool any) {
    // Present gives a library even with no board of that vendor, Absent hides it even with boards,
    // and without a loaded profile neither setting matters.
    return loaded && (p == LibraryPresence::Present || (p == LibraryPresence::Auto && any));
  };
  nvLibrary = present(profile.nvapi, !nvBoards.empty());
  adlLibrary = present(profile.adl, !adlAdapters.empty());
  nvInitialized = false;
  adlLoaded = false;
  adlCreated = false;
  callRecord.clear();
}

// Appends to the shared record without locking, so the caller must hold the state's mutex. An
// observer therefore must not call back into a GpuSim method that locks.
void GpuSim::State::Record(const char *call, int board, std::uint32_t value, int status) {
  SimCallRecord entry;
  entry.time = Now();
  entry.thread = GetCurrentThreadId();
  entry.call = call;
  entry.board = board;
  entry.value = value;
  entry.status = status;
  callRecord.push_back(entry);
  if (callObserver) callObserver(entry);
  if (callRecordFile.empty()) return;
  // Opened per line: the file is complete at every moment, so that another
  // process can read it while this one runs.
  if (FILE *f = std::fopen(callRecordFile.c_str(), "ab")) {
    // Appends one tab-separated line: time, thread, call, board, value, status name. If the file
    // can't be opened, the line is dropped but the entry stays in memory.
    std::fprintf(f, "%.3f\t%lu\t%s\t%d\t%u\t%s\n", entry.time, entry.thread, call, board,
                 static_cast<unsigned>(value), NvStatusName(static_cast<NvStatus>(status)));
    std::fclose(f);
  }
}

double GpuSim::State::Now() const {
  const double t = time ? time() - origin : 0;
  // Clamped at 0, so a clock that runs behind the origin, or no time source at all, reads as the
  // start of the profile.
  return t > 0 ? t : 0;
}

// Writes the board's temperature cache, so even a plain read needs the lock. The board index must
// be valid.
BoardReading GpuSim::State::ReadingAt(int board, double t) {
  const BoardSpec &spec = profile.boards[board];
  Board &b = boards[board];
  // Time only moves forward from the last reading; a clock set back (tests)
  // starts the course again from the profile's start.
  if (b.cachedAt < 0 || t < b.cachedAt) {
    b.cachedAt = 0;
    b.cachedTemperature = spec.startTemp;
  }
  // Temperature is carried on from the last reading: after one at 10 s, a reading at 12 s advances
  // it over those 2 s. The old cachedAt must be used here before the next line overwrites it.
  b.cachedTemperature = AdvanceTemperature(spec, b.cachedAt, b.cachedTemperature, t);
  b.cachedAt = t;
  // Uses the runtime copy of the levels, not the profile's, so changes made to the copy show up in
  // readings.
  return ComputeReading(spec, b.levels, LoadAt(spec.load, t), b.cachedTemperature);
}

bool GpuSim::State::Fault(FaultKind kind, SimCall call, int board, double t,
                          std::uint32_t *count) const {
  auto match = [&](const std::vector<FaultSpec> &faults) {
    for (const FaultSpec &f : faults) {
      // The window is half open: a fault from 10 until 20 holds at 10 but not at 20. The first
      // match in list order decides the count, and without a match *count is left as it was.
      if (f.kind == kind && f.call == call && f.from <= t && t < f.until) {
        if (count) *count = f.count;
        return true;
      }
    }
    return false;
  };
  // Profile-wide faults win over the board's own. A board of -1 checks the profile-wide list
  // alone.
  if (match(profile.faults)) return true;
  return board >= 0 && board < static_cast<int>(profile.boards.size()) &&
         match(profile.boards[board].faults);
}

bool GpuSim::State::Missing(SimCall call) const {
  // Asked for no board and at time 0, so a fault listed under a board, or one whose window starts
  // later, does not count.
  return Fault(FaultKind::Missing, call, -1, 0);
}

// Looks at the board's own faults and ignores their time window. The adapter index must be valid.
bool GpuSim::State::AdapterInactive(int adapter) const {
  const Adapter &a = adlAdapters[adapter];
  for (const FaultSpec &f : profile.boards[a.board].faults) {
    if (f.kind == FaultKind::Inactive && (f.output < 0 || f.output == a.output)) return true;
  }
  return false;
}

void CopyText(char *dst, std::size_t size, const std::string &src) {
  if (!dst || size == 0) return;
  // Keeps one byte for the terminator: "abcdef" into a size of 4 becomes "abc". Bytes after the
  // terminator are left untouched.
  const std::size_t n = std::min(size - 1, src.size());
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

// --- GpuSim ------------------------------------------------------------------

TimeSource SteadyTimeSource() {
  return [] {
    using namespace std::chrono;
    // The steady clock's epoch is arbitrary, so the value has meaning only as a difference from
    // the origin.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
}

GpuSim::GpuSim(TimeSource time) : state_(new State) {
  // Must precede Reset, which reads the clock to set the origin.
  state_->time = std::move(time);
  state_->Reset(nullptr);
  nv_ = MakeSimNvPort(*state_);
  adl_ = MakeSimAdlPort(*state_);
}

GpuSim::~GpuSim() = default;

void GpuSim::Load(const GpuProfile &profile) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->Reset(&profile);
}

void GpuSim::Clear() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->Reset(nullptr);
}

bool GpuSim::HasProfile() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->loaded;
}

// Restarts elapsed time at 0 and drops the cached temperatures, which belong to the old clock.
// Levels, LED brightness, library state and the call record are kept, unlike on Load.
void GpuSim::SetTimeSource(TimeSource time) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->time = std::move(time);
  state_->origin = state_->time ? state_->time() : 0;
  for (State::Board &b : state_->boards) b.cachedAt = -1;
}

double GpuSim::Elapsed() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->Now();
}

int GpuSim::BoardCount() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return static_cast<int>(state_->boards.size());
}

bool GpuSim::Reading(int board, BoardReading *reading) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (board < 0 || board >= static_cast<int>(state_->boards.size()) || !reading) return false;
  *reading = state_->ReadingAt(board, state_->Now());
  return true;
}

// Returns the runtime brightness, or -1 for a bad index, an AMD board or a board without an LED.
int GpuSim::LedBrightness(int board) const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (board < 0 || board >= static_cast<int>(state_->boards.size())) return -1;
  const BoardSpec &b = state_->profile.boards[board];
  if (b.vendor != GpuVendor::Nvidia || !b.led) return -1;
  return static_cast<int>(state_->boards[board].ledBrightness);
}

NvPort &GpuSim::Nv() { return *nv_; }
AdlPort &GpuSim::Adl() { return *adl_; }

std::vector<SimCallRecord> GpuSim::CallRecord() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  // Returns a copy, so the caller can walk it after the lock is released while new calls are
  // recorded.
  return state_->callRecord;
}

void GpuSim::SetCallObserver(CallObserver observer) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->callObserver = std::move(observer);
}

void GpuSim::SetCallRecordFile(const std::string &path) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->callRecordFile = path;
}

// --- The process's simulation --------------------------------------------------

namespace {

std::mutex g_errorMutex;
std::string g_error;

std::string Narrow(const std::wstring &w) {
  if (w.empty()) return {};
  // The length includes the terminator: "abc" gives 4, hence a string of 3.
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
  return s;
}

// Loads `sim` from the variable. A relative path is made absolute and
// written back, so that child processes started elsewhere find it too.
bool LoadFromEnvironment(GpuSim &sim, std::string *error) {
  wchar_t value[MAX_PATH * 4];
  const DWORD n = GetEnvironmentVariableW(L"VEXA_GPU_PROFILE", value, MAX_PATH * 4);
  std::string message;
  bool ok = true;
  // Unset or empty counts as success with no GPU, not as an error.
  if (n == 0) {
    sim.Clear();
  } else if (n >= MAX_PATH * 4) {
    sim.Clear();
    message = std::string(kGpuProfileVariable) + ": the path is too long";
    ok = false;
  } else {
    wchar_t full[MAX_PATH * 4];
    const DWORD f = GetFullPathNameW(value, MAX_PATH * 4, full, nullptr);
    if (f > 0 && f < MAX_PATH * 4 && std::wcscmp(full, value) != 0)
      SetEnvironmentVariableW(L"VEXA_GPU_PROFILE", full);
    GpuProfile profile;
    if (LoadGpuProfileFile(Narrow(f > 0 && f < MAX_PATH * 4 ? full : value), &profile, &message)) {
      sim.Load(profile);
    } else {
      sim.Clear();
      message = std::string(kGpuProfileVariable) + ": " + message;
      ok = false;
    }
  }
  if (!ok) std::fprintf(stderr, "gpu_sensors: %s (no GPU is simulated)\n", message.c_str());
  wchar_t record[MAX_PATH * 4];
  const DWORD r = GetEnvironmentVariableW(L"VEXA_GPU_CALL_RECORD", record, MAX_PATH * 4);
  // Read again on each load, so clearing the variable before a reload stops the file output.
  sim.SetCallRecordFile(r > 0 && r < MAX_PATH * 4 ? Narrow(record) : std::string());
  {
    std::lock_guard<std::mutex> lock(g_errorMutex);
    // Stored on success too, where the empty message clears an earlier error.
    g_error = message;
  }
  if (error) *error = message;
  return ok;
}

}  // namespace

GpuSim &ProcessGpuSim() {
  // Never destroyed: threads of the program may still read while it exits,
  // as they could from a driver library that stays loaded.
  static GpuSim *sim = [] {
    GpuSim *s = new GpuSim();
    // The result is dropped here, but the message stays available through ProcessGpuProfileError.
    LoadFromEnvironment(*s, nullptr);
    return s;
  }();
  return *sim;
}

bool ReloadProcessGpuSim(std::string *error) {
  return LoadFromEnvironment(ProcessGpuSim(), error);
}

std::string ProcessGpuProfileError() {
  // Forces the first load, and must come before the lock: loading takes g_errorMutex itself and
  // would deadlock.
  ProcessGpuSim();
  std::lock_guard<std::mutex> lock(g_errorMutex);
  return g_error;
}

NvPort &ProcessNvPort() { return ProcessGpuSim().Nv(); }
AdlPort &ProcessAdlPort() { return ProcessGpuSim().Adl(); }

// --- Status names ------------------------------------------------------------------

const char *NvStatusName(NvStatus status) {
  switch (status) {
    case NvStatus::Ok: return "Ok";
    case NvStatus::Error: return "Error";
    case NvStatus::LibraryNotFound: return "LibraryNotFound";
    case NvStatus::NoImplementation: return "NoImplementation";
    case NvStatus::ApiNotInitialized: return "ApiNotInitialized";
    case NvStatus::InvalidArgument: return "InvalidArgument";
    case NvStatus::DeviceNotFound: return "DeviceNotFound";
    case NvStatus::EndEnumeration: return "EndEnumeration";
    case NvStatus::InvalidHandle: return "InvalidHandle";
    case NvStatus::IncompatibleStructVersion: return "IncompatibleStructVersion";
    case NvStatus::NotSupported: return "NotSupported";
  }
  // Reachable, since Record casts a plain int to the enum.
  return "unknown status";
}

const char *AdlStatusName(AdlStatus status) {
  switch (status) {
    case AdlStatus::Ok: return "Ok";
    case AdlStatus::Error: return "Error";
    case AdlStatus::NotInit: return "NotInit";
    case AdlStatus::InvalidParam: return "InvalidParam";
    case AdlStatus::InvalidParamSize: return "InvalidParamSize";
    case AdlStatus::InvalidAdapterIndex: return "InvalidAdapterIndex";
    case AdlStatus::InvalidControllerIndex: return "InvalidControllerIndex";
    case AdlStatus::NotSupported: return "NotSupported";
    case AdlStatus::NullPointer: return "NullPointer";
  }
  return "unknown status";
}

}  // namespace gpu_sensors
