// The benchmark's background music: an original loop, synthesised here and
// encoded as Ogg Vorbis (libvorbisenc).
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

struct MusicInfo {
  int sampleRate = 0;
  int channels = 0;
  double seconds = 0.0;
};

// 48 s at 120 beats per minute, 44.1 kHz stereo; the end joins the start
// without a click (echo tails that run past the end are folded onto the
// beginning). Empty on an encoder failure.
std::vector<uint8_t> BuildMusicLoop(MusicInfo* info);

}  // namespace assetgen
