/*
 * Checks the simulated board: the load a schedule gives at a time, the temperature that load leads
 * to, the performance level it selects and the full reading built from these. The inputs are round
 * numbers, so that each expected value can be worked out by hand. The temperature tests share the
 * board made by Thermal and differ in their load schedules.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim_model.h"

namespace gpu_sensors {
namespace {

// The time of the next change when a schedule has none left. Infinity equals itself, so
// EXPECT_DOUBLE_EQ can compare it.
const double kNever = std::numeric_limits<double>::infinity();

// Each step is {start time in seconds, load in percent}. Period 0 plays the steps once and holds
// the last load; a positive period repeats them.
LoadSchedule Steps(std::vector<LoadStep> steps, double period = 0) {
  LoadSchedule s;
  s.steps = std::move(steps);
  s.period = period;
  return s;
}

TEST(SimModel, LoadAtFollowsTheSteps) {
  const LoadSchedule once = Steps({{0, 0}, {5, 100}, {65, 20}});
  // Times of the next change are absolute, not within the cycle: 6015 is 100 cycles of 60 s plus
  // 15 s, so the load is 100 and the next change comes at 6000 + 30 = 6030.
  const LoadSchedule cycle = Steps({{0, 100}, {30, 0}}, 60);
  struct Case {
    const LoadSchedule *schedule;
    double t, load, next;
    const char *note;
  };
  const Case cases[] = {
      {&once, 0, 0, 5, "first step"},
      {&once, 4.999, 0, 5, "just before a step"},
      {&once, 5, 100, 65, "on a step"},
      {&once, 1000, 20, kNever, "the last step lasts"},
      {&cycle, 29, 100, 30, "first half"},
      {&cycle, 30, 0, 60, "second half ends with the cycle"},
      {&cycle, 60, 100, 90, "the next cycle"},
      {&cycle, 6015, 100, 6030, "many cycles on"},
  };
  for (const Case &c : cases) {
    double next;
    EXPECT_DOUBLE_EQ(LoadAt(*c.schedule, c.t, &next), c.load) << c.note;
    EXPECT_DOUBLE_EQ(next, c.next) << c.note;
  }
}

// At full load the 30 degrees from idle to the limit take 30 / 2 = 15 s; cooling all the way back
// takes 30 / 0.5 = 60 s.
BoardSpec Thermal(LoadSchedule load) {
  BoardSpec b;
  b.idleTemp = 40;
  b.tempLimit = 70;
  b.heatRate = 2;
  b.coolRate = 0.5;
  b.load = std::move(load);
  return b;
}

TEST(SimModel, TemperatureRisesAtTheRateAndStopsAtTheLimit) {
  const BoardSpec b = Thermal(Steps({{0, 100}}));
  struct Case {
    double t, temperature;
  };
  const Case cases[] = {{0, 40}, {1, 42}, {3, 46}, {14.5, 69}, {15, 70}, {16, 70}, {3600, 70}};
  for (const Case &c : cases)
    EXPECT_NEAR(AdvanceTemperature(b, 0, b.idleTemp, c.t), c.temperature, 1e-9) << "t=" << c.t;
  // Stepping in small pieces ends where one big step does.
  double t = 0, temperature = b.idleTemp;
  // 300 pieces of 0.1 s make 30 s, twice the time needed to reach 70, so the later pieces also
  // show that the limit holds when a step starts on it.
  for (int i = 0; i < 300; ++i) {
    temperature = AdvanceTemperature(b, t, temperature, t + 0.1);
    t += 0.1;
  }
  EXPECT_NEAR(temperature, 70, 1e-9);
}

TEST(SimModel, TemperatureFallsAtRestAndFollowsPartLoad) {
  // Full load for 10 s (40 -> 60), then rest: back to 40 at 0.5 degrees/s.
  const BoardSpec rest = Thermal(Steps({{0, 100}, {10, 0}}));
  EXPECT_NEAR(AdvanceTemperature(rest, 0, 40, 10), 60, 1e-9);
  // Ten seconds of rest take 5 degrees off the 60 reached at t=10. The remaining fall to 40 ends
  // exactly at t=50, and idle is the floor after that.
  EXPECT_NEAR(AdvanceTemperature(rest, 0, 40, 20), 55, 1e-9);
  EXPECT_NEAR(AdvanceTemperature(rest, 0, 40, 50), 40, 1e-9);
  EXPECT_NEAR(AdvanceTemperature(rest, 0, 40, 500), 40, 1e-9);
  // Half load aims half-way to the limit.
  const BoardSpec half = Thermal(Steps({{0, 50}}));
  // The target is 40 + 0.5 * (70 - 40) = 55, and 100 s is ample time to get there.
  EXPECT_NEAR(AdvanceTemperature(half, 0, 40, 100), 55, 1e-9);
  // Starting hot at rest cools.
  const BoardSpec idle = Thermal(Steps({{0, 0}}));
  EXPECT_NEAR(AdvanceTemperature(idle, 0, 70, 10), 65, 1e-9);
}

TEST(SimModel, RepeatingLoadSettlesIntoTheSameCourse) {
  // 10 s at full load, 10 s at rest: +20 then -5 per cycle until the limit
  // caps the rise; from then on every cycle is the same.
  const BoardSpec b = Thermal(Steps({{0, 100}, {10, 0}}, 20));
  // Ten whole cycles. The first goes 40, 60, 55; the second would reach 75 but is capped at 70 and
  // ends at 65, where all later cycles end too.
  const double settled = AdvanceTemperature(b, 0, 40, 200);
  EXPECT_NEAR(settled, 65, 1e-9);  // 70 at the end of the load, minus 5
  // 1e7 is a multiple of the 20 s period, so this is again the end of a rest; 10 s later is the
  // end of a load.
  EXPECT_NEAR(AdvanceTemperature(b, 0, 40, 1e7), 65, 1e-9);
  EXPECT_NEAR(AdvanceTemperature(b, 0, 40, 1e7 + 10), 70, 1e-9);
}

TEST(SimModel, LevelForLoad) {
  // Driver order: the top level first, as NVIDIA lists P-states.
  std::vector<PerfLevelSpec> levels(3);
  levels[0].gpuMaxMhz = 1058;
  levels[1].gpuMaxMhz = 540;
  levels[2].gpuMaxMhz = 324;
  struct Case {
    double load;
    int level;
  };
  // Zero load alone selects the last level. With three levels the other two share the range: up to
  // 50 the middle one, above it the top one, and loads beyond 100 stay at the top.
  for (const Case &c : {Case{0, 2}, Case{1, 1}, Case{50, 1}, Case{50.1, 0}, Case{100, 0}, Case{150, 0}})
    EXPECT_EQ(LevelForLoad(levels, c.load), c.level) << "load " << c.load;
  // With no levels the result is still 0, so it is a usable index only when the list has entries.
  EXPECT_EQ(LevelForLoad({}, 100), 0);
}

TEST(SimModel, ReadingFollowsLoadAndTemperature) {
  BoardSpec b = Thermal(Steps({{0, 0}}));
  PerfLevelSpec top;
  top.gpuMinMhz = 1000;
  top.gpuMaxMhz = 1100;
  top.memoryMhz = 3000;
  top.volts = 1.2;
  PerfLevelSpec idle;
  // Equal bounds fix the clock at 300 whatever the load.
  idle.gpuMinMhz = idle.gpuMaxMhz = 300;
  idle.memoryMhz = 400;
  idle.volts = 0.9;
  b.levels = {top, idle};
  b.tdpW = 200;
  b.idlePowerW = 20;
  b.memoryLoad = 40;
  b.fanMinPercent = 30;
  b.fanMaxPercent = 80;
  b.fanRpmMax = 3000;
  b.memoryMb = 2048;
  b.memoryUsedIdleMb = 200;
  b.memoryUsedFullMb = 1000;

  const BoardReading rest = ComputeReading(b, b.levels, 0, 40);
  EXPECT_EQ(rest.level, 1);
  EXPECT_DOUBLE_EQ(rest.gpuMhz, 300);
  EXPECT_DOUBLE_EQ(rest.volts, 0.9);
  EXPECT_DOUBLE_EQ(rest.fanPercent, 30);
  // 30 percent of the 3000 rpm maximum.
  EXPECT_DOUBLE_EQ(rest.fanRpm, 900);
  EXPECT_DOUBLE_EQ(rest.powerMilliwatts, 20000);
  EXPECT_DOUBLE_EQ(rest.memoryUsedMb, 200);

  const BoardReading busy = ComputeReading(b, b.levels, 100, 70);
  EXPECT_EQ(busy.level, 0);
  EXPECT_DOUBLE_EQ(busy.gpuMhz, 1100);
  EXPECT_DOUBLE_EQ(busy.memoryMhz, 3000);
  EXPECT_DOUBLE_EQ(busy.memoryControllerLoad, 40);
  EXPECT_DOUBLE_EQ(busy.fanPercent, 80);
  EXPECT_DOUBLE_EQ(busy.powerMilliwatts, 200000);
  EXPECT_DOUBLE_EQ(busy.memoryUsedMb, 1000);

  const BoardReading warm = ComputeReading(b, b.levels, 75, 55);
  EXPECT_DOUBLE_EQ(warm.gpuMhz, 1075);  // within the range, by load
  // 55 degrees is half-way from idle (40) to the limit (70), so the fan is half-way from 30 to 80
  // percent: it follows temperature, not the load of 75.
  EXPECT_DOUBLE_EQ(warm.fanPercent, 55);

  b.fan = false;
  EXPECT_DOUBLE_EQ(ComputeReading(b, b.levels, 100, 70).fanRpm, 0);
}

}  // namespace
}  // namespace gpu_sensors
