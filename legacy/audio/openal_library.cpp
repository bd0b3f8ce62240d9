/*
 * Loads the OpenAL library and looks up its entry points by name, giving callers either a complete
 * table or null. BindOpenAl() fills a local table through BindAll() and copies it to the shared
 * one only when every lookup succeeded; later calls return that table at once.
 */
#include "openal_library.h"

#include <windows.h>

namespace {

// T is deduced from the table member, so each address is cast to that member's own function type.
template <typename T>
bool Bind(HMODULE module, const char *name, T &function) {
  function = reinterpret_cast<T>(reinterpret_cast<void *>(GetProcAddress(module, name)));
  return function != nullptr;
}

// The chain stops at the first missing name, which leaves the remaining members null.
bool BindAll(HMODULE m, OpenAlFunctions &f) {
  return Bind(m, "alcGetString", f.alcGetString) && Bind(m, "alcOpenDevice", f.alcOpenDevice) &&
         Bind(m, "alcCloseDevice", f.alcCloseDevice) && Bind(m, "alcCreateContext", f.alcCreateContext) &&
         Bind(m, "alcDestroyContext", f.alcDestroyContext) &&
         Bind(m, "alcMakeContextCurrent", f.alcMakeContextCurrent) && Bind(m, "alcGetError", f.alcGetError) &&
         Bind(m, "alGetError", f.alGetError) && Bind(m, "alGenBuffers", f.alGenBuffers) &&
         Bind(m, "alDeleteBuffers", f.alDeleteBuffers) && Bind(m, "alBufferData", f.alBufferData) &&
         Bind(m, "alGenSources", f.alGenSources) && Bind(m, "alDeleteSources", f.alDeleteSources) &&
         Bind(m, "alSourcei", f.alSourcei) && Bind(m, "alSourcef", f.alSourcef) &&
         Bind(m, "alSource3f", f.alSource3f) && Bind(m, "alGetSourcei", f.alGetSourcei) &&
         Bind(m, "alSourcePlay", f.alSourcePlay) && Bind(m, "alSourceStop", f.alSourceStop) &&
         Bind(m, "alSourceQueueBuffers", f.alSourceQueueBuffers) &&
         Bind(m, "alSourceUnqueueBuffers", f.alSourceUnqueueBuffers) && Bind(m, "alListener3f", f.alListener3f);
}

// Written once, on the render thread that starts the music (the only user).
OpenAlFunctions g_functions;
bool g_bound = false;

}  // namespace

const OpenAlFunctions *BindOpenAl() {
  if (g_bound)
    return &g_functions;
  HMODULE module = LoadLibraryA(kOpenAlLibraryName);
  if (module == nullptr)
    return nullptr;
  // Binding into a local copy keeps g_functions untouched when a name is missing.
  OpenAlFunctions functions = {};
  if (!BindAll(module, functions)) {
    // Balances LoadLibraryA, so repeated failed attempts do not pile up library references.
    FreeLibrary(module);
    return nullptr;
  }
  g_functions = functions;
  g_bound = true;
  return &g_functions;
}
