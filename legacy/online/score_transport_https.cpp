// https transport over WinHTTP. The certificate checks stay as WinHTTP has
// them (no SECURITY_FLAG_IGNORE_*): a server whose certificate the system
// does not trust gets nothing.
#include "score_transport.h"

#include <windows.h>
#include <winhttp.h>

#include <string>

namespace {

class Handle {
public:
  explicit Handle(HINTERNET h) : h_(h) {}
  ~Handle() {
    if (h_ != nullptr)
      WinHttpCloseHandle(h_);
  }
  Handle(const Handle &) = delete;
  Handle &operator=(const Handle &) = delete;
  HINTERNET get() const { return h_; }

private:
  HINTERNET h_;
};

std::wstring Widen(const std::string &text) {
  // Host names, targets and the agent are ASCII (checked or built here).
  return std::wstring(text.begin(), text.end());
}

// The log line for a failed WinHttpSendRequest, by step.
void LogSendFailure(OnlineLog log, DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      LogOnline(log, "ERROR - socket initialization failed (B).");
      break;
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      LogOnline(log, "ERROR - unable to connect to score server (error %lu).", error);
      break;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      LogOnline(log, "ERROR - secure connection to score server refused (error %lu).", error);
      break;
    default:
      LogOnline(log, "ERROR - unable to send data to score server (error %lu).", error);
      break;
  }
}

}  // namespace

bool HttpGetTls(const ScoreServer &server, const std::string &target, const std::string &agent,
                const SubmitTimeouts &timeouts, OnlineLog log, ScoreReply &reply) {
  reply = ScoreReply();
  Handle session(WinHttpOpen(Widen(agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.get() == nullptr ||
      !WinHttpSetTimeouts(session.get(), timeouts.resolveMs, timeouts.connectMs, timeouts.sendMs,
                          timeouts.receiveMs)) {
    LogOnline(log, "ERROR - socket initialization failed (A).");
    return false;
  }
  Handle connection(WinHttpConnect(session.get(), Widen(server.host).c_str(),
                                   static_cast<INTERNET_PORT>(server.port), 0));
  if (connection.get() == nullptr) {
    LogOnline(log, "ERROR - socket initialization failed (C).");
    return false;
  }
  const std::wstring referer = Widen(agent);
  Handle request(WinHttpOpenRequest(connection.get(), L"GET", Widen(target).c_str(), nullptr, referer.c_str(),
                                    WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
  if (request.get() == nullptr) {
    LogOnline(log, "ERROR - socket initialization failed (C).");
    return false;
  }
  // The query carries the account password: it must not follow a redirect
  // to another place.
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
    LogSendFailure(log, GetLastError());
    return false;
  }
  if (!WinHttpReceiveResponse(request.get(), nullptr)) {
    LogOnline(log, "ERROR - no reply from score server (error %lu).", GetLastError());
    return false;
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
    status = 0;
  reply.status = static_cast<int>(status);
  char buffer[kSubmitReplyMax];
  while (reply.text.size() < kSubmitReplyMax) {
    DWORD read = 0;
    const DWORD room = static_cast<DWORD>(kSubmitReplyMax - reply.text.size());
    if (!WinHttpReadData(request.get(), buffer, room, &read) || read == 0)
      break;
    reply.text.append(buffer, read);
  }
  return true;
}
