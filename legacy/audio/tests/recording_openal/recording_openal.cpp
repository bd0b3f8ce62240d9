// A recording OpenAL32.dll for the music player's tests: it keeps what the
// player asks of OpenAL (buffer uploads with their data, queue operations,
// gain) and plays nothing. Playback moves only when the test says so
// (RecordingAl_Consume): a source whose every queued buffer was consumed has
// run dry and stops, as a real source does.
//
// It checks what a real implementation refuses: uploading into a queued
// buffer, queueing a buffer twice, unqueueing one that has not finished.
// Each such call counts as an error.
//
// Built only for the tests; never placed beside a program.
#define AL_API __declspec(dllexport)
#define ALC_API __declspec(dllexport)
#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#define RECORDING_EXPORT extern "C" __declspec(dllexport)

namespace {

struct Upload {
  ALuint buffer;
  ALenum format;
  ALsizei size;
  ALsizei frequency;
  std::vector<unsigned char> data;
};

struct Source {
  ALint state = AL_INITIAL;
  std::deque<ALuint> queue;
  std::size_t processed = 0;  // finished buffers at the front of the queue
  float gain = 1.0f;
  ALint looping = AL_FALSE;
};

struct State {
  std::map<ALuint, bool> buffers;  // live buffer names
  std::map<ALuint, Source> sources;
  std::vector<Upload> uploads;
  ALuint nextName = 1;
  int errors = 0;
  std::size_t maxQueued = 0;
  int failAt = 0;  // 1 list, 2 default name, 3 open, 4 context, 5 make current
  int devices = 0, contexts = 0;
  ALCcontext *current = nullptr;
  ALCenum alcError = ALC_NO_ERROR;
  ALenum alError = AL_NO_ERROR;
  float lastGain = -1.0f;
};

State g;
char g_device[1], g_context[1];  // their addresses are the handles

void Fail(ALenum error) {
  ++g.errors;
  if (g.alError == AL_NO_ERROR)
    g.alError = error;
}

Source *Find(ALuint source) {
  auto it = g.sources.find(source);
  if (it == g.sources.end()) {
    Fail(AL_INVALID_NAME);
    return nullptr;
  }
  return &it->second;
}

bool Queued(ALuint buffer) {
  for (auto &entry : g.sources)
    if (std::find(entry.second.queue.begin(), entry.second.queue.end(), buffer) != entry.second.queue.end())
      return true;
  return false;
}

}  // namespace

// --- ALC ---
const ALCchar *ALC_APIENTRY alcGetString(ALCdevice *, ALCenum param) {
  if (param == ALC_DEVICE_SPECIFIER)
    return g.failAt == 1 ? nullptr : "Recording Device\0Second Recording Device\0";
  if (param == ALC_DEFAULT_DEVICE_SPECIFIER)
    return g.failAt == 2 ? nullptr : "Recording Device";
  return "";
}
ALCdevice *ALC_APIENTRY alcOpenDevice(const ALCchar *name) {
  if (g.failAt == 3 || name == nullptr || std::strcmp(name, "Recording Device") != 0)
    return nullptr;
  ++g.devices;
  return reinterpret_cast<ALCdevice *>(g_device);
}
ALCboolean ALC_APIENTRY alcCloseDevice(ALCdevice *) {
  --g.devices;
  return ALC_TRUE;
}
ALCcontext *ALC_APIENTRY alcCreateContext(ALCdevice *, const ALCint *) {
  if (g.failAt == 4)
    return nullptr;
  ++g.contexts;
  return reinterpret_cast<ALCcontext *>(g_context);
}
void ALC_APIENTRY alcDestroyContext(ALCcontext *) { --g.contexts; }
ALCboolean ALC_APIENTRY alcMakeContextCurrent(ALCcontext *context) {
  if (g.failAt == 5 && context != nullptr) {
    g.alcError = ALC_INVALID_CONTEXT;
    return ALC_FALSE;
  }
  g.current = context;
  return ALC_TRUE;
}
ALCenum ALC_APIENTRY alcGetError(ALCdevice *) {
  const ALCenum e = g.alcError;
  g.alcError = ALC_NO_ERROR;
  return e;
}

// --- AL ---
ALenum AL_APIENTRY alGetError(void) {
  const ALenum e = g.alError;
  g.alError = AL_NO_ERROR;
  return e;
}
void AL_APIENTRY alGenBuffers(ALsizei n, ALuint *names) {
  for (ALsizei i = 0; i < n; ++i) {
    names[i] = g.nextName++;
    g.buffers[names[i]] = true;
  }
}
void AL_APIENTRY alDeleteBuffers(ALsizei n, const ALuint *names) {
  for (ALsizei i = 0; i < n; ++i) {
    if (Queued(names[i]) || g.buffers.erase(names[i]) == 0)
      Fail(AL_INVALID_OPERATION);
  }
}
void AL_APIENTRY alBufferData(ALuint buffer, ALenum format, const ALvoid *data, ALsizei size, ALsizei frequency) {
  if (g.buffers.count(buffer) == 0 || Queued(buffer) || size <= 0) {
    Fail(AL_INVALID_OPERATION);
    return;
  }
  const unsigned char *bytes = static_cast<const unsigned char *>(data);
  g.uploads.push_back(Upload{buffer, format, size, frequency, std::vector<unsigned char>(bytes, bytes + size)});
}
void AL_APIENTRY alGenSources(ALsizei n, ALuint *names) {
  for (ALsizei i = 0; i < n; ++i) {
    names[i] = g.nextName++;
    g.sources[names[i]] = Source();
  }
}
void AL_APIENTRY alDeleteSources(ALsizei n, const ALuint *names) {
  for (ALsizei i = 0; i < n; ++i)
    if (g.sources.erase(names[i]) == 0)
      Fail(AL_INVALID_NAME);
}
void AL_APIENTRY alSourcei(ALuint source, ALenum param, ALint value) {
  Source *s = Find(source);
  if (s == nullptr)
    return;
  if (param == AL_LOOPING)
    s->looping = value;
  else if (param == AL_BUFFER && value == 0) {
    s->queue.clear();
    s->processed = 0;
  }
}
void AL_APIENTRY alSourcef(ALuint source, ALenum param, ALfloat value) {
  Source *s = Find(source);
  if (s != nullptr && param == AL_GAIN) {
    s->gain = value;
    g.lastGain = value;
  }
}
void AL_APIENTRY alSource3f(ALuint source, ALenum, ALfloat, ALfloat, ALfloat) { Find(source); }
void AL_APIENTRY alListener3f(ALenum, ALfloat, ALfloat, ALfloat) {}
void AL_APIENTRY alGetSourcei(ALuint source, ALenum param, ALint *value) {
  Source *s = Find(source);
  if (s == nullptr)
    return;
  if (param == AL_SOURCE_STATE)
    *value = s->state;
  else if (param == AL_BUFFERS_QUEUED)
    *value = static_cast<ALint>(s->queue.size());
  else if (param == AL_BUFFERS_PROCESSED)
    *value = static_cast<ALint>(s->processed);
  else if (param == AL_LOOPING)
    *value = s->looping;
}
void AL_APIENTRY alSourcePlay(ALuint source) {
  Source *s = Find(source);
  if (s == nullptr)
    return;
  if (s->queue.empty()) {
    s->state = AL_STOPPED;
    return;
  }
  if (s->state != AL_PLAYING) {
    // A stopped source plays its queue from the start again.
    s->processed = 0;
    s->state = AL_PLAYING;
  }
}
void AL_APIENTRY alSourceStop(ALuint source) {
  Source *s = Find(source);
  if (s == nullptr)
    return;
  s->state = AL_STOPPED;
  s->processed = s->queue.size();
}
void AL_APIENTRY alSourceQueueBuffers(ALuint source, ALsizei n, const ALuint *names) {
  Source *s = Find(source);
  if (s == nullptr)
    return;
  for (ALsizei i = 0; i < n; ++i) {
    if (g.buffers.count(names[i]) == 0 || Queued(names[i])) {
      Fail(AL_INVALID_OPERATION);
      continue;
    }
    s->queue.push_back(names[i]);
  }
  g.maxQueued = std::max(g.maxQueued, s->queue.size());
}
void AL_APIENTRY alSourceUnqueueBuffers(ALuint source, ALsizei n, ALuint *names) {
  Source *s = Find(source);
  if (s == nullptr)
    return;
  if (n < 0 || static_cast<std::size_t>(n) > s->processed) {
    Fail(AL_INVALID_VALUE);
    return;
  }
  for (ALsizei i = 0; i < n; ++i) {
    names[i] = s->queue.front();
    s->queue.pop_front();
  }
  s->processed -= static_cast<std::size_t>(n);
}

// --- The test's side ---
RECORDING_EXPORT void RecordingAl_Reset() { g = State(); }
RECORDING_EXPORT void RecordingAl_FailAt(int step) { g.failAt = step; }
// Playback finishes `count` more queued buffers of every playing source; a
// source that has finished them all has run dry and stops.
RECORDING_EXPORT void RecordingAl_Consume(int count) {
  for (auto &entry : g.sources) {
    Source &s = entry.second;
    if (s.state != AL_PLAYING)
      continue;
    s.processed = std::min(s.processed + static_cast<std::size_t>(count), s.queue.size());
    if (s.processed == s.queue.size())
      s.state = AL_STOPPED;
  }
}
RECORDING_EXPORT int RecordingAl_UploadCount() { return static_cast<int>(g.uploads.size()); }
// The i-th upload; null when there is none.
RECORDING_EXPORT const unsigned char *RecordingAl_Upload(int i, int *format, int *size, int *frequency) {
  if (i < 0 || i >= static_cast<int>(g.uploads.size()))
    return nullptr;
  const Upload &u = g.uploads[static_cast<std::size_t>(i)];
  *format = u.format;
  *size = u.size;
  *frequency = u.frequency;
  return u.data.data();
}
RECORDING_EXPORT int RecordingAl_Errors() { return g.errors; }
RECORDING_EXPORT int RecordingAl_MaxQueued() { return static_cast<int>(g.maxQueued); }
RECORDING_EXPORT float RecordingAl_LastGain() { return g.lastGain; }
// Buffers, sources, devices and contexts not released, and whether a
// context is current.
RECORDING_EXPORT int RecordingAl_LiveObjects() {
  return static_cast<int>(g.buffers.size() + g.sources.size()) + g.devices + g.contexts + (g.current ? 1 : 0);
}
