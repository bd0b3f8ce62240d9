// Helpers shared by the stand-in's tests: a clock the test moves by hand
// and a simulation loaded from profile text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "gpu_sim.h"

namespace gpu_sensors {

// Statuses print by name in failure messages.
inline void PrintTo(NvStatus status, std::ostream *os) { *os << NvStatusName(status); }
inline void PrintTo(AdlStatus status, std::ostream *os) { *os << AdlStatusName(status); }

struct FakeClock {
  double now = 0;
  TimeSource Source() {
    return [this] { return now; };
  }
};

// Loads the profile `text` into `sim`; a text that does not parse fails
// the test and leaves `sim` without boards.
inline void LoadProfileText(GpuSim &sim, const std::string &text) {
  GpuProfile profile;
  std::string error;
  EXPECT_TRUE(ParseGpuProfile(text, &profile, &error)) << error;
  sim.Load(profile);
}

// A simulation of `text` on `clock`, started at the clock's present time.
inline std::unique_ptr<GpuSim> SimFromText(const std::string &text, FakeClock &clock) {
  std::unique_ptr<GpuSim> sim(new GpuSim(clock.Source()));
  LoadProfileText(*sim, text);
  return sim;
}

inline std::string ProfilePath(const char *name) {
  return std::string(GPU_SENSORS_PROFILE_DIR) + "/" + name;
}

// A simulation of one of the shipped profiles.
inline std::unique_ptr<GpuSim> SimFromFile(const char *name, FakeClock &clock) {
  GpuProfile profile;
  std::string error;
  EXPECT_TRUE(LoadGpuProfileFile(ProfilePath(name), &profile, &error)) << error;
  std::unique_ptr<GpuSim> sim(new GpuSim(clock.Source()));
  sim->Load(profile);
  return sim;
}

}  // namespace gpu_sensors
