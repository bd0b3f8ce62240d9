/*
 * Makes Ogg Vorbis files of sine tones and measures the pitch of decoded PCM, so that a test can
 * check what was played against what was written. WriteToneOgg() passes samples through the Vorbis
 * encoder into packets, and WritePages() writes the Ogg pages built from them.
 * UpwardCrossingsPerSecond() works on raw 16-bit samples and needs no encoder state.
 */
#include "ogg_fixture.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Without flush only pages that libogg considers full enough come out; with flush the remaining
// packets are forced out too.
bool WritePages(std::FILE *out, ogg_stream_state &stream, bool flush) {
  ogg_page page;
  while (flush ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
    if (std::fwrite(page.header, 1, static_cast<size_t>(page.header_len), out) != static_cast<size_t>(page.header_len) ||
        std::fwrite(page.body, 1, static_cast<size_t>(page.body_len), out) != static_cast<size_t>(page.body_len))
      return false;
  }
  return true;
}

}  // namespace

bool WriteToneOgg(const std::string &path, int channels, int rate, double seconds, const double *hz) {
  std::FILE *out = std::fopen(path.c_str(), "wb");
  if (out == nullptr)
    return false;
  vorbis_info info;
  vorbis_info_init(&info);
  bool ok = vorbis_encode_init_vbr(&info, channels, rate, 0.5f) == 0;
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  if (ok) {
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_init(&stream, 1);
    ogg_packet header, commentHeader, codeHeader;
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentHeader, &codeHeader);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentHeader);
    ogg_stream_packetin(&stream, &codeHeader);
    // The flush ends the header pages here, because Vorbis audio has to begin on a fresh page.
    ok = WritePages(out, stream, true);

    // Analyses what was written so far and writes the finished pages.
    auto drain = [&] {
      while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        ogg_packet packet;
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
          ogg_stream_packetin(&stream, &packet);
          ok = ok && WritePages(out, stream, false);
        }
      }
    };
    const long frames = static_cast<long>(seconds * rate);
    const long chunk = 1024;
    // Half a second at 22050 Hz is 11025 frames: ten chunks of 1024 and a last one of 785.
    for (long done = 0; ok && done < frames; done += chunk) {
      const long n = std::min(chunk, frames - done);
      float **buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
      for (int c = 0; c < channels; ++c)
        for (long i = 0; i < n; ++i)
          buffer[c][i] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979 * hz[c] * (done + i) / rate));
      vorbis_analysis_wrote(&dsp, static_cast<int>(n));
      drain();
    }
    // Writing zero samples tells the encoder that the input is complete, so the next drain gets
    // the last blocks.
    vorbis_analysis_wrote(&dsp, 0);  // end of stream
    drain();
    ok = ok && WritePages(out, stream, true);
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
  }
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  // fclose comes first in the test so that it runs even after a failure; its own result catches
  // data that could not be written out.
  return std::fclose(out) == 0 && ok;
}

// Counts steps from a negative sample to a non-negative one, which a sine makes once per period.
// 440 crossings in 22050 frames at 22050 Hz give 440.0.
double UpwardCrossingsPerSecond(const unsigned char *pcm, int bytes, int channels, int channel, int rate) {
  const int frames = bytes / (2 * channels);
  int crossings = 0;
  int previous = 0;
  for (int f = 0; f < frames; ++f) {
    const unsigned char *p = pcm + 2 * (f * channels + channel);
    // The low byte comes first, and the cast to int16_t restores the sign: bytes FF FF become
    // 65535, then -1.
    const int sample = static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    if (f > 0 && previous < 0 && sample >= 0)
      ++crossings;
    previous = sample;
  }
  return frames > 0 ? crossings * static_cast<double>(rate) / frames : 0.0;
}
