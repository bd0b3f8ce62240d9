// The kernel's trace log.

#include "qel3d_kernel.h"
#include "text_fields.h"

#include <windows.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace qel3d {

namespace {

// Writes timestamped lines to a file, to stdout or to both. The printf-style calls format into a
// local buffer and pass the text to trace, which decides whether a line is queued, dropped or
// written. Until the first successful open, lines collect in a bounded queue, and that open
// replays them. One mutex guards the whole state, and GetKernelLogPtr supplies the shared
// instance.
const int kMaxText = 4096;         // formatted text, terminator included
const size_t kMaxPendingLines = 256;

// Relies on kTraceError being the lowest value and kTraceDebug the highest; a larger number means
// more detail.
int ClampLevel(int level) { return level < kTraceError ? kTraceError : level > kTraceDebug ? kTraceDebug : level; }

const char *LevelName(int level) {
  switch (level) {
    case kTraceError: return "ERROR";
    case kTraceWarning: return "WARNING";
    case kTraceInfo: return "INFO";
    default: return "DEBUG";
  }
}

struct PendingLine {
  int level;
  std::string text;  // the whole line, prefix and line end included
};

struct LogState {
  std::mutex mutex;
  FILE *file = nullptr;
  int level = kTraceInfo;
  bool terminal = false;
  // Set by the first successful open and not cleared by close, so queueing does not start again
  // later.
  bool everOpened = false;
  std::vector<PendingLine> pending;  // lines before the first open
};

LogState &State(void *impl) { return *static_cast<LogState *>(impl); }

// "2026-12-17 04:44:09 [INFO] text\r\n" into `line`.
void FormatLine(int level, const char *text, std::string &line) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%04u-%02u-%02u %02u:%02u:%02u [%s] ", now.wYear, now.wMonth, now.wDay,
                now.wHour, now.wMinute, now.wSecond, LevelName(level));
  line = prefix;
  line += text;
  line += "\r\n";
}

// The caller must hold the mutex. Flushing after each line keeps the output current even if the
// process dies soon after.
void WriteLocked(LogState &state, const std::string &line) {
  if (state.file != nullptr) {
    std::fwrite(line.data(), 1, line.size(), state.file);
    std::fflush(state.file);
  }
  if (state.terminal) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace

Log::Log() : impl_(new LogState) {}

Log::~Log() {
  close();
  delete &State(impl_);
}

bool Log::open(const char *path, int level) {
  LogState &state = State(impl_);
  std::lock_guard<std::mutex> hold(state.mutex);
  // An earlier file is closed before the path is looked at, so a null path closes the log, sets
  // the level and returns false.
  if (state.file != nullptr) {
    std::fclose(state.file);
    state.file = nullptr;
  }
  state.level = ClampLevel(level);
  if (path == nullptr)
    return false;
  // Binary: each line carries its own CR LF.
  state.file = std::fopen(path, "wb");
  if (state.file == nullptr)
    return false;
  if (!state.everOpened) {
    state.everOpened = true;
    // The level was not yet settled when these lines were queued, so they are filtered now. They
    // also go to the terminal if it is on.
    for (const PendingLine &pending : state.pending) {
      if (pending.level <= state.level)
        WriteLocked(state, pending.text);
    }
    state.pending.clear();
    state.pending.shrink_to_fit();
  }
  return true;
}

void Log::close() {
  LogState &state = State(impl_);
  std::lock_guard<std::mutex> hold(state.mutex);
  if (state.file != nullptr) {
    std::fclose(state.file);
    state.file = nullptr;
  }
}

bool Log::is_open() const {
  LogState &state = State(impl_);
  std::lock_guard<std::mutex> hold(state.mutex);
  return state.file != nullptr;
}

void Log::set_level(int level) {
  LogState &state = State(impl_);
  std::lock_guard<std::mutex> hold(state.mutex);
  state.level = ClampLevel(level);
}

int Log::get_level() const {
  LogState &state = State(impl_);
  std::lock_guard<std::mutex> hold(state.mutex);
  return state.level;
}

void Log::set_terminal(bool on) {
  LogState &state = State(impl_);
  std::lock_guard<std::mutex> hold(state.mutex);
  state.terminal = on;
}

void Log::tracef(int level, const char *format, ...) {
  va_list args;
  va_start(args, format);
  vtracef(level, format, args);
  va_end(args);
}

void Log::vtracef(int level, const char *format, va_list args) {
  if (format == nullptr)
    return;
  // Formatting happens before the lock is taken; trace then locks once, as the mutex is not
  // recursive.
  char text[kMaxText];
  const int written = std::vsnprintf(text, sizeof text, format, args);
  if (written < 0)
    return;
  // vsnprintf cuts at a byte: drop a last character that lost its tail.
  if (written >= kMaxText)
    DropIncompleteUtf8Tail(text, kMaxText - 1);
  trace(level, text);
}

void Log::trace(int level, const char *text) {
  if (text == nullptr)
    return;
  level = ClampLevel(level);
  LogState &state = State(impl_);
  std::lock_guard<std::mutex> hold(state.mutex);
  // Queued lines skip the level test and do not reach the terminal yet. Once 256 are waiting,
  // later ones go to the terminal if it is on and the level allows, or are dropped.
  const bool keep = !state.everOpened && state.pending.size() < kMaxPendingLines;
  if (!keep && (state.file == nullptr && !state.terminal))
    return;
  if (!keep && level > state.level)
    return;
  std::string line;
  // Stamped under the lock, so lines are written in the order of their stamps, and a queued line
  // keeps the time of its trace call.
  FormatLine(level, text, line);
  if (keep) {
    state.pending.push_back({level, line});
    return;
  }
  WriteLocked(state, line);
}

Log *GetKernelLogPtr() {
  // Built on first use and never destroyed: plug-ins and threads may still
  // trace while the process shuts down.
  static Log *log = new Log;
  return log;
}

}  // namespace qel3d
