/*
 * Computes a board's load, temperature and sensor readings as pure functions of its spec and of
 * time. AdvanceTemperature steps from one load change to the next, asking LoadAt for the load and
 * the end of each stretch; ComputeReading then turns a load and a temperature into a full reading,
 * choosing the level through LevelForLoad. No state is kept, so the caller carries the temperature
 * and its time from call to call.
 */
#include "sim_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gpu_sensors {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Linear between idle and limit: 40 idle, 90 limit and 50 percent load give 65.
double TargetTemperature(const BoardSpec &b, double load) {
  return b.idleTemp + (b.tempLimit - b.idleTemp) * load / 100.0;
}

// Moves at a constant rate and stops at the target: from 60 towards 65 at 2 per second, ten
// seconds give 65, not 80.
double Approach(double value, double target, double riseRate, double fallRate, double dt) {
  if (value < target) return std::min(target, value + riseRate * dt);
  return std::max(target, value - fallRate * dt);
}

double Clamp01(double v) { return std::max(0.0, std::min(1.0, v)); }

}  // namespace

double LoadAt(const LoadSchedule &schedule, double t, double *nextChange) {
  const std::vector<LoadStep> &steps = schedule.steps;
  if (steps.empty()) {
    if (nextChange) *nextChange = kInfinity;
    return 0;
  }
  double base = 0;
  double local = std::max(0.0, t);
  if (schedule.period > 0) {
    // With a period of 10, t = 25 gives base 20 and local 5.
    const double cycles = std::floor(local / schedule.period);
    base = cycles * schedule.period;
    local -= base;
    if (local >= schedule.period) {  // rounding at a cycle boundary
      base += schedule.period;
      local = 0;
    }
  }
  std::size_t i = 0;
  while (i + 1 < steps.size() && steps[i + 1].start <= local) ++i;
  if (nextChange) {
    if (i + 1 < steps.size()) *nextChange = base + steps[i + 1].start;
    else if (schedule.period > 0) *nextChange = base + schedule.period;
    else *nextChange = kInfinity;
    // Never answer a change at or before t: the caller loops on it.
    if (*nextChange <= t) *nextChange = std::nextafter(t, kInfinity);
  }
  return steps[i].percent;
}

double AdvanceTemperature(const BoardSpec &b, double t0, double temperature, double t1) {
  double t = t0;
  double cycleStartTemp = std::numeric_limits<double>::quiet_NaN();
  while (t < t1) {
    // A repeating schedule whose cycles have settled into the same course
    // is skipped a whole number of cycles at once.
    const double period = b.load.period;
    if (period > 0 && std::fmod(t, period) == 0) {
      // Equal temperatures at two cycle starts mean every later cycle repeats, so whole cycles can
      // be skipped. The initial NaN equals nothing, which rules out a skip at the first boundary.
      if (cycleStartTemp == temperature) {
        const double whole = std::floor((t1 - t) / period);
        if (whole >= 1) t += whole * period;
        if (t >= t1) break;
      }
      cycleStartTemp = temperature;
    }
    double next;
    const double load = LoadAt(b.load, t, &next);
    const double end = std::min(next, t1);
    temperature = Approach(temperature, TargetTemperature(b, load), b.heatRate, b.coolRate, end - t);
    t = end;
  }
  return temperature;
}

int LevelForLoad(const std::vector<PerfLevelSpec> &levels, double load) {
  const int n = static_cast<int>(levels.size());
  if (n <= 1) return 0;
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  // Sorts indices, not levels, so the result still indexes the caller's list; equal clocks keep
  // their order.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int c) { return levels[a].gpuMaxMhz < levels[c].gpuMaxMhz; });
  // Rounds up: four levels at 40 percent give 1.2, so rank 2. The small subtraction stops rounding
  // error from lifting an exact rank by one.
  const double rank = std::ceil((n - 1) * std::max(0.0, std::min(100.0, load)) / 100.0 - 1e-9);
  return order[std::max(0, std::min(n - 1, static_cast<int>(rank)))];
}

BoardReading ComputeReading(const BoardSpec &b, const std::vector<PerfLevelSpec> &levels,
                            double load, double temperature) {
  BoardReading r;
  const double share = Clamp01(load / 100.0);
  r.load = load;
  r.memoryControllerLoad = b.memoryLoad * share;
  r.videoEngineLoad = b.videoLoad * share;
  r.busLoad = b.busLoad * share;
  r.temperature = temperature;
  if (!levels.empty()) {
    r.level = LevelForLoad(levels, load);
    const PerfLevelSpec &l = levels[r.level];
    r.gpuMhz = l.gpuMinMhz + (l.gpuMaxMhz - l.gpuMinMhz) * share;
    r.memoryMhz = l.memoryMhz;
    r.shaderMhz = l.shaderMhz;
    r.volts = l.volts;
  }
  if (b.fan) {
    // The fan follows temperature, not load, so it lags behind load changes.
    const double heat = Clamp01((temperature - b.idleTemp) / (b.tempLimit - b.idleTemp));
    r.fanPercent = b.fanMinPercent + (b.fanMaxPercent - b.fanMinPercent) * heat;
    r.fanRpm = b.fanRpmMax * r.fanPercent / 100.0;
  }
  r.powerMilliwatts = (b.idlePowerW + (b.tdpW - b.idlePowerW) * share) * 1000.0;
  r.memoryUsedMb = b.memoryUsedIdleMb + (b.memoryUsedFullMb - b.memoryUsedIdleMb) * share;
  return r;
}

}  // namespace gpu_sensors
