// Inside the simulation: the state both simulated ports share. Every
// member is used with `mutex` held.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gpu_sim.h"

namespace gpu_sensors {

struct GpuSim::State {
  mutable std::mutex mutex;
  TimeSource time;
  double origin = 0;
  bool loaded = false;
  GpuProfile profile;

  struct Board {
    std::vector<PerfLevelSpec> levels;  // in force (AMD levels can be set)
    std::uint32_t ledBrightness = 0;
    double cachedAt = -1;  // the temperature last computed, and when
    double cachedTemperature = 0;
  };
  std::vector<Board> boards;  // by profile order

  std::vector<int> nvBoards;      // NVIDIA enumeration order -> profile index
  std::vector<int> nvLogicalOf;   // NVIDIA board k -> its logical GPU
  int nvLogicalCount = 0;
  std::vector<int> nvDisplays;    // display -> NVIDIA board k
  struct Adapter {
    int board;
    int output;
  };
  std::vector<Adapter> adlAdapters;  // AMD adapter index -> board, output

  bool nvLibrary = false;  // the driver libraries are installed
  bool adlLibrary = false;
  bool nvInitialized = false;
  bool adlLoaded = false;
  bool adlCreated = false;

  void Reset(const GpuProfile *newProfile);
  double Now() const;
  // The board's readings at time t (seconds since load).
  BoardReading ReadingAt(int board, double t);
  // True when a fault of this kind for this call is in force at t, for the
  // library (board -1) or for that board. *count gets an oversize count.
  bool Fault(FaultKind kind, SimCall call, int board, double t, std::uint32_t *count = nullptr) const;
  bool Missing(SimCall call) const;
  bool AdapterInactive(int adapter) const;

  std::vector<SimCallRecord> callRecord;
  GpuSim::CallObserver callObserver;
  std::string callRecordFile;
  // Adds an entry to the call record (time and thread are the caller's).
  void Record(const char *call, int board, std::uint32_t value, int status);
};

std::unique_ptr<NvPort> MakeSimNvPort(GpuSim::State &state);
std::unique_ptr<AdlPort> MakeSimAdlPort(GpuSim::State &state);

// Copies a text into a fixed buffer, cut to fit and always terminated.
void CopyText(char *dst, std::size_t size, const std::string &src);

}  // namespace gpu_sensors
