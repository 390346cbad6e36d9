// Why an operation failed, as the router client records it: every cause with its step, host,
// port, address and status, against scripted routers and the simulator on 127.0.0.1 and an
// injected resolver; and credentials that go only to the local network. No test dials an
// address but loopback: the client's connect is replaced by one that refuses every other
// address without dialling it, and records what it was asked.
#include "router/link_failure.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "router/request_builder.h"
#include "router/resolver.h"
#include "router/router_client.h"
#include "support/full_listener.h"
#include "support/scripted_server.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using test::ScriptedServer;

uint32_t Address(const char* dotted) {
  in_addr a{};
  inet_pton(AF_INET, dotted, &a);
  return a.s_addr;
}

// Answers the names it knows, and records every name it was asked.
class MapResolver : public Resolver {
 public:
  explicit MapResolver(std::map<std::string, std::string> names) : names_(std::move(names)) {}
  std::optional<uint32_t> ResolveIpv4(const std::string& name, uint16_t) override {
    std::lock_guard lock(mutex_);
    asked_.push_back(name);
    const auto it = names_.find(name);
    if (it == names_.end()) return std::nullopt;
    return Address(it->second.c_str());
  }
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  std::map<std::string, std::string> names_;
  std::mutex mutex_;
  std::vector<std::string> asked_;
};

// How the replaced connect answers for loopback addresses.
enum class Dial {
  Real,          // connects
  Unreachable,   // fails with EHOSTUNREACH, as a router on a network that is down
  TimedOut,      // fails with EINPROGRESS, as the send time-out ends a blocking connect
  Interrupted,   // connects, but reports EINTR, as a signal during the connect would
  NoSendingSide  // connects, then shuts the sending side, so the request cannot be sent
};

// The router client with its connect replaced: every address asked is recorded, and only
// loopback addresses are ever dialled.
class WatchedClient : public RouterClient {
 public:
  WatchedClient(std::string routerHost, std::string makerHost,
                std::shared_ptr<Resolver> resolver = nullptr, Dial dial = Dial::Real)
      : RouterClient(std::move(routerHost), std::move(makerHost), std::move(resolver)),
        dial_(dial) {}

  std::vector<std::string> dialled() {
    std::lock_guard lock(mutex_);
    return dialled_;
  }

 protected:
  int ConnectSocket(int fd, const sockaddr_in& address) override {
    {
      std::lock_guard lock(mutex_);
      dialled_.push_back(DottedAddress(address.sin_addr.s_addr));
    }
    if ((ntohl(address.sin_addr.s_addr) >> 24) != 127) {
      errno = ECONNREFUSED;  // never leaves this machine
      return -1;
    }
    switch (dial_) {
      case Dial::Unreachable:
        errno = EHOSTUNREACH;
        return -1;
      case Dial::TimedOut:
        errno = EINPROGRESS;
        return -1;
      case Dial::Interrupted:
        if (RouterClient::ConnectSocket(fd, address) != 0) return -1;
        errno = EINTR;
        return -1;
      case Dial::NoSendingSide:
        if (RouterClient::ConnectSocket(fd, address) != 0) return -1;
        shutdown(fd, SHUT_WR);
        return 0;
      case Dial::Real:
        break;
    }
    return RouterClient::ConnectSocket(fd, address);
  }

 private:
  Dial dial_;
  std::mutex mutex_;
  std::vector<std::string> dialled_;
};

constexpr const char* kOk = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
// "[管理者パスワードの初期設定]" in EUC-JP: the router's administrator-password setup page.
constexpr const char* kSetupTitle =
    "<title>\x5b\xb4\xc9\xcd\xfd\xbc\xd4\xa5\xd1\xa5\xb9\xa5\xef\xa1\xbc\xa5\xc9\xa4\xce\xbd\xe9"
    "\xb4\xfc\xc0\xdf\xc4\xea\x5d</title>\n";

enum class After { Close, Reset, HoldOpen };

// A router that answers by request line; unknown requests get 404.
class ScriptedRouter {
 public:
  ScriptedRouter()
      : server_([this](ScriptedServer& s, int fd, const std::string& request) {
          std::pair<std::string, After> answer{"HTTP/1.0 404 Not Found\r\n\r\n", After::Close};
          {
            std::lock_guard lock(mutex_);
            const auto it = answers_.find(request.substr(0, request.find("\r\n")));
            if (it != answers_.end()) answer = it->second;
          }
          test::SendText(fd, answer.first);
          if (answer.second == After::Reset) test::ResetConnection(fd);
          if (answer.second == After::HoldOpen) test::WaitForPeerClose(s, fd);
        }) {}
  void Set(const std::string& requestLine, std::string answer, After after = After::Close) {
    std::lock_guard lock(mutex_);
    answers_[requestLine] = {std::move(answer), after};
  }
  uint16_t port() const { return server_.port(); }
  std::string hostText() const { return server_.hostText(); }
  std::vector<std::string> requests() const { return server_.requests(); }

 private:
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, After>> answers_;
  ScriptedServer server_;
};

constexpr const char* kStatusLine = "GET /index.cgi/info_remote_main HTTP/1.0";

struct Expected {
  LinkCause cause;
  int httpStatus = 0;
  int systemError = 0;
  bool setupPage = false;
};

void ExpectFailure(const LinkFailure& f, LinkStep step, const std::string& host, uint16_t port,
                   const Expected& e) {
  EXPECT_EQ(f.cause, e.cause) << LinkCauseName(f.cause);
  EXPECT_EQ(f.step, step);
  EXPECT_EQ(f.host, host);
  EXPECT_EQ(f.port, port);
  EXPECT_EQ(f.httpStatus, e.httpStatus);
  if (e.systemError != 0) {
    EXPECT_EQ(f.systemError, e.systemError);
  }
  EXPECT_EQ(f.setupPage, e.setupPage);
  EXPECT_FALSE(DescribeLinkFailure(f).empty());
}

TEST(LinkFailure, CauseOfEveryStatusPageAnswer) {
  struct Case {
    const char* name;
    std::string answer;
    After after;
    LinkResult result;
    Expected expected;
  };
  const Case cases[] = {
      {"401",
       "HTTP/1.1 401 Unauthorized\r\n\r\n",
       After::Close,
       kLinkRefused,
       {LinkCause::Refused, 401}},
      {"500",
       "HTTP/1.0 500 Internal Server Error\r\n\r\n",
       After::Close,
       kLinkBadStatus,
       {LinkCause::BadHttpStatus, 500}},
      {"not HTTP",
       "<html><body>captive portal</body></html>\n",
       After::Close,
       kLinkBadStatus,
       {LinkCause::BadHttpStatus, 0}},
      {"closed at once", "", After::Close, kLinkBadStatus, {LinkCause::ConnectionClosed}},
      {"reset mid page",
       std::string(kOk) + "<html>\n<body>\n<p>",
       After::Reset,
       kLinkReceiveFailed,
       {LinkCause::ConnectionClosed, 0, ECONNRESET}},
      {"undecodable",
       std::string(kOk) + "<p>\xff\xfe</p>\n",
       After::Close,
       kLinkPageUnusable,
       {LinkCause::NotStatusPage}},
      // A page that reads but is not the status page: no PERMIT_MODEL, no values.
      {"another page",
       std::string(kOk) + "<html>\n<body>\n<p>x</p>\n</body>\n",
       After::Close,
       kLinkPageUnusable,
       {LinkCause::NotStatusPage}},
      {"setup page",
       std::string(kOk) + "<html>\n<head>" + kSetupTitle + "</head>\n",
       After::Close,
       kLinkRefused,
       {LinkCause::Refused, 200, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRouter router;
    router.Set(kStatusLine, c.answer, c.after);
    RouterClient client("korvo.setup", "www.pellmont.jp");
    EXPECT_EQ(client.FetchStatus(kPageStatus, router.hostText(), "u", "p", nullptr), c.result);
    ExpectFailure(LastLinkFailure(), LinkStep::StatusPage, "127.0.0.1", router.port(), c.expected);
    EXPECT_TRUE(LastLinkFailure().address.empty());  // a literal address resolves nothing
  }
}

TEST(LinkFailure, CauseOfEveryConnectFailure) {
  uint16_t closedPort;
  {
    ScriptedRouter gone;
    closedPort = gone.port();
  }
  const std::string closed = "127.0.0.1:" + std::to_string(closedPort);
  struct Case {
    const char* name;
    std::string host;
    Dial dial;
    Expected expected;
    std::string recordedHost;
    uint16_t port;
    std::string address;
  };
  const Case cases[] = {
      {"not resolved",
       "nowhere.invalid",
       Dial::Real,
       {LinkCause::NameNotResolved},
       "nowhere.invalid",
       80,
       ""},
      {"no port", "127.0.0.1:http", Dial::Real, {LinkCause::InvalidHost}, "127.0.0.1:http", 0, ""},
      {"refused",
       closed,
       Dial::Real,
       {LinkCause::ConnectionRefused, 0, ECONNREFUSED},
       "127.0.0.1",
       closedPort,
       ""},
      {"refused by name",
       "localhost:" + std::to_string(closedPort),
       Dial::Real,
       {LinkCause::ConnectionRefused, 0, ECONNREFUSED},
       "localhost",
       closedPort,
       "127.0.0.1"},
      {"unreachable",
       closed,
       Dial::Unreachable,
       {LinkCause::NoRoute, 0, EHOSTUNREACH},
       "127.0.0.1",
       closedPort,
       ""},
      {"timed out",
       closed,
       Dial::TimedOut,
       {LinkCause::ConnectTimeout, 0, EINPROGRESS},
       "127.0.0.1",
       closedPort,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto resolver = std::make_shared<MapResolver>(
        std::map<std::string, std::string>{{"localhost", "127.0.0.1"}});
    WatchedClient client("korvo.setup", "www.pellmont.jp", resolver, c.dial);
    EXPECT_EQ(client.FetchStatus(kPageStatus, c.host, "u", "p", nullptr), kLinkNoConnection);
    ExpectFailure(LastLinkFailure(), LinkStep::StatusPage, c.recordedHost, c.port, c.expected);
    EXPECT_EQ(LastLinkFailure().address, c.address);
  }
}

TEST(LinkFailure, SendFailureIsRecorded) {
  ScriptedRouter router;
  WatchedClient client(router.hostText(), router.hostText(), nullptr, Dial::NoSendingSide);
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::nullopt, "u", "p", nullptr), kLinkSendFailed);
  ExpectFailure(LastLinkFailure(), LinkStep::StatusPage, "127.0.0.1", router.port(),
                {LinkCause::SendFailed, 0, EPIPE});
}

TEST(LinkFailure, SilentRouterIsNoAnswer) {
  ScriptedRouter router;
  router.Set(kStatusLine, "", After::HoldOpen);
  RouterClient client(router.hostText());
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::nullopt, "u", "p", nullptr), kLinkReceiveFailed);
  ExpectFailure(LastLinkFailure(), LinkStep::StatusPage, "127.0.0.1", router.port(),
                {LinkCause::NoAnswer, 0, EAGAIN});
}

TEST(LinkFailure, ConnectTimeOutIsRecorded) {
  test::FullListener listener;
  ASSERT_TRUE(listener.full());
  RouterClient client(listener.hostText());
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::nullopt, "u", "p", nullptr), kLinkNoConnection);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::ConnectTimeout);
}

TEST(LinkFailure, InterruptedConnectGoesOn) {
  sim::RouterSimulator sim;
  ASSERT_TRUE(sim.Start());
  sim::RouterState state = sim.state();
  state.adminPassword = "secret";
  sim.SetState(state);
  WatchedClient client(sim.hostText(), sim.hostText(), nullptr, Dial::Interrupted);
  RouterStatus status;
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::nullopt, state.remoteUser, state.remotePassword,
                               &status),
            kLinkOk);
  EXPECT_EQ(status.battery_percent, 80);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::None);
}

class CommandFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim::SimulatorOptions options;
    options.rebootSeconds = 0;
    sim_ = std::make_unique<sim::RouterSimulator>(options);
    ASSERT_TRUE(sim_->Start());
    sim::RouterState state = sim_->state();
    state.adminPassword = "secret";
    sim_->SetState(state);
    client_ = std::make_unique<RouterClient>(sim_->hostText(), sim_->hostText());
  }
  LinkResult Command(const std::string& admin, const std::string& remote = "quiet-fawn") {
    return client_->SendCommand("quiet-fawn", remote, admin, kCommandSwitchFromWimax);
  }
  uint16_t port() const { return sim_->port(); }

  std::unique_ptr<sim::RouterSimulator> sim_;
  std::unique_ptr<RouterClient> client_;
};

TEST_F(CommandFailureTest, EachStepOfACommand) {
  // The administrator page refuses: nothing falls back.
  EXPECT_EQ(Command("wrong"), kLinkRefused);
  ExpectFailure(LastLinkFailure(), LinkStep::AdminPage, "127.0.0.1", port(),
                {LinkCause::Refused, 401});
  EXPECT_EQ(LastLinkFailure().adminCause, LinkCause::None);

  // The administrator page is unusable and the remote-control page refuses.
  sim_->SetFault(sim::Fault::NoPermitOnInfoBtn);
  EXPECT_EQ(Command("secret", "wrong"), kLinkRefused);
  ExpectFailure(LastLinkFailure(), LinkStep::FallbackPage, "127.0.0.1", port(),
                {LinkCause::Refused, 401});
  EXPECT_EQ(LastLinkFailure().adminCause, LinkCause::NotStatusPage);

  // The fallback succeeds: the command is done, and the administrator page's cause is kept.
  EXPECT_EQ(Command("secret"), kLinkOk);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::None);
  EXPECT_EQ(LastLinkFailure().step, LinkStep::None);
  EXPECT_EQ(LastLinkFailure().adminCause, LinkCause::NotStatusPage);

  // Every step fails alike when the router is gone; the next success starts afresh.
  sim_->SetFault(sim::Fault::Refuse);
  EXPECT_EQ(Command("secret"), kLinkNoConnection);
  ExpectFailure(LastLinkFailure(), LinkStep::FallbackPage, "127.0.0.1", port(),
                {LinkCause::ConnectionRefused});
  EXPECT_EQ(LastLinkFailure().adminCause, LinkCause::ConnectionRefused);
  sim_->SetFault(sim::Fault::None);
  EXPECT_EQ(Command("secret"), kLinkOk);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::None);
  EXPECT_EQ(LastLinkFailure().adminCause, LinkCause::None);
}

TEST_F(CommandFailureTest, UnknownCommandSendsNothing) {
  EXPECT_EQ(client_->SendCommand("quiet-fawn", "quiet-fawn", "secret", static_cast<CommandKind>(9)),
            kLinkSendFailed);
  ExpectFailure(LastLinkFailure(), LinkStep::CommandPost, "127.0.0.1", port(),
                {LinkCause::SendFailed});
  EXPECT_TRUE(sim_->requests().empty());
}

std::string Fixture(const char* name) {
  std::ifstream in(std::string(KORVO_TEST_DATA_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(LinkFailure, CommandPostAnswers) {
  struct Case {
    const char* name;
    CommandKind kind;
    std::string answer;
    LinkResult result;
    Expected expected;
  };
  const Case cases[] = {
      {"500",
       kCommandSwitchFromLan,
       "HTTP/1.1 500 Oops\r\n\r\n",
       kLinkBadStatus,
       {LinkCause::BadHttpStatus, 500}},
      {"401",
       kCommandSwitchFromLan,
       "HTTP/1.1 401 Unauthorized\r\n\r\n",
       kLinkRefused,
       {LinkCause::Refused, 401}},
      {"closed", kCommandSwitchFromLan, "", kLinkReceiveFailed, {LinkCause::ConnectionClosed}},
      // A rebooting router may hang up at once: that is success, and nothing is recorded.
      {"reboot closed", kCommandReboot, "", kLinkOk, {LinkCause::None}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRouter router;
    router.Set("GET /index.cgi/info_btn HTTP/1.0", kOk + Fixture("status_full.html"));
    router.Set(std::string("POST ") + CommandPath(c.kind, "admin") + " HTTP/1.1", c.answer);
    RouterClient client(router.hostText());
    EXPECT_EQ(client.SendCommand("u", "p", "admin-pw", c.kind), c.result);
    if (c.expected.cause == LinkCause::None) {
      EXPECT_EQ(LastLinkFailure().cause, LinkCause::None);
    } else {
      ExpectFailure(LastLinkFailure(), LinkStep::CommandPost, "127.0.0.1", router.port(),
                    c.expected);
    }
    EXPECT_EQ(router.requests().size(), 2u);
  }
}

TEST(LinkFailure, PasswordSetupAndInternetCheck) {
  ScriptedRouter router;
  router.Set("GET / HTTP/1.0", "HTTP/1.0 500 Oops\r\n\r\n");
  RouterClient client(router.hostText(), router.hostText());
  EXPECT_EQ(client.SetAdminPassword("pw"), kLinkBadStatus);
  ExpectFailure(LastLinkFailure(), LinkStep::PasswordSetup, "127.0.0.1", router.port(),
                {LinkCause::BadHttpStatus, 500});

  // A refused root page is what a router without a password answers: the post goes on.
  router.Set("GET / HTTP/1.0", "HTTP/1.0 401 Unauthorized\r\n\r\n");
  router.Set("POST /index.cgi/wizard_password_set HTTP/1.1", "HTTP/1.1 401 Unauthorized\r\n\r\n");
  EXPECT_EQ(client.SetAdminPassword("pw"), kLinkRefused);
  ExpectFailure(LastLinkFailure(), LinkStep::PasswordSetup, "127.0.0.1", router.port(),
                {LinkCause::Refused, 401});
  EXPECT_EQ(client.ProbeRoot(), kLinkOk);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::None);

  router.Set("GET /function/wimax/index.html HTTP/1.0", "HTTP/1.1 503 Busy\r\n\r\n");
  EXPECT_EQ(client.CheckInternet(), kLinkBadStatus);
  ExpectFailure(LastLinkFailure(), LinkStep::InternetCheck, "127.0.0.1", router.port(),
                {LinkCause::BadHttpStatus, 503});
  router.Set("GET /function/wimax/index.html HTTP/1.0", kOk);
  EXPECT_EQ(client.CheckInternet(), kLinkOk);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::None);
}

TEST(LinkFailure, RecordIsPerThread) {
  RouterClient client("127.0.0.1:http");
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::nullopt, "u", "p", nullptr), kLinkNoConnection);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::InvalidHost);
  LinkCause seen = LinkCause::NoMemory;
  std::thread other([&] { seen = LastLinkFailure().cause; });
  other.join();
  EXPECT_EQ(seen, LinkCause::None);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::InvalidHost);
}

TEST(LocalNetwork, AddressRanges) {
  struct Case {
    const char* address;
    bool local;
  };
  const Case cases[] = {
      {"10.0.0.0", true},         {"10.255.255.255", true},   {"9.255.255.255", false},
      {"11.0.0.0", false},        {"172.16.0.0", true},       {"172.31.255.255", true},
      {"172.15.255.255", false},  {"172.32.0.0", false},      {"192.168.0.1", true},
      {"192.168.255.255", true},  {"192.167.255.255", false}, {"192.169.0.0", false},
      {"100.64.0.0", true},       {"100.127.255.255", true},  {"100.63.255.255", false},
      {"100.128.0.0", false},     {"169.254.0.1", true},      {"169.254.255.255", true},
      {"169.253.255.255", false}, {"169.255.0.0", false},     {"127.0.0.1", true},
      {"127.255.255.255", true},  {"126.255.255.255", false}, {"128.0.0.0", false},
      {"8.8.8.8", false},         {"0.0.0.0", false},         {"255.255.255.255", false},
      {"224.0.0.1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLocalNetworkAddress(Address(c.address)), c.local) << c.address;
    EXPECT_EQ(DottedAddress(Address(c.address)), c.address);
  }
}

// A network that answers every name: the router's well-known name resolves to the internet.
std::shared_ptr<MapResolver> HijackingResolver() {
  return std::make_shared<MapResolver>(std::map<std::string, std::string>{
      {"korvo.setup", "8.8.8.8"}, {"www.pellmont.jp", "8.8.8.8"}, {"router.lan", "192.168.0.1"}});
}

void ExpectNotLocal(const char* what) {
  SCOPED_TRACE(what);
  const LinkFailure& f = LastLinkFailure();
  EXPECT_EQ(f.cause, LinkCause::NotLocalAddress);
  EXPECT_EQ(f.host, "korvo.setup");
  EXPECT_EQ(f.port, 80);
  EXPECT_EQ(f.address, "8.8.8.8");
  EXPECT_NE(DescribeLinkFailure(f).find("8.8.8.8"), std::string::npos);
}

TEST(LocalNetwork, CredentialsAreNotSentToANameOutsideIt) {
  auto resolver = HijackingResolver();
  WatchedClient client("korvo.setup", "www.pellmont.jp", resolver);
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::nullopt, "u", "p", nullptr), kLinkNoConnection);
  ExpectNotLocal("status poll");
  EXPECT_EQ(LastLinkFailure().step, LinkStep::StatusPage);
  EXPECT_EQ(client.SendCommand("u", "p", "admin-pw", kCommandReboot), kLinkNoConnection);
  ExpectNotLocal("command");
  EXPECT_EQ(LastLinkFailure().step, LinkStep::FallbackPage);
  EXPECT_EQ(LastLinkFailure().adminCause, LinkCause::NotLocalAddress);
  EXPECT_EQ(client.SetAdminPassword("new-pw"), kLinkNoConnection);
  ExpectNotLocal("password setup");
  EXPECT_EQ(LastLinkFailure().step, LinkStep::PasswordSetup);
  // Each was looked up, and nothing was dialled at all.
  EXPECT_EQ(resolver->asked(),
            (std::vector<std::string>{"korvo.setup", "korvo.setup", "korvo.setup", "korvo.setup"}));
  EXPECT_TRUE(client.dialled().empty());
}

TEST(LocalNetwork, LocalNamesLiteralAddressesAndTheInternetCheckAreDialled) {
  auto resolver = HijackingResolver();
  WatchedClient client("korvo.setup", "www.pellmont.jp", resolver);
  // A name on the local network is dialled (and refused here, as every address but loopback).
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::string("router.lan"), "u", "p", nullptr),
            kLinkNoConnection);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::ConnectionRefused);
  EXPECT_EQ(LastLinkFailure().address, "192.168.0.1");
  // An address the user typed is trusted as given.
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::string("8.8.4.4"), "u", "p", nullptr),
            kLinkNoConnection);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::ConnectionRefused);
  // The internet check carries no credentials and goes wherever the maker's name leads.
  EXPECT_EQ(client.CheckInternet(), kLinkNoConnection);
  EXPECT_EQ(LastLinkFailure().cause, LinkCause::ConnectionRefused);
  EXPECT_EQ(LastLinkFailure().step, LinkStep::InternetCheck);
  EXPECT_EQ(client.dialled(), (std::vector<std::string>{"192.168.0.1", "8.8.4.4", "8.8.8.8"}));
}

TEST(LocalNetwork, LoopbackNamesReachTheRouter) {
  sim::RouterSimulator sim;
  ASSERT_TRUE(sim.Start());
  sim::RouterState state = sim.state();
  state.adminPassword = "secret";
  sim.SetState(state);
  auto resolver =
      std::make_shared<MapResolver>(std::map<std::string, std::string>{{"localhost", "127.0.0.1"}});
  const std::string host = "localhost:" + std::to_string(sim.port());
  WatchedClient client(host, host, resolver);
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::nullopt, state.remoteUser, state.remotePassword,
                               nullptr),
            kLinkOk);
  EXPECT_EQ(
      client.SendCommand(state.remoteUser, state.remotePassword, "secret", kCommandSwitchFromWimax),
      kLinkOk);
  EXPECT_EQ(client.dialled(), (std::vector<std::string>(3, "127.0.0.1")));
  EXPECT_EQ(sim.requests().size(), 3u);
}

}  // namespace
}  // namespace korvo
