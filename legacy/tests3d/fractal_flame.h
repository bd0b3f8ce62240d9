// The Fractal Flame's CPU side as plain functions: the random source shared
// by the particle set-up and the key randomiser, the transform keys and their
// smooth animation, the particle records and the particle count (dialog text,
// presets, cap). Nothing here touches OpenGL; the test class uses them on the
// render thread (createScene, renderScene) and the dialog on the UI thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "matrix.h"

// Translation x, y, z, 1; scale x, y, z, 1; rotation about x, y, z in
// degrees, 1.
struct FlameKey {
  float translation[4];
  float scale[4];
  float rotation[4];
};

struct FlameKeyAnimator {
  float s;      // interpolation parameter, 0..1
  float speed;  // per second of animation time
  FlameKey from, to;
};

// One record of the particle buffer: 20 bytes.
struct FlameParticle {
  float position[4];
  uint32_t seed;
};
static_assert(sizeof(FlameParticle) == 20, "the vertex buffer's stride");

// x := x * 196314165 + 907633515 (mod 2^32); a draw is the new state.
class FlameRandom {
public:
  explicit FlameRandom(uint32_t state = kFlameSeed) : state_(state) {}
  static constexpr uint32_t kFlameSeed = 23232323u;
  uint32_t draw() {
    state_ = state_ * 196314165u + 907633515u;
    return state_;
  }
  // The next draw scaled into [0, 1).
  double unit() { return draw() / 4294967296.0; }
  uint32_t state() const { return state_; }

private:
  uint32_t state_;
};

FlameKey IdentityFlameKey();
// Nine triples of draws (z, y, x each): translation 2.8 u - 1.4, scale
// 0.7 u + 0.3, rotation 359 u degrees.
FlameKey RandomFlameKey(FlameRandom &random);
// from + (to - from) * smoothstep(clamp(s, 0, 1)), for each of the 12 floats.
FlameKey InterpolateFlameKey(const FlameKeyAnimator &animator);
// At s >= 1 the next segment starts (from := to, a new random to, s := 0);
// then s grows by speed * dt seconds.
void StepFlameAnimator(FlameKeyAnimator &animator, float dt, FlameRandom &random);
// Translation x rotation (Mat44RotationEuler) x scale.
Mat44 FlameKeyMatrix(const FlameKey &key);

// Particle i of n: four draws, z, y, x in [-1, 1), w 1, then the seed.
void MakeFlameParticles(FlameParticle *particles, uint32_t count, FlameRandom &random);

// Largest particle count a run takes: 20 bytes each in memory and in the
// vertex buffer, 640 MB at the cap.
constexpr uint32_t kMaxFlameParticles = 32u * 1000u * 1000u;
// The dialog's text as a count: its leading decimal digits (none: 0); 0
// for a value of no digits, one above kMaxFlameParticles or one that does
// not fit 32 bits. Digits after a sign are not leading digits.
uint32_t ParseParticleCount(const char *text);
// The run's count: 4,000,000 for preset 1 (1080), 2,000,000 for preset 2
// (720), else the requested one.
uint32_t FlameParticleCount(int preset, uint32_t requested);
// Bytes of `count` records, in 64 bits.
inline uint64_t FlameParticleBytes(uint32_t count) { return uint64_t{count} * sizeof(FlameParticle); }
