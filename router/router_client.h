// The router link: every HTTP exchange with the router (and the reachability test against
// the maker's web host), and the operations built on them.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "router/line_reader.h"
#include "router/link_gate.h"
#include "router/link_types.h"
#include "router/page_state.h"
#include "router/request_builder.h"
#include "router/resolver.h"
#include "router/router_identity.h"
#include "router/router_operations.h"

namespace korvo {

constexpr const char* kDefaultRouterHost = "korvo.setup";
constexpr const char* kDefaultMakerHost = "www.pellmont.jp";

// Limits of one exchange.
constexpr int kConnectTimeoutMs = 3000;
constexpr int kReceiveTimeoutMs = 3000;
constexpr int kSendTimeoutMs = 3000;
constexpr size_t kMaxPageBytes = 1024 * 1024;  // a router that streams without end is cut off
// A GET answer (status line and page) starts no receive later than this after the request was
// sent, so a router that trickles its page gives up the link within this plus one receive
// time-out. The router's pages are a few KB and come in milliseconds on its LAN. A post's
// answer is one receive, bounded by kReceiveTimeoutMs alone.
constexpr int kPageReadTimeoutMs = 10000;

class RouterClient : public RouterOperations {
 public:
  // Host texts may end in ":PORT" (default 80). Without a resolver the system's is used.
  explicit RouterClient(std::string router_host = kDefaultRouterHost,
                        std::string maker_host = kDefaultMakerHost,
                        std::shared_ptr<Resolver> resolver = nullptr);
  ~RouterClient() override;
  RouterClient(const RouterClient&) = delete;
  RouterClient& operator=(const RouterClient&) = delete;

  // This client's exchanges wait only for each other instead of for every client's (the
  // process-wide LinkGate): for a process polling several routers at once. Called before the
  // first operation.
  void UseOwnGate();
  // The routers this client knows (router/router_identity.h): a password goes to a name's
  // address only where one of them answers, once any is remembered. Without it (the default),
  // any local address gets them. Called before the first operation.
  void RememberRouters(RouterMemory memory);

  // Operations. All but CheckInternet hold LinkGate around their exchanges.
  LinkResult FetchStatus(PageKind page, const std::optional<std::string>& host,
                         const std::string& user, const SecretString& password,
                         RouterStatus* status) override;
  LinkResult SendCommand(const std::string& remoteUser, const SecretString& remotePassword,
                         const SecretString& adminPassword, CommandKind kind) override;
  LinkResult SetAdminPassword(const SecretString& newPassword) override;
  LinkResult CheckInternet() override;
  void AcceptNewRouter() override;
  // Reads the root page so that a session id can be picked up; 4 counts as success.
  LinkResult ProbeRoot();

  // Exchanges. The caller holds LinkGate where page state is touched. They fill this thread's
  // LinkFailure where they fail (router/link_failure.h) but leave it alone otherwise.
  // One GET; `host` nullopt or empty means the router's well-known host. Every page but the
  // maker's is sent only to a local address when the host is a name (IsLocalNetworkAddress).
  LinkResult GetPage(const std::optional<std::string>& host, const std::string& user,
                     const SecretString& password, PageKind page);
  // Reads the rest of an answer whose status line has already been read.
  LinkResult ReadPage(LineReader& reader, const char* statusLine, size_t length);
  // One POST to the router's well-known host, only to a local address when it is a name.
  // `kind` is a CommandKind or kPasswordSetupForm.
  LinkResult PostForm(const SecretString& request, int kind);
  // Connects the blocking socket `fd` to "host[:PORT]" within kConnectTimeoutMs. The socket's
  // send time-out bounds the connect (socket(7)), so it must be the connect time-out.
  bool ConnectWithTimeout(int fd, const std::string& hostText);

  const std::string& router_host() const { return routerHost_; }
  const std::string& maker_host() const { return makerHost_; }
  // Read only while no operation runs.
  bool setup_page_seen() const { return pageState_.setup_page_seen(); }
  // The page state shared by every exchange; only touched while LinkGate is held.
  PageState& pageState() { return pageState_; }

 protected:
  // The connect(2) of every exchange: 0, or -1 with errno. Tests put a recorder in its place
  // so that no address but loopback is ever dialled.
  virtual int ConnectSocket(int fd, const sockaddr_in& address);
  // Who answers at `address`, looked at once it is connected: LookUpNextHop. Tests put their
  // own devices in its place.
  virtual NextHop PeerNextHop(const sockaddr_in& address);

 private:
  struct SessionSnapshot {
    bool captured = false;
    std::string id;
  };
  // FetchStatus with the session capture prepared and read back inside the gate.
  LinkResult FetchStatusGated(PageKind page, const std::optional<std::string>& host,
                              const std::string& user, const SecretString& password,
                              RouterStatus* status, std::optional<int> formFilter,
                              SessionSnapshot* session);
  LinkResult ProbeRootGated(std::optional<int> formFilter, SessionSnapshot* session);
  // The address to connect to for "host[:PORT]", or nullopt (the failure recorded). A name's
  // address must be on the local network when `localOnly`; a literal address is taken as it is.
  // `fromName`: whether the address came from a name lookup.
  std::optional<sockaddr_in> Resolve(const std::string& hostText, bool localOnly,
                                     bool* fromName = nullptr);
  // Right after the connect of an exchange that carries a password to a name's address and
  // before anything is sent: false (the failure recorded) when a router is remembered and
  // another device answers there.
  bool KnownRouterAnswers(const sockaddr_in& address);
  // A status page read with the passwords was the router's: the device that answered is
  // remembered when none is yet, or when a new router is being accepted.
  void RememberAnsweringRouter();
  // Connects a fresh socket to `address`; false with the failure recorded.
  bool Connect(int fd, const sockaddr_in& address);
  LinkResult Get(const std::string& hostText, const std::string& user, const SecretString& password,
                 PageKind page);

  std::string routerHost_;
  std::string makerHost_;
  std::shared_ptr<Resolver> resolver_;
  PageState pageState_;
  LinkGate* gate_;
  std::unique_ptr<LinkGate> ownGate_;
  RouterMemory memory_;
  std::atomic<bool> accepting_{false};  // AcceptNewRouter, until a router is remembered
};

}  // namespace korvo
