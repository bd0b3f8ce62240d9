// The Zelbench scene passes' pure parts: which ground and spheres a frame
// draws, the film-effect amount of the post-processing chain, the fur
// shell's layer texture, target sizes and the asteroid ring (the shadow
// lookup matrix is shadow_map.h's). No GL here: nyx5_demo_gl4_passes.cpp draws with them.
#pragma once

#include "matrix.h"
#include "vec4.h"

// Fur, PhysX and instancing sub-tests of a benchmark draw a flat ground;
// the tessellation and combined sub-tests and every stress run a
// tessellated, displaced one.
bool ZelbenchFlatGround(bool benchmark, int kind);

// One drawn sphere: texture set (0..3), UV scale, model translation x, z.
struct ZelbenchSphereCopy {
  int textureSet;
  float uvScale;
  float x, z;
};
// The spheres of a frame: the large sphere alone in the tessellation
// sub-test of a benchmark (*large true, one copy), else four small ones.
const ZelbenchSphereCopy *ZelbenchSphereLayout(bool benchmark, int kind, int *count, bool *large);

// The film effect's amount (1: none). Benchmark: the combined sub-test
// fades it out over its duration, other sub-tests have none; stress run:
// it fades out over the first 60 s.
float ZelbenchFilmAmount(bool benchmark, int kind, float t, float startTime, float durationSeconds);

// The layer texture of fur shell i of n, of layerCount textures.
int ZelbenchFurLayerIndex(int shell, int shells, int layerCount);

// Shadow map side: 4096 in a benchmark, else the option (dmsize).
int ZelbenchShadowMapSize(bool benchmark, int dmsize);

// Blur targets: half the client size, rounded down (at least 1).
void ZelbenchBlurTargetSize(int clientWidth, int clientHeight, int *width, int *height);

// Particle size factor: client height / tan(25 degrees).
float ZelbenchPointScale(int clientHeight);

// Places count asteroids (clamped to 0..capacity) on the ring of radius
// 180: instance i at angle i x 360 / count degrees, spread by three rand()
// draws (x, z, height, in that order). Entries past count stay as they are.
void ZelbenchPlaceAsteroids(int count, int capacity, vec4 *positions);
