/*
 * Carries one submission from settings to id: it checks the server, builds and scrambles the
 * record, sends it by the transport the scheme selects and searches the reply. A step runs only
 * when the one before it succeeded, and any failure ends the call with an empty id.
 */
#include "score_submission.h"

#include <cstring>

bool SendScoreSubmission(const SubmissionInputs &inputs, const ScoreServer &server,
                         const SubmitTimeouts &timeouts, OnlineLog log, char *id, std::size_t idSize) {
  // Emptied first, so that every early return leaves a valid empty string.
  if (id != nullptr && idSize > 0)
    id[0] = '\0';
  if (!IsValidScoreServerScheme(server.scheme.c_str()) || !IsValidScoreServerHost(server.host.c_str()) ||
      !IsValidScoreServerPort(server.port) || !IsValidScrambleKey(server.key)) {
    LogOnline(log, "ERROR - the score server setting is not valid.");
    return false;
  }
  const bool https = IsHttpsScoreServer(server);
  if (!https && !inputs.password.empty())
    LogOnline(log, "Online score - the password is not sent: the score server is reached over plain http.");

  std::string record;
  if (!BuildSubmitRecord(inputs, https, record)) {
    LogOnline(log, "ERROR - the score record is too long.");
    return false;
  }
  // The range check above guarantees that the key fits the cast to one byte.
  uint32_t checksum = 0;
  const std::string scrambled = ScrambleSubmitRecord(record, static_cast<unsigned char>(server.key), checksum);
  const std::string target = SubmitRequestTarget(scrambled, checksum);

  ScoreReply reply;
  // Both transports log their own failures, so a false result adds no line here.
  const bool replied =
      https ? HttpGetTls(server, target, SubmitUserAgent(), timeouts, log, reply)
            : HttpGetPlain(server, FormatSubmitRequest(target, server.host, server.port), timeouts, log, reply);
  if (!replied)
    return false;
  if (reply.status < 200 || reply.status > 299) {
    LogOnline(log, "ERROR - the score server replied with status %d.", reply.status);
    return false;
  }
  // Over plain http the reply still has its header: the id is in the body.
  std::size_t body = 0;
  if (!https) {
    // Without the blank line that ends the header, the body counts as empty and no id is found.
    const std::size_t end = reply.text.find("\r\n\r\n");
    body = end == std::string::npos ? reply.text.size() : end + 4;
  }
  // The result is ignored on purpose of the contract: a 2xx reply without an id is still a
  // success.
  if (id != nullptr && idSize > 0)
    ExtractSubmissionId(reply.text.data() + body, reply.text.size() - body, id, idSize);
  return true;
}
