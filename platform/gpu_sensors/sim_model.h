// How a simulated board's readings follow from its profile and the time:
// pure functions, no clock and no state of their own.
//
// Model: the load is the board's schedule. The temperature moves towards
// idle + (limit - idle) x load / 100, rising at heat_rate and falling at
// cool_rate degrees per second, and stops when it gets there (so under full
// load it stops at the limit, at rest at idle). The performance level is
// chosen by load among the levels ordered by clock; the fan follows the
// temperature; power and memory use follow the load.
#pragma once

#include <vector>

#include "gpu_profile.h"

namespace gpu_sensors {

// The load in percent at t seconds, and the time at which it next changes
// (infinity when never).
double LoadAt(const LoadSchedule &schedule, double t, double *nextChange = nullptr);

// The temperature at t1, from `temperature` at t0 <= t1.
double AdvanceTemperature(const BoardSpec &board, double t0, double temperature, double t1);

// The index in `levels` of the level in force at this load: the levels are
// ranked by their highest GPU clock, load 0 picks the lowest, 100 the
// highest, and loads between pick the rank ceil((n - 1) x load / 100).
int LevelForLoad(const std::vector<PerfLevelSpec> &levels, double load);

struct BoardReading {
  double load = 0;                  // percent
  double memoryControllerLoad = 0;  // percent
  double videoEngineLoad = 0;       // percent
  double busLoad = 0;               // percent
  double temperature = 0;           // degrees Celsius (GPU)
  int level = 0;                    // index into the levels used
  double gpuMhz = 0;                // current graphics clock
  double memoryMhz = 0;
  double shaderMhz = 0;
  double volts = 0;
  double fanPercent = 0;
  double fanRpm = 0;
  double powerMilliwatts = 0;
  double memoryUsedMb = 0;
};

// The readings for this load and temperature; `levels` are the levels in
// force (the board's, or those set through the AMD library).
BoardReading ComputeReading(const BoardSpec &board, const std::vector<PerfLevelSpec> &levels,
                            double load, double temperature);

}  // namespace gpu_sensors
