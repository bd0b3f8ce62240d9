/*
 * Produces the moving transforms and the starting particles of a fractal flame. An animator holds
 * two random keys: StepFlameAnimator advances its position between them, InterpolateFlameKey reads
 * the blend and FlameKeyMatrix turns a key into a matrix. Random values come from the caller's
 * FlameRandom, so the order of calls and draws decides the result for a given seed.
 */
#include "fractal_flame.h"

#include <algorithm>

namespace {

// One triple of draws into a vector: z first, then y, then x.
void DrawTriple(FlameRandom &random, float out[4], float mul, float add) {
  // Each draw advances the shared state, so reordering these lines would change the keys a seed
  // gives.
  out[2] = static_cast<float>(random.unit()) * mul + add;
  out[1] = static_cast<float>(random.unit()) * mul + add;
  out[0] = static_cast<float>(random.unit()) * mul + add;
  out[3] = 1.0f;
}

}  // namespace

FlameKey IdentityFlameKey() {
  return FlameKey{{0, 0, 0, 1}, {1, 1, 1, 1}, {0, 0, 0, 1}};
}

FlameKey RandomFlameKey(FlameRandom &random) {
  FlameKey key;
  DrawTriple(random, key.translation, 2.8f, -1.4f);
  DrawTriple(random, key.scale, 0.7f, 0.3f);
  DrawTriple(random, key.rotation, 359.0f, 0.0f);
  return key;
}

FlameKey InterpolateFlameKey(const FlameKeyAnimator &a) {
  const float s = std::min(std::max(a.s, 0.0f), 1.0f);
  // Eases in and out with zero slope at both ends: s = 0.25 gives 2.5 * 0.0625 = 0.15625.
  const float g = (3.0f - 2.0f * s) * s * s;
  const float *from = a.from.translation, *to = a.to.translation;
  FlameKey key;
  float *out = key.translation;
  for (int i = 0; i < 12; ++i) out[i] = from[i] + (to[i] - from[i]) * g;
  return key;
}

void StepFlameAnimator(FlameKeyAnimator &a, float dt, FlameRandom &random) {
  // Tested before the addition, so s may pass 1: from 0.98 a step of 0.05 gives 1.03, which is
  // clamped to the end key. The next call drops the excess and restarts at 0.05.
  if (a.s >= 1.0f) {
    a.s = 0.0f;
    a.from = a.to;
    a.to = RandomFlameKey(random);
  }
  a.s += a.speed * dt;
}

Mat44 FlameKeyMatrix(const FlameKey &key) {
  Mat44 t = {}, r, s = {}, rs, out;
  t.m[0] = t.m[5] = t.m[10] = t.m[15] = 1.0f;
  t.m[12] = key.translation[0];
  t.m[13] = key.translation[1];
  t.m[14] = key.translation[2];
  r.Mat44RotationEuler(key.rotation[0], key.rotation[1], key.rotation[2]);
  s.m[0] = key.scale[0];
  s.m[5] = key.scale[1];
  s.m[10] = key.scale[2];
  s.m[15] = 1.0f;
  r.Mat44Multiply(rs, s);
  t.Mat44Multiply(out, rs);
  return out;
}

void MakeFlameParticles(FlameParticle *particles, uint32_t count, FlameRandom &random) {
  for (uint32_t i = 0; i < count; ++i) {
    FlameParticle &p = particles[i];
    p.position[2] = static_cast<float>(2.0 * random.unit() - 1.0);
    p.position[1] = static_cast<float>(2.0 * random.unit() - 1.0);
    p.position[0] = static_cast<float>(2.0 * random.unit() - 1.0);
    p.position[3] = 1.0f;
    p.seed = random.draw();
  }
}

uint32_t ParseParticleCount(const char *text) {
  if (!text) return 0;
  while (*text == ' ' || *text == '\t') ++text;
  uint64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    // Checked after each digit, so the value can never wrap, however long the text is.
    if (value > kMaxFlameParticles) return 0;
  }
  return static_cast<uint32_t>(value);
}

uint32_t FlameParticleCount(int preset, uint32_t requested) {
  if (preset == 1) return 4000000u;
  if (preset == 2) return 2000000u;
  return requested;
}
