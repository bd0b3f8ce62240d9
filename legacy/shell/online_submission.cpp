/*
 * Copies the state left by the last run, the GPU table and the system facts into one
 * SubmissionInputs, adds the form's text and hands it all to SendScoreSubmission. The inputs point
 * into a vector owned by the caller, which has to outlive them. The inputs' password is wiped
 * after the send, whatever the outcome. A returned id can then be turned into a page address,
 * which is built from the parsed number and not from the id's text.
 */
#include "online_submission.h"

#include "adapter_mac.h"
#include "app_log.h"
#include "app_state.h"
#include "gpu_info.h"
#include "gpu_probe_api.h"
#include "gpu_records.h"
#include "gpu_table.h"
#include "resource_ids.h"
#include "result_dialog.h"
#include "result_text.h"
#include "run_options.h"
#include "test_app.h"
#include "test_framework.h"
#include "zelbench_results.h"

#include <cerrno>
#include <cstdlib>

SubmitTimeouts g_submitTimeouts;

namespace {

// The line goes in as an argument, so a percent sign in it is not read as a format.
void LogToProgramLog(const char *line) { WriteLog(&g_appLog, "%s", line); }

SubmitGpu SubmitGpuOf(const GpuInfo &g) {
  SubmitGpu s;
  s.vendorId = g.vendorId;
  s.deviceId = g.deviceId;
  s.subVendorId = g.subVendorId;
  s.subSystemId = g.subSystemId;
  s.coreClockMax = TruncateToInt(g.coreClockMax);
  s.memoryClockMax = TruncateToInt(g.memoryClockMax);
  s.powerPercentMax = TruncateToInt(g.powerPercentMax);
  s.temperatureStart = TruncateToInt(g.temperatureStart);
  s.temperatureMax = TruncateToInt(g.temperatureMax);
  s.loadMax = TruncateToInt(g.loadMax);
  return s;
}

// A form edit's text, at most 31 characters.
std::string FormText(HWND dialog, int control) {
  char text[kSubmitUserFieldMax + 1] = "";
  GetDlgItemTextA(dialog, control, text, sizeof text);
  std::string value = text;
  // A plain memset on a buffer about to go out of scope could be optimised away; SecureZeroMemory
  // is not.
  SecureZeroMemory(text, sizeof text);
  return value;
}

void Wipe(std::string &text) {
  // The overwrite comes before clear(), which may leave the characters in memory.
  if (!text.empty())
    SecureZeroMemory(&text[0], text.size());
  text.clear();
}

}  // namespace

SubmissionInputs CollectSubmissionInputs(std::vector<SubmitGpu> &gpus) {
  SubmissionInputs in;
  // After a 3D test its own figures (the test stays current while its
  // result dialog is open).
  if (cVexa_3DTestApp *test = g_currentTest.load()) {
    char params[256] = "";
    test->getScoreParams(params, sizeof params);
    in.after3DTest = true;
    in.testApiCode = test->apiCode;
    in.testScore = test->frames.load();
    in.testId = test->testId;
    in.testScoreParams = params;
  }
  // After a burn-in or Zelbench run.
  in.api3d = g_options.api3d;
  in.score = g_runResults.score;
  in.zelbenchPreset = g_zelbenchPreset;
  const ZelbenchResults &z = g_zelbenchResults;
  in.zelGraphicsScore = TruncateToInt(z.graphicsScore);
  in.zelPhysxScore = TruncateToInt(z.physxScore);
  in.zelCombinedScore = TruncateToInt(z.combinedScore);
  in.zelGraphicsAvgFps = TruncateToInt(z.graphicsAvgFps);
  in.zelPhysxAvgFps = TruncateToInt(z.physxAvgFps);
  in.zelPhysxAvgSps = TruncateToInt(z.physxAvgSps);
  in.zelCombinedAvgFps = TruncateToInt(z.combinedAvgFps);
  in.zelCombinedAvgSps = TruncateToInt(z.combinedAvgSps);
  in.avgFpsShown = g_runResults.avgFpsShown;
  in.minFps = g_runResults.minFps;
  in.maxFps = g_runResults.maxFps;
  in.width = g_runParams.width;
  in.height = g_runParams.height;
  in.fullscreen = g_runResults.fullscreenUsed != 0;
  in.maxTimeMs = g_runParams.maxTimeMs;

  char mac[kAdapterMacSize];
  GetFirstAdapterMac(mac);
  in.adapterMac = mac;
  in.primaryIsNvidia = g_primaryGpu.vendorCode == 1;
  in.driverVersion = g_primaryGpu.driverVersion;
  in.nvDriverVersion = g_primaryGpu.nvDriverVersion;
  in.nvDriverBranch = g_primaryGpu.nvDriverBranch;
  in.driverDescription = g_primaryGpu.driverDescription;
  in.glVersion = g_primaryGpu.glVersion;
  in.glRenderer = g_primaryGpu.glRenderer;
  in.physxVersion = g_app.physxVersion;
  in.physxOnGpu = g_app.physxOnGpu != 0;
  GpuProbeApi *probe = ProgramGpuProbe();
  // Dividing by 1024 turns 16777216 into 16384; without a probe the field is 0.
  in.systemMemoryMb = probe != nullptr ? static_cast<int>(probe->getSystemMemory() / 1024) : 0;
  in.cpuSpeedMhz = g_primaryGpu.cpuSpeedMhz;
  in.cpuName = g_systemInfo.cpuName;
  in.osName = g_systemInfo.osName;
  in.primaryVendorId = g_primaryGpu.vendorId;
  in.primaryDeviceId = g_primaryGpu.deviceId;

  gpus.clear();
  // Whole records, copied under the table's lock: the monitor thread may be
  // publishing new readings meanwhile.
  GpuInfo record;
  for (int i = 0; ReadGpuRecord(g_app, i, record); ++i)
    gpus.push_back(SubmitGpuOf(record));
  in.hasGpuTable = !gpus.empty();
  // Taken only after the last push_back, since growth would move the records. Adding to gpus later
  // could leave this pointer stale.
  in.gpus = gpus.data();
  in.gpuCount = static_cast<int>(gpus.size());
  return in;
}

bool SubmitOnlineScore(HWND dialog, char *id, int idSize) {
  std::vector<SubmitGpu> gpus;
  SubmissionInputs inputs = CollectSubmissionInputs(gpus);
  inputs.nickname = FormText(dialog, IDC_RESULT_NICKNAME);
  inputs.email = FormText(dialog, IDC_RESULT_EMAIL);
  inputs.password = FormText(dialog, IDC_RESULT_PASSWORD);
  // Stored before the send, so the address is kept even when that fails; an empty edit leaves the
  // earlier one alone.
  if (!inputs.email.empty())
    g_options.submit_score_user_email = inputs.email;
  // A negative idSize would turn into a huge size_t, so it is passed as 0.
  const bool ok = SendScoreSubmission(inputs, g_options.score_server, g_submitTimeouts, LogToProgramLog, id,
                                      idSize > 0 ? static_cast<std::size_t>(idSize) : 0);
  Wipe(inputs.password);
  return ok;
}

std::string SubmissionPageUrl(const char *id) {
  // strtoull would skip leading blanks and accept a sign, so the first character must already be a
  // digit.
  if (id == nullptr || id[0] < '0' || id[0] > '9')
    return std::string();
  char *end = nullptr;
  // strtoull reports overflow through errno but does not reset it on success, so an old value must
  // be cleared first.
  errno = 0;
  const unsigned long long number = std::strtoull(id, &end, 10);
  // "42" passes and "007" becomes 7, while "42x" stops before its end and a number too large for
  // the type sets ERANGE; both of these give an empty string.
  if (errno != 0 || *end != '\0')
    return std::string();
  return std::string(kOnlineScoresUrl) + "submission?id=" + std::to_string(number);
}
