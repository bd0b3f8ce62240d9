// https transport over WinHTTP. The certificate checks stay as WinHTTP has
// them (no SECURITY_FLAG_IGNORE_*): a server whose certificate the system
// does not trust gets nothing.
//
// WinHTTP's own timeouts bound each read, not the exchange: a server that
// sends a byte now and then (during the handshake, the header or the body)
// would hold a synchronous call for ever. The exchange therefore runs on a
// helper thread, and the caller waits only until the same deadlines as the
// plain-http path: resolve + connect + send until the request is out, then
// the receive time. At a deadline the caller closes the request handle,
// which ends what WinHTTP can end, and leaves the thread to finish alone
// (the shared record outlives whichever side ends last).
#include "score_transport.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::wstring Widen(const std::string &text) {
  // Host names, targets and the agent are ASCII (checked or built here).
  return std::wstring(text.begin(), text.end());
}

// The log line for a failed WinHttpSendRequest, by step.
std::string SendFailureLine(DWORD error) {
  char line[160];
  switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
      return "ERROR - socket initialization failed (B).";
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_TIMEOUT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
      std::snprintf(line, sizeof line, "ERROR - unable to connect to score server (error %lu).", error);
      return line;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
      std::snprintf(line, sizeof line, "ERROR - secure connection to score server refused (error %lu).", error);
      return line;
    default:
      std::snprintf(line, sizeof line, "ERROR - unable to send data to score server (error %lu).", error);
      return line;
  }
}

// What the helper thread and the caller share. The mutex guards every
// field; `request` is closed by whichever side gets to it first.
struct TlsExchange {
  std::mutex mutex;
  std::condition_variable changed;
  HINTERNET request = nullptr;
  bool sent = false;  // the request is out: the receive time runs
  Clock::time_point sentAt;
  bool finished = false;
  bool ok = false;
  std::string failure;  // the failing step's log line
  ScoreReply reply;
};

// Refuses redirects twice over (the policy and the disabled feature) and
// reads the policy back where the system can report it (Wine cannot): the
// query carries the account password, which must not follow a redirect to
// another place. False when either setting did not take.
bool RefuseRedirects(HINTERNET request) {
  DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  DWORD disable = WINHTTP_DISABLE_REDIRECTS;
  if (!WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy) ||
      !WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &disable, sizeof disable))
    return false;
  DWORD inForce = WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS;
  DWORD size = sizeof inForce;
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &inForce, &size)) {
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_PARAMETER || error == ERROR_WINHTTP_INVALID_OPTION;
  }
  return size == sizeof inForce && inForce == WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
}

// The request handle while the caller still waits for it; null once the
// caller has given up and closed it (no call may use the old value then:
// WinHTTP may have handed it to a new handle).
HINTERNET LiveRequest(TlsExchange &x) {
  std::lock_guard<std::mutex> lock(x.mutex);
  return x.request;
}

// The whole exchange, on the helper thread.
void Exchange(const std::shared_ptr<TlsExchange> &x, const ScoreServer &server, const std::string &target,
              const std::string &agent, const SubmitTimeouts &timeouts) {
  auto fail = [&](std::string line) {
    std::lock_guard<std::mutex> lock(x->mutex);
    x->failure = std::move(line);
  };
  HINTERNET session = WinHttpOpen(Widen(agent).c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connection = nullptr;
  HINTERNET request = nullptr;
  bool ok = false;
  if (session == nullptr || !WinHttpSetTimeouts(session, timeouts.resolveMs, timeouts.connectMs,
                                                timeouts.sendMs, timeouts.receiveMs)) {
    fail("ERROR - socket initialization failed (A).");
  } else if ((connection = WinHttpConnect(session, Widen(server.host).c_str(),
                                          static_cast<INTERNET_PORT>(server.port), 0)) == nullptr) {
    fail("ERROR - socket initialization failed (C).");
  } else if ((request = WinHttpOpenRequest(connection, L"GET", Widen(target).c_str(), nullptr,
                                           Widen(agent).c_str(), WINHTTP_DEFAULT_ACCEPT_TYPES,
                                           WINHTTP_FLAG_SECURE)) == nullptr) {
    fail("ERROR - socket initialization failed (C).");
  } else {
    {
      std::lock_guard<std::mutex> lock(x->mutex);
      x->request = request;
    }
    if (!RefuseRedirects(request)) {
      fail("ERROR - redirects could not be refused: nothing was sent to the score server.");
    } else if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
      fail(SendFailureLine(GetLastError()));
    } else {
      {
        std::lock_guard<std::mutex> lock(x->mutex);
        x->sent = true;
        x->sentAt = Clock::now();
      }
      x->changed.notify_all();
      if ((request = LiveRequest(*x)) == nullptr) {
        // given up
      } else if (!WinHttpReceiveResponse(request, nullptr)) {
        char line[96];
        std::snprintf(line, sizeof line, "ERROR - no reply from score server (error %lu).", GetLastError());
        fail(line);
      } else if ((request = LiveRequest(*x)) != nullptr) {
        DWORD status = 0;
        DWORD size = sizeof status;
        if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                                 WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
          status = 0;
        {
          std::lock_guard<std::mutex> lock(x->mutex);
          x->reply.status = static_cast<int>(status);
        }
        ok = true;
        char buffer[kSubmitReplyMax];
        for (std::size_t got = 0; got < kSubmitReplyMax && (request = LiveRequest(*x)) != nullptr;) {
          DWORD read = 0;
          if (!WinHttpReadData(request, buffer, static_cast<DWORD>(kSubmitReplyMax - got), &read) || read == 0)
            break;
          got += read;
          std::lock_guard<std::mutex> lock(x->mutex);
          x->reply.text.append(buffer, read);
        }
      }
    }
  }
  {
    std::lock_guard<std::mutex> lock(x->mutex);
    if (x->request != nullptr)
      WinHttpCloseHandle(x->request);
    x->request = nullptr;
    x->ok = ok;
    x->finished = true;
  }
  x->changed.notify_all();
  if (connection != nullptr)
    WinHttpCloseHandle(connection);
  if (session != nullptr)
    WinHttpCloseHandle(session);
}

}  // namespace

bool HttpGetTls(const ScoreServer &server, const std::string &target, const std::string &agent,
                const SubmitTimeouts &timeouts, OnlineLog log, ScoreReply &reply) {
  reply = ScoreReply();
  const auto start = Clock::now();
  const auto requestTime = std::chrono::milliseconds(static_cast<long long>(timeouts.resolveMs) +
                                                     timeouts.connectMs + timeouts.sendMs);
  const auto receiveTime = std::chrono::milliseconds(timeouts.receiveMs);
  auto x = std::make_shared<TlsExchange>();
  try {
    std::thread([x, server, target, agent, timeouts] { Exchange(x, server, target, agent, timeouts); }).detach();
  } catch (const std::system_error &) {
    LogOnline(log, "ERROR - socket initialization failed (A).");
    return false;
  }
  std::unique_lock<std::mutex> lock(x->mutex);
  for (;;) {
    if (x->finished)
      break;
    const Clock::time_point deadline = x->sent ? x->sentAt + receiveTime : start + requestTime;
    if (Clock::now() >= deadline)
      break;
    x->changed.wait_until(lock, deadline);
  }
  if (!x->finished) {
    // Past the deadline: whatever WinHTTP is doing with the request ends
    // with its handle; the thread closes the rest when it returns.
    if (x->request != nullptr)
      WinHttpCloseHandle(x->request);
    x->request = nullptr;
    const bool gotStatus = x->reply.status != 0;
    if (gotStatus) {
      // As over plain http: what came of the reply in time counts.
      reply = x->reply;
      return true;
    }
    const bool sent = x->sent;
    lock.unlock();
    LogOnline(log, sent ? "ERROR - no reply from score server in time."
                        : "ERROR - unable to connect to score server in time.");
    return false;
  }
  if (!x->ok) {
    const std::string failure = x->failure;
    lock.unlock();
    LogOnline(log, "%s", failure.c_str());
    return false;
  }
  reply = x->reply;
  return true;
}
