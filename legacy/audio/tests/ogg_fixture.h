// Small Ogg Vorbis files for the player's tests, encoded here: a sine tone
// per channel (left and right at different pitches), so that the decoded
// stream shows whether the channels kept their order.
#pragma once

#include <string>

// Writes `seconds` of a tone of hz[c] Hz on channel c (1 or 2 channels).
// False when the file cannot be written or the encoder refuses.
bool WriteToneOgg(const std::string &path, int channels, int rate, double seconds, const double *hz);

// Zero crossings (from negative to positive) per second of channel
// `channel` in interleaved 16-bit PCM: about the tone's frequency.
double UpwardCrossingsPerSecond(const unsigned char *pcm, int bytes, int channels, int channel, int rate);
