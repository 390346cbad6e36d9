#include "router/router_client.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

#include "router/link_gate.h"

namespace korvo {
namespace {

// One TCP socket for one exchange, closed on every path out.
class ExchangeSocket {
 public:
  ExchangeSocket() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) return;
    // A router that accepts and then stays silent, or stops reading, must not hold the gate
    // for ever: every receive and send gives up after its time-out.
    if (!SetTimeout(SO_RCVTIMEO, kReceiveTimeoutMs) || !SetTimeout(SO_SNDTIMEO, kSendTimeoutMs)) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~ExchangeSocket() {
    if (fd_ >= 0) close(fd_);
  }
  ExchangeSocket(const ExchangeSocket&) = delete;
  ExchangeSocket& operator=(const ExchangeSocket&) = delete;

  int fd() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  bool SetTimeout(int option, int ms) {
    timeval tv{};
    tv.tv_sec = ms / 1000;
    tv.tv_usec = (ms % 1000) * 1000;
    return setsockopt(fd_, SOL_SOCKET, option, &tv, sizeof tv) == 0;
  }
  int fd_;
};

bool SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool SetBlocking(int fd, int flags, bool blocking) {
  return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

// Waits for a non-blocking connect to finish; true only when it succeeded in time.
bool WaitConnected(int fd, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd p{fd, POLLOUT, 0};
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int ready = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready > 0) break;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
  int error = 0;
  socklen_t size = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

// Restores the status record pointer whatever way the read ends.
class StatusTargetScope {
 public:
  StatusTargetScope(PageState& state, RouterStatus* status) : state_(state) {
    state_.SetStatusTarget(status);
  }
  ~StatusTargetScope() { state_.SetStatusTarget(nullptr); }
  StatusTargetScope(const StatusTargetScope&) = delete;
  StatusTargetScope& operator=(const StatusTargetScope&) = delete;

 private:
  PageState& state_;
};

}  // namespace

RouterClient::RouterClient(std::string router_host, std::string maker_host,
                           std::shared_ptr<Resolver> resolver)
    : routerHost_(std::move(router_host)),
      makerHost_(std::move(maker_host)),
      resolver_(resolver ? std::move(resolver) : std::make_shared<SystemResolver>()),
      gate_(&LinkGate::Shared()) {}

void RouterClient::UseOwnGate() {
  ownGate_ = std::make_unique<LinkGate>();
  gate_ = ownGate_.get();
}

RouterClient::~RouterClient() = default;

bool RouterClient::ConnectWithTimeout(int fd, const std::string& hostText) {
  const std::optional<HostPort> target = SplitHostPort(hostText);
  if (!target) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(target->port);
  if (std::optional<uint32_t> literal = ParseIpv4Literal(target->host)) {
    address.sin_addr.s_addr = *literal;
  } else if (std::optional<uint32_t> resolved =
                 resolver_->ResolveIpv4(target->host, target->port)) {
    address.sin_addr.s_addr = *resolved;
  } else {
    return false;
  }

  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || !SetBlocking(fd, flags, false)) return false;
  bool connected = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    connected = true;
  } else if (errno == EINPROGRESS || errno == EINTR) {
    connected = WaitConnected(fd, kConnectTimeoutMs);
  }
  // The exchange itself runs on a blocking socket with time-outs.
  if (!SetBlocking(fd, flags, true)) return false;
  return connected;
}

LinkResult RouterClient::GetPage(const std::optional<std::string>& host, const std::string& user,
                                 const std::string& password, PageKind page) {
  const std::optional<std::string> request = BuildGetRequest(page, user, password);
  if (!request) return kLinkSendFailed;  // never sent
  ExchangeSocket socket;
  if (!socket.ok()) return kLinkNoConnection;
  if (!ConnectWithTimeout(socket.fd(), host && !host->empty() ? *host : routerHost_)) {
    return kLinkNoConnection;
  }
  if (!SendAll(socket.fd(), *request)) return kLinkSendFailed;

  LineReader reader(socket.fd(), std::chrono::steady_clock::now() +
                                     std::chrono::milliseconds(kPageReadTimeoutMs));
  char line[kLineBufferSize];
  const int length = reader.ReadLine(line);
  if (length < 0) return kLinkReceiveFailed;
  switch (ParseStatusCode(std::string_view(line))) {
    case 200:
      // The reachability test needs the status line only.
      if (page == kPageMakerIndex) return kLinkOk;
      return ReadPage(reader, line, static_cast<size_t>(length));
    case 401:
      return kLinkRefused;
    default:
      return kLinkBadStatus;
  }
}

LinkResult RouterClient::ReadPage(LineReader& reader, const char* statusLine, size_t length) {
  pageState_.BeginPage();
  size_t pageBytes = length;
  LinkResult result =
      pageState_.FeedLine(statusLine, length) == kLinkOk ? kLinkOk : kLinkPageUnusable;
  char line[kLineBufferSize];
  while (result == kLinkOk) {
    const int got = reader.ReadLine(line);
    if (got == 0) break;
    if (got < 0) {
      result = kLinkReceiveFailed;
      break;
    }
    pageBytes += static_cast<size_t>(got);
    if (pageBytes > kMaxPageBytes) {
      result = kLinkPageUnusable;
      break;
    }
    if (pageState_.FeedLine(line, static_cast<size_t>(got)) != kLinkOk) {
      result = kLinkPageUnusable;
      break;
    }
    // The router may keep the connection open after the page: stop at its end.
    const std::string_view text(line, static_cast<size_t>(got));
    if (text.find("</body>") != std::string_view::npos ||
        text.find("</BODY>") != std::string_view::npos) {
      break;
    }
  }
  if (pageState_.setup_page_seen()) return kLinkRefused;
  return result;
}

LinkResult RouterClient::PostForm(const std::string& request, int kind) {
  ExchangeSocket socket;
  if (!socket.ok()) return kLinkNoConnection;
  if (!ConnectWithTimeout(socket.fd(), routerHost_)) return kLinkNoConnection;
  if (!SendAll(socket.fd(), request)) return kLinkSendFailed;
  // The router goes to standby without answering.
  if (kind == kCommandStandby) return kLinkOk;

  char answer[kLineBufferSize + 1];
  ssize_t got;
  do {
    got = recv(socket.fd(), answer, kLineBufferSize, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    // A rebooting router may drop the connection before it answers.
    return kind == kCommandReboot ? kLinkOk : kLinkReceiveFailed;
  }
  answer[got] = '\0';
  switch (ParseStatusCode(std::string_view(answer))) {
    case 200:
      return kLinkOk;
    case 401:
      return kLinkRefused;
    default:
      return kLinkBadStatus;
  }
}

LinkResult RouterClient::FetchStatusGated(PageKind page, const std::optional<std::string>& host,
                                          const std::string& user, const std::string& password,
                                          RouterStatus* status, std::optional<int> formFilter,
                                          SessionSnapshot* session) {
  LinkGateHold gate(*gate_);
  if (formFilter) pageState_.PrepareSessionCapture(*formFilter);
  pageState_.PreparePermitCheck();
  pageState_.set_setup_page_seen(false);
  std::unique_ptr<RouterStatus> record(new (std::nothrow) RouterStatus());
  if (!record) return kLinkNoMemory;
  LinkResult result;
  {
    StatusTargetScope target(pageState_, record.get());
    result = GetPage(host, user, password, page);
  }
  if (result == kLinkOk) {
    if (!ValidateStatus(*record, pageState_.permit())) {
      result = kLinkPageUnusable;
    } else if (status != nullptr) {
      *status = std::move(*record);
    }
  }
  // Kept while the gate is still held: another exchange may capture a new one at once.
  if (session != nullptr) {
    session->captured = pageState_.sessionCaptured();
    session->id = pageState_.session_id();
  }
  return result;
}

LinkResult RouterClient::FetchStatus(PageKind page, const std::optional<std::string>& host,
                                     const std::string& user, const std::string& password,
                                     RouterStatus* status) {
  return FetchStatusGated(page, host, user, password, status, std::nullopt, nullptr);
}

LinkResult RouterClient::SendCommand(const std::string& remoteUser,
                                     const std::string& remotePassword,
                                     const std::string& adminPassword, CommandKind kind) {
  // A kind without a command page builds no request: nothing is read or sent.
  if (CommandPath(kind, "admin") == nullptr) return kLinkSendFailed;

  static const std::string kAdmin = "admin";
  SessionSnapshot session;
  const std::string* user = &kAdmin;
  const std::string* password = &adminPassword;
  LinkResult result =
      FetchStatusGated(kPageInfoBtn, std::nullopt, kAdmin, adminPassword, nullptr, kind, &session);
  if (result == kLinkRefused) return result;
  if (result != kLinkOk) {
    result = FetchStatusGated(kPageStatus, std::nullopt, remoteUser, remotePassword, nullptr, kind,
                              &session);
    if (result != kLinkOk) return result;
    user = &remoteUser;
    password = &remotePassword;
  }

  LinkGateHold gate(*gate_);
  const std::optional<std::string> request = BuildCommandRequest(
      kind, *user, *password,
      session.captured ? std::optional<std::string>(session.id) : std::nullopt, routerHost_);
  if (!request) return kLinkSendFailed;
  return PostForm(*request, kind);
}

LinkResult RouterClient::ProbeRootGated(std::optional<int> formFilter, SessionSnapshot* session) {
  LinkGateHold gate(*gate_);
  if (formFilter) pageState_.PrepareSessionCapture(*formFilter);
  const LinkResult result = GetPage(std::nullopt, std::string(), std::string(), kPageRoot);
  if (session != nullptr) {
    session->captured = pageState_.sessionCaptured();
    session->id = pageState_.session_id();
  }
  // Refused or showing the setup page is what a router without a password does.
  return result == kLinkRefused ? kLinkOk : result;
}

LinkResult RouterClient::ProbeRoot() {
  return ProbeRootGated(std::nullopt, nullptr);
}

LinkResult RouterClient::SetAdminPassword(const std::string& newPassword) {
  SessionSnapshot session;
  LinkResult result = ProbeRootGated(kAnyForm, &session);
  if (result != kLinkOk) return result;

  LinkGateHold gate(*gate_);
  // The last session id captured, whether or not the root page held one.
  const std::optional<std::string> request =
      BuildPasswordSetupRequest(newPassword, session.id, routerHost_);
  if (!request) return kLinkSendFailed;
  result = PostForm(*request, kPasswordSetupForm);
  if (result != kLinkOk) return result;
  pageState_.set_setup_page_seen(false);
  return GetPage(std::nullopt, "admin", newPassword, kPageWizardStep1);
}

LinkResult RouterClient::CheckInternet() {
  // The check holds no gate; it clears the setup flag only when no gated exchange runs, as the
  // flag is shared page state.
  if (gate_->TryTake()) {
    pageState_.set_setup_page_seen(false);
    gate_->Release();
  }
  return GetPage(makerHost_, std::string(), std::string(), kPageMakerIndex);
}

}  // namespace korvo
