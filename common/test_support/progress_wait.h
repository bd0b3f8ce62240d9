// Waits in tests end on what they wait for (a frame, a log line, a file, a
// program's end), never on a guess of seconds: a machine whose cores are all
// busy with other work makes them longer, not failed. What bounds a wait is
// a hang: no progress for kStallMs, or kHangMs in all. Header-only; for
// GoogleTest programs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

namespace test_support {

// No progress for this long is a hang: longer than any one step of a run
// takes (a shader compile, one heavy frame on the software rasteriser) on a
// machine where other work keeps every core busy.
constexpr DWORD kStallMs = 4 * 60 * 1000;
// The most any one wait takes, progress or not: only a run that never ends
// (a loop that keeps changing what is watched) gets there. CTest's limit of
// a case lies above it, so that the wait reports first and says what it
// waited for.
constexpr DWORD kHangMs = 20 * 60 * 1000;

// The bound of one wait. Call goOn() each time round its loop with a value
// that changes while the awaited work advances (frames drawn, a log's
// length), or with none where there is no such value; false ends the wait,
// and why() says what was awaited and how the wait ended.
class Patience {
public:
  explicit Patience(std::string what, DWORD stallMs = kStallMs)
      : what_(std::move(what)), stallMs_(stallMs), start_(GetTickCount()), changed_(start_) {}

  bool goOn(uint64_t progress) {
    const DWORD now = GetTickCount();
    if (!seen_ || progress != last_) {
      seen_ = true;
      last_ = progress;
      changed_ = now;
    }
    if (now - changed_ >= stallMs_) {
      why_ = "gave up waiting for " + what_ + ": no progress for " + std::to_string((now - changed_) / 1000) +
             " s (progress value " + std::to_string(last_) + ")";
      return false;
    }
    return goOn();
  }
  bool goOn() {
    const DWORD waited = GetTickCount() - start_;
    if (waited >= kHangMs) {
      why_ = "gave up waiting for " + what_ + " after " + std::to_string(waited / 1000) + " s";
      return false;
    }
    return true;
  }
  // Milliseconds since the wait began.
  DWORD elapsedMs() const { return GetTickCount() - start_; }
  const std::string &why() const { return why_; }

private:
  std::string what_;
  DWORD stallMs_;
  DWORD start_;
  DWORD changed_;
  bool seen_ = false;
  uint64_t last_ = 0;
  std::string why_;
};

// Polls `done` every `pollMs` until it is true, while `progress()` keeps
// changing (see Patience). The failure says what was awaited.
template <class Done, class Progress, class = std::enable_if_t<std::is_invocable_v<Progress>>>
::testing::AssertionResult WaitUntil(const std::string &what, Done done, Progress progress, DWORD pollMs = 50) {
  Patience patience(what);
  while (!done()) {
    if (!patience.goOn(static_cast<uint64_t>(progress()))) return ::testing::AssertionFailure() << patience.why();
    Sleep(pollMs);
  }
  return ::testing::AssertionSuccess();
}

// The same without a sign of progress: only the hang bound ends it.
template <class Done>
::testing::AssertionResult WaitUntil(const std::string &what, Done done, DWORD pollMs = 50) {
  Patience patience(what);
  while (!done()) {
    if (!patience.goOn()) return ::testing::AssertionFailure() << patience.why();
    Sleep(pollMs);
  }
  return ::testing::AssertionSuccess();
}

// A file's size in bytes (0 when it is missing): a log's growth as progress.
inline uint64_t FileSize(const std::string &path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace test_support
