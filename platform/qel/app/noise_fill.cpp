/*
 * Fills a texel array with one colour and scatters dots of a second one over it, as floats or as
 * bytes through one shared template that differs only in how a channel is converted. Two further
 * functions each read a setting from an environment variable once and keep the answer for the life
 * of the process.
 */
#include "noise_fill.h"

#include "gpu_profile.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

// xorshift32: the same dots on every run and every machine.
struct Dots {
  std::uint32_t state;
  // A zero state would stay zero through every shift and xor, so a zero seed is replaced.
  explicit Dots(std::uint32_t seed) : state(seed != 0 ? seed : 0x9e3779b9u) {}
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

template <typename Texel, typename Convert>
void Fill(const NoiseFill &fill, std::vector<Texel> *texels, Convert convert) {
  const size_t count = size_t(fill.width) * size_t(fill.height);
  texels->resize(count * 4);
  Texel shadow[4], fur[4];
  for (int c = 0; c < 4; ++c) {
    shadow[c] = convert(fill.shadow[c]);
    fur[c] = convert(fill.fur[c]);
  }
  Texel *out = texels->data();
  for (size_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c)
      out[i * 4 + c] = shadow[c];
  if (count == 0)
    return;
  Dots dots(fill.seed);
  for (int d = 0; d < fill.dots; ++d) {
    // Picks a texel, not a float: in a 4 by 4 texture the number 37 gives texel 5, floats 20 to
    // 23. Dots may hit the same texel, so fewer than `dots` can show.
    const size_t at = size_t(dots.next() % count);
    for (int c = 0; c < 4; ++c)
      out[at * 4 + c] = fur[c];
  }
}

std::string Environment(const char *name) {
  char value[1024] = "";
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  // When the buffer is too small the call returns the size it needs, so a value that does not fit
  // reads as unset.
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

}  // namespace

void FillNoise(const NoiseFill &fill, std::vector<float> *texels) {
  Fill(fill, texels, [](float v) { return v; });
}

void FillNoise(const NoiseFill &fill, std::vector<std::uint8_t> *texels) {
  Fill(fill, texels, [](float v) {
    // Clamping comes first so the cast stays within a byte; 0.5 becomes 127.5 + 0.5 = 128.
    const float clamped = v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
    return static_cast<std::uint8_t>(clamped * 255.0f + 0.5f);
  });
}

int InjectedTextureOomAfter() {
  static const int after = [] {
    const std::string text = Environment("VEXA_QEL_TEXTURE_OOM_AFTER");
    if (text.empty())
      return -1;
    char *end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number, so "12x" gives -1 just as a negative count does.
    return end != text.c_str() && *end == '\0' && n >= 0 && n <= 1000000 ? static_cast<int>(n) : -1;
  }();
  return after;
}

int ProfileGpuTotalMemoryMb() {
  static const int megabytes = [] {
    const std::string path = Environment("VEXA_GPU_PROFILE");
    gpu_sensors::GpuProfile profile;
    std::string error;
    if (path.empty() || !gpu_sensors::LoadGpuProfileFile(path, &profile, &error) || profile.boards.empty())
      return 0;
    return static_cast<int>(profile.boards.front().memoryMb);
  }();
  return megabytes;
}
