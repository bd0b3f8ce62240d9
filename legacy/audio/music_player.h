// Background music: the process-wide OpenAL device and context, and a
// player that streams one Ogg Vorbis file through one OpenAL source with
// two alternating 256 KiB buffers, starting the file again when it ends.
//
// Threads: everything here runs on the one thread that plays the music (the
// Zelbench render thread); nothing is locked.
//
// Without "OpenAL32.dll" (or without an audio device) InitOpenAL logs why
// and returns false; a player then opens nothing and stays silent.
#pragma once

#include <cstdio>

#include <AL/al.h>
#include <vorbis/vorbisfile.h>

// Receives the audio log lines (no line end); null drops them. Set it
// before InitOpenAL, from the thread that will play.
using AudioLog = void (*)(const char *line);
void SetAudioLog(AudioLog log);

// Opens the default device and makes a new context on it current. True
// when both are ready (also when they already were).
bool InitOpenAL();
// Makes no context current, destroys the context and closes the device.
// Does nothing when InitOpenAL did not succeed.
void ShutdownOpenAL();

class OggStreamPlayer {
public:
  static constexpr int kStreamBufferBytes = 262144;  // 256 KiB of 16-bit PCM per buffer

  OggStreamPlayer();  // no file, all names 0
  ~OggStreamPlayer();  // close()
  OggStreamPlayer(const OggStreamPlayer &) = delete;
  OggStreamPlayer &operator=(const OggStreamPlayer &) = delete;

  // Opens an Ogg Vorbis file and makes the buffers and the source. False
  // for a null path, a file that cannot be read or is not Ogg Vorbis, or
  // when OpenAL is not initialised.
  bool open(const char *path);
  // Starts playing. True when playing (also when it already was). Buffers
  // are filled and queued only when none are queued; after the source ran
  // dry the finished buffers are refilled first. False when no buffer could
  // be filled.
  bool play();
  // Refills every buffer the source has finished with and queues it again.
  // The result of the last refill; true when none was due.
  bool update();
  bool isPlaying();
  // Source gain level / 255 for a level 0 .. 255 (clamped).
  void setVolume(int level);
  // Stops and releases everything (the file is closed exactly once). Safe
  // to call again.
  void close();

private:
  bool fillBuffer(ALuint buffer);
  int buffersOf(ALenum what);

  // Owned by the decoder once ov_open_callbacks has accepted it.
  std::FILE *file;
  OggVorbis_File decoder;
  vorbis_info *info;
  vorbis_comment *comment;
  ALuint buffers[2];
  ALuint source;
  ALenum format;
  bool decoderOpen;
};
