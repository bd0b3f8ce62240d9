// Where scores are submitted: the score server's address and the one-byte
// key that scrambles the record, shared with the server. These are settings
// (startup_options.xml) whose defaults are the same for every user.
#pragma once

#include <string>

// Schemes of the score server. Only https carries the account password
// (see SendScoreSubmission).
constexpr char kScoreServerHttps[] = "https";
constexpr char kScoreServerHttp[] = "http";

struct ScoreServer {
  std::string scheme = kScoreServerHttps;
  std::string host = "scores.vexa-emberon.example";
  int port = 443;
  int key = 0x5A;  // XOR key of the record's bytes, 0 .. 255
};

// True for "http" and "https" (lower case, as the settings file writes them).
bool IsValidScoreServerScheme(const char *scheme);
// A host name or address: 1 to 255 characters of letters, digits, '-', '.'
// (no blanks, slashes, colons or user parts that could reshape the request).
bool IsValidScoreServerHost(const char *host);
bool IsValidScoreServerPort(long long port);  // 1 .. 65535
bool IsValidScrambleKey(long long key);       // 0 .. 255

inline bool IsHttpsScoreServer(const ScoreServer &server) { return server.scheme == kScoreServerHttps; }
