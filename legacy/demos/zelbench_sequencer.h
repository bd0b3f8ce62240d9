// The Zelbench benchmark's plan, as plain values and free functions: the
// preset values, what each sub-test kind switches on, the sequencer that
// walks the five timed sub-tests, the camera path and light animation of
// each kind, and the texts of the HUD. cNyx5Demo_OpenGL_4 calls these on the
// render thread; tests call them directly.
//
// Times are seconds of the demo's scene clock (sceneTime); the sub-test
// index is 0..4 and equals the record's kind with the standard records.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vec4.h"

// One Zelbench sub-test; five live in every demo (only Zelbench uses them).
struct ZelbenchSubTest {
  char name[128];
  unsigned char enabled;
  float durationSeconds;
  float startTime;
  int frames;
  int clothSimulations;
  int fluidSimulations;
  int minFps;
  int maxFps;
  int avgFps;
  int kind;  // 0 fur, 1 tessellation, 2 PhysX, 3 instancing, 4 combined
};

constexpr int kZelbenchSubTestCount = 5;

enum ZelbenchKind : int {
  kZelbenchFur = 0,
  kZelbenchTessellation = 1,
  kZelbenchPhysX = 2,
  kZelbenchInstancing = 3,
  kZelbenchCombined = 4,
};

// The five standard records: names, 20 s each and 50 s for the combined
// test, all enabled, counts 0, minimum FPS 10000.
void ResetZelbenchSubTests(ZelbenchSubTest (&subTests)[kZelbenchSubTestCount]);

// ------------------------------------------------------------------ presets

struct ZelbenchPresetValues {
  const char *name;
  float tessLevelGround;
  float tessLevelSphere;
  float tessLevelSphere2;
  int asteroidCount;
  int clothResolution;
  float fluidParticleLifetime;  // s
  int fluidEmitterRate;         // particles per second
  int zelbenchFurShells;
  float zelbenchFurLength;
};

// Presets 4 and 5 (the competition) pick their set by the client height
// alone: 720 the lighter one, any other the heavier one. Every other preset
// value is the demo mode.
ZelbenchPresetValues SelectZelbenchPreset(int preset, int clientHeight);

// ---------------------------------------------------------- sub-test kinds

// What entering a sub-test of a kind sets.
struct ZelbenchSubTestLook {
  vec4 light1Color;       // sceneLight1's first (diffuse) colour
  bool tessellatedGround; // ground levels tessLevelGround, else 1
  float groundBumpScale;
  float groundUVScale;
  bool postFx;            // render_post_fx (the option byte itself)
  bool drawCubeField, drawPhysXParticles, drawFurryObject, drawTessSpheres, drawTessGround,
      drawPhysXClothes;
  float dofFocus, dofRange;  // post-processing values A and B
};

// The look of a kind; an unknown kind looks like the combined test.
ZelbenchSubTestLook ZelbenchLookOfKind(int kind);

// Depth-of-field focus and range before the first sub-test.
constexpr float kZelbenchInitialDofFocus = 0.08f;
constexpr float kZelbenchInitialDofRange = 0.02f;

// --------------------------------------------------------------- sequencer

// The first enabled record from `from` on, or kZelbenchSubTestCount when
// none is left.
int ZelbenchNextEnabled(const ZelbenchSubTest (&subTests)[kZelbenchSubTestCount], int from);

// The run's length in ms: the sum over enabled records of durationSeconds x
// 1000, each term truncated (130000 with the standard records).
int ZelbenchTotalMs(const ZelbenchSubTest (&subTests)[kZelbenchSubTestCount]);

enum class ZelbenchStep {
  Counted,   // the frame counted toward the current record
  Switched,  // the current record ended; `next` starts at this frame's time
  Finished,  // the last record ended: index 0, the run is over
};

struct ZelbenchAdvance {
  ZelbenchStep step;
  int next;  // the index to publish (0 when finished)
};

// One frame of the sequencer at scene time t, on the record `current`
// (0..4; anything else counts as finished). When the record's duration has
// passed it sets its avgFps (frames / truncated duration, 0 for a duration
// below 1 s), finds the next enabled record and sets its startTime := t;
// otherwise it counts the frame. The switching frame counts for neither
// record. The caller publishes `next` once and enters that record's kind.
ZelbenchAdvance ZelbenchSequencerStep(ZelbenchSubTest (&subTests)[kZelbenchSubTestCount],
                                      int current, float t);

// ------------------------------------------------------- camera and lights

struct ZelbenchCamera {
  vec4 eye;     // w 1
  vec4 target;  // w 1
  float fovY;   // degrees
};

// The camera of a kind at scene time t (a stress run uses kind 4).
ZelbenchCamera ZelbenchCameraOfKind(int kind, float t);

// The perspective matrix of the demo (near 1, far about 2001), column-major:
// f = 1 / tan(fov / 2); aspect = width / height, 1 when the height is not
// positive or the ratio is 0.
void ZelbenchProjection(float fovYDegrees, int width, int height, float out[16]);

struct ZelbenchLightMove {
  bool moveLight1;
  vec4 light1Position;
  vec4 light2Position;
  vec4 light2Target;
};

// Where the lights go at scene time t for a kind (a stress run uses kind
// 4) with the camera at `eye`. light2 always moves; light1 only for kinds
// 0 and 2.
ZelbenchLightMove ZelbenchLightsOfKind(int kind, float t, const vec4 &eye);

// --------------------------------------------------------------------- HUD

// MSAA is on unless aa_mode reads "Off" (compared over at most 63
// characters).
bool ZelbenchMsaaEnabled(const char *aaMode);

// "%s (%s)" for presets 4 and 5, else "Vexa Emberon - %s (%s)", with the
// preset name and "GPU PhysX" or "CPU PhysX".
void FormatZelbenchPresetLine(char *buffer, size_t size, int preset, const char *presetName,
                              bool physxOnGpu);
// "%s: %.1f%%": the record's name and (t - startTime) / duration x 100.
void FormatZelbenchSubTestLine(char *buffer, size_t size, const ZelbenchSubTest &record, float t);
// "%s - %dx%d, %dX MSAA".
void FormatZelbenchGpuLine(char *buffer, size_t size, const char *gpuName, int width, int height,
                           int msaaSamples);
// "Frames=%lu - Time=%.2d:%.2d:%.2d" (hours, minutes, seconds).
void FormatZelbenchFramesLine(char *buffer, size_t size, uint32_t frames, uint32_t elapsedMs);
// "PhysX fluid: %d particles".
void FormatZelbenchFluidLine(char *buffer, size_t size, int particles);
// "%d %%": elapsed x 100 / maxTimeMs on unsigned operands (0 for a maximum
// of 0; the product in 64 bits, so a long run cannot wrap it).
void FormatZelbenchProgress(char *buffer, size_t size, uint32_t elapsedMs, uint32_t maxTimeMs);
