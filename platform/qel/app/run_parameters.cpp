// The qel_app_* run parameters and results: one process-wide store, guarded
// by one lock (the host's main thread writes, render threads and scripts
// read and report).

#include "qel_app.h"
#include "text_fields.h"

#include <cstring>
#include <mutex>

namespace {

// Valid slots are 0 to 3. The setter drops a call for any other slot, and the getter answers it
// without touching the store.
const int kDataLibrarySlots = 4;

// One instance holds everything the getters and setters below exchange. Until a setter has run,
// its getter reports the initial value given here. The mutex guards all the other fields, so a new
// accessor must lock it before reading or writing one of them.
struct RunParameters {
  std::mutex mutex;
  // GetDataDynlibFilename reads a slot into a buffer of the same 260 bytes, so widening only this
  // side would shorten the names scripts get.
  char dataLibraries[kDataLibrarySlots][260] = {};
  int runMode = 0;
  int benchmarkDuration = 0;
  int width = 0;
  int height = 0;
  char antialiasing[128] = "Off";
  float tessOuter = 0.0f;
  float tessInner = 0.0f;
  char descriptor[256] = {};
  int memTestSize = 0;
  int displayScore = 0;
  char codename[64] = {};
  int stopDemo = 0;
  int benchmarkCompleted = 0;
  int score[4] = {0, 0, 0, 0};
};

// The function-local static is built on the first call, and C++ makes that thread-safe even if two
// threads arrive together. The reference comes back unlocked; the caller takes the mutex.
RunParameters &Store() {
  static RunParameters store;
  return store;
}

// Copies `text` out under the store's lock; returns its full length.
int CopyOut(const char *text, char *out, int size) {
  // A null buffer or a size of zero or less skips the copy, so a caller can ask for the length
  // alone. With a stored text of 9 bytes and a size of 8, the result 9 tells the caller that 10
  // bytes are needed, terminator included. No lock is taken here: the caller must hold it whenever
  // `text` points into the store.
  if (out != nullptr && size > 0)
    CopyUtf8Bounded(out, size, text);
  return static_cast<int>(std::strlen(text));
}

}  // namespace

extern "C" {

void qel_app_set_data_dynlib_filename(const char *fileName, int slot) {
  if (slot < 0 || slot >= kDataLibrarySlots)
    return;
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  CopyUtf8Bounded(s.dataLibraries[slot], sizeof s.dataLibraries[slot], fileName);
}

int qel_app_get_data_dynlib_filename(int slot, char *out, int size) {
  // No stored field is read for a bad slot, so this path needs no lock.
  if (slot < 0 || slot >= kDataLibrarySlots)
    return CopyOut("", out, size);
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  // The result is computed before the guard is destroyed, so the copied text and the returned
  // length belong to the same stored name.
  return CopyOut(s.dataLibraries[slot], out, size);
}

void qel_app_set_run_mode(int mode) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.runMode = mode;
}

int qel_app_get_run_mode() {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.runMode;
}

void qel_app_set_benchmark_duration(int milliseconds) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.benchmarkDuration = milliseconds;
}

int qel_app_get_benchmark_duration() {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.benchmarkDuration;
}

void qel_app_set_benchmark_params(int width, int height, const char *antialiasing) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  // All three values change under one lock hold, so a reader cannot see a new width beside an old
  // height.
  s.width = width;
  s.height = height;
  CopyUtf8Bounded(s.antialiasing, sizeof s.antialiasing, antialiasing);
}

void qel_app_get_benchmark_params(int *width, int *height, char *antialiasing, int size) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  if (width)
    *width = s.width;
  if (height)
    *height = s.height;
  // The length is not passed on; a caller needs a buffer as large as the 128-byte field to be sure
  // of the whole name.
  CopyOut(s.antialiasing, antialiasing, size);
}

void qel_app_set_tessellation_levels(float outer, float inner) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.tessOuter = outer;
  s.tessInner = inner;
}

void qel_app_get_tessellation_levels(float *outer, float *inner) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  if (outer)
    *outer = s.tessOuter;
  if (inner)
    *inner = s.tessInner;
}

void qel_app_set_descriptor(const char *descriptor) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  CopyUtf8Bounded(s.descriptor, sizeof s.descriptor, descriptor);
}

int qel_app_get_descriptor(char *out, int size) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  return CopyOut(s.descriptor, out, size);
}

void qel_app_set_mem_test_size(int megabytes) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.memTestSize = megabytes;
}

int qel_app_get_mem_test_size() {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.memTestSize;
}

void qel_app_set_benchmark_display_score_state(int state) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  s.displayScore = state;
}

int qel_app_get_benchmark_display_score_state() {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.displayScore;
}

void qel_app_set_gpu_monitoring_app_codename(const char *codename) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  CopyUtf8Bounded(s.codename, sizeof s.codename, codename);
}

int qel_app_get_gpu_monitoring_app_codename(char *out, int size) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  return CopyOut(s.codename, out, size);
}

void qel_app_set_stop_demo_state(int state) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  // Reading the flag does not clear it: once a script's stop_demo has stored 1, it stays until
  // another setter call replaces it.
  s.stopDemo = state;
}

int qel_app_get_stop_demo_state() {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.stopDemo;
}

void qel_app_set_benchmark_completed_state(int state) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  // The flag and the score are stored under separate lock holds. A reader that waits for this flag
  // and then fetches the score gets the final numbers only if they were stored before the flag was
  // set.
  s.benchmarkCompleted = state;
}

int qel_app_is_benchmark_completed() {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  return s.benchmarkCompleted;
}

void qel_app_set_benchmark_score(int score, int averageFps, int minimumFps, int maximumFps) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  // The getter reads the same fixed order: score, average, minimum, maximum.
  s.score[0] = score;
  s.score[1] = averageFps;
  s.score[2] = minimumFps;
  s.score[3] = maximumFps;
}

void qel_app_get_benchmark_score(int *score, int *averageFps, int *minimumFps, int *maximumFps) {
  RunParameters &s = Store();
  std::lock_guard<std::mutex> hold(s.mutex);
  if (score)
    *score = s.score[0];
  if (averageFps)
    *averageFps = s.score[1];
  if (minimumFps)
    *minimumFps = s.score[2];
  if (maximumFps)
    *maximumFps = s.score[3];
}

}  // extern "C"
