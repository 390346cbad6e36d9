// The controller with real worker threads, the real router client and the router simulator on
// 127.0.0.1; the test thread is the UI thread.
#include <gtest/gtest.h>

#include <algorithm>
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

// Matches the start of a recorded request, so the rest of its first line and what follows may
// vary. The requests are fetched once, because both iterators must belong to the same list.
bool Received(const sim::RouterSimulator& simulator, const std::string& requestLine) {
  const auto requests = simulator.requests();
  return std::any_of(requests.begin(), requests.end(), [&](const std::string& request) {
    return request.rfind(requestLine, 0) == 0;
  });
}

// The controller refers to view, client and clock, so it is declared after them and destroyed
// first.
class ControllerSimulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(simulator.Start());
    // The simulator's own state is taken, changed and put back, so fields not set here keep their
    // values. Among them are the remote user and password that the settings copy below.
    sim::RouterState state = simulator.state();
    state.adminPassword = "admin-pw";
    state.batteryPercent = 80;
    state.connectionType = 2;
    state.radioLevel = 5;
    simulator.SetState(state);
    client = std::make_unique<RouterClient>(simulator.hostText(), simulator.hostText());
    c = std::make_unique<Controller>(view, *client, clock);
    c->settings().connect_domain = simulator.hostText();
    c->settings().connect_user = state.remoteUser;
    c->settings().connect_pass = state.remotePassword;
    c->settings().connect_rt_pw = "admin-pw";
    // With a cycle of 0, a tick in Idle that comes a second after the last poll starts the next
    // one, so the tests can step from poll to poll.
    c->settings().reload_cycle = 0;
  }

  void Pump() { ASSERT_TRUE(view.Pump(*c)) << "a run did not end"; }
  void Tick() {
    clock.Advance(1);
    c->OnTimer(kTimerSecond);
    Pump();
  }

  sim::RouterSimulator simulator;
  std::unique_ptr<RouterClient> client;
  test::FakeClock clock;
  test::RecordingView view;
  std::unique_ptr<Controller> c;
};

// One tick does one thing here: it either settles a finished command or starts a poll. The number
// of ticks between the steps follows from that.
TEST_F(ControllerSimulatorTest, PollsCommandsAndACheckAgainstTheRouter) {
  c->Start();
  Pump();
  ASSERT_EQ(c->appState().current, S::Idle);
  EXPECT_TRUE(c->status().everFetched);
  EXPECT_EQ(c->noticeIndex(), 0);
  EXPECT_EQ(c->presentation().battery.percent, 80);
  EXPECT_FALSE(c->presentation().battery.unavailable);
  EXPECT_EQ(c->presentation().state, 2);
  EXPECT_EQ(c->presentation().detailLines[3], "ファームウェアバージョン： 2.3.1");
  EXPECT_EQ(c->presentation().detailLines[2], "ドメイン名：　wimax.example.ne.jp");
  EXPECT_TRUE(view.controls[IDC_SWITCH].shown);

  c->OnButton(IDC_SWITCH);
  Pump();
  EXPECT_TRUE(Received(simulator, "POST /index.cgi/info_btn_priority"));
  // The router has answered, but a successful switch stays in Switching until a later second.
  EXPECT_EQ(c->appState().current, S::Switching);
  Tick();  // settles
  EXPECT_EQ(c->appState().current, S::Idle);
  EXPECT_FALSE(c->appState().switchFailed);

  const size_t before = simulator.requests().size();
  Tick();  // the next poll
  EXPECT_GT(simulator.requests().size(), before);
  EXPECT_EQ(c->appState().current, S::Idle);
  EXPECT_FALSE(c->appState().pollFailed);

  c->OnButton(IDC_CHECK);
  Pump();
  EXPECT_EQ(view.messages.back(), 156);
  EXPECT_TRUE(Received(simulator, "GET /function/wimax/index.html"));

  simulator.SetFault(sim::Fault::Refuse);
  // The first tick only settles the check, which is still in Checking; the second one polls and
  // meets the refused connection.
  Tick();
  Tick();
  EXPECT_TRUE(c->appState().pollFailed);
  EXPECT_EQ(c->noticeIndex(), 3);  // the last values stay, marked as possibly old
  EXPECT_EQ(c->presentation().battery.percent, 80);

  simulator.SetFault(sim::Fault::None);
  Tick();
  EXPECT_FALSE(c->appState().pollFailed);
  c->OnButton(IDC_STANDBY);
  Pump();
  EXPECT_TRUE(Received(simulator, "POST /index.cgi/info_btn_standby"));
  // The accepted standby is remembered as phase 2, and the next tick closes the dialog because of
  // it.
  EXPECT_EQ(c->runs().standbyPhase, 2);
  Tick();
  EXPECT_EQ(view.endDialogs, 1);
}

TEST_F(ControllerSimulatorTest, ClosingWhileTheRouterSaysNothing) {
  simulator.SetFault(sim::Fault::Silent);
  c->Start();
  // Waits until the request has reached the simulator, so that the controller is destroyed while
  // its worker is inside the router call.
  ASSERT_TRUE(view.PumpUntil([&] { return !simulator.requests().empty(); }));
  const size_t tips = view.tips.size();
  c.reset();  // waits at most for the client's time-outs
  // Steps that the worker posted before it ended may still be queued. They run after the
  // controller is gone and must leave the tray tip alone.
  view.RunQueued();
  EXPECT_EQ(view.tips.size(), tips);
}

}  // namespace
}  // namespace korvo
