// The controller with real worker threads and the real router client against a router that
// misbehaves in every way the simulator knows: each run ends within the client's time-outs
// with the result and notice the failure calls for, the one-second tick keeps working while a
// run hangs in the router, polling comes back by itself once the router behaves, and the
// settings are never touched. The test thread is the UI thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "controller/controller.h"
#include "res/resource_ids.h"
#include "router/router_client.h"
#include "support/test_doubles.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using S = AppState;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The longest one exchange may take: connect, then a page read up to its deadline and one
// more receive.
constexpr milliseconds kExchangeBound{kConnectTimeoutMs + kPageReadTimeoutMs + kReceiveTimeoutMs};
// Slack for a loaded machine; a run that needs it has still ended, which is what counts.
constexpr milliseconds kSlack{10000};

// The real client as the controller sees it, watched: what every operation returned and how
// many are in the router now.
class WatchedRouter : public RouterOperations {
 public:
  explicit WatchedRouter(RouterOperations& inner) : inner_(inner) {}

  LinkResult FetchStatus(PageKind page, const std::optional<std::string>& host,
                         const std::string& user, const SecretString& password,
                         RouterStatus* status) override {
    return Watch([&] { return inner_.FetchStatus(page, host, user, password, status); });
  }
  LinkResult SendCommand(const std::string& remoteUser, const SecretString& remotePassword,
                         const SecretString& adminPassword, CommandKind kind) override {
    return Watch(
        [&] { return inner_.SendCommand(remoteUser, remotePassword, adminPassword, kind); });
  }
  LinkResult SetAdminPassword(const SecretString& newPassword) override {
    return Watch([&] { return inner_.SetAdminPassword(newPassword); });
  }
  LinkResult CheckInternet() override {
    return Watch([&] { return inner_.CheckInternet(); });
  }

  size_t Begun() {
    std::lock_guard<std::mutex> guard(mutex_);
    return begun_;
  }
  std::vector<LinkResult> Results() {
    std::lock_guard<std::mutex> guard(mutex_);
    return results_;
  }
  // True once `count` operations have returned; waits at most `wait`.
  bool WaitForResults(size_t count, milliseconds wait) {
    std::unique_lock<std::mutex> guard(mutex_);
    return cv_.wait_for(guard, wait, [&] { return results_.size() >= count; });
  }

 private:
  template <class Call>
  LinkResult Watch(Call call) {
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++begun_;
    }
    const LinkResult result = call();
    {
      std::lock_guard<std::mutex> guard(mutex_);
      results_.push_back(result);
    }
    cv_.notify_all();
    return result;
  }

  RouterOperations& inner_;
  std::mutex mutex_;
  std::condition_variable cv_;
  size_t begun_ = 0;
  std::vector<LinkResult> results_;
};

struct FaultCase {
  const char* name;
  sim::Fault fault;
  LinkResult poll;     // a status poll while the router misbehaves
  LinkResult command;  // a priority switch meanwhile
};

void PrintTo(const FaultCase& fault, std::ostream* os) {
  *os << fault.name;
}

const FaultCase kFaultCases[] = {
    {"Refused", sim::Fault::Refuse, kLinkNoConnection, kLinkNoConnection},
    {"ClosedAtOnce", sim::Fault::CloseAtOnce, kLinkBadStatus, kLinkBadStatus},
    {"ResetMidPage", sim::Fault::ResetMidPage, kLinkReceiveFailed, kLinkReceiveFailed},
    {"NoStatusLine", sim::Fault::NoStatusLine, kLinkBadStatus, kLinkBadStatus},
    {"Status500", sim::Fault::Status500, kLinkBadStatus, kLinkBadStatus},
    {"OneBytePerSecond", sim::Fault::Drip, kLinkReceiveFailed, kLinkReceiveFailed},
    {"SilentAfterAccept", sim::Fault::Silent, kLinkReceiveFailed, kLinkReceiveFailed},
    {"EndlessPage", sim::Fault::Endless, kLinkPageUnusable, kLinkPageUnusable},
    {"UndecodableBytes", sim::Fault::Undecodable, kLinkPageUnusable, kLinkPageUnusable},
    // Cut into pieces, the padding lines still leave a page that reads.
    {"LinesOf5000Bytes", sim::Fault::LongLines, kLinkOk, kLinkOk},
    // The command falls back to the remote-control page.
    {"NoPermitOnInfoBtn", sim::Fault::NoPermitOnInfoBtn, kLinkOk, kLinkOk},
};

class HostileRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simulator.Start());
    sim::RouterState state = simulator.state();
    state.adminPassword = "admin-pw";
    state.batteryPercent = 80;
    state.connectionType = 2;
    simulator.SetState(state);
    client = std::make_unique<RouterClient>(simulator.hostText(), simulator.hostText());
    router = std::make_unique<WatchedRouter>(*client);
    c = std::make_unique<Controller>(view, *router, clock);
    c->settings().connect_domain = simulator.hostText();
    c->settings().connect_user = state.remoteUser;
    c->settings().connect_pass = state.remotePassword;
    c->settings().connect_rt_pw = "admin-pw";
    c->settings().reload_cycle = 1000;
    original = c->settings();
  }

  void TearDown() override {
    if (!c) return;
    // Whatever happened, the program's settings stay as they were.
    const AppSettings& s = c->settings();
    EXPECT_EQ(s.connect_domain, original.connect_domain);
    EXPECT_EQ(s.connect_user, original.connect_user);
    EXPECT_EQ(s.connect_pass, original.connect_pass);
    EXPECT_EQ(s.connect_rt_pw, original.connect_rt_pw);
    EXPECT_EQ(s.reload_cycle, original.reload_cycle);
    c.reset();
  }

  // Waits until `runs` router operations have returned, ticking the one-second timer as the
  // window does meanwhile: each tick returns at once and refreshes the notice, which stays
  // `noticeWhileRunning`, and no further run starts. With `advanceClock` the poll interval
  // passes at every tick (harmless while a poll runs); otherwise time stands still. Then runs
  // the end steps. Returns the last result.
  LinkResult TickUntilEnded(size_t runs, int noticeWhileRunning, bool advanceClock,
                            milliseconds bound) {
    const size_t begun = router->Begun();
    const auto giveUp = steady_clock::now() + bound + kSlack;
    while (!router->WaitForResults(runs, milliseconds(200))) {
      if (steady_clock::now() > giveUp) {
        ADD_FAILURE() << "a run did not end within the client's time-outs";
        simulator.Stop();  // lets it end, so the test can finish
        break;
      }
      if (advanceClock) clock.Advance(1);
      const int redraws = view.redraws;
      c->OnTimer(kTimerSecond);
      EXPECT_GT(view.redraws, redraws) << "the tick refreshes the notice";
      EXPECT_EQ(c->noticeIndex(), noticeWhileRunning);
      EXPECT_EQ(router->Begun(), begun) << "no run starts while one hangs in the router";
    }
    EXPECT_TRUE(view.Pump(*c)) << "the end step did not run";
    const std::vector<LinkResult> results = router->Results();
    return results.empty() ? kLinkOk : results.back();
  }

  // One tick after the poll interval: the poll starts by itself.
  LinkResult NextPoll() {
    const size_t runs = router->Results().size();
    clock.Advance(2);
    c->OnTimer(kTimerSecond);
    EXPECT_EQ(router->Begun(), runs) << "the tick starts the poll on a worker";
    EXPECT_TRUE(view.PumpUntil([&] { return router->Begun() > runs; }));
    return TickUntilEnded(runs + 1, 1, true, kExchangeBound);
  }

  void ExpectValuesShown() {
    EXPECT_FALSE(c->presentation().battery.unavailable);
    EXPECT_FALSE(c->presentation().antenna.unavailable);
    EXPECT_EQ(c->presentation().battery.percent, 80);
    EXPECT_EQ(c->presentation().detailLines[3], "ファームウェアバージョン： 2.3.1");
  }
  void ExpectPlaceholders() {
    EXPECT_TRUE(c->presentation().battery.unavailable);
    EXPECT_TRUE(c->presentation().antenna.unavailable);
    EXPECT_EQ(c->presentation().detailLines[3], "ファームウェアバージョン： -");
  }

  sim::RouterSimulator simulator;
  std::unique_ptr<RouterClient> client;
  std::unique_ptr<WatchedRouter> router;
  test::FakeClock clock;
  test::RecordingView view;
  std::unique_ptr<Controller> c;
  AppSettings original;
};

class HostileFaultTest : public HostileRouterTest,
                         public ::testing::WithParamInterface<FaultCase> {};

TEST_P(HostileFaultTest, RunsEndPollingRecovers) {
  const FaultCase& fault = GetParam();
  const bool fails = fault.poll != kLinkOk;

  // The first poll meets the fault: nothing was ever read, so the values are placeholders.
  simulator.SetFault(fault.fault);
  c->Start();
  ASSERT_TRUE(view.PumpUntil([&] { return router->Begun() == 1; }));
  EXPECT_EQ(TickUntilEnded(1, 1, true, kExchangeBound), fault.poll);
  EXPECT_EQ(c->appState().current, S::Idle);
  EXPECT_EQ(c->appState().pollFailed, fails);
  EXPECT_EQ(c->noticeIndex(), fails ? 4 : 0);
  if (fails) {
    ExpectPlaceholders();
    EXPECT_FALSE(view.controls[IDC_REBOOT].enabled);
  }

  // The router behaves again: the next tick's poll reads it.
  simulator.SetFault(sim::Fault::None);
  ASSERT_EQ(NextPoll(), kLinkOk);
  EXPECT_EQ(c->noticeIndex(), 0);
  ExpectValuesShown();
  ASSERT_TRUE(view.controls[IDC_SWITCH].enabled);

  // A command meets the fault. Time stands still, so the ticks neither settle it nor poll.
  simulator.SetFault(fault.fault);
  const size_t runs = router->Results().size();
  c->OnButton(IDC_SWITCH);
  ASSERT_TRUE(view.PumpUntil([&] { return router->Begun() > runs; }));
  // An administrator read and a remote-control read, then the post.
  EXPECT_EQ(TickUntilEnded(runs + 1, 9, false, 3 * kExchangeBound), fault.command);
  if (fault.command != kLinkOk) {
    EXPECT_EQ(c->appState().current, S::Idle);
    EXPECT_EQ(c->noticeIndex(), 13);
  } else {
    // Done: it settles at the next second.
    EXPECT_EQ(c->appState().current, S::Switching);
    clock.Advance(1);
    c->OnTimer(kTimerSecond);
    EXPECT_EQ(c->appState().current, S::Idle);
  }

  // A poll after earlier successes fails: the last values stay, marked as possibly old.
  EXPECT_EQ(NextPoll(), fault.poll);
  EXPECT_EQ(c->appState().current, S::Idle);
  EXPECT_FALSE(c->appState().switchFailed) << "the poll's start clears the command's failure";
  EXPECT_EQ(c->noticeIndex(), fails ? 3 : 0);
  ExpectValuesShown();

  simulator.SetFault(sim::Fault::None);
  ASSERT_EQ(NextPoll(), kLinkOk);
  EXPECT_EQ(c->noticeIndex(), 0);
  EXPECT_FALSE(c->appState().pollFailed);
  EXPECT_TRUE(view.controls[IDC_REBOOT].enabled);
}

INSTANTIATE_TEST_SUITE_P(EveryFault, HostileFaultTest, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(HostileRouterTest, RebootThatNeverComesBack) {
  c->Start();
  ASSERT_TRUE(view.Pump(*c));
  ASSERT_TRUE(c->status().everFetched);

  simulator.SetRebootNeverReturns(true);
  c->OnButton(IDC_REBOOT);  // question 110 answered OK
  ASSERT_TRUE(view.PumpUntil([&] { return router->Begun() == 2; }));
  EXPECT_EQ(TickUntilEnded(2, 7, false, 2 * kExchangeBound), kLinkOk);
  EXPECT_EQ(c->appState().current, S::Rebooting);

  // The reboot settles after its minute; then every poll finds nobody listening.
  clock.Advance(Controller::RebootSettleSeconds + 1);
  c->OnTimer(kTimerSecond);
  EXPECT_EQ(c->appState().current, S::Idle);
  EXPECT_EQ(NextPoll(), kLinkNoConnection);
  EXPECT_EQ(c->noticeIndex(), 3);
  ExpectValuesShown();
  EXPECT_FALSE(c->status().longFailure);

  // After five minutes without a status the values count as lost.
  clock.Advance(Controller::StatusTimeout);
  EXPECT_EQ(NextPoll(), kLinkNoConnection);
  EXPECT_TRUE(c->status().longFailure);
  EXPECT_EQ(c->noticeIndex(), 4);
  ExpectPlaceholders();
  EXPECT_FALSE(view.controls[IDC_SWITCH].shown);

  // The router comes up after all: the next poll reads it and the status is trusted again.
  simulator.SetRebootNeverReturns(false);
  ASSERT_EQ(NextPoll(), kLinkOk);
  EXPECT_FALSE(c->status().longFailure);
  EXPECT_EQ(c->noticeIndex(), 0);
  ExpectValuesShown();
  EXPECT_TRUE(view.controls[IDC_SWITCH].shown);
}

TEST_F(HostileRouterTest, ClosingWhileTheRouterTricklesItsPage) {
  // The controller waits for its runs when it goes away; a trickling page ends at its deadline,
  // so closing takes at most that long, and nothing reaches the view afterwards.
  simulator.SetFault(sim::Fault::Drip);
  c->Start();
  ASSERT_TRUE(view.PumpUntil([&] { return router->Begun() == 1; }));
  const size_t tips = view.tips.size();
  c.reset();
  view.RunQueued();
  EXPECT_EQ(view.tips.size(), tips);
  EXPECT_EQ(router->Results(), std::vector<LinkResult>{kLinkReceiveFailed});
}

}  // namespace
}  // namespace korvo
