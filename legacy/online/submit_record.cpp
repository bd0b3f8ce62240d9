/*
 * Turns a submission's inputs into the text the score server receives, and reads status and id out
 * of its reply. The record is a row of fields joined by '|', with typed and system texts sanitised
 * first. It is then scrambled into hexadecimal while its checksum is taken, and both go into the
 * query of the request target. The functions share no state; each works on its arguments alone.
 */
#include "submit_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// '|' is not in the set, so a sanitised field cannot add a separator and shift the fields after
// it.
bool IsSubmitFieldChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '#' || c == '-' || c == '.' || c == '/' || c == '@';
}

// A sanitised field as a string; kept bounded by its own maximum.
std::string Sanitized(const std::string &text, int maxLength) {
  // Room for at least "NULL" and its terminator, which SanitizeSubmitField writes for empty text
  // whatever maxLength is.
  std::string out(static_cast<std::size_t>(std::max(maxLength, 4)) + 1, '\0');
  SanitizeSubmitField(text.c_str(), maxLength, &out[0]);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The user's form fields are sanitised only when something was typed: an
// empty edit gives an empty field, not "NULL".
std::string UserField(const std::string &typed) {
  return typed.empty() ? std::string() : Sanitized(typed, kSubmitUserFieldMax);
}

// The result is sanitised later, which drops the comma, colon and brackets: with nvDriverVersion
// 53141, "1.2, R531.41 (branch: r530)" is sent as "1.2 R531.41 branch r530".
std::string DriverText(const SubmissionInputs &in) {
  if (!in.primaryIsNvidia)
    return in.driverDescription;
  char text[512];
  std::snprintf(text, sizeof text, "%s, R%.2f (branch: %s)", in.driverVersion.c_str(),
                in.nvDriverVersion / 100.0, in.nvDriverBranch.c_str());
  return text;
}

// The details field: a finished test brings its own text, otherwise the frame rates are joined by
// '_', as in "60_45_75" for average, minimum and maximum.
std::string Details(const SubmissionInputs &in) {
  char text[256];
  if (in.after3DTest)
    return in.testScoreParams;
  // The same case in which BuildSubmitRecord sends the preset as the variant. Eleven ints of up to
  // 11 characters and ten joins need 131 characters, so `text` has room.
  if (in.api3d == 4)
    std::snprintf(text, sizeof text, "%d_%d_%d_%d_%d_%d_%d_%d_%d_%d_%d", in.avgFpsShown, in.minFps,
                  in.maxFps, in.zelGraphicsScore, in.zelPhysxScore, in.zelCombinedScore,
                  in.zelGraphicsAvgFps, in.zelPhysxAvgFps, in.zelPhysxAvgSps, in.zelCombinedAvgFps,
                  in.zelCombinedAvgSps);
  else
    std::snprintf(text, sizeof text, "%d_%d_%d", in.avgFpsShown, in.minFps, in.maxFps);
  return text;
}

// The defaults matter: they are what the record carries for a GPU slot that is not filled.
struct GpuFields {
  int vendorId = 0, deviceId = 0, subVendorId = 0, subSystemId = 0;
  char text[128] = "";
};

GpuFields GpuFieldsOf(const SubmitGpu &g) {
  GpuFields f;
  f.vendorId = g.vendorId;
  f.deviceId = g.deviceId;
  f.subVendorId = g.subVendorId;
  f.subSystemId = g.subSystemId;
  std::snprintf(f.text, sizeof f.text, "%d_%d_%d_%d_%d_%d", g.coreClockMax, g.memoryClockMax,
                g.powerPercentMax, g.temperatureStart, g.temperatureMax, g.loadMax);
  return f;
}

}  // namespace

// `out` must hold the larger of maxLength and 4, plus the terminator. Text made up only of refused
// characters gives an empty string, not "NULL".
void SanitizeSubmitField(const char *text, int maxLength, char *out) {
  if (text == nullptr || text[0] == '\0') {
    std::strcpy(out, "NULL");
    return;
  }
  int n = 0;
  // maxLength limits the characters read, not those kept: "a|b|c" with a limit of 4 gives "ab".
  for (int i = 0; i < maxLength && text[i] != '\0'; ++i)
    if (IsSubmitFieldChar(text[i]))
      out[n++] = text[i];
  out[n] = '\0';
}

// Returns false with `record` empty when the fields do not fit in kSubmitRecordSize.
bool BuildSubmitRecord(const SubmissionInputs &in, bool withPassword, std::string &record) {
  record.clear();
  // After a 3D test the code, score and variant come from the test; otherwise they come from the
  // benchmark run.
  const int api = in.after3DTest ? in.testApiCode : in.api3d;
  const int score = in.after3DTest ? in.testScore : in.score;
  const int variant = in.after3DTest ? in.testId : (in.api3d == 4 ? in.zelbenchPreset : 0);
  const std::string details = Details(in);

  // A missing table, a null pointer and a negative count all become 0 here, so the loop below
  // never touches in.gpus then.
  const int tableCount = in.hasGpuTable && in.gpus != nullptr ? std::max(in.gpuCount, 0) : 0;
  const int sent = std::min(tableCount, kSubmitMaxGpus);
  // Unfilled slots stay zero, so the record has the same number of fields for any GPU count. The
  // format reads slots 0 to 3, so kSubmitMaxGpus must be at least 4.
  GpuFields gpu[kSubmitMaxGpus];
  for (int i = 0; i < sent; ++i)
    gpu[i] = GpuFieldsOf(in.gpus[i]);
  // Without a table, or when the table does not know GPU 1's ids, they are
  // the primary display adapter's.
  if (tableCount == 0 || gpu[0].vendorId == 0 || gpu[0].deviceId == 0) {
    // Only these two ids are replaced; the other values of the slot stay as the table gave them,
    // or zero without a table.
    gpu[0].vendorId = in.primaryVendorId;
    gpu[0].deviceId = in.primaryDeviceId;
  }
  // Without a table the primary adapter fills slot 0, hence 1. A table longer than kSubmitMaxGpus
  // counts only the GPUs sent.
  const int gpuCountField = tableCount == 0 ? 1 : sent;

  char text[kSubmitRecordSize];
  // The format has 44 conversions and the arguments must match them in order and type. The
  // temporary strings behind c_str() live until this call ends. A withheld password leaves its
  // field empty but in place.
  const int length = std::snprintf(
      text, sizeof text,
      "%d|%d|%d|%d|%s|%d|%d|%d|%d|%d|%s|%s|%s|%s|%s|%d|%d|%d|%d|%s|%s|%s|%s|%d|%d|%d|%d|%d|%s|%d|%d|%d|%d|%s|"
      "%d|%d|%d|%d|%s|%d|%d|%d|%d|%s",
      kSubmitRecordVersion, api, score, variant, details.c_str(), in.width, in.height, 0,
      in.fullscreen ? 1 : 0, in.maxTimeMs, UserField(in.nickname).c_str(), in.adapterMac.c_str(),
      Sanitized(DriverText(in), kSubmitDriverFieldMax).c_str(),
      Sanitized(in.glVersion, kSubmitSystemFieldMax).c_str(),
      Sanitized(in.glRenderer, kSubmitSystemFieldMax).c_str(), in.physxVersion, in.physxOnGpu ? 1 : 0,
      in.systemMemoryMb, in.cpuSpeedMhz, Sanitized(in.cpuName, kSubmitSystemFieldMax).c_str(),
      Sanitized(in.osName, kSubmitSystemFieldMax).c_str(), UserField(in.email).c_str(),
      withPassword ? UserField(in.password).c_str() : "", gpuCountField, gpu[0].vendorId,
      gpu[0].deviceId, gpu[0].subVendorId, gpu[0].subSystemId, gpu[0].text, gpu[1].vendorId,
      gpu[1].deviceId, gpu[1].subVendorId, gpu[1].subSystemId, gpu[1].text, gpu[2].vendorId,
      gpu[2].deviceId, gpu[2].subVendorId, gpu[2].subSystemId, gpu[2].text, gpu[3].vendorId,
      gpu[3].deviceId, gpu[3].subVendorId, gpu[3].subSystemId, gpu[3].text);
  // A cut record would be a different record: refuse it.
  if (length <= 0 || length >= static_cast<int>(sizeof text))
    return false;
  record.assign(text, static_cast<std::size_t>(length));
  return true;
}

// The checksum sums the bytes before the XOR. With key 0x5A, "A" (0x41) becomes 0x1B, so the text
// is "1B" and the checksum 65. Applying the same key again restores the byte.
std::string ScrambleSubmitRecord(const std::string &record, unsigned char key, uint32_t &checksum) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(record.size() * 2);
  checksum = 0;
  for (const char c : record) {
    // Where char is signed, a byte above 127 would otherwise lower the sum.
    const unsigned char b = static_cast<unsigned char>(c);
    checksum += b;
    const unsigned char scrambled = b ^ key;
    hex += kHex[scrambled >> 4];
    hex += kHex[scrambled & 0x0F];
  }
  return hex;
}

// The query needs no URL escaping, since it consists of hexadecimal and decimal digits.
std::string SubmitRequestTarget(const std::string &scrambledHex, uint32_t checksum) {
  char sum[16];
  std::snprintf(sum, sizeof sum, "%lu", static_cast<unsigned long>(checksum));
  return std::string(kSubmitPath) + "?d=" + scrambledHex + "&s=" + sum;
}

// __DATE__ and __TIME__ are those of compiling this file, so the text changes with a rebuild. Both
// transports send it, as User-Agent and as Referer.
std::string SubmitUserAgent() {
  char text[128];
  std::snprintf(text, sizeof text, "VexaEmberon_v%d.%d.%d_Build_%s_at_%s", 2, 5, 6, __DATE__, __TIME__);
  return text;
}

std::string FormatSubmitRequest(const std::string &target, const std::string &host, int port) {
  const std::string agent = SubmitUserAgent();
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + host;
  // 80 is the default port of http and is left out; 8080 gives "Host: name:8080".
  if (port != 80)
    request += ":" + std::to_string(port);
  request += "\r\nUser-Agent: " + agent + "\r\nReferer: " + agent + "\r\n";
  // One request per connection: the server closes it after the reply, which
  // is how the reader knows the reply is whole.
  request += "Connection: close\r\n\r\n";
  return request;
}

// Returns 0 for anything that is not a well-formed status line. The reply needs no terminator, as
// `length` bounds every read.
int ParseHttpStatus(const char *reply, std::size_t length) {
  // "HTTP/1.1 200 OK": the version, one blank, three digits.
  static const char kPrefix[] = "HTTP/1.";
  const std::size_t prefix = sizeof kPrefix - 1;
  // The prefix is 7 bytes, so the shortest accepted reply is the 12 bytes of "HTTP/1.1 200".
  if (reply == nullptr || length < prefix + 5 || std::memcmp(reply, kPrefix, prefix) != 0)
    return 0;
  // Steps over the minor version digit without checking it; p[0] is then the blank and p[1] to
  // p[3] the digits.
  const char *p = reply + prefix + 1;
  if (p[0] != ' ')
    return 0;
  int status = 0;
  for (int i = 1; i <= 3; ++i) {
    if (p[i] < '0' || p[i] > '9')
      return 0;
    status = status * 10 + (p[i] - '0');
  }
  // A byte after the digits must end the number: "HTTP/1.1 2000" gives 0, not 200.
  if (length > prefix + 5 && p[4] != ' ' && p[4] != '\r')
    return 0;
  return status;
}

// "OK [1234]" gives "1234". A missing bracket leaves `id` empty and returns false, while "[]"
// gives an empty id and true.
bool ExtractSubmissionId(const char *reply, std::size_t length, char *id, std::size_t idSize) {
  if (idSize == 0)
    return false;
  id[0] = '\0';
  if (reply == nullptr)
    return false;
  const char *end = reply + length;
  const char *open = std::find(reply, end, '[');
  if (open == end)
    return false;
  const char *close = std::find(open + 1, end, ']');
  if (close == end)
    return false;
  // A long id is cut to leave room for the terminator: with idSize 4, "1234" becomes "123".
  const std::size_t n = std::min(static_cast<std::size_t>(close - open - 1), idSize - 1);
  std::memcpy(id, open + 1, n);
  id[n] = '\0';
  return true;
}
