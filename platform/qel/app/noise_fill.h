// The layer textures of fur shells: a texture of one background ("shadow")
// colour with `dots` texels set to a second ("fur") colour at pseudo-random
// places. Pure CPU work, so that the fill can be checked without OpenGL.
#pragma once

#include <cstdint>
#include <vector>

struct NoiseFill {
  int width = 0, height = 0;
  int dots = 0;
  float shadow[4] = {0, 0, 0, 0};
  float fur[4] = {1, 1, 1, 1};
  std::uint32_t seed = 1;
};

// RGBA texels, rows from the bottom, 4 floats per texel. Sizes are checked
// by the caller (1..16384).
void FillNoise(const NoiseFill &fill, std::vector<float> *texels);
// The same as 8-bit RGBA (each channel rounded from 0..1).
void FillNoise(const NoiseFill &fill, std::vector<std::uint8_t> *texels);

// Texture creations a test lets succeed before each further one reports
// out-of-memory: VEXA_QEL_TEXTURE_OOM_AFTER (a count >= 0), or -1 when the
// variable is not set (no injected failure). Read once per process.
int InjectedTextureOomAfter();

// GPU 0's total memory in MB as the process's sensor profile
// (VEXA_GPU_PROFILE) gives it: the first board of the profile, 0 without a
// profile or board. Read once per process.
int ProfileGpuTotalMemoryMb();
