// The online score record and the request that carries it, built from plain
// values so that every byte can be checked without a network.
//
// The record is one text of 44 fields joined by '|': the run (API, score,
// variant, details, size, fullscreen, duration), the user's nickname,
// e-mail and password, the machine's facts and up to four GPUs. It is
// scrambled byte by byte with the server's one-byte key, sent in
// hexadecimal with a checksum, and the server answers with the submission's
// id between square brackets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kSubmitRecordVersion = 256;
constexpr int kSubmitRecordSize = 2048;  // terminator included
constexpr int kSubmitMaxGpus = 4;
// Longest texts kept of the fields (characters, before sanitising).
constexpr int kSubmitUserFieldMax = 31;   // nickname, e-mail, password
constexpr int kSubmitDriverFieldMax = 127;
constexpr int kSubmitSystemFieldMax = 255;  // OpenGL texts, CPU, OS
constexpr char kSubmitPath[] = "/vexa_emberon/submit_221.php";
constexpr char kNoAdapterMac[] = "00-00-00-00-00-00";

// One GPU of the machine, its peaks already truncated to integers.
struct SubmitGpu {
  int vendorId = 0, deviceId = 0, subVendorId = 0, subSystemId = 0;
  int coreClockMax = 0, memoryClockMax = 0, powerPercentMax = 0;
  int temperatureStart = 0, temperatureMax = 0, loadMax = 0;
};

// Everything the record is made of. Texts are never null.
struct SubmissionInputs {
  // After a 3D test: its API code (2, 3 or 4), frame-count score, id and
  // score-parameter text. Otherwise a burn-in or Zelbench run.
  bool after3DTest = false;
  int testApiCode = 0;
  int testScore = 0;
  int testId = 0;
  std::string testScoreParams;
  // Burn-in or Zelbench run.
  int api3d = 0;
  int score = 0;
  int zelbenchPreset = 0;
  // Zelbench partial scores and rates (truncated): graphics, PhysX and
  // combined score, graphics average FPS, PhysX average FPS and SPS,
  // combined average FPS and SPS.
  int zelGraphicsScore = 0, zelPhysxScore = 0, zelCombinedScore = 0;
  int zelGraphicsAvgFps = 0, zelPhysxAvgFps = 0, zelPhysxAvgSps = 0;
  int zelCombinedAvgFps = 0, zelCombinedAvgSps = 0;
  int avgFpsShown = 0, minFps = 0, maxFps = 0;
  // Both.
  int width = 0, height = 0;
  bool fullscreen = false;
  int maxTimeMs = 0;
  // The form, as typed (the password is never logged).
  std::string nickname, email, password;
  // The machine.
  std::string adapterMac = kNoAdapterMac;
  bool primaryIsNvidia = false;
  std::string driverVersion;   // registry text of the primary driver
  int nvDriverVersion = 0;     // x 100
  std::string nvDriverBranch;
  std::string driverDescription;
  std::string glVersion, glRenderer;
  int physxVersion = 0;
  bool physxOnGpu = false;
  int systemMemoryMb = 0;
  int cpuSpeedMhz = 0;
  std::string cpuName, osName;
  int primaryVendorId = 0, primaryDeviceId = 0;
  // The GPU table (any number of records; the first four are sent).
  bool hasGpuTable = false;
  const SubmitGpu *gpus = nullptr;
  int gpuCount = 0;
};

// Keeps, of the first maxLength characters of a non-empty text, only a-z,
// A-Z, 0-9, blank, '#', '-', '.', '/' and '@'; an empty (or null) text
// becomes "NULL". `out` holds at least maxLength + 1 bytes and at least 5;
// it is always terminated.
void SanitizeSubmitField(const char *text, int maxLength, char *out);

// The record text. The password field is filled only when `withPassword`
// (the request travels over TLS); otherwise it is empty. False (and an
// empty text) when the record would not fit its 2048 bytes.
bool BuildSubmitRecord(const SubmissionInputs &inputs, bool withPassword, std::string &record);

// Scrambles the record for the request: every byte XOR key as two upper-case
// hexadecimal digits. `checksum` is the 32-bit sum of the original bytes.
std::string ScrambleSubmitRecord(const std::string &record, unsigned char key, uint32_t &checksum);

// The request target "/vexa_emberon/submit_221.php?d=<hex>&s=<checksum>".
std::string SubmitRequestTarget(const std::string &scrambledHex, uint32_t checksum);

// The User-Agent and Referer value "VexaEmberon_v2.5.6_Build_<date>_at_<time>".
std::string SubmitUserAgent();

// The whole plain-HTTP GET request: request line, Host (with ":port" when
// the port is not 80), User-Agent, Referer, "Connection: close", blank line.
std::string FormatSubmitRequest(const std::string &target, const std::string &host, int port);

// The HTTP status code of a reply's status line ("HTTP/1.x NNN ..."), or 0
// when the reply does not start with one.
int ParseHttpStatus(const char *reply, std::size_t length);

// Copies the text after the first '[' up to the next ']' into id[idSize]
// (cut to idSize - 1 characters, always terminated). Without a '[' followed
// later by ']' the id is empty and false is returned.
bool ExtractSubmissionId(const char *reply, std::size_t length, char *id, std::size_t idSize);
