// The HTTP exchanges of the router client against scripted loopback routers: every result of
// a GET and a post, the end of a page, the time-outs and the bound on a page's size.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "router/link_gate.h"
#include "router/request_builder.h"
#include "router/router_client.h"
#include "support/full_listener.h"
#include "support/scripted_server.h"

namespace korvo {
namespace {

using test::FullListener;
using test::ScriptedServer;

// Ends with the blank line, so whatever a test appends is the body. There is no Content-Length:
// the client can tell that a page is over by its end marker or by the close.
constexpr const char* kOk = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";
// "[管理者パスワードの初期設定]" in EUC-JP: the router's administrator-password setup page.
constexpr const char* kSetupTitle =
    "<title>\x5b\xb4\xc9\xcd\xfd\xbc\xd4\xa5\xd1\xa5\xb9\xa5\xef\xa1\xbc\xa5\xc9\xa4\xce\xbd\xe9"
    "\xb4\xfc\xc0\xdf\xc4\xea\x5d</title>\n";

// What the router does with the connection once the text is sent. Play has no step for Close: its
// handler simply returns.
enum class After { Close, Reset, HoldOpen };

// The text goes out as it stands, so it must hold its own status line, headers and blank line. An
// empty text makes a router that accepts the request and says nothing. With the default, {ok} in a
// table means send and then close.
struct Answer {
  std::string text;
  After after = After::Close;
};

// The text is sent before the connection is reset or held. With HoldOpen the handler stays here
// until the client goes away, so callers must not hold a lock that others need.
void Play(const ScriptedServer& server, int fd, const Answer& answer) {
  test::SendText(fd, answer.text);
  if (answer.after == After::Reset) test::ResetConnection(fd);
  if (answer.after == After::HoldOpen) test::WaitForPeerClose(server, fd);
}

// A router that gives the same answer to every request.
class OneAnswer {
 public:
  // The handler captures this and reads answer_ on each request, so the object has to stay where
  // it was built.
  explicit OneAnswer(Answer answer)
      : answer_(std::move(answer)),
        server_([this](ScriptedServer& s, int fd, const std::string&) { Play(s, fd, answer_); }) {}
  ScriptedServer& server() { return server_; }

 private:
  // Declared before server_: members are built in this order and destroyed in reverse, so the
  // answer exists before a handler can read it and outlives the server.
  Answer answer_;
  ScriptedServer server_;
};

// A router whose answer depends on the request line.
class ByRequestLine {
 public:
  ByRequestLine()
      : server_([this](ScriptedServer& s, int fd, const std::string& request) {
          // A request line that no test has set gets a 404, which the client reports as
          // kLinkBadStatus. A wrong path, method or HTTP version therefore shows up as a failed
          // expectation instead of a hang.
          Answer answer{"HTTP/1.0 404 Not Found\r\n\r\n"};
          {
            // The lock covers just the lookup and the copy. Play runs after it is released,
            // because an answer that holds the connection open would otherwise block Set.
            std::lock_guard lock(mutex_);
            // The key is the whole first line without its line end, for example "GET / HTTP/1.0".
            // The same path asked for with HTTP/1.1 is another key.
            const std::string line = request.substr(0, request.find("\r\n"));
            if (auto it = answers_.find(line); it != answers_.end()) answer = it->second;
          }
          Play(s, fd, answer);
        }) {}
  // Replaces an earlier answer for the same line. It may be called while the server runs, so a
  // test can change a page between two calls of the client.
  void Set(const std::string& requestLine, Answer answer) {
    std::lock_guard lock(mutex_);
    answers_[requestLine] = std::move(answer);
  }
  ScriptedServer& server() { return server_; }

 private:
  // The mutex and the map come before server_ for the same reason as in OneAnswer: the handler
  // uses both for as long as the server lives.
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
  ScriptedServer server_;
};

// Puts the end marker on a line of its own, complete with its line feed, so the client can finish
// the page without waiting for the close.
std::string Page(const std::string& body) {
  return std::string(kOk) + "<html>\n<body>\n" + body + "</body>\n</html>\n";
}

// An orderly close before the first byte leaves no status line to read and gives kLinkBadStatus,
// while a reset is a failed receive and gives kLinkReceiveFailed. After a good status line a reset
// still fails the page, unless the setup title was already read.
TEST(GetPage, ResultOfEveryAnswer) {
  struct Case {
    const char* name;
    Answer answer;
    LinkResult expected;
  };
  const Case cases[] = {
      {"page", {Page("<p>hello</p>\n")}, kLinkOk},
      {"empty page", {kOk}, kLinkOk},
      {"401", {"HTTP/1.1 401 Unauthorized\r\n\r\n"}, kLinkRefused},
      {"404", {"HTTP/1.0 404 Not Found\r\n\r\n"}, kLinkBadStatus},
      {"no HTTP", {"<html><body>hello</body></html>\n"}, kLinkBadStatus},
      {"closed at once", {""}, kLinkBadStatus},
      {"reset at once", {"", After::Reset}, kLinkReceiveFailed},
      {"reset mid page",
       {std::string(kOk) + "<html>\n<body>\n<p>", After::Reset},
       kLinkReceiveFailed},
      {"undecodable", {std::string(kOk) + "<p>\xff\xfe</p>\n"}, kLinkPageUnusable},
      {"setup page",
       {std::string(kOk) + "<html>\n<head>" + kSetupTitle + "</head>\n"},
       kLinkRefused},
      // The setup page counts as refused even when the read itself failed.
      {"setup page reset", {std::string(kOk) + kSetupTitle + "<p>", After::Reset}, kLinkRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new router for each case, so its request count starts at zero.
    OneAnswer router(c.answer);
    RouterClient client(router.server().hostText());
    // The tests hold the gate around GetPage and PostForm. They call FetchStatus, SendCommand,
    // SetAdminPassword and ProbeRoot without it.
    LinkGateHold gate;
    EXPECT_EQ(client.GetPage(std::nullopt, "", "", kPageRoot), c.expected);
    // Exactly one request, also for the failures: GetPage does not try again by itself.
    EXPECT_EQ(router.server().requests().size(), 1u);
  }
}

// The upper-case page has its marker behind other text, in "<P>x</P></BODY>". The marker is thus
// found in either case and anywhere in a line, provided the line is complete.
TEST(GetPage, StopsAtTheEndOfThePage) {
  struct Case {
    const char* name;
    Answer answer;
    LinkResult expected;
  };
  // A router that keeps the connection open after the page would make a further receive
  // time out (3), so 0 shows that nothing was awaited after the end marker.
  const Case cases[] = {
      {"</body> held open", {Page(""), After::HoldOpen}, kLinkOk},
      {"</BODY> held open",
       {std::string(kOk) + "<HTML><BODY>\n<P>x</P></BODY>\n", After::HoldOpen},
       kLinkOk},
      // The marker is looked for in whole lines: a last line without its line feed is only
      // complete when the router closes.
      {"marker without line feed, closed", {std::string(kOk) + "<p>x</p></body>"}, kLinkOk},
      {"marker without line feed, held open",
       {std::string(kOk) + "<p>x</p></body>", After::HoldOpen},
       kLinkReceiveFailed},
      {"no marker, closed", {std::string(kOk) + "<html>\n<p>x</p>\n"}, kLinkOk},
      {"no marker, held open",
       {std::string(kOk) + "<html>\n<p>x</p>\n", After::HoldOpen},
       kLinkReceiveFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneAnswer router(c.answer);
    RouterClient client(router.server().hostText());
    LinkGateHold gate;
    EXPECT_EQ(client.GetPage(std::nullopt, "", "", kPageRoot), c.expected);
  }
}

// The connection is accepted but no byte follows. Unlike a close at once, which is a bad status,
// this ends in the receive's time-out.
TEST(GetPage, SilentRouterTimesOut) {
  OneAnswer router({"", After::HoldOpen});
  RouterClient client(router.server().hostText());
  LinkGateHold gate;
  EXPECT_EQ(client.GetPage(std::nullopt, "", "", kPageRoot), kLinkReceiveFailed);
}

// Streams a page of `total` bytes (or until the client goes away); holds the connection open
// afterwards so that only the size bound can end the read early.
void StreamPage(const ScriptedServer& server, int fd, size_t total) {
  // The header is not counted in `total`.
  test::SendText(fd, kOk);
  const std::string line = "<p>" + std::string(1000, 'x') + "</p>\n";
  // Each line is 1008 bytes (3 + 1000 + 4 + 1) and is sent whole, so the page can run past `total`
  // by up to 1007 bytes.
  for (size_t sent = 0; sent < total && !server.stopping(); sent += line.size()) {
    // Sending fails once the client has given up and closed. This is what ends the largest case
    // early, long before its 64 times the limit has been sent.
    if (!test::SendText(fd, line)) return;
  }
  test::WaitForPeerClose(server, fd);
}

TEST(GetPage, PageSizeIsBounded) {
  struct Case {
    size_t bytes;
    LinkResult expected;
  };
  // The cases stay 64 KB away from the limit on either side. That is far more than the header and
  // the last line can add (44 + 1007 bytes), so rounding cannot move a page across the bound.
  const Case cases[] = {
      {kMaxPageBytes - 64 * 1024, kLinkReceiveFailed},  // no end marker: waits, then times out
      {kMaxPageBytes + 64 * 1024, kLinkPageUnusable},
      {64 * kMaxPageBytes, kLinkPageUnusable},  // a router that would stream for ever
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    // The handler refers to c, which is fine because the server is destroyed at the end of each
    // turn of the loop, before c changes.
    ScriptedServer server(
        [&](ScriptedServer& s, int fd, const std::string&) { StreamPage(s, fd, c.bytes); });
    RouterClient client(server.hostText());
    LinkGateHold gate;
    EXPECT_EQ(client.GetPage(std::nullopt, "", "", kPageRoot), c.expected);
  }
}

TEST(CheckInternet, ReadsTheStatusLineOnlyAndTakesNoGate) {
  struct Case {
    const char* name;
    Answer answer;
    LinkResult expected;
  };
  const Case cases[] = {
      // Held open without a page: reading on would time out.
      {"200, nothing more", {"HTTP/1.1 200 OK\r\n", After::HoldOpen}, kLinkOk},
      {"200, garbage", {std::string(kOk) + "\xff\xff\xff not a page", After::HoldOpen}, kLinkOk},
      {"401", {"HTTP/1.1 401 Unauthorized\r\n\r\n"}, kLinkRefused},
      {"500", {"HTTP/1.1 500 Internal Server Error\r\n\r\n"}, kLinkBadStatus},
      {"closed", {""}, kLinkBadStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneAnswer maker(c.answer);
    OneAnswer router({Page("")});
    // The second host is the one CheckInternet asks. The router is given as the first host just to
    // show that it receives nothing.
    RouterClient client(router.server().hostText(), maker.server().hostText());
    // Another operation holds the gate the whole time.
    LinkGateHold gate;
    EXPECT_EQ(client.CheckInternet(), c.expected);
    ASSERT_EQ(maker.server().requests().size(), 1u);
    // The whole request is compared, which also shows that no Authorization header is sent to this
    // host.
    EXPECT_EQ(maker.server().requests()[0],
              "GET /function/wimax/index.html HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
    EXPECT_TRUE(router.server().requests().empty());
  }
}

TEST(PostForm, ResultOfEveryAnswer) {
  struct Case {
    const char* name;
    // Decides what a missing answer means. For a reboot a close, a reset or silence counts as
    // success, since a restarting router may not reply, but a 401 or a reply that is not HTTP
    // still counts as a failure. Standby succeeds whatever comes back. The priority and setup
    // posts need a status line.
    int kind;
    Answer answer;
    LinkResult expected;
  };
  const std::string ok = "HTTP/1.1 200 OK\r\n\r\n";
  const std::string refused = "HTTP/1.1 401 Unauthorized\r\n\r\n";
  const Case cases[] = {
      {"reboot 200", kCommandReboot, {ok}, kLinkOk},
      {"priority 200", kCommandSwitchFromLan, {ok}, kLinkOk},
      {"setup 200", kPasswordSetupForm, {ok}, kLinkOk},
      {"priority 401", kCommandSwitchFromWimax, {refused}, kLinkRefused},
      {"reboot 401", kCommandReboot, {refused}, kLinkRefused},
      {"setup 401", kPasswordSetupForm, {refused}, kLinkRefused},
      {"reboot no HTTP", kCommandReboot, {"<html>done</html>"}, kLinkBadStatus},
      {"setup 302", kPasswordSetupForm, {"HTTP/1.1 302 Found\r\n\r\n"}, kLinkBadStatus},
      {"reboot closed", kCommandReboot, {""}, kLinkOk},
      {"reboot reset", kCommandReboot, {"", After::Reset}, kLinkOk},
      {"priority closed", kCommandSwitchFromLan, {""}, kLinkReceiveFailed},
      {"setup closed", kPasswordSetupForm, {""}, kLinkReceiveFailed},
      // Standby reads nothing: a silent router does not matter.
      {"standby silent", kCommandStandby, {"", After::HoldOpen}, kLinkOk},
      {"standby 401", kCommandStandby, {refused}, kLinkOk},
      // A router that never answers times the receive out.
      {"reboot silent", kCommandReboot, {"", After::HoldOpen}, kLinkOk},
      {"priority silent", kCommandSwitchFromLan, {"", After::HoldOpen}, kLinkReceiveFailed},
  };
  // PostForm sends the text as it is given, so path and body are arbitrary here. Content-Length
  // has to match the three bytes of the body.
  const std::string request = "POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneAnswer router(c.answer);
    RouterClient client(router.server().hostText());
    LinkGateHold gate;
    EXPECT_EQ(client.PostForm(request, c.kind), c.expected);
    // The request arrived whole, also where the client did not wait for an answer.
    EXPECT_EQ(router.server().WaitForRequests(1), std::vector<std::string>{request});
  }
}

TEST(PostForm, UnreachableRouter) {
  uint16_t port;
  {
    // Started just to obtain a free port. The server is gone at the closing brace, so connecting
    // to that port is refused.
    OneAnswer gone({""});
    port = gone.server().port();
  }
  RouterClient client("127.0.0.1:" + std::to_string(port));
  LinkGateHold gate;
  // The reboot is the kind that forgives a missing answer. That leniency begins after the
  // connection is made: without one, the result is still kLinkNoConnection.
  EXPECT_EQ(client.PostForm("POST / HTTP/1.1\r\n\r\n", kCommandReboot), kLinkNoConnection);
  EXPECT_EQ(client.GetPage(std::nullopt, "", "", kPageRoot), kLinkNoConnection);
}

TEST(ConnectWithTimeout, GivesUpAfterThreeSeconds) {
  FullListener listener;
  // With room left in the listener's queue the connect would succeed at once and the test would
  // measure something else.
  ASSERT_TRUE(listener.full());
  RouterClient client(listener.hostText());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::nullopt, "u", "p", nullptr), kLinkNoConnection);
  const auto waited = std::chrono::steady_clock::now() - start;
  // It waited for the time-out rather than failing at once, and did not hang beyond it.
  EXPECT_GE(waited, std::chrono::milliseconds(2500));
  // The upper bound is wide so that a busy machine does not fail the test.
  EXPECT_LT(waited, std::chrono::seconds(20));
}

TEST(ConnectWithTimeout, LeavesTheSocketBlocking) {
  OneAnswer router({""});
  RouterClient client(router.server().hostText());
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_TRUE(client.ConnectWithTimeout(fd, router.server().hostText()));
  // On a socket left non-blocking, a receive would return at once when nothing has arrived yet,
  // instead of waiting for the router.
  EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  // The descriptor belongs to the caller throughout: ConnectWithTimeout neither creates nor closes
  // it.
  close(fd);
}

// Resolves every name to 127.0.0.1 (or to nothing) and records what it was asked.
class FakeResolver : public Resolver {
 public:
  explicit FakeResolver(bool answers) : answers_(answers) {}
  std::optional<uint32_t> ResolveIpv4(const std::string& name, uint16_t port) override {
    std::lock_guard lock(mutex_);
    // Recorded before the answer is chosen, so failed lookups are counted too.
    asked_.push_back(name + ":" + std::to_string(port));
    if (!answers_) return std::nullopt;
    // The address is in network byte order, as the interface expects.
    return htonl(INADDR_LOOPBACK);
  }
  // Returns a copy made under the lock, so the caller can compare it while the client goes on
  // resolving.
  std::vector<std::string> asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }

 private:
  bool answers_;
  std::mutex mutex_;
  std::vector<std::string> asked_;
};

TEST(HostResolution, NamesGoToTheResolverLiteralsDoNot) {
  OneAnswer router({Page("")});
  const std::string port = std::to_string(router.server().port());
  struct Case {
    std::string host;
    bool resolved;
  };
  // Texts that only look like addresses are names.
  const Case cases[] = {
      {"127.0.0.1:" + port, false}, {"localhost:" + port, true}, {"192.168.0.256:" + port, true},
      {"1.2.3:" + port, true},      {"1.2.3.4.5:" + port, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    auto resolver = std::make_shared<FakeResolver>(true);
    RouterClient client(c.host, c.host, resolver);
    LinkGateHold gate;
    // Names succeed as well, because the fake resolver sends each of them to the loopback address
    // where the router listens.
    EXPECT_EQ(client.GetPage(std::nullopt, "", "", kPageRoot), kLinkOk);
    // Cuts at the last colon, so "1.2.3:5000" gives "1.2.3". The resolver gets name and port
    // separately, and the fake joins them again.
    const std::string name = c.host.substr(0, c.host.rfind(':'));
    EXPECT_EQ(resolver->asked(), c.resolved ? std::vector<std::string>{name + ":" + port}
                                            : std::vector<std::string>{});
  }
}

TEST(HostResolution, FailureMeansNoConnection) {
  OneAnswer router({Page("")});
  auto resolver = std::make_shared<FakeResolver>(false);
  // Neither host names a port, so both are looked up with port 80.
  RouterClient client("korvo.setup", "www.pellmont.jp", resolver);
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::nullopt, "u", "p", nullptr), kLinkNoConnection);
  EXPECT_EQ(client.SendCommand("u", "p", "pw", kCommandReboot), kLinkNoConnection);
  EXPECT_EQ(client.SetAdminPassword("pw"), kLinkNoConnection);
  EXPECT_EQ(client.CheckInternet(), kLinkNoConnection);
  // Pins the number and order of the lookups. The three calls to the router make four between
  // them, so one of them looks the name up twice; the last lookup is CheckInternet's, for the
  // second host.
  EXPECT_EQ(resolver->asked(),
            (std::vector<std::string>{"korvo.setup:80", "korvo.setup:80", "korvo.setup:80",
                                      "korvo.setup:80", "www.pellmont.jp:80"}));
  // A text whose port is not a port is not connected at all.
  EXPECT_EQ(client.FetchStatus(kPageStatus, std::string("127.0.0.1:http"), "u", "p", nullptr),
            kLinkNoConnection);
  // Still the five from before: the bad port is noticed before the resolver is asked.
  EXPECT_EQ(resolver->asked().size(), 5u);
  EXPECT_TRUE(router.server().requests().empty());
}

TEST(HostResolution, SystemResolverFindsLocalhost) {
  SystemResolver resolver;
  // The result is an IPv4 address in network byte order, also on systems where localhost has an
  // IPv6 address too.
  EXPECT_EQ(resolver.ResolveIpv4("localhost", 80), htonl(INADDR_LOOPBACK));
  EXPECT_EQ(resolver.ResolveIpv4("", 80), std::nullopt);
}

// A router without an administrator password: GET / gives `root`, the post and the read-back
// are answered as given.
struct SetupRouter {
  // The defaults describe a setup that succeeds, so a test passes just what it wants to differ.
  // rootBody follows the setup title and should bring its own "</body>" line.
  explicit SetupRouter(const std::string& rootBody, Answer post = {"HTTP/1.1 200 OK\r\n\r\n"},
                       Answer readBack = {Page("<p>done</p>\n")}) {
    // The keys fix the HTTP versions as well: both pages are fetched with 1.0 and the form is
    // posted with 1.1. Any other version would get the 404.
    router.Set("GET / HTTP/1.0", {std::string(kOk) + kSetupTitle + rootBody});
    router.Set("POST /index.cgi/wizard_password_set HTTP/1.1", std::move(post));
    router.Set("GET /index.cgi/wizard_step1 HTTP/1.0", std::move(readBack));
  }
  std::vector<std::string> requests() { return router.server().requests(); }
  ByRequestLine router;
};

// A root page body with the hidden field from which the client takes its session id. It closes
// with the end marker on its own line.
std::string SessionForm(const std::string& id) {
  return "<form name=\"wizard\" method=\"post\">\n"
         "<input type=\"hidden\" id=\"SESSION_ID\" name=\"SESSION_ID\" value=\"" +
         id + "\">\n</form>\n</body>\n";
}

// The form body the client is expected to post, with the password in both fields and the session
// id last. Nothing is percent-encoded here, so it suits passwords of letters, digits and hyphens,
// which form encoding leaves unchanged.
std::string SetupBody(const std::string& password, const std::string& id) {
  return "INIT_PASSWD=" + password + "&INIT_RETRY_PASSWD=" + password +
         "&DISABLED_CHECKBOX=&CHECK_ACTION_MODE=1&SESSION_ID=" + id;
}

// Follows one successful setup through its three requests: the root page supplies the session id,
// the post sends it with the new password, and a further page is read with that password.
TEST(SetAdminPassword, PostsWithTheRootPageSessionAndReadsBack) {
  SetupRouter setup(SessionForm("5a5a"));
  RouterClient client(setup.router.server().hostText());
  EXPECT_EQ(client.SetAdminPassword("new-pw"), kLinkOk);
  const auto requests = setup.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0], "GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n");
  // For this password and id the body is 98 bytes long, which is the Content-Length expected
  // below.
  const std::string body = SetupBody("new-pw", "5a5a");
  EXPECT_EQ(
      requests[1],
      "POST /index.cgi/wizard_password_set HTTP/1.1\r\nHOST: " + setup.router.server().hostText() +
          "\r\nConnection: keep-alive\r\nContent-Length: " + std::to_string(body.size()) +
          "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + body);
  // The read-back logs in as admin with the password just set, so its success shows that the
  // router has taken it over.
  EXPECT_EQ(requests[2],
            "GET /index.cgi/wizard_step1 HTTP/1.0\r\nConnection: Keep-Alive\r\n"
            "Authorization: Basic " +
                std::string(EncodeCredentials("admin", "new-pw").view()) + "\r\n\r\n");
  // The flag must be down after a successful setup, although the root page carried the setup
  // title.
  EXPECT_FALSE(client.setup_page_seen());
}

TEST(SetAdminPassword, KeepsTheLastSessionIdWhenTheRootPageHasNone) {
  SetupRouter setup("</body>\n");
  // One client serves all three calls, because the captured session id is kept in the client
  // between them.
  RouterClient client(setup.router.server().hostText());
  // Nothing captured since start: nothing after "SESSION_ID=".
  ASSERT_EQ(client.SetAdminPassword("pw1"), kLinkOk);
  setup.router.Set("GET / HTTP/1.0", {std::string(kOk) + kSetupTitle + SessionForm("77")});
  ASSERT_EQ(client.SetAdminPassword("pw2"), kLinkOk);
  setup.router.Set("GET / HTTP/1.0", {std::string(kOk) + kSetupTitle + "</body>\n"});
  ASSERT_EQ(client.SetAdminPassword("pw3"), kLinkOk);
  const auto requests = setup.requests();
  // Three calls of three requests each. The posts are the second of each group, at 1, 4 and 7.
  ASSERT_EQ(requests.size(), 9u);
  // The blank line before the body is part of the comparison, so the body has to match from its
  // first byte and not just at its end.
  EXPECT_TRUE(requests[1].ends_with("\r\n\r\n" + SetupBody("pw1", ""))) << requests[1];
  EXPECT_TRUE(requests[4].ends_with("\r\n\r\n" + SetupBody("pw2", "77"))) << requests[4];
  // The third root page had no id, so the 77 captured by the second call is sent again.
  EXPECT_TRUE(requests[7].ends_with("\r\n\r\n" + SetupBody("pw3", "77"))) << requests[7];
}

TEST(SetAdminPassword, FailuresOfEachStep) {
  struct Case {
    const char* name;
    Answer root;
    Answer post;
    Answer readBack;
    LinkResult expected;
    // Shows at which step the client stopped: 1 after the root page, 2 after the post, 3 when the
    // read-back was made too.
    size_t requests;
  };
  const std::string ok = "HTTP/1.1 200 OK\r\n\r\n";
  const Answer setupRoot{std::string(kOk) + kSetupTitle + SessionForm("1")};
  const Case cases[] = {
      {"root 500", {"HTTP/1.0 500 Oops\r\n\r\n"}, {ok}, {Page("")}, kLinkBadStatus, 1},
      {"root reset", {"", After::Reset}, {ok}, {Page("")}, kLinkReceiveFailed, 1},
      // A refused root page is what a router without a password may answer.
      {"root 401", {"HTTP/1.0 401 Unauthorized\r\n\r\n"}, {ok}, {Page("")}, kLinkOk, 3},
      {"root undecodable",
       {std::string(kOk) + "\xff\xff\n"},
       {ok},
       {Page("")},
       kLinkPageUnusable,
       1},
      {"post 401", setupRoot, {"HTTP/1.1 401 Unauthorized\r\n\r\n"}, {Page("")}, kLinkRefused, 2},
      {"post silent", setupRoot, {""}, {Page("")}, kLinkReceiveFailed, 2},
      {"read-back still setup", setupRoot, {ok}, {std::string(kOk) + kSetupTitle}, kLinkRefused, 3},
      {"read-back 401", setupRoot, {ok}, {"HTTP/1.1 401 Unauthorized\r\n\r\n"}, kLinkRefused, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Used directly instead of SetupRouter, which would always answer the root page with a 200 and
    // the setup title.
    ByRequestLine router;
    router.Set("GET / HTTP/1.0", c.root);
    router.Set("POST /index.cgi/wizard_password_set HTTP/1.1", c.post);
    router.Set("GET /index.cgi/wizard_step1 HTTP/1.0", c.readBack);
    RouterClient client(router.server().hostText());
    EXPECT_EQ(client.SetAdminPassword("pw"), c.expected);
    EXPECT_EQ(router.server().requests().size(), c.requests);
  }
}

TEST(ProbeRoot, RefusalCountsAsSuccessAndTheSetupFlagIsKept) {
  SetupRouter setup("</body>\n");
  // Both hosts are the same server, so ProbeRoot and CheckInternet can be scripted in one place.
  RouterClient client(setup.router.server().hostText(), setup.router.server().hostText());
  EXPECT_EQ(client.ProbeRoot(), kLinkOk);  // the setup page reads as refused, then 0
  EXPECT_TRUE(client.setup_page_seen());
  // The probe does not clear the flag: an ordinary root page still counts as the setup page.
  setup.router.Set("GET / HTTP/1.0", {Page("")});
  EXPECT_EQ(client.ProbeRoot(), kLinkOk);
  EXPECT_TRUE(client.setup_page_seen());
  setup.router.Set("GET / HTTP/1.0", {"HTTP/1.0 500 Oops\r\n\r\n"});
  // A refusal is what the probe turns into success. A bad status is passed on unchanged, even
  // while the flag is still up.
  EXPECT_EQ(client.ProbeRoot(), kLinkBadStatus);
  // The reachability test clears it.
  setup.router.Set("GET /function/wimax/index.html HTTP/1.0", {kOk});
  EXPECT_EQ(client.CheckInternet(), kLinkOk);
  EXPECT_FALSE(client.setup_page_seen());
}

}  // namespace
}  // namespace korvo
