// The one-second tick is armed for the next whole second at which it has work, instead of
// ticking every second: the moments it is armed for, and the proof that a tick fired only at
// those moments starts every poll and settles every command in the very second a tick every
// second would.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "controller/controller.h"
#include "res/resource_ids.h"
#include "support/test_doubles.h"

namespace korvo {
namespace {

using S = AppState;

class TickScheduleTest : public ::testing::Test {
 protected:
  test::FakeClock clock;
  test::RecordingView view;
  test::FakeRouter router;
  std::unique_ptr<Controller> c = std::make_unique<Controller>(view, router, clock);
  const int64_t t0 = clock.Now();

  void Pump() { ASSERT_TRUE(view.Pump(*c)) << "a run did not end"; }
  void Start(int32_t reloadCycle) {
    c->settings().reload_cycle = reloadCycle;
    router.SetStatus(test::MakeStatus(80, 2));
    c->Start();
    Pump();
  }
  void Press(int id) {
    c->OnButton(id);
    Pump();
  }
  // Time passes until t0 + `seconds`; the moments the tick fired at, after t0.
  std::vector<int64_t> PassUntil(int64_t seconds) {
    bool hung = false;
    std::vector<int64_t> fired = test::PassTime(*c, view, clock, t0 + seconds, &hung);
    EXPECT_FALSE(hung) << "a run did not end";
    for (int64_t& moment : fired) moment -= t0;
    return fired;
  }
  std::optional<int64_t> Armed() const {
    if (!view.armedSecond.has_value()) return std::nullopt;
    return *view.armedSecond - t0;
  }
};

TEST_F(TickScheduleTest, ArmedForTheNextPollAfterEachPollEnds) {
  struct Case {
    int32_t reloadCycle;
    std::optional<int64_t> armed;  // after the first poll, seconds after t0
  };
  const std::vector<Case> cases = {
      {20000, 21}, {1000, 2}, {999, 1}, {0, 1}, {-1, 4294968}, {INT32_MIN, 2147484},
  };
  for (const Case& k : cases) {
    test::FakeClock clock2;
    test::RecordingView view2;
    test::FakeRouter router2;
    Controller c2(view2, router2, clock2);
    c2.settings().reload_cycle = k.reloadCycle;
    router2.Hold();
    c2.Start();
    ASSERT_TRUE(view2.PumpUntil([&] { return router2.calls().size() == 1; }));
    EXPECT_EQ(view2.armedSecond, std::nullopt) << "nothing is due while the first poll runs";
    router2.Release();
    ASSERT_TRUE(view2.Pump(c2));
    ASSERT_TRUE(view2.armedSecond.has_value()) << k.reloadCycle;
    EXPECT_EQ(*view2.armedSecond - clock2.Now(), k.armed) << "reload_cycle " << k.reloadCycle;
  }
}

TEST_F(TickScheduleTest, DisarmedWhileAPollRunsAndNothingSettles) {
  Start(20000);
  EXPECT_EQ(Armed(), 21);
  router.Hold();
  c->OnButton(IDC_RELOAD);
  ASSERT_TRUE(view.PumpUntil([&] { return router.calls().size() == 2; }));
  EXPECT_EQ(c->appState().current, S::Polling);
  EXPECT_EQ(Armed(), std::nullopt);
  // A command started meanwhile settles by the tick: the tick is armed for it.
  c->OnButton(IDC_SWITCH);
  ASSERT_TRUE(view.PumpUntil([&] { return router.calls().size() == 3; }));
  EXPECT_EQ(Armed(), 1);
  router.Release();
  Pump();
}

TEST_F(TickScheduleTest, APollThatRanLongerThanTheIntervalIsFollowedAtTheNextSecond) {
  Start(1000);
  clock.Advance(2);
  router.Hold();
  c->OnTimer(kTimerSecond);
  ASSERT_TRUE(view.PumpUntil([&] { return router.calls().size() == 2; }));
  clock.Advance(7);  // the poll hangs in the router for 7 seconds
  router.Release();
  Pump();
  EXPECT_EQ(Armed(), 10);  // overdue: the next whole second, as the next tick would be
  EXPECT_EQ(PassUntil(10), (std::vector<int64_t>{10}));
  EXPECT_EQ(router.Count("fetch"), 3u);
}

TEST_F(TickScheduleTest, ArmedForEachCommandsSettleMoment) {
  struct Case {
    const char* name;
    int button;
    int64_t armed;   // seconds after the command began
    int32_t during;  // the state until then
  };
  const std::vector<Case> cases = {
      {"reboot after 60 seconds", IDC_REBOOT, 61, S::Rebooting},
      {"switch at the next second", IDC_SWITCH, 1, S::Switching},
      {"check at the next second", IDC_CHECK, 1, S::Checking},
      {"standby ends the program at the next second", IDC_STANDBY, 1, S::StandingBy},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::FakeClock clock2;
    test::RecordingView view2;
    test::FakeRouter router2;
    Controller c2(view2, router2, clock2);
    c2.settings().reload_cycle = 20000;
    c2.Start();
    ASSERT_TRUE(view2.Pump(c2));
    clock2.Advance(5);
    const int64_t began = clock2.Now();
    c2.OnButton(k.button);
    ASSERT_TRUE(view2.Pump(c2));
    EXPECT_EQ(c2.appState().current, k.during);
    ASSERT_TRUE(view2.armedSecond.has_value());
    EXPECT_EQ(*view2.armedSecond - began, k.armed);
    const std::vector<int64_t> fired = test::PassTime(c2, view2, clock2, began + k.armed);
    EXPECT_EQ(fired, (std::vector<int64_t>{began + k.armed}));
    if (k.button == IDC_STANDBY) {
      EXPECT_EQ(view2.endDialogs, 1);
    } else {
      EXPECT_EQ(c2.appState().current, S::Idle);
    }
  }
}

TEST_F(TickScheduleTest, TheStatusTimeOutWakesNothing) {
  // The lost status is found at the end of a run, never by the tick: with no periodic poll
  // the tick stays armed for the poll alone, however long the failures last.
  c->settings().reload_cycle = -1;
  router.PushFetch(kLinkNoConnection);
  c->Start();
  Pump();
  EXPECT_EQ(Armed(), 4294968);
  EXPECT_EQ(PassUntil(301), (std::vector<int64_t>{}));
  EXPECT_FALSE(c->status().longFailure);
  EXPECT_EQ(c->noticeIndex(), 4);

  router.PushFetch(kLinkNoConnection);
  Press(IDC_RELOAD);  // 301 s: the run's end finds it lost
  EXPECT_TRUE(c->status().longFailure);
  EXPECT_EQ(Armed(), 301 + 4294968);
}

TEST_F(TickScheduleTest, ClockSetBackArmsTheNextSecond) {
  Start(20000);
  Press(IDC_REBOOT);
  clock.Advance(-3600);
  c->Reschedule();
  // Every stamp is ahead of the clock now; the next tick moves them.
  EXPECT_EQ(Armed(), -3600 + 1);
  EXPECT_EQ(PassUntil(-3600 + 1), (std::vector<int64_t>{-3600 + 1}));
  EXPECT_EQ(Armed(), -3600 + 1 + 61);
}

TEST_F(TickScheduleTest, ANewReloadCycleIsArmedWhenTheWindowSaysSo) {
  Start(20000);
  EXPECT_EQ(Armed(), 21);
  c->settings().reload_cycle = 5000;
  c->Reschedule();
  EXPECT_EQ(Armed(), 6);
  c->settings().reload_cycle = -1;
  c->Reschedule();
  EXPECT_EQ(Armed(), 4294968);
}

TEST_F(TickScheduleTest, RestartOfARefusedCommandUsesItsOwnTimer) {
  Start(-1);
  router.PushCommand(kLinkRefused);
  view.optionsAnswers = {true};
  Press(IDC_REBOOT);
  EXPECT_TRUE(view.timers[kTimerRestart]);
  EXPECT_EQ(router.Count("command"), 1u);
  c->OnTimer(kTimerRestart);
  Pump();
  EXPECT_FALSE(view.timers[kTimerRestart]);
  EXPECT_EQ(router.Count("command"), 2u);
  EXPECT_EQ(Armed(), 61);  // the repeated reboot settles by the tick
}

// What the user can see change, sampled after every tick and button press.
struct Seen {
  size_t fetches = 0;
  size_t commands = 0;
  size_t checks = 0;
  int32_t state = 0;
  int notice = 0;
  bool longFailure = false;
  int endDialogs = 0;
  bool operator==(const Seen&) const = default;
};

struct Action {
  int64_t at;  // seconds after the start
  int button;
};

struct Scenario {
  const char* name;
  int32_t reloadCycle;
  int64_t seconds;
  std::vector<Action> actions;
  bool pollsFail = false;
};

// Every change of what is seen, with the second it happened at.
using Changes = std::vector<std::tuple<int64_t, Seen>>;

// Runs `scenario` with the tick driven by `drive`: given the controller, its view and clock and
// a moment, it lets time pass until that moment.
Changes RunScenario(const Scenario& scenario,
                    const std::function<void(Controller&, test::RecordingView&, test::FakeClock&,
                                             int64_t)>& drive) {
  test::FakeClock clock;
  test::RecordingView view;
  test::FakeRouter router;
  Controller c(view, router, clock);
  const int64_t t0 = clock.Now();
  c.settings().reload_cycle = scenario.reloadCycle;
  router.SetStatus(test::MakeStatus(80, 2));
  for (int i = 0; scenario.pollsFail && i < 1000; ++i) router.PushFetch(kLinkNoConnection);
  Changes changes;
  Seen last{};
  const auto look = [&] {
    Seen now{router.Count("fetch"), router.Count("command"), router.Count("check"),
             c.appState().current,  c.noticeIndex(),         c.status().longFailure,
             view.endDialogs};
    if (!(now == last)) changes.emplace_back(clock.Now() - t0, now);
    last = now;
  };
  c.Start();
  EXPECT_TRUE(view.Pump(c));
  look();
  for (const Action& action : scenario.actions) {
    drive(c, view, clock, t0 + action.at);
    look();
    c.OnButton(action.button);
    EXPECT_TRUE(view.Pump(c));
    look();
  }
  drive(c, view, clock, t0 + scenario.seconds);
  look();
  return changes;
}

TEST(TickScheduleEquivalenceTest, ArmedTicksSeeWhatATickEverySecondSees) {
  const std::vector<Scenario> scenarios = {
      {"default reload cycle", 20000, 130, {}},
      {"one-second cycle", 1000, 12, {}},
      {"no interval", 0, 6, {}},
      {"no periodic poll", -1, 60, {{10, IDC_RELOAD}, {40, IDC_RELOAD}}},
      {"reboot", 20000, 100, {{5, IDC_REBOOT}}},
      {"switch and check", 20000, 50, {{3, IDC_SWITCH}, {30, IDC_CHECK}}},
      {"standby", 20000, 30, {{7, IDC_STANDBY}}},
      {"reload between polls", 20000, 70, {{15, IDC_RELOAD}, {16, IDC_RELOAD}}},
      {"status lost after 300 s", 20000, 400, {}, true},
      {"status lost, no periodic poll", -1, 400, {{300, IDC_RELOAD}, {301, IDC_RELOAD}}, true},
  };
  const auto everySecond = [](Controller& c, test::RecordingView& view, test::FakeClock& clock,
                              int64_t until) {
    while (clock.Now() < until) {
      clock.Advance(1);
      c.OnTimer(kTimerSecond);
      if (c.ActiveRuns() > 0 || view.Queued() > 0) {
        ASSERT_TRUE(view.Pump(c));
      }
    }
  };
  const auto armedOnly = [](Controller& c, test::RecordingView& view, test::FakeClock& clock,
                            int64_t until) {
    bool hung = false;
    test::PassTime(c, view, clock, until, &hung);
    ASSERT_FALSE(hung);
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    const Changes ticked = RunScenario(scenario, everySecond);
    const Changes armed = RunScenario(scenario, armedOnly);
    EXPECT_GT(ticked.size(), 1u);
    EXPECT_EQ(armed, ticked);
  }
}

TEST(TickScheduleEquivalenceTest, TheDefaultCycleWakesOncePerPoll) {
  test::FakeClock clock;
  test::RecordingView view;
  test::FakeRouter router;
  Controller c(view, router, clock);
  const int64_t t0 = clock.Now();
  c.Start();
  ASSERT_TRUE(view.Pump(c));
  const std::vector<int64_t> fired = test::PassTime(c, view, clock, t0 + 600);
  std::vector<int64_t> expected;
  for (int64_t at = t0 + 21; at <= t0 + 600; at += 21) expected.push_back(at);
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(router.Count("fetch"), expected.size() + 1);
}

}  // namespace
}  // namespace korvo
