/*
 * Synthesizes a 48-second stereo piece from simple oscillators and noise, and returns it as an Ogg
 * Vorbis stream in memory. Compose walks the bars and calls the voice functions, each of which
 * adds its samples to a Mix at a start time in seconds. The arpeggio collects in a second Mix and
 * reaches the main one through Echo. BuildMusicLoop then folds the tail onto the start, scales to
 * the measured peak and feeds the encoder in chunks. Hat and Snare draw from one fixed-seed
 * generator, so the order of their calls decides the noise each hit gets.
 */
#include "music.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

#include "noise.h"

namespace assetgen {
namespace {

constexpr int kRate = 44100;
constexpr double kBeat = 0.5;  // seconds, 120 BPM
constexpr double kBar = 4 * kBeat;
// A multiple of four, so the chord cycle is complete when the loop returns to bar 0.
constexpr int kBars = 24;
constexpr double kLength = kBars * kBar;  // 48 s
// Must stay shorter than kLength, because the tail is folded onto the start only once.
constexpr double kTail = 4.0;             // room for echoes past the end
constexpr double kPi = 3.14159265358979323846;

double MidiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Band-limited step correction for the saw and pulse oscillators.
double PolyBlep(double t, double dt) {
  // t is the phase in [0, 1) and dt its step per sample. The correction is -1 at phase 0 and nears
  // +1 just before the wrap, so a saw of 2 * phase - 1 meets at 0 from both sides instead of
  // jumping from 1 to -1.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

class Mix {
 public:
  Mix() : l_(Frames(kLength + kTail), 0.0f), r_(l_.size(), 0.0f) {}
  // Truncates: a sixteenth of 0.125 s is 5512.5 frames and gives 5512. Callers convert absolute
  // times, so the lost fractions do not add up over the piece.
  static size_t Frames(double s) { return static_cast<size_t>(s * kRate); }
  void Add(size_t i, double left, double right) {
    // Samples past the tail are dropped. One check serves both channels because they have the same
    // length.
    if (i >= l_.size()) return;
    l_[i] += static_cast<float>(left);
    r_[i] += static_cast<float>(right);
  }
  std::vector<float>& left() { return l_; }
  std::vector<float>& right() { return r_; }

 private:
  std::vector<float> l_, r_;
};

// Chords, one per bar, repeating every four bars: Am, F, C, G.
const int kChordRoots[4] = {45, 41, 48, 43};
// MIDI notes. The first of each row is the chord root an octave above kChordRoots, which the
// arpeggio relies on for its top note.
const int kChordTones[4][3] = {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}};

// Three saws, slightly detuned and spread across the stereo field, start at different phases so
// that they do not peak together. The extra 0.4 s holds the release, which overlaps the 0.35 s
// attack of the next bar's chord.
void Pad(Mix& mix, double start, double length, int note, double gain) {
  const double detune[3] = {-0.004, 0.0, 0.0041};
  const double pan[3] = {0.2, 0.5, 0.8};
  size_t first = Mix::Frames(start), n = Mix::Frames(length + 0.4);
  for (int v = 0; v < 3; ++v) {
    double hz = MidiHz(note) * (1.0 + detune[v]);
    double dt = hz / kRate, phase = 0.37 * v, lp = 0.0;
    for (size_t i = 0; i < n; ++i) {
      double t = static_cast<double>(i) / kRate;
      double env = std::min(1.0, t / 0.35) * (t > length ? std::exp(-(t - length) / 0.12) : 1.0);
      double saw = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
      phase += dt;
      if (phase >= 1.0) phase -= 1.0;
      // The coefficient is per sample, so the cutoff, roughly 900 Hz here, moves if kRate changes.
      lp += (saw - lp) * 0.12;  // soft one-pole low-pass
      double s = lp * env * gain;
      mix.Add(first + i, s * (1.0 - pan[v]), s * pan[v]);
    }
  }
}

// Six decay times bring the envelope down to about 0.25 %, so the note can stop there without an
// audible cut.
void Pluck(Mix& mix, double start, int note, double gain, double pan, double decay) {
  double hz = MidiHz(note), dt = hz / kRate, phase = 0.0;
  size_t first = Mix::Frames(start), n = Mix::Frames(decay * 6.0);
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double env = std::min(1.0, t / 0.002) * std::exp(-t / decay);
    // Pulse of 25 % duty from two band-limited saws.
    double p2 = phase + 0.75;
    // Keeps the phase in the range PolyBlep expects. Before correction the two phases differ by
    // -0.75 in the first quarter of the cycle and by 0.25 in the rest, which averages to zero.
    if (p2 >= 1.0) p2 -= 1.0;
    double pulse = (phase - PolyBlep(phase, dt)) - (p2 - PolyBlep(p2, dt));
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    double s = pulse * env * gain;
    mix.Add(first + i, s * (1.0 - pan), s * pan);
  }
}

void Bass(Mix& mix, double start, double length, int note, double gain) {
  double hz = MidiHz(note), dt = hz / kRate, phase = 0.0, lp = 0.0;
  size_t first = Mix::Frames(start), n = Mix::Frames(length);
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // The last factor fades the final 10 ms to zero. A 0.23 s note has only decayed to about 40 %
    // by then and would click if cut.
    double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.25) * std::min(1.0, (length - t) / 0.01);
    double saw = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
    phase += dt;
    if (phase >= 1.0) phase -= 1.0;
    double cutoff = 0.02 + 0.25 * std::exp(-t / 0.06);  // filter closes after the attack
    lp += (saw - lp) * cutoff;
    double s = lp * env * gain;
    mix.Add(first + i, s, s);
  }
}

void Kick(Mix& mix, double start, double gain) {
  size_t first = Mix::Frames(start), n = Mix::Frames(0.45);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double hz = 45.0 + 90.0 * std::exp(-t / 0.03);
    // The pitch drops from 135 Hz towards 45 Hz, so the phase is summed step by step; multiplying
    // the current frequency by t would bend the sweep.
    phase += hz / kRate;
    double s = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.18) * gain;
    mix.Add(first + i, s, s);
  }
}

void Snare(Mix& mix, double start, double gain, Rng& rng) {
  size_t first = Mix::Frames(start), n = Mix::Frames(0.3);
  double lp = 0.0;
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // One draw per frame, so changing the length of a hit changes the noise of all later hits.
    double noise = rng.Range(-1.0f, 1.0f);
    lp += (noise - lp) * 0.35;
    double tone = std::sin(2.0 * kPi * 185.0 * t) * std::exp(-t / 0.04);
    double s = (lp * std::exp(-t / 0.09) + 0.5 * tone) * gain;
    mix.Add(first + i, s * 0.9, s);
  }
}

void Hat(Mix& mix, double start, double gain, double pan, Rng& rng) {
  size_t first = Mix::Frames(start), n = Mix::Frames(0.12);
  double lp = 0.0;
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    double noise = rng.Range(-1.0f, 1.0f);
    lp += (noise - lp) * 0.5;
    double s = (noise - lp) * std::exp(-t / 0.025) * gain;  // high-passed noise
    mix.Add(first + i, s * (1.0 - pan), s * pan);
  }
}

void Lead(Mix& mix, double start, double length, int note, double gain) {
  double hz = MidiHz(note);
  size_t first = Mix::Frames(start), n = Mix::Frames(length + 0.25);
  double phase = 0.0;
  for (size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / kRate;
    // Vibrato of 0.4 % either way at 5.5 Hz, faded in over 0.3 s so that the note starts on pitch.
    double vib = 1.0 + 0.004 * std::sin(2.0 * kPi * 5.5 * t) * std::min(1.0, t / 0.3);
    phase += hz * vib / kRate;
    phase -= std::floor(phase);
    double tri = 4.0 * std::fabs(phase - 0.5) - 1.0;
    double sine2 = std::sin(4.0 * kPi * phase) * 0.3;
    double env = std::min(1.0, t / 0.02) * (t > length ? std::exp(-(t - length) / 0.06) : 1.0);
    double s = (tri + sine2) * env * gain;
    mix.Add(first + i, s * 0.55, s * 0.45);
  }
}

// Ping-pong echo of one bus onto the mix: `delay` seconds, `feedback` per repeat.
void Echo(std::vector<float>& busL, std::vector<float>& busR, Mix& mix, double delay, double feedback, double wet) {
  // Each side repeats the other's past signal, so the echoes change sides. With feedback 0.4 and
  // wet 0.5, a pluck on the left returns at 0.5 on the right, 0.2 on the left, then 0.08 on the
  // right.
  size_t d = Mix::Frames(delay);
  std::vector<float> el(busL.size(), 0.0f), er(busR.size(), 0.0f);
  for (size_t i = d; i < busL.size(); ++i) {
    el[i] = static_cast<float>(busR[i - d] * 1.0 + er[i - d] * feedback);
    er[i] = static_cast<float>(busL[i - d] * 1.0 + el[i - d] * feedback);
  }
  // Adds the dry bus too; the caller must not mix it in separately.
  for (size_t i = 0; i < busL.size(); ++i) mix.Add(i, busL[i] + el[i] * wet, busR[i] + er[i] * wet);
}

void Compose(Mix& mix) {
  Rng rng(0x5a1c3e77U);
  Mix arp;  // the arpeggio goes through the echo
  for (int bar = 0; bar < kBars; ++bar) {
    int chord = bar % 4;
    double t0 = bar * kBar;
    // Bars 0-3 have pad and arpeggio, 4-7 add hats and a held bass, 8-15 bring drums, moving bass
    // and lead, and 16-23 drop the lead and lift the arpeggio.
    bool full = bar >= 8;
    bool lead = bar >= 8 && bar < 16;
    // Pad through every bar.
    for (int k = 0; k < 3; ++k) Pad(mix, t0, kBar, kChordTones[chord][k], full ? 0.035 : 0.05);
    // Arpeggio in sixteenths: chord tones going up, an octave higher in the last section.
    int lift = bar >= 16 ? 12 : 0;
    for (int s = 0; s < 16; ++s) {
      static const int kOrder[8] = {0, 1, 2, 3, 2, 1, 0, 2};
      int idx = kOrder[s % 8];
      // Index 3 stands for the root an octave up: over Am the eight steps are 57, 60, 64, 69, 64,
      // 60, 57, 64.
      int note = (idx == 3 ? kChordTones[chord][0] + 12 : kChordTones[chord][idx]) + lift;
      double accent = (s % 4 == 0) ? 1.0 : 0.7;
      Pluck(arp, t0 + s * kBeat / 4.0, note, 0.05 * accent, s % 2 ? 0.65 : 0.35, 0.09);
    }
    if (bar >= 4) {
      // From bar 8 the even hits move a sixteenth late, to 0.125 s, 0.625 s and so on, leaving the
      // beats to the kick.
      for (int e = 0; e < 8; ++e) Hat(mix, t0 + e * kBeat / 2.0 + (e % 2 ? 0.0 : kBeat / 4.0 * (bar >= 8)),
                                      e % 2 ? 0.08 : 0.05, e % 2 ? 0.7 : 0.3, rng);
    }
    if (full) {
      for (int b = 0; b < 4; ++b) Kick(mix, t0 + b * kBeat, 0.55);
      Snare(mix, t0 + kBeat, 0.22, rng);
      Snare(mix, t0 + 3 * kBeat, 0.22, rng);
      static const int kBassPattern[8] = {0, 0, 12, 0, 0, 12, 0, 7};
      for (int e = 0; e < 8; ++e)
        Bass(mix, t0 + e * kBeat / 2.0, kBeat / 2.0 - 0.02, kChordRoots[chord] - 12 + kBassPattern[e] + 12, 0.16);
    } else if (bar >= 4) {
      Bass(mix, t0, kBar - 0.05, kChordRoots[chord], 0.12);
    }
    if (lead) {
      // Two-bar phrases on the chord tones.
      static const int kMelody[4][4] = {{76, 74, 72, 69}, {72, 69, 67, 69}, {67, 71, 74, 72}, {74, 72, 71, 67}};
      // In beats; the sum is 4, so the phrase fills exactly one bar.
      static const double kDur[4] = {1.5, 0.5, 1.0, 1.0};
      double t = t0;
      for (int k = 0; k < 4; ++k) {
        Lead(mix, t, kDur[k] * kBeat * 0.95, kMelody[chord][k], 0.07);
        t += kDur[k] * kBeat;
      }
    }
  }
  // Runs after the loop because it needs the whole arpeggio. The delay is three sixteenths, so
  // repeats stay on the grid.
  Echo(arp.left(), arp.right(), mix, 3.0 * kBeat / 4.0, 0.4, 0.5);
}

}  // namespace

// info must not be null. If the encoder rejects the settings, the result is empty and info is left
// untouched.
std::vector<uint8_t> BuildMusicLoop(MusicInfo* info) {
  Mix mix;
  Compose(mix);
  // Fold what rings past the end onto the start, so the loop joins cleanly.
  size_t n = Mix::Frames(kLength);
  std::vector<float>& l = mix.left();
  std::vector<float>& r = mix.right();
  // The start now carries the ringing of the last bar, as it would if the piece simply went round
  // again.
  for (size_t i = n; i < l.size(); ++i) {
    l[i - n] += l[i];
    r[i - n] += r[i];
  }
  // Measured after the fold, which can raise the level; the small floor prevents a division by
  // zero on silence.
  float peak = 1e-6f;
  for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::max(std::fabs(l[i]), std::fabs(r[i])));
  // The tanh stage below lifts a peak of 0.89 to about 0.94 and quiet samples by about 1.37, and
  // keeps the result below 1.
  float gain = 0.89f / peak;

  std::vector<uint8_t> out;
  // Copies at once, since the page points into memory that libogg reuses.
  auto writePage = [&out](const ogg_page& og) {
    out.insert(out.end(), og.header, og.header + og.header_len);
    out.insert(out.end(), og.body, og.body + og.body_len);
  };
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 2, kRate, 0.35f) != 0) {
    vorbis_info_clear(&vi);
    return {};
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "TITLE", "Ember Loop");
  vorbis_comment_add_tag(&vc, "ARTIST", "Vexa Emberon");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x56455841);  // fixed serial number: the same bytes on every run
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  // Flushing forces the headers out even when they do not fill a page, so that audio starts on a
  // fresh page as the Ogg mapping of Vorbis requires.
  ogg_page og;
  while (ogg_stream_flush(&os, &og) != 0) writePage(og);

  const size_t chunk = 4096;
  size_t pos = 0;
  bool done = false;
  while (!done) {
    size_t count = std::min(chunk, n - pos);
    if (count == 0) {
      // Writing zero samples tells the encoder that the input has ended, so it can finish its last
      // blocks.
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(count));
      for (size_t i = 0; i < count; ++i) {
        // Gentle saturation keeps the rare peaks of stacked voices round.
        buf[0][i] = std::tanh(l[pos + i] * gain * 1.1f) / std::tanh(1.1f);
        buf[1][i] = std::tanh(r[pos + i] * gain * 1.1f) / std::tanh(1.1f);
      }
      vorbis_analysis_wrote(&vd, static_cast<int>(count));
      pos += count;
    }
    // One chunk can yield no block or several. Packets come from the bitrate stage, hence the null
    // packet argument to vorbis_analysis.
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          writePage(og);
          if (ogg_page_eos(&og) != 0) done = true;
        }
      }
    }
    // Pushes out a last partly filled page and ends the loop even if no end-of-stream page was
    // seen.
    if (count == 0 && !done) {
      while (ogg_stream_flush(&os, &og) != 0) writePage(og);
      done = true;
    }
  }
  // Reverse order of setup: the encoder state refers to vi, so vi goes last.
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  info->sampleRate = kRate;
  info->channels = 2;
  info->seconds = kLength;
  return out;
}

}  // namespace assetgen
