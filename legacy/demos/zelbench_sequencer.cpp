/*
 * Runs a benchmark as plain functions over an array of five records that the caller owns. The
 * reset fills the array, then each step either counts a frame into the current record or hands
 * over to the next enabled one, whose kind picks the look, camera and lights. Progress lives in
 * the records' startTime, frames and avgFps, so the caller must keep the array and the current
 * index between frames. Apart from the reset and the step, the functions only compute values or
 * write text.
 */
#include "zelbench_sequencer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

struct SubTestDefault {
  const char *name;
  float duration;  // s
};

// Record index = kind.
const SubTestDefault kSubTests[kZelbenchSubTestCount] = {
    {"GRAPHICS TEST 1 (fur rendering)", 20.0f},
    {"GRAPHICS TEST 2 (tessellation)", 20.0f},
    {"PHYSX TEST (particles + clothes)", 20.0f},
    {"GRAPHICS TEST 3 (geometry instancing)", 20.0f},
    {"COMBINED TEST", 50.0f},
};

constexpr const char *kCompetitionName = "Vexa Emberon Competition Dec 2011 preset";

bool IsCompetition(int preset) { return preset == 4 || preset == 5; }

}  // namespace

void ResetZelbenchSubTests(ZelbenchSubTest (&subTests)[kZelbenchSubTestCount]) {
  for (int i = 0; i < kZelbenchSubTestCount; ++i) {
    ZelbenchSubTest &t = subTests[i];
    // Clearing comes before the assignments below and also zeroes startTime, so record 0 is timed
    // from scene time 0 unless the caller sets another start.
    std::memset(&t, 0, sizeof t);
    std::snprintf(t.name, sizeof t.name, "%s", kSubTests[i].name);
    t.enabled = 1;
    t.durationSeconds = kSubTests[i].duration;
    t.minFps = 10000;
    t.kind = i;
  }
}

ZelbenchPresetValues SelectZelbenchPreset(int preset, int clientHeight) {
  //                                  ground sphere sphere2 asteroids cloth life rate shells length
  if (!IsCompetition(preset)) return {"Zelbench demo mode", 8, 8, 16, 40000, 80, 7, 4000, 70, 2};
  if (clientHeight == 720) return {kCompetitionName, 8, 8, 8, 40000, 50, 5, 3000, 70, 2};
  return {kCompetitionName, 16, 16, 16, 80000, 80, 6, 4000, 100, 2};
}

ZelbenchSubTestLook ZelbenchLookOfKind(int kind) {
  const vec4 warm{1.0f, 0.9f, 0.6f, 1.0f};
  const vec4 cold{0.5f, 0.7f, 0.9f, 1.0f};
  const vec4 white{1.0f, 0.9f, 0.9f, 1.0f};
  //  colour  tess   bump  uv    postFx cubes  parts  fur    spheres ground clothes focus  range
  switch (kind) {
    case kZelbenchFur:
      return {warm, false, 1, 6, false, false, false, true, false, true, false, 0.075f, 0.02f};
    case kZelbenchTessellation:
      return {cold, true, 10, 4, true, false, false, false, true, true, false, 0.06f, 0.02f};
    case kZelbenchPhysX:
      return {white, false, 1, 6, true, false, true, false, false, true, true, 0.06f, 0.03f};
    case kZelbenchInstancing:
      return {white, false, 1, 6, false, true, false, false, false, true, false, 0.075f, 0.02f};
    default:
      return {white, true, 10, 4, true, true, true, true, true, true, true, 0.075f, 0.02f};
  }
}

int ZelbenchNextEnabled(const ZelbenchSubTest (&subTests)[kZelbenchSubTestCount], int from) {
  // A negative start is raised to 0, but one past the end comes back unchanged (7 gives 7), so
  // test the result with >= and not ==.
  int i = from < 0 ? 0 : from;
  while (i < kZelbenchSubTestCount && !subTests[i].enabled) ++i;
  return i;
}

int ZelbenchTotalMs(const ZelbenchSubTest (&subTests)[kZelbenchSubTestCount]) {
  int total = 0;
  // Truncating per record drops fractions before they can add up: two records of 0.0015 s give 1 +
  // 1 = 2 ms, not 3.
  for (const ZelbenchSubTest &t : subTests)
    if (t.enabled) total += static_cast<int>(t.durationSeconds * 1000.0f);
  return total;
}

ZelbenchAdvance ZelbenchSequencerStep(ZelbenchSubTest (&subTests)[kZelbenchSubTestCount],
                                      int current, float t) {
  if (current < 0 || current >= kZelbenchSubTestCount) return {ZelbenchStep::Finished, 0};
  ZelbenchSubTest &r = subTests[current];
  // The end is exclusive: with startTime 20 and a duration of 20, t = 39.99 still counts and t =
  // 40 switches.
  if (t - r.startTime < r.durationSeconds) {
    r.frames += 1;
    return {ZelbenchStep::Counted, current};
  }
  // A record shorter than a second would divide by zero: it has no average.
  const int seconds = static_cast<int>(r.durationSeconds);
  // Both divisions are on integers: 1210 frames in 20 s give 60, and a duration of 2.5 s divides
  // by 2.
  r.avgFps = seconds > 0 ? r.frames / seconds : 0;
  const int next = ZelbenchNextEnabled(subTests, current + 1);
  // The caller has to stop stepping on Finished: 0 is also a valid index, so another step would
  // work on record 0 again.
  if (next >= kZelbenchSubTestCount) return {ZelbenchStep::Finished, 0};
  // Starting at the actual frame time gives the next record its full duration. Each overshoot
  // makes the run slightly longer than ZelbenchTotalMs.
  subTests[next].startTime = t;
  return {ZelbenchStep::Switched, next};
}

ZelbenchCamera ZelbenchCameraOfKind(int kind, float t) {
  // The angle a takes about 62.8 s for a full orbit and b about 31.4 s for one rise and fall.
  const float a = 0.1f * t, b = 0.2f * t;
  // These values serve the combined test and unknown kinds. At t = 0 they put the eye at (0, 45,
  // 150).
  float radius = 150.0f, height = 40.0f + 5.0f * std::cos(b), targetY = -15.0f, fov = 40.0f;
  switch (kind) {
    case kZelbenchFur:
      radius = 70.0f, height = 20.0f + 5.0f * std::cos(b), targetY = 5.0f, fov = 40.0f;
      break;
    case kZelbenchTessellation:
      radius = 90.0f, height = 50.0f + 10.0f * std::cos(b), targetY = 10.0f, fov = 40.0f;
      break;
    case kZelbenchPhysX:
      // A fixed eye on the flags and the fluid.
      return {vec4{-120.0f, 30.0f, -5.0f, 1.0f}, vec4{0.0f, -10.0f, 0.0f, 1.0f}, 50.0f};
    case kZelbenchInstancing:
      radius = 200.0f, height = 40.0f + 10.0f * std::cos(b), targetY = 0.0f, fov = 70.0f;
      break;
    default:
      break;
  }
  // Sine and cosine of the same angle keep the eye at the distance radius from the vertical axis
  // while it circles.
  return {vec4{radius * std::sin(a), height, radius * std::cos(a), 1.0f},
          vec4{0.0f, targetY, 0.0f, 1.0f}, fov};
}

void ZelbenchProjection(float fovYDegrees, int width, int height, float out[16]) {
  float aspect = height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 1.0f;
  // A width of 0 gives a ratio of 0, which would be a divisor in out[0].
  if (aspect == 0.0f) aspect = 1.0f;
  // Half the angle, in radians: 40 degrees give 1 / tan(20°), about 2.747, and at 16:9 out[0]
  // becomes about 1.545.
  const float f = 1.0f / std::tan(fovYDegrees * 0.5f * 3.14159265f / 180.0f);
  for (int i = 0; i < 16; ++i) out[i] = 0.0f;
  out[0] = f / aspect;
  out[5] = f;
  // With out[14], a point at z = -1 gets clip z 1.001 - 2.001 = -1 and w = 1, which is OpenGL's
  // near plane. At z = -2001 clip z equals w, the far plane.
  out[10] = -1.001f;
  out[11] = -1.0f;  // column 2, row 3
  out[14] = -2.001f;
}

ZelbenchLightMove ZelbenchLightsOfKind(int kind, float t, const vec4 &eye) {
  const float c = 0.5f * t;
  // Value initialisation leaves moveLight1 false for the kinds that do not set it.
  ZelbenchLightMove move{};
  move.light2Target = vec4{0.0f, 0.0f, 0.0f, 1.0f};
  switch (kind) {
    case kZelbenchFur:
    case kZelbenchPhysX:
      move.moveLight1 = true;
      move.light1Position = vec4{100.0f * std::sin(c), 250.0f, 100.0f * std::cos(c), 1.0f};
      // Sine and cosine are swapped against light1, so the two lights circle in opposite
      // directions, each turn taking about 12.6 s.
      move.light2Position = vec4{100.0f * std::cos(c), 200.0f, 100.0f * std::sin(c), 1.0f};
      break;
    case kZelbenchTessellation:
      // Here and in the default case light2 rides along with the camera, so pass the eye of the
      // same frame.
      move.light2Position = vec4{eye.x + 1.0f, eye.y - 8.0f, eye.z, 1.0f};
      move.light2Target = vec4{0.0f, 10.0f, 0.0f, 1.0f};
      break;
    default:
      move.light2Position = vec4{eye.x + 1.0f, eye.y + 5.0f, eye.z, 1.0f};
      break;
  }
  return move;
}

bool ZelbenchMsaaEnabled(const char *aaMode) {
  // A null mode counts as on. The comparison is case-sensitive and covers the terminator, so "off"
  // and "Offline" also leave MSAA on.
  return aaMode == nullptr || std::strncmp(aaMode, "Off", 63) != 0;
}

void FormatZelbenchPresetLine(char *buffer, size_t size, int preset, const char *presetName,
                              bool physxOnGpu) {
  const char *physx = physxOnGpu ? "GPU PhysX" : "CPU PhysX";
  if (IsCompetition(preset))
    std::snprintf(buffer, size, "%s (%s)", presetName, physx);
  else
    std::snprintf(buffer, size, "%s - %s (%s)", "Vexa Emberon", presetName, physx);
}

void FormatZelbenchSubTestLine(char *buffer, size_t size, const ZelbenchSubTest &record, float t) {
  // The share is not clamped: it exceeds 1 after the record's end and is negative before its
  // start. With start 20 and duration 50, t = 45 prints 50.0%.
  const float share =
      record.durationSeconds > 0.0f ? (t - record.startTime) / record.durationSeconds : 0.0f;
  std::snprintf(buffer, size, "%s: %.1f%%", record.name, share * 100.0f);
}

void FormatZelbenchGpuLine(char *buffer, size_t size, const char *gpuName, int width, int height,
                           int msaaSamples) {
  std::snprintf(buffer, size, "%s - %dx%d, %dX MSAA", gpuName ? gpuName : "", width, height,
                msaaSamples);
}

void FormatZelbenchFramesLine(char *buffer, size_t size, uint32_t frames, uint32_t elapsedMs) {
  // 3725999 ms become 3725 s and print as 01:02:05. Hours do not wrap at 24.
  const uint32_t seconds = elapsedMs / 1000;
  std::snprintf(buffer, size, "Frames=%lu - Time=%.2d:%.2d:%.2d",
                static_cast<unsigned long>(frames), static_cast<int>(seconds / 3600),
                static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
}

void FormatZelbenchFluidLine(char *buffer, size_t size, int particles) {
  std::snprintf(buffer, size, "PhysX fluid: %d particles", particles);
}

void FormatZelbenchProgress(char *buffer, size_t size, uint32_t elapsedMs, uint32_t maxTimeMs) {
  // The quotient is truncated and not capped: 1299 of 130000 ms shows 0, and a run past its
  // maximum shows more than 100.
  const uint64_t percent = maxTimeMs ? uint64_t{elapsedMs} * 100u / maxTimeMs : 0;
  std::snprintf(buffer, size, "%d %%", static_cast<int>(percent));
}
