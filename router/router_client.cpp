#include "router/router_client.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "router/link_failure.h"
#include "router/link_gate.h"

namespace korvo {
namespace {

using Clock = std::chrono::steady_clock;

// What the exchange under way talks to and which step of its operation it is, for the
// failure record. Per thread, as the record is: CheckInternet runs beside gated operations.
struct ExchangeTarget {
  std::string host;
  uint16_t port = 0;
  std::string address;  // dotted, when a name was resolved
};
thread_local ExchangeTarget currentTarget;
thread_local LinkStep currentStep = LinkStep::None;
// Who answered the exchange of this thread that last carried a password to a name's address.
thread_local std::optional<NextHop> answeringPeer;

void NoteTarget(const std::string& hostText) {
  currentTarget.address.clear();
  if (const std::optional<HostPort> split = SplitHostPort(hostText)) {
    currentTarget.host = split->host;
    currentTarget.port = split->port;
  } else {
    currentTarget.host = hostText;  // as written: its port is no port
    currentTarget.port = 0;
  }
}

// Records why the exchange under way failed. The administrator page's cause of a command
// stays: the fallback's failure is recorded beside it.
void Fail(LinkCause cause, int systemError = 0, int httpStatus = 0, bool setupPage = false) {
  LinkFailure failure = LastLinkFailure();
  failure.cause = cause;
  failure.step = currentStep;
  failure.host = currentTarget.host;
  failure.port = currentTarget.port;
  failure.address = currentTarget.address;
  failure.httpStatus = httpStatus;
  failure.systemError = systemError;
  failure.setupPage = setupPage;
  SetLastLinkFailure(failure);
}

// A failure recorded on the way that the operation turned into success.
void ForgetFailure() {
  LinkFailure kept;
  kept.adminCause = LastLinkFailure().adminCause;
  kept.adminHttpStatus = LastLinkFailure().adminHttpStatus;
  SetLastLinkFailure(kept);
}

// A receive that gave up: its time-out, the whole answer's deadline, or the connection gone.
void FailReceive(int error) {
  const bool timedOut = error == EAGAIN || error == EWOULDBLOCK || error == ETIMEDOUT;
  Fail(timedOut ? LinkCause::NoAnswer : LinkCause::ConnectionClosed, error);
}

LinkCause ConnectCause(int error) {
  switch (error) {
    case ECONNREFUSED:
      return LinkCause::ConnectionRefused;
    case EINPROGRESS:  // the send time-out ended a blocking connect
    case EAGAIN:
    case EALREADY:
    case ETIMEDOUT:
      return LinkCause::ConnectTimeout;
    default:
      return LinkCause::NoRoute;
  }
}

// The step of the operation under way, for the exchanges it makes; an operation also starts
// with a clear record.
class StepScope {
 public:
  explicit StepScope(LinkStep step) : previous_(currentStep) { currentStep = step; }
  ~StepScope() { currentStep = previous_; }
  StepScope(const StepScope&) = delete;
  StepScope& operator=(const StepScope&) = delete;

 private:
  LinkStep previous_;
};

class OperationScope : public StepScope {
 public:
  explicit OperationScope(LinkStep step) : StepScope(step) { ClearLastLinkFailure(); }
};

bool SetTimeout(int fd, int option, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

// One blocking TCP socket for one exchange, closed on every path out.
class ExchangeSocket {
 public:
  ExchangeSocket() : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) {
      Fail(LinkCause::NoSocket, errno);
      return;
    }
    // A router that accepts and then stays silent, or stops reading, must not hold the gate
    // for ever: every receive and send gives up after its time-out. The send time-out bounds
    // the connect as well.
    if (!SetTimeout(fd_, SO_RCVTIMEO, kReceiveTimeoutMs) ||
        !SetTimeout(fd_, SO_SNDTIMEO, kConnectTimeoutMs)) {
      Fail(LinkCause::NoSocket, errno);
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
  int fd_;
};

bool SendAll(int fd, const SecretString& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(LinkCause::SendFailed, errno);
      return false;
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

// A connect interrupted by a signal goes on by itself: waits for it until `deadline`.
// Returns 0 once connected, else the error.
int FinishConnect(int fd, Clock::time_point deadline) {
  pollfd p{fd, POLLOUT, 0};
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return ETIMEDOUT;
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready == 0) return ETIMEDOUT;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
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

// Whether an undecoded line ends the page: it holds "</body>" or "</BODY>".
bool EndsBody(const char* line, size_t length) {
  const char* const end = line + length;
  for (const char* p = line; end - p >= 7; ++p) {
    p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p) - 6));
    if (p == nullptr) return false;
    if (std::memcmp(p, "</body>", 7) == 0 || std::memcmp(p, "</BODY>", 7) == 0) return true;
  }
  return false;
}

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

int RouterClient::ConnectSocket(int fd, const sockaddr_in& address) {
  return connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

void RouterClient::RememberRouters(RouterMemory memory) {
  memory_ = std::move(memory);
}

void RouterClient::AcceptNewRouter() {
  accepting_ = true;
}

NextHop RouterClient::PeerNextHop(const sockaddr_in& address) {
  return LookUpNextHop(address.sin_addr.s_addr);
}

bool RouterClient::KnownRouterAnswers(const sockaddr_in& address) {
  answeringPeer.reset();
  if (!memory_.load) return true;
  const NextHop peer = PeerNextHop(address);
  answeringPeer = peer;
  // This machine is no other device; before a first router is remembered, and while a new
  // one is being accepted, any device gets the passwords, as every local address did.
  if (peer.kind == NextHop::Kind::ThisMachine || accepting_.load()) return true;
  const std::vector<std::string> known = ParseRouterMacs(memory_.load());
  if (known.empty()) return true;
  if (peer.kind == NextHop::Kind::Device &&
      std::find(known.begin(), known.end(), peer.linkAddress) != known.end()) {
    return true;
  }
  Fail(LinkCause::OtherRouter);
  LinkFailure failure = LastLinkFailure();
  failure.linkAddress = peer.linkAddress;
  SetLastLinkFailure(failure);
  return false;
}

void RouterClient::RememberAnsweringRouter() {
  if (!answeringPeer || answeringPeer->kind != NextHop::Kind::Device || !memory_.save) return;
  const std::string& mac = answeringPeer->linkAddress;
  const std::vector<std::string> known = ParseRouterMacs(memory_.load());
  const bool accepting = accepting_.load();
  if (std::find(known.begin(), known.end(), mac) != known.end()) {
    accepting_ = false;  // the router being accepted is one already known
    return;
  }
  if ((known.empty() || accepting) && memory_.save(FormatRouterMacs(WithRouterMac(known, mac)))) {
    accepting_ = false;
  }
}

std::optional<sockaddr_in> RouterClient::Resolve(const std::string& hostText, bool localOnly,
                                                 bool* fromName) {
  NoteTarget(hostText);
  if (fromName != nullptr) *fromName = false;
  const std::optional<HostPort> target = SplitHostPort(hostText);
  if (!target) {
    Fail(LinkCause::InvalidHost);
    return std::nullopt;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(target->port);
  if (std::optional<uint32_t> literal = ParseIpv4Literal(target->host)) {
    // An address the user typed is trusted as given.
    address.sin_addr.s_addr = *literal;
    return address;
  }
  if (fromName != nullptr) *fromName = true;
  const std::optional<uint32_t> resolved = resolver_->ResolveIpv4(target->host, target->port);
  if (!resolved) {
    Fail(LinkCause::NameNotResolved);
    return std::nullopt;
  }
  currentTarget.address = DottedAddress(*resolved);
  // A network that answers every name (captive portals, rewritten NXDOMAIN, a search domain)
  // must not receive the router's passwords: the router is always on the local network.
  if (localOnly && !IsLocalNetworkAddress(*resolved)) {
    Fail(LinkCause::NotLocalAddress);
    return std::nullopt;
  }
  address.sin_addr.s_addr = *resolved;
  return address;
}

bool RouterClient::Connect(int fd, const sockaddr_in& address) {
  // A blocking connect ends by the socket's send time-out (EINPROGRESS): no poll needed.
  const auto deadline = Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
  int error = ConnectSocket(fd, address) == 0 ? 0 : errno;
  if (error == EINTR) error = FinishConnect(fd, deadline);
  if (error != 0) {
    Fail(ConnectCause(error), error);
    return false;
  }
  if constexpr (kSendTimeoutMs != kConnectTimeoutMs) {
    if (!SetTimeout(fd, SO_SNDTIMEO, kSendTimeoutMs)) {
      Fail(LinkCause::NoSocket, errno);
      return false;
    }
  }
  return true;
}

bool RouterClient::ConnectWithTimeout(int fd, const std::string& hostText) {
  if (!SetTimeout(fd, SO_SNDTIMEO, kConnectTimeoutMs)) return false;
  const std::optional<sockaddr_in> address = Resolve(hostText, false);
  return address && Connect(fd, *address);
}

LinkResult RouterClient::GetPage(const std::optional<std::string>& host, const std::string& user,
                                 const SecretString& password, PageKind page) {
  return Get(host && !host->empty() ? *host : routerHost_, user, password, page);
}

LinkResult RouterClient::Get(const std::string& hostText, const std::string& user,
                             const SecretString& password, PageKind page) {
  NoteTarget(hostText);
  // Wiped when the exchange ends, however it ends.
  const std::optional<SecretString> request = BuildGetRequest(page, user, password.view());
  if (!request) {
    Fail(LinkCause::SendFailed);  // never sent
    return kLinkSendFailed;
  }
  // Everything sent to the router goes to the local network only: the pages with its
  // passwords, and the root page that starts the password setup. The maker's page carries
  // nothing.
  const bool toRouter = page != kPageMakerIndex;
  answeringPeer.reset();  // a page from a literal address remembers nobody
  bool fromName = false;
  const std::optional<sockaddr_in> address = Resolve(hostText, toRouter, &fromName);
  if (!address) return kLinkNoConnection;
  ExchangeSocket socket;
  if (!socket.ok() || !Connect(socket.fd(), *address)) return kLinkNoConnection;
  if (toRouter && fromName && !KnownRouterAnswers(*address)) return kLinkNoConnection;
  if (!SendAll(socket.fd(), *request)) return kLinkSendFailed;

  LineReader reader(socket.fd(), Clock::now() + std::chrono::milliseconds(kPageReadTimeoutMs));
  char line[kLineBufferSize];
  const int length = reader.ReadLine(line);
  if (length < 0) {
    FailReceive(reader.error());
    return kLinkReceiveFailed;
  }
  const int status = ParseStatusCode(std::string_view(line, static_cast<size_t>(length)));
  switch (status) {
    case 200:
      // The reachability test needs the status line only.
      if (page == kPageMakerIndex) return kLinkOk;
      return ReadPage(reader, line, static_cast<size_t>(length));
    case 401:
      Fail(LinkCause::Refused, 0, 401);
      return kLinkRefused;
    default:
      if (length == 0) {
        Fail(LinkCause::ConnectionClosed);  // closed before anything came
      } else {
        Fail(LinkCause::BadHttpStatus, 0, status < 0 ? 0 : status);
      }
      return kLinkBadStatus;
  }
}

LinkResult RouterClient::ReadPage(LineReader& reader, const char* statusLine, size_t length) {
  pageState_.BeginPage();
  size_t pageBytes = length;
  LinkResult result = kLinkOk;
  if (pageState_.FeedLine(statusLine, length) != kLinkOk) {
    Fail(LinkCause::NotStatusPage);
    result = kLinkPageUnusable;
  }
  char line[kLineBufferSize];
  while (result == kLinkOk) {
    const int got = reader.ReadLine(line);
    if (got == 0) break;
    if (got < 0) {
      FailReceive(reader.error());
      result = kLinkReceiveFailed;
      break;
    }
    pageBytes += static_cast<size_t>(got);
    if (pageBytes > kMaxPageBytes ||
        pageState_.FeedLine(line, static_cast<size_t>(got)) != kLinkOk) {
      Fail(LinkCause::NotStatusPage);
      result = kLinkPageUnusable;
      break;
    }
    // The router may keep the connection open after the page: stop at its end.
    if (EndsBody(line, static_cast<size_t>(got))) break;
  }
  if (pageState_.setup_page_seen()) {
    Fail(LinkCause::Refused, 0, 200, true);  // the setup page came with 200
    return kLinkRefused;
  }
  return result;
}

LinkResult RouterClient::PostForm(const SecretString& request, int kind) {
  answeringPeer.reset();
  bool fromName = false;
  const std::optional<sockaddr_in> address = Resolve(routerHost_, true, &fromName);
  if (!address) return kLinkNoConnection;
  ExchangeSocket socket;
  if (!socket.ok() || !Connect(socket.fd(), *address)) return kLinkNoConnection;
  if (fromName && !KnownRouterAnswers(*address)) return kLinkNoConnection;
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
    if (kind == kCommandReboot) return kLinkOk;
    if (got == 0) {
      Fail(LinkCause::ConnectionClosed);
    } else {
      FailReceive(errno);
    }
    return kLinkReceiveFailed;
  }
  answer[got] = '\0';
  const int status = ParseStatusCode(std::string_view(answer));
  switch (status) {
    case 200:
      return kLinkOk;
    case 401:
      Fail(LinkCause::Refused, 0, 401);
      return kLinkRefused;
    default:
      Fail(LinkCause::BadHttpStatus, 0, status < 0 ? 0 : status);
      return kLinkBadStatus;
  }
}

LinkResult RouterClient::FetchStatusGated(PageKind page, const std::optional<std::string>& host,
                                          const std::string& user, const SecretString& password,
                                          RouterStatus* status, std::optional<int> formFilter,
                                          SessionSnapshot* session) {
  LinkGateHold gate(*gate_);
  if (formFilter) pageState_.PrepareSessionCapture(*formFilter);
  pageState_.PreparePermitCheck();
  pageState_.set_setup_page_seen(false);
  const std::string& hostText = host && !host->empty() ? *host : routerHost_;
  std::unique_ptr<RouterStatus> record(new (std::nothrow) RouterStatus());
  if (!record) {
    NoteTarget(hostText);
    Fail(LinkCause::NoMemory);
    return kLinkNoMemory;
  }
  LinkResult result;
  {
    StatusTargetScope target(pageState_, record.get());
    result = Get(hostText, user, password, page);
  }
  if (result == kLinkOk) {
    if (!ValidateStatus(*record, pageState_.permit())) {
      Fail(LinkCause::NotStatusPage);
      result = kLinkPageUnusable;
    } else {
      RememberAnsweringRouter();
      if (status != nullptr) *status = std::move(*record);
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
                                     const std::string& user, const SecretString& password,
                                     RouterStatus* status) {
  const OperationScope operation(LinkStep::StatusPage);
  return FetchStatusGated(page, host, user, password, status, std::nullopt, nullptr);
}

LinkResult RouterClient::SendCommand(const std::string& remoteUser,
                                     const SecretString& remotePassword,
                                     const SecretString& adminPassword, CommandKind kind) {
  const OperationScope operation(LinkStep::AdminPage);
  // A kind without a command page builds no request: nothing is read or sent.
  if (CommandPath(kind, "admin") == nullptr) {
    const StepScope post(LinkStep::CommandPost);
    NoteTarget(routerHost_);
    Fail(LinkCause::SendFailed);
    return kLinkSendFailed;
  }

  static const std::string kAdmin = "admin";
  SessionSnapshot session;
  const std::string* user = &kAdmin;
  const SecretString* password = &adminPassword;
  LinkResult result =
      FetchStatusGated(kPageInfoBtn, std::nullopt, kAdmin, adminPassword, nullptr, kind, &session);
  if (result == kLinkRefused) return result;
  if (result != kLinkOk) {
    // The administrator page's cause is kept beside whatever the fallback meets.
    LinkFailure admin;
    admin.adminCause = LastLinkFailure().cause;
    admin.adminHttpStatus = LastLinkFailure().httpStatus;
    SetLastLinkFailure(admin);
    const StepScope fallback(LinkStep::FallbackPage);
    result = FetchStatusGated(kPageStatus, std::nullopt, remoteUser, remotePassword, nullptr, kind,
                              &session);
    if (result != kLinkOk) return result;
    user = &remoteUser;
    password = &remotePassword;
  }

  const StepScope post(LinkStep::CommandPost);
  LinkGateHold gate(*gate_);
  const std::optional<SecretString> request = BuildCommandRequest(
      kind, *user, password->view(),
      session.captured ? std::optional<std::string>(session.id) : std::nullopt, routerHost_);
  if (!request) {
    NoteTarget(routerHost_);
    Fail(LinkCause::SendFailed);
    return kLinkSendFailed;
  }
  return PostForm(*request, kind);
}

LinkResult RouterClient::ProbeRootGated(std::optional<int> formFilter, SessionSnapshot* session) {
  LinkGateHold gate(*gate_);
  if (formFilter) pageState_.PrepareSessionCapture(*formFilter);
  const LinkResult result = Get(routerHost_, std::string(), SecretString(), kPageRoot);
  if (session != nullptr) {
    session->captured = pageState_.sessionCaptured();
    session->id = pageState_.session_id();
  }
  // Refused or showing the setup page is what a router without a password does.
  if (result == kLinkRefused) {
    ForgetFailure();
    return kLinkOk;
  }
  return result;
}

LinkResult RouterClient::ProbeRoot() {
  const OperationScope operation(LinkStep::PasswordSetup);
  return ProbeRootGated(std::nullopt, nullptr);
}

LinkResult RouterClient::SetAdminPassword(const SecretString& newPassword) {
  const OperationScope operation(LinkStep::PasswordSetup);
  SessionSnapshot session;
  LinkResult result = ProbeRootGated(kAnyForm, &session);
  if (result != kLinkOk) return result;

  LinkGateHold gate(*gate_);
  // The last session id captured, whether or not the root page held one.
  const std::optional<SecretString> request =
      BuildPasswordSetupRequest(newPassword.view(), session.id, routerHost_);
  if (!request) {
    NoteTarget(routerHost_);
    Fail(LinkCause::SendFailed);
    return kLinkSendFailed;
  }
  result = PostForm(*request, kPasswordSetupForm);
  if (result != kLinkOk) return result;
  pageState_.set_setup_page_seen(false);
  return Get(routerHost_, "admin", newPassword, kPageWizardStep1);
}

LinkResult RouterClient::CheckInternet() {
  const OperationScope operation(LinkStep::InternetCheck);
  // The check holds no gate; it clears the setup flag only when no gated exchange runs, as the
  // flag is shared page state.
  if (gate_->TryTake()) {
    pageState_.set_setup_page_seen(false);
    gate_->Release();
  }
  return Get(makerHost_, std::string(), SecretString(), kPageMakerIndex);
}

}  // namespace korvo
