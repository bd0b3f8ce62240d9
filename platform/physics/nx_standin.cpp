/*
 * Turns three environment texts into settings and lets a process-wide override take their place.
 * While an override is set, callers get a copy of it; otherwise the environment is read and parsed
 * anew on each call, so nothing parsed is cached. One mutex guards the override and its flag.
 */
#include "nx_standin.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace physics {
namespace {

std::mutex g_mutex;
bool g_overridden = false;
NxStandInSettings g_settings;

bool ParseNumber(const char *text, unsigned long long max, unsigned long long *value) {
  if (!text || !*text) return false;
  // strtoull alone would skip leading spaces, accept a sign and stop at the first non-digit: "-1"
  // would wrap to the largest value and "8x" would give 8.
  for (const char *c = text; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  // strtoull sets errno on overflow but does not clear it on success. The seed's max equals the
  // overflow result, so only errno catches that case.
  errno = 0;
  const unsigned long long v = std::strtoull(text, nullptr, 10);
  if (errno != 0 || v > max) return false;
  *value = v;
  return true;
}

void Note(std::string *error, const std::string &what) {
  if (!error) return;
  if (!error->empty()) *error += "; ";
  *error += what;
}

}  // namespace

NxStandInSettings ParseNxStandIn(const char *hardware, const char *fail, const char *seed,
                                 std::string *error) {
  NxStandInSettings s;
  unsigned long long v = 0;
  if (hardware) {
    if (ParseNumber(hardware, 16, &v))
      s.hardwareUnits = static_cast<int>(v);
    else
      Note(error, std::string(kNxHardwareVariable) + ": not a count of 0..16");
  }
  if (seed) {
    if (ParseNumber(seed, ~0ull, &v))
      s.seed = v;
    else
      Note(error, std::string(kNxSeedVariable) + ": not a number");
  }
  if (fail) {
    const char *p = fail;
    while (*p) {
      // "sdk,,hw_scene" yields "sdk", an empty word that is skipped, and "hw_scene". Matching is
      // exact, so a space after a comma makes the word unknown.
      const char *end = std::strchr(p, ',');
      const std::string word(p, end ? end - p : std::strlen(p));
      if (word == "sdk")
        s.failSdkCreation = true;
      else if (word == "cooking")
        s.failCookingLib = true;
      else if (word == "hw_scene")
        s.failHardwareScenes = true;
      else if (word == "sw_scene")
        s.failSoftwareScenes = true;
      else if (!word.empty())
        Note(error, std::string(kNxFailVariable) + ": unknown failure \"" + word + "\"");
      if (!end) break;
      p = end + 1;
    }
  }
  return s;
}

NxStandInSettings CurrentNxStandIn() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_overridden) return g_settings;
  }
  // Runs after the lock is released; no error string is passed, so bad values silently keep their
  // defaults.
  return ParseNxStandIn(std::getenv(kNxHardwareVariable), std::getenv(kNxFailVariable),
                        std::getenv(kNxSeedVariable));
}

void SetNxStandIn(const NxStandInSettings &settings) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_settings = settings;
  g_overridden = true;
}

void ResetNxStandIn() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // g_settings keeps its old value, which is not read again until SetNxStandIn replaces it.
  g_overridden = false;
}

}  // namespace physics
