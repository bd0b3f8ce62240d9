/*
 * Range and character checks for the score server settings; SendScoreSubmission needs all of them
 * to pass before it builds a record.
 */
#include "score_server.h"

#include <cstring>

bool IsValidScoreServerScheme(const char *scheme) {
  return scheme != nullptr && (std::strcmp(scheme, kScoreServerHttp) == 0 || std::strcmp(scheme, kScoreServerHttps) == 0);
}

bool IsValidScoreServerHost(const char *host) {
  if (host == nullptr)
    return false;
  const std::size_t length = std::strlen(host);
  if (length == 0 || length > 255)
    return false;
  for (const char *c = host; *c != '\0'; ++c) {
    const bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                    *c == '-' || *c == '.';
    if (!ok)
      return false;
  }
  return true;
}

// The wide parameter lets a value be tested before it is narrowed: 65979 fails here instead of
// wrapping to 443.
bool IsValidScoreServerPort(long long port) { return port >= 1 && port <= 65535; }

bool IsValidScrambleKey(long long key) { return key >= 0 && key <= 255; }
