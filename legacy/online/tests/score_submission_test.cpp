// Submissions to a server of the test's own on 127.0.0.1: what arrives, and
// how replies, silence and refusals end.

#include "loopback_server.h"
#include "submission_decode.h"
#include "score_submission.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Runs SendScoreSubmission end to end over real sockets and checks its result, the id buffer, the
// log and the bytes that reached the server. The fixture holds valid inputs, settings and short
// timeouts; a test starts a LoopbackServer, copies its port into server.port and only then calls
// Submit. The log callback takes nothing but the line, so the lines travel through globals.
// peer.received() stops and joins the server's thread, so it is called after Submit has returned.
std::mutex g_logMutex;
std::vector<std::string> g_logLines;

void CollectLog(const char *line) {
  // Logged takes the same lock, so the vector cannot reallocate under a search. Code that clears
  // or walks g_logLines directly takes no lock and relies on no submission running at that moment.
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_logLines.push_back(line);
}

bool Logged(const std::string &piece) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  for (const std::string &line : g_logLines)
    if (line.find(piece) != std::string::npos)
      return true;
  return false;
}

struct SubmissionTest : ::testing::Test {
  void SetUp() override {
    // The vector outlives the fixture object; lines left by an earlier test would otherwise
    // satisfy Logged.
    g_logLines.clear();
    // after3DTest stays false, so the record takes its API and score from these values and not
    // from the test* ones.
    inputs.api3d = 4;
    inputs.zelbenchPreset = 5;
    inputs.score = 4321;
    inputs.nickname = "Joe";
    inputs.email = "joe@example.org";
    inputs.password = "hunter2";
    inputs.cpuName = "Test CPU";
    server.scheme = "http";
    server.host = "127.0.0.1";
    server.key = 0x5A;
    timeouts.resolveMs = timeouts.connectMs = timeouts.sendMs = 2000;
    // The silent-server test derives its lower time bound from this value; change both together.
    timeouts.receiveMs = 1500;
  }
  bool Submit() { return SendScoreSubmission(inputs, server, timeouts, CollectLog, id, sizeof id); }

  SubmissionInputs inputs;
  ScoreServer server;
  SubmitTimeouts timeouts;
  // Starts non-empty so that a test expecting "" proves that the call itself cleared the buffer,
  // even when it failed.
  char id[128] = "stale";
};

TEST_F(SubmissionTest, PlainHttpArrivesDecodableWithAnEmptyPasswordField) {
  LoopbackServer peer(LoopbackServer::Mode::kReply,
                      "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nSubmission recorded [4711]\n");
  // The port stays 0 when the server could not bind or listen, which would make everything after
  // this meaningless.
  ASSERT_NE(peer.port(), 0);
  server.port = peer.port();
  ASSERT_TRUE(Submit());
  EXPECT_STREQ(id, "4711");

  const std::string request = peer.received();
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(request.rfind("GET /vexa_emberon/submit_221.php?d=", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(peer.port()) + "\r\n"), std::string::npos);
  bool checksumOk = false;
  // The key must equal server.key from SetUp; the checksum is recomputed from the unscrambled
  // bytes and compared with the s value.
  const std::string record = RecordOfRequest(request, 0x5A, checksumOk);
  EXPECT_TRUE(checksumOk);
  std::string expected;
  ASSERT_TRUE(BuildSubmitRecord(inputs, false, expected));
  EXPECT_EQ(record, expected);
  // Indices count from 0: 2 is the score, 10 the nickname, 21 the e-mail and 22 the password.
  const std::vector<std::string> fields = RecordFields(record);
  ASSERT_EQ(fields.size(), 44u) << record;
  EXPECT_EQ(fields[0], "256");
  EXPECT_EQ(fields[2], "4321");
  EXPECT_EQ(fields[10], "Joe");
  EXPECT_EQ(fields[21], "joe@example.org");
  EXPECT_EQ(fields[22], "") << "no password over plain http";
  EXPECT_TRUE(Logged("the password is not sent"));
  for (const std::string &line : g_logLines)
    EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
}

TEST_F(SubmissionTest, ServerThatNeverAnswersTimesOut) {
  LoopbackServer peer(LoopbackServer::Mode::kNeverAnswer);
  server.port = peer.port();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Submit());
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // The peer keeps the connection open, so only the 1500 ms receive timeout can end the call; 100
  // ms are left for timer granularity. A refused connection would return too early and fail here.
  EXPECT_GE(ms, 1400);
  EXPECT_LT(ms, 6000) << "bounded by the receive timeout";
  EXPECT_TRUE(Logged("ERROR - no reply from score server."));
  EXPECT_STREQ(id, "");
}

// A server that answers one byte at a time keeps every read short: the
// submission still ends at its deadline (the time to send the request, then
// the receive time), over https (here stuck in the handshake) as over http.
TEST_F(SubmissionTest, ServerThatTricklesIsCutOffAtTheDeadline) {
  // A TLS handshake record that announces 16 KiB, or a status line with a
  // long body: longer than the server's 15 s at 10 bytes a second.
  const std::string tls = std::string("\x16\x03\x03\x40\x00", 5) + std::string(400, 'x');
  // 19 bytes of header and 400 of body would take about 42 s at one byte per 100 ms, so neither
  // reply can finish before the deadline.
  const std::string http = "HTTP/1.1 200 OK\r\n\r\n" + std::string(400, 'x');
  struct Case {
    const char *scheme;
    const std::string &reply;
  } cases[] = {{"https", tls}, {"http", http}};
  timeouts.resolveMs = timeouts.connectMs = timeouts.sendMs = 1000;
  timeouts.receiveMs = 1500;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scheme);
    LoopbackServer peer(LoopbackServer::Mode::kTrickle, c.reply);
    server.scheme = c.scheme;
    server.port = peer.port();
    const auto start = std::chrono::steady_clock::now();
    // The result is not checked, since only the duration matters here.
    Submit();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(peer.trickled(), 0u) << "the server had begun to answer";
    EXPECT_LT(ms, 10000) << "at most 3 s for the request and 1.5 s for the reply";
    EXPECT_LT(peer.trickled(), c.reply.size()) << "ended before the server";
  }
}

// The status alone decides success; the brackets only supply the id. The 500 reply carries [99]
// yet gives no id, and the 201 reply has [header] among its header lines, so the search must begin
// in the body.
TEST_F(SubmissionTest, RepliesAndTheirOutcome) {
  struct Case {
    const char *reply;
    bool ok;
    const char *id;
    const char *log;
  } cases[] = {
      {"HTTP/1.1 500 Internal Server Error\r\n\r\n[99]", false, "", "replied with status 500."},
      {"HTTP/1.1 404 Not Found\r\n\r\n", false, "", "replied with status 404."},
      {"HTTP/1.1 302 Found\r\nLocation: http://elsewhere/\r\n\r\n", false, "", "replied with status 302."},
      {"[123] without a status line", false, "", "replied with status 0."},
      {"HTTP/1.1 200 OK\r\n\r\nthanks", true, "", nullptr},  // no brackets: success, no id
      {"HTTP/1.1 201 Created\r\nX-Note: [header]\r\n\r\n[88]", true, "88", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    // Lines of the previous case could otherwise satisfy this one's log check.
    g_logLines.clear();
    LoopbackServer peer(LoopbackServer::Mode::kReply, c.reply);
    server.port = peer.port();
    EXPECT_EQ(Submit(), c.ok);
    EXPECT_STREQ(id, c.id);
    if (c.log != nullptr) {
      EXPECT_TRUE(Logged(c.log));
    }
  }
}

TEST_F(SubmissionTest, NobodyListening) {
  int port = 0;
  {
    // The system picks a free port, and the destructor closes the listener at the end of the
    // block. The connection is then refused unless another process takes the port in between.
    LoopbackServer closed(LoopbackServer::Mode::kReply);
    port = closed.port();
  }  // the port is free again
  server.port = port;
  EXPECT_FALSE(Submit());
  EXPECT_TRUE(Logged("ERROR - unable to connect to score server."));
}

TEST_F(SubmissionTest, InvalidSettingsSendNothing) {
  const ScoreServer good = server;
  // Each copy differs from the valid settings in one value, so a refusal can be traced to that
  // value.
  ScoreServer bad[4] = {good, good, good, good};
  bad[0].scheme = "ftp";
  bad[1].host = "127.0.0.1/evil";
  bad[2].port = 0;
  bad[3].key = 300;
  for (const ScoreServer &s : bad) {
    server = s;
    EXPECT_FALSE(Submit());
  }
  EXPECT_TRUE(Logged("ERROR - the score server setting is not valid."));
}

TEST_F(SubmissionTest, HttpsSendsOnlyATlsHandshakeToAServerItCannotTrust) {
  // A plain TCP server where TLS is expected: what it receives must be a TLS
  // record (content type 22, handshake), never the request, and the
  // submission fails.
  LoopbackServer peer(LoopbackServer::Mode::kCloseAfterRead);
  server.scheme = "https";
  server.port = peer.port();
  EXPECT_FALSE(Submit());
  const std::string received = peer.received();
  // On failure, the last log line tells why no handshake was sent.
  ASSERT_FALSE(received.empty()) << (g_logLines.empty() ? std::string() : g_logLines.back());
  EXPECT_EQ(static_cast<unsigned char>(received[0]), 0x16) << "a TLS handshake record";
  EXPECT_EQ(received.find("submit_221"), std::string::npos);
  EXPECT_EQ(received.find("GET "), std::string::npos);
}

}  // namespace
