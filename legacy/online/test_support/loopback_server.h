// A one-connection TCP server on 127.0.0.1 for the submission tests: it
// accepts one client, keeps what the client sends (up to the end of the
// request header, or until the client stops sending), then answers as told.
// Every wait is bounded; the destructor closes everything and joins.
#pragma once

#include <winsock2.h>
#include <ws2tcpip.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class LoopbackServer {
public:
  enum class Mode {
    kReply,       // send `reply`, then close
    kNeverAnswer, // read the request, then keep the connection open and silent
    kCloseAfterRead,
    kTrickle,     // send `reply` one byte every 100 ms, until done or stopped
  };

  LoopbackServer(Mode mode, std::string reply = std::string()) : mode_(mode), reply_(std::move(reply)) {
    WSADATA data;
    started_ = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;  // any free port
    int length = sizeof address;
    if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~LoopbackServer() {
    stop_ = true;
    if (thread_.joinable())
      thread_.join();
    if (listener_ != INVALID_SOCKET)
      closesocket(listener_);
    if (started_)
      WSACleanup();
  }

  int port() const { return port_; }
  // Bytes of the reply sent so far (kTrickle).
  std::size_t trickled() const { return trickled_; }
  // What the client sent; valid once the client's call has returned.
  std::string received() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    return received_;
  }

private:
  static constexpr int kLimitMs = 15000;  // nothing here waits longer

  static bool Readable(SOCKET s, int ms) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv = {ms / 1000, (ms % 1000) * 1000};
    return select(0, &set, nullptr, nullptr, &tv) > 0;
  }

  void Serve() {
    const auto start = std::chrono::steady_clock::now();
    auto elapsedMs = [&] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    while (!stop_ && elapsedMs() < kLimitMs && !Readable(listener_, 50)) {
    }
    if (stop_ || elapsedMs() >= kLimitMs)
      return;
    SOCKET client = accept(listener_, nullptr, nullptr);
    if (client == INVALID_SOCKET)
      return;
    // The request: until its header ends, the client goes quiet or closes.
    // The first bytes may take a while (a TLS client sets itself up after
    // connecting); after them, half a second of silence ends the request.
    char buffer[4096];
    while (received_.find("\r\n\r\n") == std::string::npos && elapsedMs() < kLimitMs &&
           Readable(client, received_.empty() ? 5000 : 500)) {
      const int n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0)
        break;
      received_.append(buffer, static_cast<std::size_t>(n));
    }
    if (mode_ == Mode::kReply)
      send(client, reply_.data(), static_cast<int>(reply_.size()), 0);
    for (std::size_t i = 0; mode_ == Mode::kTrickle && i < reply_.size() && !stop_ && elapsedMs() < kLimitMs; ++i) {
      if (send(client, &reply_[i], 1, 0) != 1)
        break;
      trickled_ = i + 1;
      Sleep(100);
    }
    if (mode_ == Mode::kNeverAnswer)
      while (!stop_ && elapsedMs() < kLimitMs)
        Sleep(20);
    shutdown(client, SD_BOTH);
    closesocket(client);
  }

  Mode mode_;
  std::string reply_;
  bool started_ = false;
  SOCKET listener_ = INVALID_SOCKET;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> trickled_{0};
  std::string received_;
  std::thread thread_;
};
