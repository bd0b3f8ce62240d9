// The two ways a submission reaches the score server. Both are bounded in
// time at every step and release every socket or handle on every path.
//
// - Plain http: WinSock, one GET request written whole, the reply read until
//   the server closes the connection (or 4095 bytes, or the receive time).
// - https: WinHTTP with its certificate checks left on and redirects
//   refused; the only way the account password may leave the machine.
//
// Runs on the caller's thread (the UI thread for the result dialog), which
// blocks for at most the sum of the step timeouts.
#pragma once

#include "score_server.h"

#include <string>

// Milliseconds each network step may take.
struct SubmitTimeouts {
  int resolveMs = 5000;
  int connectMs = 5000;
  int sendMs = 5000;
  int receiveMs = 10000;  // from the end of the request to the end of the reply
};

// Receives one log line (no line end); null drops the lines. Never passed
// the record, the request or the password.
using OnlineLog = void (*)(const char *line);

// Largest reply kept, in bytes; the rest is not read.
constexpr std::size_t kSubmitReplyMax = 4095;

struct ScoreReply {
  int status = 0;     // HTTP status code; 0 when none could be read
  std::string text;   // what was received (headers and body for plain http, the body for https)
};

// Sends `request` (a whole HTTP request) to server.host:server.port over
// plain TCP. False, with the failing step logged, when the server could not
// be reached or nothing came back in time.
bool HttpGetPlain(const ScoreServer &server, const std::string &request, const SubmitTimeouts &timeouts,
                  OnlineLog log, ScoreReply &reply);

// GET `target` from https://server.host:server.port with the given
// User-Agent and Referer. False, with the failing step logged, on any
// network or certificate failure.
bool HttpGetTls(const ScoreServer &server, const std::string &target, const std::string &agent,
                const SubmitTimeouts &timeouts, OnlineLog log, ScoreReply &reply);

// Formats one line for `log` (printf style); a null log formats nothing.
void LogOnline(OnlineLog log, const char *format, ...) __attribute__((format(gnu_printf, 2, 3)));
