/*
 * Computes buffer sizes, scene flags and emitter paths for the physics, and turns the SDK's
 * particle arrays into draw arrays. The copy changes only the fluid record passed to it.
 */
#include "zelbench_physx.h"

#include <algorithm>
#include <cmath>

int ZelbenchClothCapacity(int resolution) {
  const int side = (resolution < 1 ? 1 : resolution) + 1;
  // A resolution of 80 gives 3 x 81 x 81 = 19683.
  return 3 * side * side;
}

NxU32 ZelbenchSceneFlags(bool sdkThreads, bool ownThreads) {
  // The SDK's threads win when both options are set.
  if (sdkThreads)
    return NX_SF_SIMULATE_SEPARATE_THREAD | NX_SF_ENABLE_MULTITHREAD | NX_SF_DISABLE_SCENE_MUTEX;
  if (ownThreads) return NX_SF_DISABLE_SCENE_MUTEX;
  return 0;
}

NxVec3 ZelbenchEmitter1Position(float u) {
  return NxVec3(50.0f * std::sin(0.6f * u), 30.0f + 10.0f * std::cos(1.5f * u),
                50.0f * std::cos(0.6f * u));
}

NxVec3 ZelbenchEmitter2Position(float u) {
  return NxVec3(50.0f * std::cos(0.6f * u), 30.0f + 10.0f * std::sin(1.5f * u),
                50.0f * std::sin(0.6f * u));
}

void CopyFluidParticles(ZelbenchFluid &fluid) {
  // The SDK's count is clamped to what the buffers hold.
  const int capacity = std::min<int>(fluid.maxParticles,
                                     static_cast<int>(fluid.drawPositions.size()));
  const int count = std::min<int>(static_cast<int>(fluid.particleCount), capacity);
  const float lifetime = fluid.particleLifetime > 0.0f ? fluid.particleLifetime : 1.0f;
  for (int i = 0; i < count; ++i) {
    fluid.drawPositions[i] = vec4{fluid.positions[3 * i], fluid.positions[3 * i + 1],
                                  fluid.positions[3 * i + 2], 1.0f};
    // Life values are three floats apart; 3 s left of 6 gives alpha 0.5.
    fluid.drawColors[i].w = fluid.life[3 * i] / lifetime;
  }
  // Relaxed order publishes only the number, not the arrays written above.
  fluid.copyCount.store(count, std::memory_order_relaxed);
}
