// What the SDK stand-in of nx_physics.h pretends about the machine, chosen
// on purpose: by default no physics hardware and a fixed seed, as on any PC
// without the hardware.
//
// A program takes the settings from its environment when it creates an SDK:
//   VEXA_PHYSX_HARDWARE=N   N physics processors (0..16); the hardware
//                           queries then answer N and a hardware version,
//                           and hardware scenes can be made (still
//                           simulated on the CPU).
//   VEXA_PHYSX_FAIL=a,b     injected failures: "sdk" (no SDK), "cooking"
//                           (no cooking library), "hw_scene", "sw_scene"
//                           (scene creation of that type fails).
//   VEXA_PHYSX_SEED=N       the seed of every scene's randomness.
// Tests may set the settings directly instead; each SDK keeps the settings
// it was created with.
//
// Any thread.
#pragma once

#include <cstdint>
#include <string>

namespace physics {

constexpr char kNxHardwareVariable[] = "VEXA_PHYSX_HARDWARE";
constexpr char kNxFailVariable[] = "VEXA_PHYSX_FAIL";
constexpr char kNxSeedVariable[] = "VEXA_PHYSX_SEED";

struct NxStandInSettings {
  int hardwareUnits = 0;  // 0..16
  bool failSdkCreation = false;
  bool failCookingLib = false;
  bool failHardwareScenes = false;
  bool failSoftwareScenes = false;
  std::uint64_t seed = 1;
  // Every fetchResults of a scene takes at least this long, of a scene
  // holding a fluid fluidStepDelayMs when that is above 0 (tests of a slow
  // step; set directly, no variable).
  int stepDelayMs = 0;
  int fluidStepDelayMs = 0;
};

// Parses the three variables' texts (null: not set). A value out of range
// or not a number leaves that setting at its default and is named in
// *error when given.
NxStandInSettings ParseNxStandIn(const char *hardware, const char *fail, const char *seed,
                                 std::string *error = nullptr);

// The settings now in force: those set by SetNxStandIn, else the
// environment's.
NxStandInSettings CurrentNxStandIn();
void SetNxStandIn(const NxStandInSettings &settings);
// Back to the environment's settings.
void ResetNxStandIn();

}  // namespace physics
