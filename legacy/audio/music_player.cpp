/*
 * Streams Ogg Vorbis music by decoding it to 16-bit PCM and circulating two buffers through one
 * OpenAL source. fillBuffer() pulls samples from the decoder, which reads the file through the
 * callbacks below, and uploads them; play() queues the first two buffers, and update() takes back
 * finished ones to refill. Players reach OpenAL through g_al, which InitOpenAL() sets and
 * ShutdownOpenAL() clears. Initialisation must therefore come before open(), and a player must be
 * closed before shutdown, because close() skips the source and buffers once g_al is null.
 */
#include "music_player.h"

#include "openal_library.h"

#include <cstdarg>
#include <cstring>

namespace {

AudioLog g_log = nullptr;
const OpenAlFunctions *g_al = nullptr;  // set while a context is current
ALCdevice *g_device = nullptr;
ALCcontext *g_context = nullptr;

void Log(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));
void Log(const char *format, ...) {
  if (g_log == nullptr)
    return;
  // vsnprintf cuts a longer message to 1023 characters and its terminator.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_log(line);
}

// vorbisfile reads the file through these, so that the stream is this
// module's own (ov_open with a FILE* is unsafe across C runtimes).
size_t ReadStream(void *data, size_t size, size_t count, void *file) {
  return std::fread(data, size, count, static_cast<std::FILE *>(file));
}
int SeekStream(void *file, ogg_int64_t offset, int whence) {
  return _fseeki64(static_cast<std::FILE *>(file), offset, whence);
}
int CloseStream(void *file) { return std::fclose(static_cast<std::FILE *>(file)); }
long TellStream(void *file) { return static_cast<long>(_ftelli64(static_cast<std::FILE *>(file))); }

// The order is that of the ov_callbacks members: read, seek, close, tell. Seeking has to work,
// because fillBuffer() needs the stream's total length and a way back to its start.
const ov_callbacks kFileCallbacks = {ReadStream, SeekStream, CloseStream, TellStream};

}  // namespace

void SetAudioLog(AudioLog log) { g_log = log; }

bool InitOpenAL() {
  if (g_context != nullptr)
    return true;
  const OpenAlFunctions *al = BindOpenAl();
  if (al == nullptr) {
    Log("Init OpenAL error - %s could not be loaded: no music.", kOpenAlLibraryName);
    return false;
  }
  const ALCchar *devices = al->alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
  // With a null device the query returns a list of names, so an empty first name means an empty
  // list.
  if (devices == nullptr || devices[0] == '\0') {
    Log("Init OpenAL error - Unable to list all audio devices.");
    return false;
  }
  Log("Init OpenAL - Available audio devices: %s.", devices);
  const ALCchar *defaultDevice = al->alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER);
  if (defaultDevice == nullptr || defaultDevice[0] == '\0') {
    Log("Init OpenAL error - Unable to retrieve the name of the default audio device.");
    return false;
  }
  Log("Init OpenAL - Default audio device: %s.", defaultDevice);
  ALCdevice *device = al->alcOpenDevice(defaultDevice);
  if (device == nullptr) {
    Log("Init OpenAL error.");
    return false;
  }
  ALCcontext *context = al->alcCreateContext(device, nullptr);
  if (context == nullptr) {
    Log("Init OpenAL error (unable to create a ctx).");
    al->alcCloseDevice(device);
    return false;
  }
  // Drops any earlier error, so the check below reports only on alcMakeContextCurrent.
  al->alcGetError(device);
  al->alcMakeContextCurrent(context);
  if (al->alcGetError(device) != ALC_NO_ERROR) {
    Log("Init OpenAL error (unable to set active ctx).");
    al->alcDestroyContext(context);
    al->alcCloseDevice(device);
    return false;
  }
  al->alGetError();
  // The globals are set only after every step has worked. A failed attempt leaves g_context null,
  // and the next call starts from the beginning.
  g_al = al;
  g_device = device;
  g_context = context;
  return true;
}

void ShutdownOpenAL() {
  if (g_context == nullptr)
    return;
  // The order matters: a context should not be current when it is destroyed, and a device cannot
  // be closed while it still has a context.
  g_al->alcMakeContextCurrent(nullptr);
  g_al->alcDestroyContext(g_context);
  g_al->alcCloseDevice(g_device);
  g_context = nullptr;
  g_device = nullptr;
  g_al = nullptr;
}

OggStreamPlayer::OggStreamPlayer()
    : file(nullptr), decoder(), info(nullptr), comment(nullptr), buffers{0, 0}, source(0),
      format(AL_FORMAT_STEREO16), decoderOpen(false) {}

OggStreamPlayer::~OggStreamPlayer() { close(); }

bool OggStreamPlayer::open(const char *path) {
  if (path == nullptr)
    return false;
  // Releases the previous file first, so one player can open several files in turn and is left
  // empty if this open fails.
  close();
  if (g_al == nullptr) {
    Log("Music player - no audio device: \"%s\" stays silent.", path);
    return false;
  }
  file = std::fopen(path, "rb");
  if (file == nullptr) {
    Log("ERROR: unable to open the vorbis file (%s).", path);
    return false;
  }
  if (ov_open_callbacks(file, &decoder, nullptr, 0, kFileCallbacks) < 0) {
    // Rejected: the file is still ours to close.
    std::fclose(file);
    file = nullptr;
    Log("ERROR: unable to open the vorbis file (%s).", path);
    return false;
  }
  // From here on ov_clear closes the file through CloseStream, and close() uses this flag to know
  // that it must call it.
  decoderOpen = true;
  info = ov_info(&decoder, -1);
  comment = ov_comment(&decoder, -1);
  format = info != nullptr && info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
  g_al->alGenBuffers(2, buffers);
  g_al->alGenSources(1, &source);
  // Listener and source share one position, so a mono file is neither panned nor weakened by
  // distance.
  g_al->alListener3f(AL_POSITION, 0.0f, 0.0f, 0.0f);
  g_al->alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
  g_al->alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
  g_al->alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
  // Looping stays off because a looping source does not report its queued buffers as processed,
  // and update() would then have nothing to refill. The repeat comes from fillBuffer().
  g_al->alSourcei(source, AL_LOOPING, AL_FALSE);
  return true;
}

// Decodes up to kStreamBufferBytes into one buffer. Two seconds of 44100 Hz stereo are 352800
// bytes: the first fill takes 262144, the second the remaining 90656, and the third seeks back to
// the start. The buffer must not be in the source's queue while it is filled.
bool OggStreamPlayer::fillBuffer(ALuint buffer) {
  // At the end of the stream, start it again: this is how the music loops.
  if (ov_pcm_tell(&decoder) == ov_pcm_total(&decoder, 0) && ov_pcm_seek(&decoder, 0) != 0)
    return false;
  char pcm[kStreamBufferBytes];
  int size = 0;
  // ov_read usually returns far less than it is asked for, so it is called until the buffer is
  // full or the stream ends.
  while (size < kStreamBufferBytes) {
    int section = 0;
    // Little-endian, signed 16-bit samples.
    const long n = ov_read(&decoder, pcm + size, kStreamBufferBytes - size, 0, 2, 1, &section);
    if (n < 0)
      return false;
    // At the end of the stream the short buffer is uploaded as it is; the rewind waits for the
    // next fill.
    if (n == 0)
      break;
    size += static_cast<int>(n);
  }
  if (size == 0)
    return false;
  g_al->alBufferData(buffer, format, pcm, size, static_cast<ALsizei>(info->rate));
  return true;
}

int OggStreamPlayer::buffersOf(ALenum what) {
  ALint count = 0;
  g_al->alGetSourcei(source, what, &count);
  return count;
}

bool OggStreamPlayer::play() {
  if (!decoderOpen || g_al == nullptr)
    return false;
  if (isPlaying())
    return true;
  // An empty queue means a first start, so both buffers are filled before either is queued.
  if (buffersOf(AL_BUFFERS_QUEUED) == 0) {
    if (!fillBuffer(buffers[0]) || !fillBuffer(buffers[1]))
      return false;
    g_al->alSourceQueueBuffers(source, 2, buffers);
  } else if (!update()) {
    // The source ran dry: its finished buffers are refilled (queueing them
    // again on top would repeat or fail).
    return false;
  }
  g_al->alSourcePlay(source);
  return true;
}

bool OggStreamPlayer::update() {
  if (!decoderOpen || g_al == nullptr)
    return true;
  bool result = true;
  // Each unqueue hands back the oldest finished buffer, so refilling and requeueing in that order
  // keeps the music in sequence.
  for (int processed = buffersOf(AL_BUFFERS_PROCESSED); processed > 0; --processed) {
    ALuint buffer = 0;
    g_al->alSourceUnqueueBuffers(source, 1, &buffer);
    result = fillBuffer(buffer);
    if (result)
      g_al->alSourceQueueBuffers(source, 1, &buffer);
  }
  return result;
}

bool OggStreamPlayer::isPlaying() {
  if (source == 0 || g_al == nullptr)
    return false;
  // A source that ran dry reports AL_STOPPED, so this returns false and play() can restart it.
  ALint state = AL_STOPPED;
  g_al->alGetSourcei(source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void OggStreamPlayer::setVolume(int level) {
  if (source == 0 || g_al == nullptr)
    return;
  // A level of 300 becomes 255 and gives gain 1.0; -5 becomes 0 and gives silence.
  level = level < 0 ? 0 : (level > 255 ? 255 : level);
  g_al->alSourcef(source, AL_GAIN, static_cast<float>(level) / 255.0f);
}

void OggStreamPlayer::close() {
  if (source != 0 && g_al != nullptr) {
    // Stopping marks all queued buffers as processed, and only processed buffers can be unqueued.
    g_al->alSourceStop(source);
    for (int queued = buffersOf(AL_BUFFERS_QUEUED); queued > 0; --queued) {
      ALuint buffer = 0;
      g_al->alSourceUnqueueBuffers(source, 1, &buffer);
    }
    // The source goes first, since a buffer still attached to a source cannot be deleted.
    g_al->alDeleteSources(1, &source);
    g_al->alDeleteBuffers(2, buffers);
  }
  // Zero names make a second close() skip the OpenAL calls and make isPlaying() and setVolume()
  // return early.
  source = 0;
  buffers[0] = buffers[1] = 0;
  if (decoderOpen)
    ov_clear(&decoder);  // closes the file
  decoderOpen = false;
  file = nullptr;
  info = nullptr;
  comment = nullptr;
}
