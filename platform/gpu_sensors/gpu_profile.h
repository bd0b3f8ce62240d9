// A GPU profile: the simulated boards that stand in for NVIDIA's and AMD's
// driver libraries, read from a small text file (format in README.md).
//
// Parsing is pure: text in, a GpuProfile or "line N: reason" out.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sim_calls.h"

namespace gpu_sensors {

enum class GpuVendor { Nvidia, Amd };

constexpr int kMaxProfileBoards = 64;   // per vendor
constexpr int kMaxProfileLevels = 16;
constexpr int kMaxAdlOutputs = 8;
constexpr int kMaxNvDisplays = 8;       // per board
constexpr int kMaxNvSensors = 3;

// One performance level. gpuMinMhz < gpuMaxMhz makes it a range (NVIDIA
// P-states 2.0); otherwise both hold the single clock.
struct PerfLevelSpec {
  std::uint32_t id = 0;  // NVIDIA P-state id; unused for AMD
  double gpuMinMhz = 0;
  double gpuMaxMhz = 0;
  double memoryMhz = 0;
  double shaderMhz = 0;
  double volts = 0;
  bool IsRange() const { return gpuMinMhz < gpuMaxMhz; }
};

// Load in percent over time: piecewise constant from each step's start
// (seconds since the profile was loaded; the first step starts at 0).
// With a period, the steps repeat every period seconds.
struct LoadStep {
  double start = 0;
  double percent = 0;
};
struct LoadSchedule {
  std::vector<LoadStep> steps{LoadStep{}};
  double period = 0;
};

// A thermal sensor of an NVIDIA board: its target code (1 GPU, 2 memory,
// 4 power supply, 8 board, or any other number) and its offset from the
// GPU temperature in degrees.
struct SensorSpec {
  std::uint32_t target = 1;
  double offset = 0;
};

enum class FaultKind {
  Fail,      // the call answers an error
  Oversize,  // the call reports a count larger than the array it fills
  Missing,   // the library lacks the entry point / interface id
  Inactive,  // an AMD adapter (output) is neither active nor present
};

struct FaultSpec {
  FaultKind kind = FaultKind::Fail;
  SimCall call = SimCall::Count;  // Fail, Oversize, Missing
  std::uint32_t count = 0;        // Oversize: the count reported
  int output = -1;                // Inactive: one output, or -1 for all
  double from = 0;                // active while from <= t < until
  double until = std::numeric_limits<double>::infinity();
  int line = 0;
};

struct BoardSpec {
  GpuVendor vendor = GpuVendor::Nvidia;
  std::string label;  // from the section header, for messages
  int line = 0;       // of the section header

  // Identity.
  int bus = 0;
  int slot = 0;
  std::uint32_t vendorId = 0;  // default by vendor
  std::uint32_t deviceId = 0;
  std::uint32_t subsystemVendorId = 0;
  std::uint32_t subsystemDeviceId = 0;
  std::uint32_t revision = 0;
  std::uint32_t extDeviceId = 0;  // default: the device id
  bool extDeviceIdSet = false;
  std::string udid;               // empty: built from the ids
  std::string name;
  std::string bios;               // empty: the VBIOS query is not supported

  // Memory and units.
  std::uint32_t memoryMb = 1024;
  std::uint32_t virtualMemoryMb = 0;  // 0: same as memoryMb
  std::uint32_t memoryTypeCode = 8;   // NVIDIA code (8 GDDR5)
  std::string memoryTypeText = "GDDR5";
  std::uint32_t memoryBusWidth = 256;
  std::uint32_t memoryLocation = 1;
  long long bandwidthMbps = 0;
  std::uint32_t cores = 0;
  std::uint32_t shaderPipes = 0;
  std::uint32_t partitions = 0;
  std::uint32_t pcieWidth = 16;
  std::uint32_t irq = 16;

  // Levels and clocks.
  std::vector<PerfLevelSpec> levels;  // driver order
  double baseClockMhz = 0;            // 0: the top level's lowest clock
  double boostClockMhz = 0;           // 0: not reported

  // Power.
  double tdpW = 150;                  // 0: no power reporting
  double idlePowerW = 15;
  double powerTargetPercent = 100;

  // Temperatures (degrees Celsius, degrees per second).
  double idleTemp = 35;
  double startTemp = 35;
  bool startTempSet = false;
  double tempLimit = 85;
  double heatRate = 0.5;
  double coolRate = 0.25;
  std::vector<SensorSpec> sensors{SensorSpec{}};
  bool thermalController = true;

  // Fan.
  bool fan = true;
  double fanMinPercent = 30;
  double fanMaxPercent = 80;
  double fanRpmMax = 3000;

  // Loads (percent at full GPU load) and memory use (MB at idle and full).
  double memoryLoad = 40;
  double videoLoad = 0;
  double busLoad = 5;
  double memoryUsedIdleMb = -1;  // -1: a tenth of the memory
  double memoryUsedFullMb = -1;  // -1: half of the memory

  LoadSchedule load;
  bool loadSet = false;

  // NVIDIA.
  int displays = 1;
  int sliGroup = -1;  // boards sharing a group share one logical GPU
  bool led = false;
  double ledBrightness = 100;

  // AMD.
  int outputs = 1;
  int overdrive = 5;  // 5, 6 or 0

  std::vector<FaultSpec> faults;
};

enum class LibraryPresence { Auto, Present, Absent };

struct GpuProfile {
  LibraryPresence nvapi = LibraryPresence::Auto;  // Auto: present with an NVIDIA board
  LibraryPresence adl = LibraryPresence::Auto;    // Auto: present with an AMD board
  std::uint32_t nvDriverVersion = 33523;
  std::string nvBranch = "r335_00-sim";
  std::string nvInterface = "NVAPI stand-in";
  std::string nvAdapter;  // empty: the first NVIDIA board's name
  LoadSchedule load;      // for boards without their own
  std::vector<FaultSpec> faults;  // library-wide, or for every board
  std::vector<BoardSpec> boards;  // in file order
};

// Parses a profile. On error returns false with "line N: reason" (or a
// reason without a line for a problem of the whole file) in *error.
bool ParseGpuProfile(const std::string &text, GpuProfile *profile, std::string *error);

// Reads and parses a file; errors are prefixed with the path.
bool LoadGpuProfileFile(const std::string &path, GpuProfile *profile, std::string *error);

// The PCI vendor id as the AMD library reports it: its four hexadecimal
// digits read as a decimal number (0x1002 -> 1002), up to the first digit
// that is not decimal.
int AdlVendorNumber(std::uint32_t pciVendorId);

// The UDID text of an AMD board's output: the profile's, else
// PCI_VEN_vvvv&DEV_dddd&SUBSYS_ssssvvvv&REV_rr followed by a unique tail.
std::string BoardUdid(const BoardSpec &board, int output);

}  // namespace gpu_sensors
