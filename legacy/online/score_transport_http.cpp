// Plain-http transport over WinSock.
#include "score_transport.h"

#include "submit_record.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

void LogOnline(OnlineLog log, const char *format, ...) {
  if (log == nullptr)
    return;
  // A longer line is cut to 511 characters; vsnprintf still terminates it.
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  log(line);
}

namespace {

using Clock = std::chrono::steady_clock;

// WinSock started for the lifetime of the object (counted by the system,
// so each user starts and ends its own).
class WinSockSession {
public:
  // Asks for WinSock 2.2. The result is kept because only a successful start may be paired with
  // WSACleanup.
  WinSockSession() {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }
  ~WinSockSession() {
    if (started_)
      WSACleanup();
  }
  // A copy would call WSACleanup twice for one start.
  WinSockSession(const WinSockSession &) = delete;
  WinSockSession &operator=(const WinSockSession &) = delete;
  bool started() const { return started_; }

private:
  bool started_ = false;
};

// Owns one socket and closes it on every return path. It may hold INVALID_SOCKET, which is how
// HttpGetPlain sees that creation failed.
class Socket {
public:
  explicit Socket(SOCKET s) : s_(s) {}
  ~Socket() {
    if (s_ != INVALID_SOCKET)
      closesocket(s_);
  }
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;
  SOCKET get() const { return s_; }

private:
  SOCKET s_;
};

// getaddrinfo has no timeout of its own: it runs on a helper thread, and a
// caller that stops waiting leaves the thread to finish alone (the shared
// record outlives whichever side ends last).
struct Resolution {
  std::mutex mutex;
  std::condition_variable done;
  // Separate from `found`, so that a failed lookup also ends the wait at once.
  bool finished = false;
  bool found = false;
  sockaddr_in address = {};
};

// Looks the host up on a detached thread and waits at most timeoutMs for it. `address` is usable
// only when the result is true.
bool ResolveIPv4(const std::string &host, int port, int timeoutMs, sockaddr_in &address) {
  auto shared = std::make_shared<Resolution>();
  try {
    // Host and port are captured by value: after a timeout the caller's strings may be gone while
    // the lookup still runs.
    std::thread([shared, host, port] {
      // The thread needs its own session, because the caller's may end before getaddrinfo returns.
      WinSockSession session;
      addrinfo hints = {};
      // IPv4 only, to match the sockaddr_in copied below and the AF_INET socket that connects to
      // it.
      hints.ai_family = AF_INET;
      hints.ai_socktype = SOCK_STREAM;
      hints.ai_protocol = IPPROTO_TCP;
      addrinfo *result = nullptr;
      const std::string service = std::to_string(port);
      const bool ok = session.started() && getaddrinfo(host.c_str(), service.c_str(), &hints, &result) == 0 &&
                      result != nullptr && result->ai_addrlen >= sizeof(sockaddr_in);
      // Locked only after the slow lookup; holding the mutex during it would keep the caller from
      // returning at its timeout.
      std::lock_guard<std::mutex> lock(shared->mutex);
      if (ok)
        std::memcpy(&shared->address, result->ai_addr, sizeof(sockaddr_in));
      if (result != nullptr)
        freeaddrinfo(result);
      shared->found = ok;
      shared->finished = true;
      shared->done.notify_all();
    }).detach();
  } catch (const std::system_error &) {
    // The helper thread could not be started, which counts as a failed lookup.
    return false;
  }
  std::unique_lock<std::mutex> lock(shared->mutex);
  // The predicate covers a lookup that finished before the wait began, and spurious wake-ups.
  if (!shared->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return shared->finished; }))
    return false;
  address = shared->address;
  return shared->found;
}

// Milliseconds left until `deadline` (0 when past).
long RemainingMs(Clock::time_point deadline) {
  // The cast drops fractions: 0.9 ms left gives 0, with which select polls once and returns.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<long>(left) : 0;
}

// Waits until the socket is writable (forWrite) or readable; false on a
// timeout or an error.
bool WaitSocket(SOCKET s, bool forWrite, long timeoutMs) {
  fd_set set, errors;
  FD_ZERO(&set);
  FD_ZERO(&errors);
  FD_SET(s, &set);
  // WinSock reports a failed non-blocking connect in the error set, so watching it ends the wait
  // early instead of at the timeout.
  FD_SET(s, &errors);
  timeval tv;
  // 2500 ms becomes 2 s and 500000 us.
  tv.tv_sec = timeoutMs / 1000;
  tv.tv_usec = (timeoutMs % 1000) * 1000;
  // WinSock ignores the first argument.
  const int ready = select(0, forWrite ? nullptr : &set, forWrite ? &set : nullptr, &errors, &tv);
  // When only the error set fired, `set` no longer holds the socket and the result is false.
  return ready > 0 && FD_ISSET(s, &set);
}

// Needs a non-blocking socket: connect then returns at once with WSAEWOULDBLOCK and the wait below
// sets the limit. On a blocking one timeoutMs would have no effect.
bool ConnectWithin(SOCKET s, const sockaddr_in &address, int timeoutMs) {
  if (connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
    return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK)
    return false;
  if (!WaitSocket(s, true, timeoutMs))
    return false;
  // SO_ERROR holds the outcome of the finished attempt; 0 means connected.
  int error = 0;
  int length = sizeof error;
  return getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &length) == 0 && error == 0;
}

bool SendAllWithin(SOCKET s, const std::string &data, int timeoutMs) {
  // One deadline for the whole request: each wait gets only what is left, so many small sends
  // cannot stretch the limit.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::size_t sent = 0;
  while (sent < data.size()) {
    if (!WaitSocket(s, true, RemainingMs(deadline)))
      return false;
    // At most 64 KiB a time, which also keeps the size within send's int parameter.
    const int chunk = static_cast<int>(std::min<std::size_t>(data.size() - sent, 1 << 16));
    const int n = send(s, data.data() + sent, chunk, 0);
    if (n == SOCKET_ERROR) {
      // The buffer filled up again after select: wait once more, still under the same deadline.
      if (WSAGetLastError() == WSAEWOULDBLOCK)
        continue;
      return false;
    }
    // send may take only part of the chunk; the next round goes on from there.
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads until the server closes the connection, kSubmitReplyMax bytes have
// come, an error, or the deadline. What came is kept in every case.
void ReceiveWithin(SOCKET s, int timeoutMs, std::string &text) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[kSubmitReplyMax];
  while (text.size() < kSubmitReplyMax) {
    if (!WaitSocket(s, false, RemainingMs(deadline)))
      return;
    // With 4000 bytes held, room is 95, so the text never exceeds kSubmitReplyMax.
    const int room = static_cast<int>(std::min(sizeof buffer, kSubmitReplyMax - text.size()));
    const int n = recv(s, buffer, room, 0);
    if (n == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK)
      continue;
    // 0 is the server closing the connection, the normal end of a reply; a negative value is an
    // error.
    if (n <= 0)
      return;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool HttpGetPlain(const ScoreServer &server, const std::string &request, const SubmitTimeouts &timeouts,
                  OnlineLog log, ScoreReply &reply) {
  reply = ScoreReply();
  // Declared before the socket so that it is destroyed after it: closesocket must run before
  // WSACleanup.
  WinSockSession session;
  if (!session.started()) {
    LogOnline(log, "ERROR - socket initialization failed (A).");
    return false;
  }
  sockaddr_in address;
  if (!ResolveIPv4(server.host, server.port, timeouts.resolveMs, address)) {
    LogOnline(log, "ERROR - socket initialization failed (B).");
    return false;
  }
  Socket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  // Every time limit below relies on non-blocking mode; otherwise connect, send or recv could
  // block past it.
  u_long nonBlocking = 1;
  if (s.get() == INVALID_SOCKET || ioctlsocket(s.get(), FIONBIO, &nonBlocking) != 0) {
    LogOnline(log, "ERROR - socket initialization failed (C).");
    return false;
  }
  if (!ConnectWithin(s.get(), address, timeouts.connectMs)) {
    LogOnline(log, "ERROR - unable to connect to score server.");
    return false;
  }
  if (!SendAllWithin(s.get(), request, timeouts.sendMs)) {
    LogOnline(log, "ERROR - unable to send data to score server.");
    return false;
  }
  ReceiveWithin(s.get(), timeouts.receiveMs, reply.text);
  // A reply cut short by the deadline still counts; only one without a single byte is a failure.
  if (reply.text.empty()) {
    LogOnline(log, "ERROR - no reply from score server.");
    return false;
  }
  // An unreadable status line gives 0 and still returns true; SendScoreSubmission then refuses it
  // as outside 200 to 299.
  reply.status = ParseHttpStatus(reply.text.data(), reply.text.size());
  return true;
}
