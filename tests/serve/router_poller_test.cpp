// One poller per router against the router simulator on 127.0.0.1: routers do not wait for
// each other, commands run between polls with the companion's rules, names come from the
// settings file.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "router/router_client.h"
#include "serve/router_poller.h"
#include "serve/support/servers.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Counts the polls it is told of.
class Counter : public PollListener {
 public:
  // Runs on the polling threads while the test thread reads the counts, hence the atomics. A
  // failed poll raises polls alone.
  void OnPoll(size_t, const PollOutcome& outcome) override {
    ++polls;
    if (outcome.result == kLinkOk) ++successes;
  }
  std::atomic<int> polls{0};
  std::atomic<int> successes{0};
};

// Gives each test a running simulator, builders for configs and pollers, and a log that the test
// can search. The pollers are locals of the tests, so they are gone before the fixture's log and
// simulator are destroyed.
class PollerTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim_.Start()); }

  // Points all three hosts at the simulator, so no request leaves the machine. The default
  // password matches the one SetAdmin gives the simulator.
  RouterConfig Config(const sim::RouterSimulator& sim, const std::string& name,
                      const std::string& adminPassword = "Adm1n") {
    RouterConfig config;
    config.name = name;
    config.id = RouterId(name);
    config.settings.connect_domain = sim.hostText();
    config.settings.router_host = sim.hostText();
    config.settings.maker_host = sim.hostText();
    config.settings.connect_user = "quiet-fawn";
    config.settings.connect_pass = "quiet-fawn";
    config.settings.connect_rt_pw = adminPassword;
    config.period = milliseconds(1000);
    return config;
  }

  std::unique_ptr<RouterPoller> Poller(const RouterConfig& config, size_t index = 0) {
    auto client =
        std::make_unique<RouterClient>(config.settings.router_host, config.settings.maker_host);
    // Each client gets a gate of its own; with a shared one, a router that hangs would hold up the
    // polls of the others.
    client->UseOwnGate();
    return std::make_unique<RouterPoller>(index, config, std::move(client), log_);
  }

  // Changes a copy of the whole state and sets it back, so values not named here, such as the
  // battery, stay as they were.
  void SetAdmin(sim::RouterSimulator& sim, int connectionType, sim::Permit permit) {
    sim::RouterState state = sim.state();
    state.adminPassword = "Adm1n";
    state.connectionType = connectionType;
    state.permit = permit;
    sim.SetState(state);
  }

  // Counts the POST requests since the last ClearRequests; each comparison adds 0 or 1. The reads
  // of a poll do not count, so a poll falling due during a command does not disturb the tests.
  static int Posts(const sim::RouterSimulator& sim) {
    int posts = 0;
    for (const std::string& request : sim.requests()) posts += request.starts_with("POST ");
    return posts;
  }

  // Returns a copy made under the lock, because the polling threads may append at any moment.
  std::string Log() const {
    std::lock_guard<std::mutex> hold(logMutex_);
    return logText_;
  }

  sim::RouterSimulator sim_;
  mutable std::mutex logMutex_;
  std::string logText_;
  ServeLog log_{[this](const std::string& line) {
    std::lock_guard<std::mutex> hold(logMutex_);
    logText_ += line;
  }};
};

// The time limits carry this test. With a period of 1 s the healthy router has its second success
// after about a second, while the silent router's first poll lasts at least the 3 s of its receive
// time-out, so its count must still be 0 then.
TEST_F(PollerTest, ARouterThatStopsAnsweringDelaysNoOther) {
  sim::RouterSimulator silent;
  ASSERT_TRUE(silent.Start());
  silent.SetFault(sim::Fault::Silent);  // accepts, never answers: a 3 s receive time-out
  SetAdmin(sim_, 2, sim::Permit::Enable);

  Counter stuckPolls, healthyPolls;  // outlive the pollers, whose threads tell them of polls
  auto stuck = Poller(Config(silent, "silent"), 0);
  auto healthy = Poller(Config(sim_, "healthy"), 1);
  stuck->AddListener(&stuckPolls);
  healthy->AddListener(&healthyPolls);
  stuck->Start();
  healthy->Start();
  // With one gate for both, the healthy router's second poll would wait for the silent one.
  ASSERT_TRUE(test::WaitFor([&] { return healthyPolls.successes >= 2; }, seconds(10)));
  EXPECT_EQ(stuckPolls.polls, 0) << "the silent router's first poll cannot have ended yet";

  ASSERT_TRUE(test::WaitFor([&] { return stuckPolls.polls >= 1; }, seconds(20)));
  RouterSnapshot snapshot = stuck->Snapshot();
  EXPECT_TRUE(snapshot.polled);
  EXPECT_EQ(snapshot.last.result, kLinkReceiveFailed);
  // No poll of this router ever succeeded, so there is no time of a last success.
  EXPECT_FALSE(snapshot.lastSuccess);
  EXPECT_NE(Log().find("silent: the status could not be read (result 3"), std::string::npos)
      << Log();
  silent.Stop();  // ends the held connection at once
}

// Takes the simulator from answering to refusing and back. The last result must follow each
// change, while the time of the last success must survive the failure.
TEST_F(PollerTest, SnapshotHoldsTheLatestPollAndTheLastSuccess) {
  SetAdmin(sim_, 2, sim::Permit::Enable);
  Counter polls;  // outlives the poller
  auto poller = Poller(Config(sim_, "shop"));
  poller->AddListener(&polls);
  EXPECT_FALSE(poller->Snapshot().polled);
  poller->Start();
  ASSERT_TRUE(test::WaitFor([&] { return polls.successes >= 1; }, seconds(10)));
  RouterSnapshot first = poller->Snapshot();
  EXPECT_EQ(first.last.status.battery_percent, 80);
  ASSERT_TRUE(first.lastSuccess);

  sim_.SetFault(sim::Fault::Refuse);
  // Waits for the result to change rather than for one more poll, since a poll already under way
  // when the fault is set may still succeed.
  ASSERT_TRUE(
      test::WaitFor([&] { return poller->Snapshot().last.result != kLinkOk; }, seconds(10)));
  RouterSnapshot failed = poller->Snapshot();
  EXPECT_EQ(failed.last.result, kLinkNoConnection);
  EXPECT_EQ(failed.lastSuccess, first.lastSuccess) << "the last success stays";

  sim_.SetFault(sim::Fault::None);
  ASSERT_TRUE(
      test::WaitFor([&] { return poller->Snapshot().last.result == kLinkOk; }, seconds(10)));
  EXPECT_NE(Log().find("shop: the status is read again"), std::string::npos) << Log();
  poller->RequestStop();
  EXPECT_TRUE(poller->WaitEnded(std::chrono::steady_clock::now() + seconds(5)));
}

TEST_F(PollerTest, SwitchOnlyWhereTheWindowOffersIt) {
  struct Case {
    int connectionType;
    sim::Permit permit;
    bool sent;
  };
  const Case cases[] = {
      {2, sim::Permit::Enable, true},   // WiMAX
      {1, sim::Permit::Enable, true},   // public wireless LAN
      {0, sim::Permit::Enable, false},  // no internet
      {2, sim::Permit::Other, false},   // WiMAX the model may not switch (type 3)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connectionType);
    SetAdmin(sim_, c.connectionType, c.permit);
    auto poller = Poller(Config(sim_, "shop"));
    poller->Start();
    ASSERT_TRUE(test::WaitFor([&] { return poller->Snapshot().polled; }, seconds(10)));
    // Cleared after the first poll, so the POST counted below can come from the command alone.
    sim_.ClearRequests();
    ASSERT_TRUE(poller->Submit(RouterCommand::Switch, "a test"));
    ASSERT_TRUE(test::WaitFor(
        [&] {
          // Ends on either outcome, sent or refused. A wrong one then fails the checks below with
          // the log at hand instead of running into the time-out.
          std::string log = Log();
          return log.find("nothing was sent") != std::string::npos ||
                 log.find("switch (a test): done") != std::string::npos;
        },
        seconds(10)))
        << Log();
    EXPECT_EQ(Posts(sim_), c.sent ? 1 : 0) << Log();
    if (c.sent) {
      // The command toggles between the two types: 1 becomes 2, and 2 becomes 1.
      int switched = c.connectionType == 1 ? 2 : 1;
      EXPECT_EQ(sim_.state().connectionType, switched);
    } else {
      EXPECT_NE(Log().find("switching is not offered while the connection in use is"),
                std::string::npos)
          << Log();
    }
    // The poller goes before the log is cleared, so that its late lines do not end up in the next
    // case, which waits for the same words. The lock is taken after the reset because the poller's
    // log lines need the same mutex.
    poller.reset();
    std::lock_guard<std::mutex> hold(logMutex_);
    logText_.clear();
  }
}

TEST_F(PollerTest, RebootReachesTheRouterOnceAndNotWithAnUnopenablePassword) {
  SetAdmin(sim_, 2, sim::Permit::Enable);
  RouterConfig locked = Config(sim_, "locked");
  // Stands for a stored password whose key file is missing: the password is empty and the settings
  // say why. The command must then end in the log, naming the key's place, without a POST.
  locked.settings.connect_rt_pw.clear();
  locked.settings.rtPwKeyProblem = KeyProblem::KeyMissing;
  locked.settings.rtPwKeyPlace = "/nowhere/secret.key";
  auto poller = Poller(locked);
  poller->Start();
  ASSERT_TRUE(test::WaitFor([&] { return poller->Snapshot().polled; }, seconds(10)));
  sim_.ClearRequests();
  ASSERT_TRUE(poller->Submit(RouterCommand::Reboot, "a test"));
  ASSERT_TRUE(
      test::WaitFor([&] { return Log().find("not sent") != std::string::npos; }, seconds(10)));
  EXPECT_NE(Log().find("/nowhere/secret.key"), std::string::npos) << Log();
  EXPECT_EQ(Posts(sim_), 0);
  poller.reset();

  // The log is kept from the first half; that is harmless because the wait below looks for a line
  // that a command not sent does not write.
  poller = Poller(Config(sim_, "shop"));
  poller->Start();
  ASSERT_TRUE(test::WaitFor([&] { return poller->Snapshot().polled; }, seconds(10)));
  sim_.ClearRequests();
  ASSERT_TRUE(poller->Submit(RouterCommand::Reboot, "a test"));
  ASSERT_TRUE(test::WaitFor(
      [&] { return Log().find("reboot (a test): done") != std::string::npos; }, seconds(10)))
      << Log();
  std::vector<std::string> requests = sim_.requests();
  ASSERT_FALSE(requests.empty());
  // Other requests may precede the reboot, so the test looks at the last one and counts the POSTs,
  // not all requests.
  EXPECT_TRUE(requests.back().starts_with("POST /index.cgi/info_btn_reboot ")) << requests.back();
  EXPECT_EQ(Posts(sim_), 1);
}

// While the first poll hangs, submitted commands stay in the queue. A second reboot is refused
// because one is already waiting, but a standby is a different command and is taken.
TEST_F(PollerTest, ACommandAlreadyWaitingIsNotQueuedTwice) {
  sim_.SetFault(sim::Fault::Silent);  // keeps the first poll busy
  auto poller = Poller(Config(sim_, "busy"));
  poller->Start();
  EXPECT_TRUE(poller->Submit(RouterCommand::Reboot, "a test"));
  EXPECT_FALSE(poller->Submit(RouterCommand::Reboot, "a test"));
  EXPECT_TRUE(poller->Submit(RouterCommand::Standby, "a test"));
  poller->RequestStop();
  EXPECT_FALSE(poller->Submit(RouterCommand::Switch, "a test")) << "stopping takes no more";
  // Ends the connection held by the silent fault, so the poller's destruction need not sit out the
  // receive time-out.
  sim_.Stop();
}

// The name comes from router_name with the blanks around it trimmed; without that entry it is the
// file name less folder and extension, so shop-1.ini gives shop-1.
TEST(RouterNameTest, FileBaseNameUnlessRouterNameIsSet) {
  test::TempFolder folder;
  std::string plain = folder.path() + "/shop-1.ini";
  std::string named = folder.path() + "/x.ini";
  test::WriteText(plain, "[router_info]\nconnect_domain=127.0.0.1\n");
  test::WriteText(named, "[router_info]\nrouter_name = Front desk \n");
  SettingsFiles plainFiles{plain, folder.path() + "/key"};
  SettingsFiles namedFiles{named, folder.path() + "/key"};
  EXPECT_EQ(RouterName(LoadSettings(plainFiles, 0, 0), plain), "shop-1");
  AppSettings settings = LoadSettings(namedFiles, 0, 0);
  EXPECT_EQ(RouterName(settings, named), "Front desk");
  // Read, never written: saving keeps it as it stands.
  settings.reload_cycle = 5000;
  // The changed reload_cycle gives the save something to write, and the router_name line must come
  // through it with the spacing around its equals sign intact.
  ASSERT_TRUE(SaveSettings(namedFiles, settings));
  EXPECT_NE(test::ReadText(named).find("router_name = Front desk"), std::string::npos);
  EXPECT_EQ(RouterName(AppSettings{}, "/a/KorvoWiMaxTool.ini"), "KorvoWiMaxTool");
}

}  // namespace
}  // namespace korvo
