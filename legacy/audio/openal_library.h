// OpenAL, bound at run time: "OpenAL32.dll" is not part of Windows and may
// be missing, and the program must then run on without music.
//
// Only the entry points the music player calls are bound. The library stays
// loaded once bound (until the process ends), so no pointer taken from it
// can outlive it.
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

struct OpenAlFunctions {
  LPALCGETSTRING alcGetString;
  LPALCOPENDEVICE alcOpenDevice;
  LPALCCLOSEDEVICE alcCloseDevice;
  LPALCCREATECONTEXT alcCreateContext;
  LPALCDESTROYCONTEXT alcDestroyContext;
  LPALCMAKECONTEXTCURRENT alcMakeContextCurrent;
  LPALCGETERROR alcGetError;
  LPALGETERROR alGetError;
  LPALGENBUFFERS alGenBuffers;
  LPALDELETEBUFFERS alDeleteBuffers;
  LPALBUFFERDATA alBufferData;
  LPALGENSOURCES alGenSources;
  LPALDELETESOURCES alDeleteSources;
  LPALSOURCEI alSourcei;
  LPALSOURCEF alSourcef;
  LPALSOURCE3F alSource3f;
  LPALGETSOURCEI alGetSourcei;
  LPALSOURCEPLAY alSourcePlay;
  LPALSOURCESTOP alSourceStop;
  LPALSOURCEQUEUEBUFFERS alSourceQueueBuffers;
  LPALSOURCEUNQUEUEBUFFERS alSourceUnqueueBuffers;
  LPALLISTENER3F alListener3f;
};

// The library's name as the program loads it (system search order).
constexpr char kOpenAlLibraryName[] = "OpenAL32.dll";

// The bound functions, or null when the library cannot be loaded or lacks
// one of them. Loads on the first successful call only; a failure is tried
// again on the next call.
const OpenAlFunctions *BindOpenAl();
