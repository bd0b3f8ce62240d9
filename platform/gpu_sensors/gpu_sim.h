// The simulated driver libraries behind NvPort and AdlPort.
//
// A GpuSim holds one profile's boards and answers both ports from it, with
// readings computed from the time since the profile was loaded (see
// sim_model.h). Without a profile it is a machine without NVIDIA or AMD
// drivers: both libraries are missing.
//
// The process's simulation (ProcessGpuSim, behind ProcessNvPort and
// ProcessAdlPort) loads, on first use, the profile file named by the
// environment variable VEXA_GPU_PROFILE. Programs started by a program
// inherit the variable and so see the same boards; each process runs its
// own clock from its own first use. A relative path is taken from the
// current folder of the first program that reads it, which then passes the
// full path on to its children.
//
// Every member may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adl_port.h"
#include "gpu_profile.h"
#include "nv_port.h"
#include "sim_model.h"

namespace gpu_sensors {

constexpr char kGpuProfileVariable[] = "VEXA_GPU_PROFILE";
// Names a file to which the process's simulation appends its call record
// (below), one line per call: seconds, thread id, call, board, value,
// status, separated by tabs.
constexpr char kGpuCallRecordVariable[] = "VEXA_GPU_CALL_RECORD";

// One entry of the call record: the illumination calls (query, get, set)
// and the NVIDIA session calls (NvAPI_Initialize, NvAPI_Unload), so that a
// test can see what a program did to the logo LEDs, when, and from which
// thread.
struct SimCallRecord {
  double time = 0;           // seconds since the profile was loaded
  unsigned long thread = 0;  // Windows thread id of the caller
  const char *call = "";     // the vendor's name, e.g. "NvAPI_GPU_SetIllumination"
  int board = -1;            // profile index; -1: library call or unknown GPU
  std::uint32_t value = 0;   // brightness set or answered, "supported" answered; else 0
  int status = 0;            // NvStatus as int
};

// Seconds on a monotonic clock with any origin.
using TimeSource = std::function<double()>;
TimeSource SteadyTimeSource();

class GpuSim {
 public:
  explicit GpuSim(TimeSource time = SteadyTimeSource());
  ~GpuSim();
  GpuSim(const GpuSim &) = delete;
  GpuSim &operator=(const GpuSim &) = delete;

  // Replaces the boards, restarts the time at 0 and resets the libraries'
  // state (NVIDIA not initialised, AMD not loaded, levels and LEDs as the
  // profile says).
  void Load(const GpuProfile &profile);
  // No profile: no driver libraries, no GPU.
  void Clear();
  bool HasProfile() const;

  // Replaces the clock (tests) and restarts the time at 0.
  void SetTimeSource(TimeSource time);
  // Seconds since the profile was loaded (or the clock replaced).
  double Elapsed() const;

  // What the boards show now, by their order in the profile: for tests
  // that compare a program's readings with the simulation's.
  int BoardCount() const;
  bool Reading(int board, BoardReading *reading) const;
  // The logo brightness last set (0..100), or -1 for a board without LED.
  int LedBrightness(int board) const;

  NvPort &Nv();
  AdlPort &Adl();

  // The calls recorded since the profile was loaded (Load and Clear start
  // the record afresh), in call order.
  std::vector<SimCallRecord> CallRecord() const;
  // Called with each new entry as it is recorded, on the caller's thread
  // and with the simulation locked: it must not call the ports. Null: none.
  using CallObserver = std::function<void(const SimCallRecord &)>;
  void SetCallObserver(CallObserver observer);
  // Appends each new entry to this file as well (empty: no file). A file
  // that cannot be opened loses its lines; the record in memory stays.
  void SetCallRecordFile(const std::string &path);

  struct State;  // shared with the port implementations

 private:
  std::unique_ptr<State> state_;
  std::unique_ptr<NvPort> nv_;
  std::unique_ptr<AdlPort> adl_;
};

// The process's simulation, loaded from VEXA_GPU_PROFILE on first use.
GpuSim &ProcessGpuSim();

// Loads the process's simulation again from the variable as it is now.
// False, with the reason, when a profile is named but cannot be used (the
// simulation then has no GPU); true without a profile or after a good load.
bool ReloadProcessGpuSim(std::string *error = nullptr);

// Why the named profile could not be used, or empty. Programs may log it.
std::string ProcessGpuProfileError();

}  // namespace gpu_sensors
