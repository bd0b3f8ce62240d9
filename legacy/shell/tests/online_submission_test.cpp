// The result dialog's online submission: its button, what the program's
// records put into the record, what reaches a score server of the test's
// own on 127.0.0.1, and the score server settings in startup_options.xml.

#include "log_watch.h"
#include "loopback_server.h"
#include "submission_decode.h"

#include "app_state.h"
#include "gpu_info.h"
#include "gpu_records.h"
#include "online_submission.h"
#include "resource_ids.h"
#include "result_dialog.h"
#include "run_options.h"
#include "test_app_gl.h"
#include "test_framework.h"
#include "zelbench_results.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Gives each test a finished benchmark, a score server on loopback and a new result dialog. The
// globals are filled before the dialog is created, so that it starts from these values. The port
// is left to the test, which knows it only once its LoopbackServer exists.
struct OnlineSubmissionTest : ::testing::Test {
  void SetUp() override {
    g_runParams.runMode = kRunModeBenchmark;
    g_runParams.width = 1920;
    g_runParams.height = 1080;
    g_runParams.maxTimeMs = 60000;
    g_runResults = RunResults();
    g_runResults.score = 5120;
    g_runResults.avgFpsShown = 61;
    g_options.display_score = 1;
    g_options.api3d = 4;
    g_zelbenchPreset = kZelbenchPresetX;
    g_options.submit_score_user_email.clear();
    // Starting from a default ScoreServer keeps a port or key set by an earlier test from carrying
    // over.
    g_options.score_server = ScoreServer();
    g_options.score_server.scheme = "http";
    g_options.score_server.host = "127.0.0.1";
    // The copy goes back in TearDown; the shorter receive timeout keeps a silent server from
    // holding up the run.
    saved = g_submitTimeouts;
    g_submitTimeouts.receiveMs = 1500;
    dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_RESULT), nullptr,
                                ResultDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
  }
  void TearDown() override {
    DestroyWindow(dialog);
    g_submitTimeouts = saved;
    g_options.score_server = ScoreServer();
  }
  void Type(int control, const char *text) { SetDlgItemTextA(dialog, control, text); }
  // SendMessage returns only after the dialog procedure has handled the command, so a test can
  // look at the log and the button right afterwards.
  void ClickSubmit() {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_RESULT_SUBMIT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_RESULT_SUBMIT)));
  }

  HWND dialog = nullptr;
  SubmitTimeouts saved;
};

TEST_F(OnlineSubmissionTest, ServerThatNeverAnswersTimesOutAndTheDialogSaysSo) {
  LoopbackServer peer(LoopbackServer::Mode::kNeverAnswer);
  g_options.score_server.port = peer.port();
  ASSERT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_RESULT_SUBMIT)));
  // Must exist before the click: it remembers the log size at construction and shows only what is
  // appended later.
  LogWatch log;
  const DWORD start = GetTickCount();
  ClickSubmit();
  // The bound leaves ample room above the 1500 ms receive timeout. The unsigned subtraction also
  // holds when the tick count wraps: from 0xFFFFFF00 to 0x100 gives 0x200, or 512 ms.
  EXPECT_LT(GetTickCount() - start, 8000u);
  EXPECT_TRUE(log.Has(">> ERROR - no reply from score server.\r\n")) << log.Text();
  EXPECT_TRUE(log.Has(">> Submission failed.\r\n")) << log.Text();
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_RESULT_SUBMIT))) << "the user may try again";
}

TEST_F(OnlineSubmissionTest, ServerErrorIsAFailure) {
  // The body carries a bracketed number, as a successful reply does, so the failure has to come
  // from the status.
  LoopbackServer peer(LoopbackServer::Mode::kReply, "HTTP/1.1 500 Internal Server Error\r\n\r\n[1]");
  g_options.score_server.port = peer.port();
  LogWatch log;
  ClickSubmit();
  EXPECT_TRUE(log.Has(">> ERROR - the score server replied with status 500.\r\n")) << log.Text();
  EXPECT_TRUE(log.Has(">> Submission failed.\r\n"));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_RESULT_SUBMIT)));
}

TEST_F(OnlineSubmissionTest, FormAndRecordsArriveDecodableWithoutThePasswordOverHttp) {
  std::vector<GpuInfo> table(5);
  for (int i = 0; i < 5; ++i) {
    table[i].vendorId = 0x10DE;
    table[i].deviceId = 0x1180 + i;
    table[i].coreClockMax = 1100.9f + i;
  }
  GpuInfo *const savedTable = g_app.gpuInfo;
  const int savedCount = g_app.gpuCount;
  g_app.gpuInfo = table.data();
  g_app.gpuCount = 5;
  g_zelbenchResults = ZelbenchResults();
  g_zelbenchResults.graphicsScore = 3000.7f;

  LoopbackServer peer(LoopbackServer::Mode::kReply, "HTTP/1.1 200 OK\r\n\r\nSubmission recorded [4711]");
  g_options.score_server.port = peer.port();
  // Differs from the default 0x5A, so the record decodes below only if the configured key was
  // used.
  g_options.score_server.key = 0x33;
  Type(IDC_RESULT_NICKNAME, "Joe (the) Gamer!");
  Type(IDC_RESULT_EMAIL, "joe@example.org");
  Type(IDC_RESULT_PASSWORD, "hunter2");
  LogWatch log;
  char id[128] = "";
  const bool ok = SubmitOnlineScore(dialog, id, sizeof id);
  // The global table goes back before the first ASSERT, which leaves the function on failure and
  // would otherwise keep g_app pointing into the destroyed local vector.
  g_app.gpuInfo = savedTable;
  g_app.gpuCount = savedCount;
  ASSERT_TRUE(ok) << log.Text();
  EXPECT_STREQ(id, "4711");
  EXPECT_EQ(g_options.submit_score_user_email, "joe@example.org") << "kept for the next start";

  bool checksumOk = false;
  const std::vector<std::string> f = RecordFields(RecordOfRequest(peer.received(), 0x33, checksumOk));
  EXPECT_TRUE(checksumOk);
  ASSERT_EQ(f.size(), 44u);
  EXPECT_EQ(f[1], "4");      // API
  EXPECT_EQ(f[2], "5120");   // score
  EXPECT_EQ(f[3], "4");      // X-score preset
  // Searching with rfind from position 0 tests for a prefix; the rest of the field is left open.
  // The graphics score 3000.7 is cut to 3000, not rounded to 3001.
  EXPECT_EQ(f[4].rfind("61_0_0_3000_", 0), 0u) << f[4];
  EXPECT_EQ(f[10], "Joe the Gamer");
  EXPECT_EQ(f[21], "joe@example.org");
  EXPECT_EQ(f[22], "") << "no password over plain http";
  EXPECT_EQ(f[23], "4") << "five GPUs, four sent";
  EXPECT_EQ(f[25], "4480");
  EXPECT_EQ(f[28], "1100_0_0_0_0_0");
  // The GPU entries lie five fields apart: field 25 holds the first device id, 0x1180 or 4480, and
  // field 25 + 3 * 5 = 40 the fourth, 0x1183 or 4483.
  EXPECT_EQ(f[40], "4483");
  EXPECT_TRUE(log.Has("the password is not sent"));
  EXPECT_FALSE(log.Has("hunter2"));
}

// After a Wavy Plane benchmark the record carries the test's own figures,
// whatever the last burn-in or Zelbench run left in the options, and the
// renderer field is the probe context's GL_RENDERER, not the adapter name.
TEST_F(OnlineSubmissionTest, RecordAfterAWavyPlaneBenchmarkCarriesTheTestsFigures) {
  DestroyWindow(dialog);  // it was made before a test was current
  cVexa_3DTestApp_GL2_WavyPlane wavy;
  // These figures differ from the fixture's (3612 frames against a score of 5120, 60 fps against
  // 61), so each field checked below reveals which source it came from.
  wavy.frames.store(3612);
  wavy.avgFps = 60;
  wavy.minFps = 57;
  wavy.maxFps = 63;
  wavy.planeFaces = 4498002;
  wavy.planeVertices = 2250001;
  const PrimaryGpuFacts savedPrimary = g_primaryGpu;
  std::snprintf(g_systemInfo.renderer, sizeof g_systemInfo.renderer, "%s", "Wine Adapter");
  std::snprintf(g_primaryGpu.glRenderer, sizeof g_primaryGpu.glRenderer, "%s",
                "llvmpipe (LLVM 15.0.6, 256 bits)");
  g_currentTest.store(&wavy);
  // Stored in the fixture's member, so TearDown destroys this dialog in place of the first.
  dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_RESULT), nullptr, ResultDialogProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_RESULT_SUBMIT))) << "Wavy Plane has online scores";

  LoopbackServer peer(LoopbackServer::Mode::kReply, "HTTP/1.1 200 OK\r\n\r\n[77]");
  g_options.score_server.port = peer.port();
  g_options.score_server.key = 0x21;
  char id[128] = "";
  const bool ok = SubmitOnlineScore(dialog, id, sizeof id);
  // Cleared before the checks, since wavy is a local object and the global pointer must not
  // outlive it.
  g_currentTest.store(nullptr);
  g_primaryGpu = savedPrimary;
  ASSERT_TRUE(ok);
  bool checksumOk = false;
  const std::vector<std::string> f = RecordFields(RecordOfRequest(peer.received(), 0x21, checksumOk));
  EXPECT_TRUE(checksumOk);
  ASSERT_EQ(f.size(), 44u);
  EXPECT_EQ(f[1], "2") << "the test's API code, not the option's 4";
  EXPECT_EQ(f[2], "3612") << "its frame count";
  EXPECT_EQ(f[3], "2002") << "its id";
  EXPECT_EQ(f[4], "60_57_63_4498002_2250001") << "its score parameters";
  EXPECT_EQ(f[5], "1920");
  EXPECT_EQ(f[14], "llvmpipe LLVM 15.0.6 256 bits");
}

// Accepts digits alone: the sign in "-5" and the blank in " 7", which strtol would let through,
// are refused, as is a number too large for 64 bits. Null gives an empty string like the other bad
// ids.
TEST(SubmissionPageUrl, OnlyForANumber) {
  EXPECT_EQ(SubmissionPageUrl("4711"), std::string(kOnlineScoresUrl) + "submission?id=4711");
  for (const char *id : {"", "abc", "12ab", "-5", " 7", "99999999999999999999999"})
    EXPECT_EQ(SubmissionPageUrl(id), "") << id;
  EXPECT_EQ(SubmissionPageUrl(nullptr), "");
}

TEST(ScoreServerSettings, ReadWhenValidWrittenWhenChanged) {
  StartupOptions defaults;
  EXPECT_EQ(FormatStartupOptions(defaults).find("score_server"), std::string::npos)
      << "the defaults stay out of the file";
  // Each row pairs the attributes written to the file with the settings expected after reading.
  // Bad values don't make the read fail; the defaults remain instead. Ports 0 and 70000 lie
  // outside 1 to 65535, and keys 256 and -1 just outside a byte.
  struct Case {
    const char *attributes;
    const char *scheme, *host;
    int port, key;
  } cases[] = {
      {"score_server_scheme=\"http\" score_server_host=\"127.0.0.1\" score_server_port=\"8080\" "
       "score_server_key=\"17\"",
       "http", "127.0.0.1", 8080, 17},
      {"score_server_scheme=\"ftp\" score_server_host=\"a b/c\" score_server_port=\"0\" score_server_key=\"256\"",
       "https", "scores.vexa-emberon.example", 443, 0x5A},
      {"score_server_port=\"70000\" score_server_key=\"-1\"", "https", "scores.vexa-emberon.example", 443, 0x5A},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attributes);
    const char *path = "score_server_settings.xml";
    FILE *file = std::fopen(path, "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "<?xml version=\"1.0\"?>\n<emberon>\n\t<settings %s />\n</emberon>\n", c.attributes);
    std::fclose(file);
    StartupOptions o;
    ASSERT_TRUE(ReadStartupOptions(path, o));
    EXPECT_EQ(o.score_server.scheme, c.scheme);
    EXPECT_EQ(o.score_server.host, c.host);
    EXPECT_EQ(o.score_server.port, c.port);
    EXPECT_EQ(o.score_server.key, c.key);
    // Written back, read again: the same.
    ASSERT_TRUE(WriteStartupOptions(path, o));
    StartupOptions back;
    ASSERT_TRUE(ReadStartupOptions(path, back));
    EXPECT_EQ(FormatStartupOptions(back), FormatStartupOptions(o));
    // Compared on its own because a port the formatter left out would be missing from both strings
    // above, and they would still match.
    EXPECT_EQ(back.score_server.port, c.port);
    DeleteFileA(path);
  }
}

}  // namespace
