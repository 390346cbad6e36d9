// The router operations against the router simulator on 127.0.0.1: the requests as the router
// receives them, every result of a status poll, the command paths, the password setup and the
// gate that serialises them.
#include "router/router_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "router/link_gate.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using sim::Fault;
using sim::RouterSimulator;

constexpr const char* kRemoteAuth = "cXVpZXQtZmF3bjpxdWlldC1mYXdu";  // quiet-fawn:quiet-fawn
// The password half must match what SetUp stores in the simulator and what Command sends by
// default.
constexpr const char* kAdminAuth = "YWUkaM59x0YpbvG0";               // admin:secret
// Stops right after the last equals sign, so a test appends the id the simulator issued for the
// form. The fixed part is 50 bytes long.
constexpr const char* kCommandBody = "DISABLED_CHECKBOX=&CHECK_ACTION_MODE=1&SESSION_ID=";

// Tests compare this text with the raw request for equality, so header order, spacing and the
// absence of further headers all count.
std::string StatusGet(const char* path, const char* auth) {
  return std::string("GET ") + path +
         " HTTP/1.0\r\nConnection: Keep-Alive\r\nAuthorization: Basic " + auth + "\r\n\r\n";
}

// Without a line end, find gives npos and the whole text is returned.
std::string RequestLine(const std::string& request) {
  return request.substr(0, request.find("\r\n"));
}

std::vector<std::string> RequestLines(const RouterSimulator& sim) {
  std::vector<std::string> lines;
  for (const std::string& r : sim.requests()) lines.push_back(RequestLine(r));
  return lines;
}

// A reboot that comes back at once keeps the tests short.
sim::SimulatorOptions Options() {
  sim::SimulatorOptions options;
  options.rebootSeconds = 0;
  return options;
}

// Edits a copy of the whole state and writes it back, so what a test changed earlier in other
// fields survives.
void SetAdmin(RouterSimulator& sim, const std::string& password) {
  sim::RouterState state = sim.state();
  state.adminPassword = password;
  sim.SetState(state);
}

// Each test gets its own simulator and client, so request counts start at zero. Poll and Command
// fill in working credentials, and a test overrides just the one it wants to be wrong.
class RouterClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes the framework skip the test body, so no test runs without a
    // listening simulator.
    ASSERT_TRUE(sim_.Start());
    SetAdmin(sim_, "secret");
    // Both hosts given to the client are the simulator's, so a poll without a host of its own and
    // a command both arrive there.
    client_ = std::make_unique<RouterClient>(sim_.hostText(), sim_.hostText());
  }
  // The null host selects the client's default one. A null status is allowed and still yields the
  // result code, which tests use when the record does not matter.
  LinkResult Poll(RouterStatus* status = nullptr, const std::string& password = "quiet-fawn") {
    return client_->FetchStatus(kPageStatus, std::nullopt, "quiet-fawn", password, status);
  }
  // The administrator password comes first here because more tests vary it, while SendCommand
  // takes the remote-control password first.
  LinkResult Command(CommandKind kind, const std::string& adminPassword = "secret",
                     const std::string& remotePassword = "quiet-fawn") {
    return client_->SendCommand("quiet-fawn", remotePassword, adminPassword, kind);
  }
  // Takes a plain function pointer, so the lambdas passed in cannot capture anything.
  void Change(void (*edit)(sim::RouterState&)) {
    sim::RouterState state = sim_.state();
    edit(state);
    sim_.SetState(state);
  }

  // Declared before the client and therefore destroyed after it, so the simulator outlives the
  // client that talks to it.
  RouterSimulator sim_{Options()};
  std::unique_ptr<RouterClient> client_;
};

TEST_F(RouterClientTest, StatusPollReadsTheWholePage) {
  RouterStatus status;
  ASSERT_EQ(Poll(&status), kLinkOk);
  EXPECT_EQ(status.firmware_version, "2.3.1");
  EXPECT_EQ(status.firmware_update, 0);
  EXPECT_EQ(status.battery_percent, 80);
  // Derived from the filled squares or the percentage of the same row: 80 percent is shown as
  // eight filled squares out of ten.
  EXPECT_EQ(status.battery_bars, 8);
  EXPECT_EQ(status.connection_type, 2);
  EXPECT_EQ(status.radio_level, 4);
  EXPECT_EQ(status.wan_address, "10.64.12.7/255.255.255.0");
  EXPECT_EQ(status.domain_name, "wimax.example.ne.jp");
  // The page carries the word enable in this row, and the client hands out the Japanese text for
  // it instead.
  EXPECT_EQ(status.wifi_wan_link, "する");
  // HTTP/1.0 without a Host header, with the remote-control account's credentials.
  EXPECT_EQ(sim_.requests(),
            std::vector<std::string>{StatusGet("/index.cgi/info_remote_main", kRemoteAuth)});
}

// Several faults share a result. A missing or non-200 status line gives kLinkBadStatus, a
// connection that breaks or stays silent afterwards gives kLinkReceiveFailed, and a page that
// arrives but cannot be used gives kLinkPageUnusable.
TEST_F(RouterClientTest, StatusPollResultOfEveryFault) {
  struct Case {
    Fault fault;
    LinkResult expected;
  };
  const Case cases[] = {
      {Fault::Refuse, kLinkNoConnection},        {Fault::CloseAtOnce, kLinkBadStatus},
      {Fault::ResetMidPage, kLinkReceiveFailed}, {Fault::NoStatusLine, kLinkBadStatus},
      {Fault::Status500, kLinkBadStatus},        {Fault::Undecodable, kLinkPageUnusable},
      {Fault::Silent, kLinkReceiveFailed},       {Fault::Endless, kLinkPageUnusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    sim_.SetFault(c.fault);
    RouterStatus status;
    // A marker value: it is still there after the poll only if the client left the caller's record
    // alone on failure.
    status.firmware_version = "untouched";
    EXPECT_EQ(Poll(&status), c.expected);
    EXPECT_EQ(status.firmware_version, "untouched");  // no record handed out
  }
  // The same client is used again, so no fault may leave it in a state that spoils the next poll.
  sim_.SetFault(Fault::None);
  EXPECT_EQ(Poll(), kLinkOk);
}

TEST_F(RouterClientTest, StatusPollResultOfTheRoutersAnswer) {
  EXPECT_EQ(Poll(nullptr, "wrong"), kLinkRefused);
  Change([](sim::RouterState& s) { s.permit = sim::Permit::Absent; });
  EXPECT_EQ(Poll(), kLinkPageUnusable);
  Change([](sim::RouterState& s) {
    s.permit = sim::Permit::Other;
    // The router reports 2 here, yet the client is expected to return 3: the other permit answer
    // changes how the same connection text is reported.
    s.connectionType = 2;
  });
  RouterStatus status;
  ASSERT_EQ(Poll(&status), kLinkOk);
  EXPECT_EQ(status.connection_type, 3);
  Change([](sim::RouterState& s) { s.adminPassword.clear(); });  // shows the setup page
  // The credentials are right, but the result is the same code as for the wrong password above.
  // The setup page flag records the cause.
  EXPECT_EQ(Poll(), kLinkRefused);
  EXPECT_TRUE(client_->setup_page_seen());
  // The next poll starts afresh.
  Change([](sim::RouterState& s) { s.adminPassword = "secret"; });
  EXPECT_EQ(Poll(), kLinkOk);
  EXPECT_FALSE(client_->setup_page_seen());
}

// The host passed to FetchStatus applies to that one call. The later command still goes to the
// client's own host.
TEST_F(RouterClientTest, StatusPollHonoursTheConfiguredHostCommandsDoNot) {
  RouterSimulator other(Options());
  ASSERT_TRUE(other.Start());
  SetAdmin(other, "secret");
  EXPECT_EQ(
      client_->FetchStatus(kPageStatus, other.hostText(), "quiet-fawn", "quiet-fawn", nullptr),
      kLinkOk);
  EXPECT_EQ(other.requests().size(), 1u);
  EXPECT_TRUE(sim_.requests().empty());
  EXPECT_EQ(Command(kCommandSwitchFromWimax), kLinkOk);
  EXPECT_EQ(other.requests().size(), 1u);
  // Two requests for one command: the page that supplies the session id, then the post.
  EXPECT_EQ(sim_.requests().size(), 2u);
}

TEST_F(RouterClientTest, CommandsGoThroughTheAdministratorPage) {
  struct Case {
    CommandKind kind;
    const char* form;
  };
  // Standby last: the router answers nothing after it.
  const Case cases[] = {
      {kCommandSwitchFromLan, "info_btn_priority"},
      {kCommandSwitchFromWimax, "info_btn_priority"},
      {kCommandReboot, "info_btn_reboot"},
      {kCommandStandby, "info_btn_standby"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    // Clears the log for each command, so that the page read is entry 0 and the post entry 1.
    sim_.ClearRequests();
    // For standby, kLinkOk has to come back although the router sends no answer to the post.
    ASSERT_EQ(Command(c.kind), kLinkOk);
    const std::vector<std::string> requests = sim_.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], StatusGet("/index.cgi/info_btn", kAdminAuth));
    // The session id of this command's form on the page just read.
    const std::string body = kCommandBody + sim_.sessionIdFor(c.form);
    // The comparison stops at the end of the body, because the client sends a further line end and
    // empty line that Content-Length leaves out. With an eight-character id the body is 58 bytes,
    // and 58 is the length announced.
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n\r\n") + 4 + body.size()),
              std::string("POST /index.cgi/") + c.form + " HTTP/1.1\r\nHOST: " + sim_.hostText() +
                  "\r\nConnection: keep-alive\r\nAuthorization: Basic " + kAdminAuth +
                  "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\n\r\n" + body);
  }
  EXPECT_TRUE(sim_.state().standby);
}

// A 401 on the administrator page ends the command at once. The log holds one page read per
// attempt, with no post and no request for the remote-control page.
TEST_F(RouterClientTest, RefusedAdministratorIsNotRetriedAsRemoteControl) {
  EXPECT_EQ(Command(kCommandReboot, "wrong"), kLinkRefused);
  EXPECT_EQ(Command(kCommandReboot, ""), kLinkRefused);
  EXPECT_EQ(RequestLines(sim_), (std::vector<std::string>{"GET /index.cgi/info_btn HTTP/1.0",
                                                          "GET /index.cgi/info_btn HTTP/1.0"}));
}

// Here the administrator page loads but lacks the permit input, which is the case that does lead
// to the second path. That path uses the other account, the other page and that page's own form
// name and session id.
TEST_F(RouterClientTest, UnusableAdministratorPageFallsBackToRemoteControl) {
  sim_.SetFault(Fault::NoPermitOnInfoBtn);
  ASSERT_EQ(Command(kCommandStandby), kLinkOk);
  const std::vector<std::string> requests = sim_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(RequestLine(requests[0]), "GET /index.cgi/info_btn HTTP/1.0");
  EXPECT_EQ(requests[1], StatusGet("/index.cgi/info_remote_main", kRemoteAuth));
  EXPECT_EQ(RequestLine(requests[2]), "POST /index.cgi/info_remote_main_standby HTTP/1.1");
  EXPECT_NE(requests[2].find(std::string("Authorization: Basic ") + kRemoteAuth + "\r\n"),
            std::string::npos);
  EXPECT_NE(requests[2].find(kCommandBody + sim_.sessionIdFor("info_remote_main_standby")),
            std::string::npos);
}

TEST_F(RouterClientTest, FailedFallbackPostsNothing) {
  sim_.SetFault(Fault::NoPermitOnInfoBtn);
  // The administrator page is unusable and the remote-control page answers 401, so the result
  // comes from the second read.
  EXPECT_EQ(Command(kCommandReboot, "secret", "wrong"), kLinkRefused);
  EXPECT_EQ(RequestLines(sim_),
            (std::vector<std::string>{"GET /index.cgi/info_btn HTTP/1.0",
                                      "GET /index.cgi/info_remote_main HTTP/1.0"}));
  sim_.SetFault(Fault::Refuse);
  EXPECT_EQ(Command(kCommandReboot), kLinkNoConnection);
}

TEST_F(RouterClientTest, UnknownCommandSendsNothing) {
  // A value that matches no command is rejected before the page is read, which is why the log
  // stays empty.
  EXPECT_EQ(Command(static_cast<CommandKind>(7)), kLinkSendFailed);
  EXPECT_TRUE(sim_.requests().empty());
}

TEST_F(RouterClientTest, SetsTheFirstAdministratorPassword) {
  Change([](sim::RouterState& s) { s.adminPassword.clear(); });
  ASSERT_EQ(Poll(), kLinkRefused);  // the poll finds the setup page
  sim_.ClearRequests();
  ASSERT_EQ(client_->SetAdminPassword("Fresh-pw_9"), kLinkOk);
  EXPECT_EQ(sim_.state().adminPassword, "Fresh-pw_9");
  const std::vector<std::string> lines = RequestLines(sim_);
  // The order matters: the start page is read first, then the password is posted, then the wizard
  // page is read, which by now needs the new password.
  EXPECT_EQ(lines, (std::vector<std::string>{"GET / HTTP/1.0",
                                             "POST /index.cgi/wizard_password_set HTTP/1.1",
                                             "GET /index.cgi/wizard_step1 HTTP/1.0"}));
  const std::vector<std::string> requests = sim_.requests();
  ASSERT_EQ(requests.size(), 3u);
  // No administrator password exists yet, so the post goes out without credentials.
  EXPECT_EQ(requests[1].find("Authorization"), std::string::npos);
  // Starting at the empty line pins the password to the beginning of the body, and the closing
  // ampersand pins where the repeated value ends.
  EXPECT_NE(requests[1].find("\r\n\r\nINIT_PASSWD=Fresh-pw_9&INIT_RETRY_PASSWD=Fresh-pw_9&"),
            std::string::npos);
  EXPECT_FALSE(client_->setup_page_seen());
  // The new password is the administrator's from now on.
  EXPECT_EQ(client_->SendCommand("quiet-fawn", "quiet-fawn", "Fresh-pw_9", kCommandReboot),
            kLinkOk);
}

TEST_F(RouterClientTest, GateSerialisesOperations) {
  // Starts with a result the poll is not expected to give, so an unchanged value means the poll
  // has not finished.
  std::atomic<LinkResult> result{kLinkNoMemory};
  // Declared outside the block so that the join comes after the gate is released. Joining while
  // the gate is held would wait forever.
  std::thread poll;
  {
    LinkGateHold gate;  // as if another operation were running
    poll = std::thread([&] { result = Poll(); });
    // Gives a poll that ignored the gate enough time to reach the simulator and show up in the
    // log.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(sim_.requests().empty());
    EXPECT_EQ(result.load(), kLinkNoMemory);
  }
  poll.join();
  EXPECT_EQ(result.load(), kLinkOk);
  EXPECT_EQ(sim_.requests().size(), 1u);
}

TEST_F(RouterClientTest, ConcurrentOperationsShareThePageStateSafely) {
  // Interleaved page reads would mix up each other's status records and permit answers.
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 8; ++i) {
        RouterStatus status;
        // The commands change the connection type but not the battery, so 80 is right for each
        // poll whatever the interleaving. In all there are 32 polls and 8 commands.
        if (Poll(&status) != kLinkOk || status.battery_percent != 80) ++failures;
        if (t == 0 && Command(kCommandSwitchFromWimax) != kLinkOk) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST_F(RouterClientTest, DrippingRouterGivesUpTheLinkAtTheDeadline) {
  // One byte a second: no receive ever times out, and the whole page would take hours.
  sim_.SetFault(Fault::Drip);
  // The async policy forces a separate thread. A deferred task would not start until asked for,
  // and the wait below could not time out.
  auto poll = std::async(std::launch::async, [&] { return Poll(); });
  // The longest time the client may need for connecting, reading the page and one last receive,
  // plus ten seconds of slack for a busy machine.
  const auto bound =
      std::chrono::milliseconds(kConnectTimeoutMs + kPageReadTimeoutMs + kReceiveTimeoutMs + 10000);
  if (poll.wait_for(bound) != std::future_status::ready) {
    // The destructor of this future waits for the poll, so leaving the test without ending the
    // drip would hang it.
    sim_.Stop();  // ends the drip, so the poll can be collected
    FAIL() << "the page read did not end at its deadline";
  }
  EXPECT_EQ(poll.get(), kLinkReceiveFailed);
  // The gate is free again, and the router is polled as soon as it answers normally.
  ASSERT_TRUE(LinkGate::TryEnter());
  // Must pair with the successful TryEnter, or the poll below would find the gate taken.
  LinkGate::Leave();
  sim_.SetFault(Fault::None);
  EXPECT_EQ(Poll(), kLinkOk);
}

}  // namespace
}  // namespace korvo
