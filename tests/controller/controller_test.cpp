// The controller through a day of the router's life: polls, commands, settling by time, the
// notice, the presentation and the messages, with a scripted router and a settable clock.
#include "controller/controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "res/resource_ids.h"
#include "support/test_doubles.h"

namespace korvo {
namespace {

using S = AppState;
using Op = WorkerOperation;

const std::string kFailed = "情報の取得に失敗しました。";

// The doubles stand before the controller, which holds on to them, so it is destroyed first. The
// test thread plays the UI thread: work that the runs post back is carried out in Pump, PumpUntil
// or RunQueued, not by itself.
class ControllerTest : public ::testing::Test {
 protected:
  test::FakeClock clock;
  test::RecordingView view;
  test::FakeRouter router;
  std::unique_ptr<Controller> c = std::make_unique<Controller>(view, router, clock);
  const int64_t t0 = clock.Now();

  void Pump() { ASSERT_TRUE(view.Pump(*c)) << "a run did not end"; }
  void Start() {
    c->Start();
    Pump();
  }
  void StartWith(const RouterStatus& status) {
    router.SetStatus(status);
    Start();
  }
  // One second passes and the one-second timer ticks.
  void Tick(int64_t seconds = 1) {
    // The clock moves before the timer fires, and a longer step is a single jump with one tick.
    // Tick(21) is therefore not the same as 21 calls of Tick.
    clock.Advance(seconds);
    c->OnTimer(kTimerSecond);
    Pump();
  }
  void Press(int id) {
    c->OnButton(id);
    Pump();
  }
  // Runs posted steps until the router has seen `calls` calls (a held call counts).
  void PumpUntilRouterCalls(size_t calls) {
    ASSERT_TRUE(view.PumpUntil([&] { return router.calls().size() >= calls; }));
  }
  int Notice() const { return c->noticeIndex(); }
  const std::string& NoticeText() const { return c->presentation().text; }
  bool Enabled(int id) { return view.controls[id].enabled; }
  bool Shown(int id) { return view.controls[id].shown; }
};

TEST_F(ControllerTest, StartShowsFetchingThenPlaceholdersWhenTheFirstPollFails) {
  c->settings().connect_user = "remote";
  c->settings().connect_pass = "secret";
  // The held router keeps the first poll open, so the window can be checked in the state it has
  // before any answer.
  router.Hold();
  c->Start();
  EXPECT_EQ(NoticeText(), "取得中...");
  EXPECT_EQ(c->presentation().detailLines, (std::array<std::string, 4>{}));
  EXPECT_TRUE(c->presentation().antenna.unavailable);
  EXPECT_TRUE(c->presentation().battery.unavailable);
  EXPECT_EQ(c->presentation().tipText, kFailed);
  // There is no trusted status yet, so just the three detail buttons are switched off, as with a
  // stale status later on.
  EXPECT_EQ(view.controlLog,
            (std::vector<std::string>{"enable 1004 0", "enable 1005 0", "enable 1007 0"}));
  EXPECT_EQ(view.timers, (std::map<int, bool>{{kTimerLayout, true}}));
  EXPECT_EQ(view.armedSecond, std::nullopt);  // nothing is due before the first poll ended

  router.PushFetch(kLinkNoConnection);
  router.Release();
  Pump();

  const auto call = router.calls().at(0);
  EXPECT_EQ(call.operation, "fetch");
  EXPECT_EQ(call.host, std::nullopt);  // the router's well-known host
  EXPECT_EQ(call.user, "remote");
  EXPECT_EQ(call.password, "secret");
  EXPECT_EQ(c->appState().current, S::Idle);
  // The same failure would give notice 3 if an earlier poll had succeeded. Nothing was ever
  // fetched, so there are no old values to keep.
  EXPECT_EQ(Notice(), 4);
  EXPECT_EQ(c->presentation().detailLines,
            (std::array<std::string, 4>{"WAN側IPアドレス： -", "WiFi WAN側連動：　-",
                                        "ドメイン名：　-", "ファームウェアバージョン： -"}));
  EXPECT_TRUE(c->presentation().antenna.unavailable);
  EXPECT_TRUE(c->presentation().battery.unavailable);
  EXPECT_EQ(c->presentation().state, -1);
  EXPECT_EQ(view.focus, IDC_RELOAD);
  EXPECT_TRUE(Enabled(IDC_RELOAD));
  // The machine is in Idle, but without a status the commands stay unavailable; Reload remains as
  // the way to try again.
  for (int id : {IDC_SWITCH, IDC_REBOOT, IDC_STANDBY, IDC_CHECK}) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_EQ(view.tips.back(), kFailed);
  EXPECT_EQ(view.trayIcons.back(), IDI_SMALL);
  EXPECT_TRUE(view.messages.empty());
}

TEST_F(ControllerTest, FirstGoodPollShowsValuesOffersFirmwareOnceAndWarnsOfLowBattery) {
  c->settings().connect_domain = "127.0.0.1:8080";
  // Message 108 offers the new firmware, and Yes opens the router's page. Message 163 is the
  // battery warning, which must come second.
  view.answers[108] = MsgAnswer::Yes;
  // The arguments are battery percent, connection type and the firmware mark; 15 percent is below
  // the warning limit of 20.
  StartWith(test::MakeStatus(15, 2, 1));

  EXPECT_EQ(router.calls().at(0).host, "127.0.0.1:8080");
  EXPECT_EQ(view.messages, (std::vector<int>{108, 163}));
  EXPECT_EQ(view.urls, (std::vector<std::string>{"http://127.0.0.1:8080/index.cgi/fw_main"}));
  EXPECT_EQ(c->presentation().detailLines,
            (std::array<std::string, 4>{"WAN側IPアドレス： 10.64.12.7", "WiFi WAN側連動：　有効",
                                        "ドメイン名：　wimax.example.ne.jp",
                                        "ファームウェアバージョン： 2.3.1"}));
  const AntennaValues& antenna = c->presentation().antenna;
  EXPECT_EQ(std::tuple(antenna.level, antenna.connected, antenna.unavailable),
            std::tuple(5, true, false));
  const BatteryValues& battery = c->presentation().battery;
  EXPECT_EQ(std::tuple(battery.level, battery.percent, battery.charging, battery.unavailable),
            std::tuple(1, 15, false, false));
  EXPECT_EQ(c->presentation().state, 2);
  EXPECT_TRUE(Shown(IDC_SWITCH));
  for (int id : {IDC_RELOAD, IDC_SWITCH, IDC_REBOOT, IDC_STANDBY, IDC_CHECK}) {
    EXPECT_TRUE(Enabled(id)) << id;
  }
  EXPECT_EQ(Notice(), 2);  // the firmware notice comes before the battery's
  EXPECT_EQ(
      c->presentation().tipText,
      "接続状態： WiMAX\n通信強度： 強い\nバッテリ残量： 15％\nバッテリ残量が低下しています。");
  EXPECT_EQ(c->presentation().trayIconId, 293);
  EXPECT_EQ(view.trayIcons.back(), 293);

  Tick(21);  // the next periodic poll: no second offer, no second warning
  EXPECT_EQ(router.Count("fetch"), 2u);
  EXPECT_EQ(view.messages, (std::vector<int>{108, 163}));
}

// The host of the firmware page is connect_domain if set, else router_host, else the built-in
// korvo.setup. The third row fills both settings to show which one wins.
TEST_F(ControllerTest, FirmwarePageAddress) {
  struct Case {
    std::string connectDomain;
    std::string routerHost;
    std::string url;
  };
  const std::vector<Case> cases = {
      {"", "", "http://korvo.setup/index.cgi/fw_main"},
      {"", "127.0.0.1:9", "http://127.0.0.1:9/index.cgi/fw_main"},
      {"127.0.0.1", "127.0.0.1:9", "http://127.0.0.1/index.cgi/fw_main"},
  };
  for (const Case& k : cases) {
    // The offer comes with the first poll alone, so each address needs a controller of its own.
    test::FakeClock clock2;
    test::RecordingView view2;
    test::FakeRouter router2;
    Controller c2(view2, router2, clock2);
    c2.settings().connect_domain = k.connectDomain;
    c2.settings().router_host = k.routerHost;
    c2.settings().connect_user = "user";
    c2.settings().connect_pass = "pass";
    view2.answers[108] = MsgAnswer::Yes;
    router2.SetStatus(test::MakeStatus(80, 2, 1));
    c2.Start();
    ASSERT_TRUE(view2.Pump(c2));
    EXPECT_EQ(view2.urls, (std::vector<std::string>{k.url}));
  }
}

TEST_F(ControllerTest, FirmwareIsOfferedOnlyByTheFirstPoll) {
  view.answers[108] = MsgAnswer::Yes;
  router.SetStatus(test::MakeStatus(80, 2, 1));
  // The pushed failure is used up by the first poll; the reload then receives the status set
  // above. That first poll also uses up the chance for the offer, although it failed, so the good
  // second poll opens no message.
  router.PushFetch(kLinkReceiveFailed);
  Start();
  Press(IDC_RELOAD);
  EXPECT_TRUE(view.messages.empty());
  EXPECT_TRUE(view.urls.empty());
  EXPECT_EQ(Notice(), 2);  // the notice still tells of the new firmware
}

TEST_F(ControllerTest, DecliningTheFirmwareOfferOpensNothing) {
  StartWith(test::MakeStatus(80, 2, 1));  // Yes/No answered No
  EXPECT_EQ(view.messages, (std::vector<int>{108}));
  EXPECT_TRUE(view.urls.empty());
}

// The warning belongs to the step from above 20 to 20 or less, not to each low reading. In {50,
// 15, -1, 20} the 15 warns, the -1 counts as 100 and arms the warning again, and the 20 warns a
// second time. In {21, 20, 19} the 19 adds nothing. A low first reading warns too.
TEST(ControllerLowBatteryTest, WarnsOnceWhenTheBatteryFallsTo20Percent) {
  struct Case {
    std::vector<int32_t> percents;  // one poll each, the first at start
    std::vector<int> warnings;      // messages 163 after each poll
  };
  const std::vector<Case> cases = {
      {{15}, {1}},
      {{21, 20, 19}, {0, 1, 1}},
      {{-1, 20}, {0, 1}},  // charging counts as 100
      {{50, 15, -1, 20}, {0, 1, 1, 2}},
      {{20, 10, 25, 20}, {1, 1, 1, 2}},
      {{0}, {1}},
      {{100, 21}, {0, 0}},
  };
  for (const Case& k : cases) {
    test::FakeClock clock;
    test::RecordingView view;
    test::FakeRouter router;
    Controller c(view, router, clock);
    std::vector<int> warnings;
    for (size_t i = 0; i < k.percents.size(); ++i) {
      router.SetStatus(test::MakeStatus(k.percents[i], 2));
      if (i == 0) {
        c.Start();
      } else {
        c.OnButton(IDC_RELOAD);
      }
      ASSERT_TRUE(view.Pump(c));
      // The view keeps its messages across the polls, so this is a running total, not the number
      // of warnings from this poll.
      warnings.push_back(
          static_cast<int>(std::count(view.messages.begin(), view.messages.end(), 163)));
    }
    EXPECT_EQ(warnings, k.warnings) << "first percent " << k.percents[0];
  }
}

// reload_cycle is in milliseconds and is cut down to whole seconds, and a poll is due when more
// than that many have passed. 20000 gives 20, so polls come 21 seconds apart; 1000 gives 1, so
// they come every 2 seconds; 999 gives 0, so they come at every tick. A negative value becomes a
// very long cycle.
TEST(ControllerScheduleTest, PollsFollowTheReloadCycle) {
  struct Case {
    int32_t reloadCycle;
    int ticks;
    std::vector<int64_t> pollsAt;  // seconds after the first poll began
  };
  const std::vector<Case> cases = {
      {20000, 45, {21, 42}}, {1000, 6, {2, 4, 6}}, {999, 3, {1, 2, 3}},
      {0, 3, {1, 2, 3}},     {-1, 40, {}},         {INT32_MIN, 40, {}},
  };
  for (const Case& k : cases) {
    test::FakeClock clock;
    test::RecordingView view;
    test::FakeRouter router;
    Controller c(view, router, clock);
    c.settings().reload_cycle = k.reloadCycle;
    const int64_t start = clock.Now();
    c.Start();
    ASSERT_TRUE(view.Pump(c));
    std::vector<int64_t> pollsAt;
    for (int i = 0; i < k.ticks; ++i) {
      const size_t before = router.Count("fetch");
      clock.Advance(1);
      c.OnTimer(kTimerSecond);
      ASSERT_TRUE(view.Pump(c));
      // A growing count means that this tick started a poll; its time is kept relative to the
      // start of the first one.
      if (router.Count("fetch") > before) pollsAt.push_back(clock.Now() - start);
    }
    EXPECT_EQ(pollsAt, k.pollsAt) << "reload_cycle " << k.reloadCycle;
  }
}

TEST_F(ControllerTest, NegativeReloadCycleMeansNoPeriodicPoll) {
  // Read as unsigned, -1 is 4294967295 ms, and the division by 1000 leaves 4294967 seconds. Other
  // tests use this value to keep periodic polls out of the way.
  c->settings().reload_cycle = -1;  // 4294967 seconds
  Start();
  // Exactly the cycle has passed, which is not yet more than the cycle; the one second that
  // follows makes the poll due.
  Tick(4294967);
  EXPECT_EQ(router.Count("fetch"), 1u);
  Tick(1);
  EXPECT_EQ(router.Count("fetch"), 2u);
  // The button does not wait for the cycle.
  Press(IDC_RELOAD);
  EXPECT_EQ(router.Count("fetch"), 3u);
}

TEST_F(ControllerTest, NoPollBeforeTheFirstEndsAndNoneWhileOneRuns) {
  // A cycle of 0 would allow a poll at each new second, so what holds the polls back here is the
  // run still in progress.
  c->settings().reload_cycle = 0;
  router.Hold();
  c->Start();
  PumpUntilRouterCalls(1);
  c->OnTimer(kTimerSecond);
  clock.Advance(5);
  c->OnTimer(kTimerSecond);
  // RunQueued carries out what is posted and returns. Pump would wait for the held run to end.
  view.RunQueued();
  EXPECT_EQ(router.calls().size(), 1u);
  EXPECT_EQ(Notice(), 1);
  router.Release();
  Pump();

  router.Hold();
  clock.Advance(1);
  c->OnTimer(kTimerSecond);  // starts the second poll; it hangs in the router
  PumpUntilRouterCalls(2);
  EXPECT_EQ(c->appState().current, S::Polling);
  clock.Advance(5);
  c->OnTimer(kTimerSecond);
  c->OnButton(IDC_RELOAD);  // reload only works in Idle
  view.RunQueued();
  EXPECT_EQ(router.calls().size(), 2u);
  router.Release();
  Pump();
  // More than the cycle has passed since the second poll began, so it takes just one tick once the
  // machine is back in Idle.
  Tick();  // the first tick after it ended
  EXPECT_EQ(router.Count("fetch"), 3u);
}

// The limit is passed only by more than 300 seconds. Notice 4 appears on both sides of it, because
// no poll has ever succeeded, so longFailure and statusTimedOut are what tell the two cases apart.
TEST_F(ControllerTest, StatusLostAfter300SecondsWithoutAGoodPoll) {
  c->settings().reload_cycle = -1;
  router.PushFetch(kLinkNoConnection);
  Start();
  clock.Advance(300);
  // Polls are started by hand in this test; the failure is noticed when a poll ends, so one is
  // needed after each step of the clock.
  router.PushFetch(kLinkNoConnection);
  Press(IDC_RELOAD);
  EXPECT_FALSE(c->status().longFailure);  // exactly 300 s is not yet longer than the time-out
  EXPECT_EQ(Notice(), 4);

  clock.Advance(1);
  view.controlLog.clear();
  router.PushFetch(kLinkNoConnection);
  Press(IDC_RELOAD);
  EXPECT_TRUE(c->appState().statusTimedOut);
  EXPECT_TRUE(c->status().longFailure);
  EXPECT_FALSE(Shown(IDC_SWITCH));
  EXPECT_EQ(c->presentation().state, -1);
  EXPECT_EQ(Notice(), 4);
  EXPECT_EQ(c->presentation().tipText, kFailed);

  // A good poll brings everything back.
  router.SetStatus(test::MakeStatus(80, 1));
  // One success is enough to clear the long failure, show the switch button again and put the
  // values back in place of the dashes.
  Press(IDC_RELOAD);
  EXPECT_FALSE(c->status().longFailure);
  EXPECT_FALSE(c->appState().statusTimedOut);
  EXPECT_TRUE(Shown(IDC_SWITCH));
  EXPECT_EQ(c->presentation().state, 1);
  EXPECT_EQ(Notice(), 0);
  EXPECT_EQ(c->presentation().detailLines[0], "WAN側IPアドレス： 10.64.12.7");
}

TEST_F(ControllerTest, FailedPollAfterSuccessesKeepsValuesUntilTheStatusIsLost) {
  c->settings().reload_cycle = -1;
  StartWith(test::MakeStatus(80, 2));
  clock.Advance(100);
  router.PushFetch(kLinkBadStatus);
  Press(IDC_RELOAD);  // stale from now on
  // Notice 3, not 4: earlier values exist and stay visible. They are no longer trusted for
  // commands, which is why Reboot is off below.
  EXPECT_EQ(Notice(), 3);
  EXPECT_EQ(c->presentation().detailLines[2], "ドメイン名：　wimax.example.ne.jp");
  EXPECT_FALSE(c->presentation().battery.unavailable);
  EXPECT_FALSE(Enabled(IDC_REBOOT));

  // The last good poll is now 100 + 301 = 401 seconds old, past the 300 second limit, so the
  // values give way to dashes.
  clock.Advance(301);
  router.PushFetch(kLinkBadStatus);
  Press(IDC_RELOAD);
  EXPECT_EQ(Notice(), 4);
  EXPECT_EQ(c->presentation().detailLines[2], "ドメイン名：　-");
  EXPECT_TRUE(c->presentation().battery.unavailable);
  EXPECT_TRUE(c->presentation().antenna.unavailable);
  EXPECT_TRUE(c->presentation().antenna.connected);  // its last trusted value
}

TEST_F(ControllerTest, RebootAsksFirstAndSettlesAfter60Seconds) {
  // With a cycle of 0, a poll would follow at the next second in Idle. The count of fetches below
  // therefore shows that Rebooting holds them back.
  c->settings().reload_cycle = 0;
  c->settings().connect_rt_pw = "admin-pw";
  StartWith(test::MakeStatus(80, 2));

  // Message 110 asks before the reboot; with Cancel, nothing may reach the router.
  view.answers[110] = MsgAnswer::Cancel;
  Press(IDC_REBOOT);
  EXPECT_EQ(router.Count("command"), 0u);

  view.answers[110] = MsgAnswer::Ok;
  Press(IDC_REBOOT);
  ASSERT_EQ(router.Count("command"), 1u);
  EXPECT_EQ(router.calls().back().kind, kCommandReboot);
  EXPECT_EQ(router.calls().back().adminPassword, "admin-pw");
  EXPECT_EQ(c->appState().current, S::Rebooting);
  EXPECT_EQ(Notice(), 7);
  for (int id : {IDC_RELOAD, IDC_SWITCH, IDC_REBOOT, IDC_STANDBY, IDC_CHECK}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  // After 60 ticks exactly 60 seconds have passed, which is not yet more than 60, so the state
  // must hold. The 61st tick settles it.
  for (int i = 0; i < 60; ++i) Tick();
  EXPECT_EQ(c->appState().current, S::Rebooting);
  EXPECT_EQ(router.Count("fetch"), 1u);  // no poll while the router restarts
  Tick();
  EXPECT_EQ(c->appState().current, S::Idle);
  EXPECT_TRUE(Enabled(IDC_RELOAD));
  EXPECT_TRUE(Enabled(IDC_REBOOT));
  // The tick that settles the reboot does not poll as well; the first fetch comes one tick later.
  Tick();
  EXPECT_EQ(router.Count("fetch"), 2u);
}

TEST_F(ControllerTest, FailedCommandsShowTheirNoticeUntilTheNextPoll) {
  struct Case {
    int button;
    int notice;
  };
  for (Case k :
       {Case{IDC_REBOOT, 11}, Case{IDC_STANDBY, 12}, Case{IDC_SWITCH, 13}, Case{IDC_CHECK, 14}}) {
    test::FakeClock clock2;
    test::RecordingView view2;
    test::FakeRouter router2;
    Controller c2(view2, router2, clock2);
    router2.SetStatus(test::MakeStatus(80, 2));
    c2.Start();
    ASSERT_TRUE(view2.Pump(c2));
    // The check takes its answer from a different queue than the three commands, so both are
    // filled, and each case uses the one that fits its button.
    router2.PushCommand(kLinkNoConnection);
    router2.PushCheck(kLinkNoConnection);
    c2.OnButton(k.button);
    ASSERT_TRUE(view2.Pump(c2));
    // A failure returns to Idle at once. The waiting time applies to commands that succeed or are
    // still running.
    EXPECT_EQ(c2.appState().current, S::Idle) << k.button;
    EXPECT_EQ(c2.noticeIndex(), k.notice) << k.button;
    // The phase must not stay set after a failed standby, or a later tick would close the program.
    EXPECT_EQ(c2.runs().standbyPhase, 0);
    EXPECT_EQ(view2.endDialogs, 0);
    c2.OnButton(IDC_RELOAD);
    ASSERT_TRUE(view2.Pump(c2));
    // Starting a poll clears the command failures, and the good status that follows leaves no
    // other notice.
    EXPECT_EQ(c2.noticeIndex(), 0) << k.button;
  }
}

// A switch or check settles once the clock has moved on, even if the router has not answered. The
// answer then arrives in Idle, where a failure still sets its flag and notice without changing the
// state.
TEST_F(ControllerTest, SwitchAndCheckSettleAtTheNextSecondAndRecordALateResult) {
  struct Case {
    int button;
    LinkResult late;
    int notice;  // after the late result
    std::vector<int> messages;
  };
  const std::vector<Case> cases = {
      {IDC_SWITCH, kLinkNoConnection, 13, {}},
      {IDC_SWITCH, kLinkOk, 0, {}},
      {IDC_CHECK, kLinkNoConnection, 14, {162, 155}},
      {IDC_CHECK, kLinkRefused, 0, {162, 155}},  // a refusal in Idle changes no flag
      {IDC_CHECK, kLinkOk, 0, {162, 156}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("button " + std::to_string(k.button) + " late " + std::to_string(k.late));
    test::FakeClock clock2;
    test::RecordingView view2;
    test::FakeRouter router2;
    Controller c2(view2, router2, clock2);
    // Keeps the timer ticks below from starting a poll, which would clear the failure flags and
    // add router calls.
    c2.settings().reload_cycle = -1;
    router2.SetStatus(test::MakeStatus(80, 2));
    c2.Start();
    ASSERT_TRUE(view2.Pump(c2));
    router2.Hold();
    router2.PushCommand(k.late);
    router2.PushCheck(k.late);
    c2.OnButton(k.button);
    // The first call was the initial poll, so the second one is the command, now held inside the
    // router.
    ASSERT_TRUE(view2.PumpUntil([&] { return router2.calls().size() == 2; }));
    const int32_t busy = k.button == IDC_SWITCH ? S::Switching : S::Checking;
    EXPECT_EQ(c2.appState().current, busy);
    // Zero seconds have passed, and settling needs more than zero.
    c2.OnTimer(kTimerSecond);  // same second
    EXPECT_EQ(c2.appState().current, busy);
    clock2.Advance(1);
    c2.OnTimer(kTimerSecond);
    EXPECT_EQ(c2.appState().current, S::Idle);
    EXPECT_EQ(c2.noticeIndex(), 0);
    router2.Release();
    ASSERT_TRUE(view2.Pump(c2));
    EXPECT_EQ(c2.appState().current, S::Idle);
    EXPECT_EQ(c2.noticeIndex(), k.notice);
    // The check asks with 162 and then reports 156 for success and 155 otherwise. The late refusal
    // shows the 155 message too, although it leaves no notice.
    EXPECT_EQ(view2.messages, k.messages);
  }
}

TEST_F(ControllerTest, RefusalReportedWhileTheCheckRunsAsksForThePassword) {
  StartWith(test::MakeStatus(80, 2));
  router.PushCheck(kLinkRefused);
  // No second passes here, so the refusal meets the machine while it is still in Checking. There
  // it sets both checkFailed and authFailed, unlike the late refusal in the test above, which
  // arrives in Idle and is ignored.
  Press(IDC_CHECK);
  EXPECT_EQ(c->appState().current, S::Idle);
  EXPECT_TRUE(c->appState().checkFailed);
  EXPECT_EQ(Notice(), 5);  // the check's failure does not select "wrong password"
}

// Connection 1 selects the switch away from LAN; the other two values select the one away from
// WiMAX. For 0 the button is hidden, but OnButton is called directly, so the choice for that value
// can be checked as well.
TEST_F(ControllerTest, PrioritySwitchKindFollowsTheConnection) {
  for (auto [connection, kind] :
       std::vector<std::pair<int32_t, int>>{{1, kCommandSwitchFromLan},
                                            {2, kCommandSwitchFromWimax},
                                            {0, kCommandSwitchFromWimax}}) {
    test::FakeClock clock2;
    test::RecordingView view2;
    test::FakeRouter router2;
    Controller c2(view2, router2, clock2);
    router2.SetStatus(test::MakeStatus(80, connection));
    c2.Start();
    ASSERT_TRUE(view2.Pump(c2));
    EXPECT_EQ(view2.controls[IDC_SWITCH].shown, connection != 0);
    c2.OnButton(IDC_SWITCH);
    ASSERT_TRUE(view2.Pump(c2));
    EXPECT_EQ(router2.calls().back().kind, kind) << connection;
  }
}

TEST_F(ControllerTest, StandbyEndsTheProgramAtTheNextTickEvenWhenKeptInTheTray) {
  // This setting must not hold back the end of the program after a standby.
  c->settings().app_keep_task = 1;
  StartWith(test::MakeStatus(80, 2));
  router.Hold();
  c->OnButton(IDC_STANDBY);
  // The first call was the poll from the start, so the second is the standby command.
  PumpUntilRouterCalls(2);
  EXPECT_EQ(Notice(), 8);
  // The phase is 1 while the command is under way, 2 once the router has accepted it, and 0 again
  // after the dialog has ended.
  EXPECT_EQ(c->runs().standbyPhase, 1);
  router.Release();
  Pump();

  EXPECT_EQ(router.calls().back().kind, kCommandStandby);
  EXPECT_EQ(view.messages, (std::vector<int>{111}));
  EXPECT_EQ(c->appState().current, S::StandingBy);
  EXPECT_EQ(c->runs().standbyPhase, 2);
  // From here on the router is asleep, so the window drops the fetched values without waiting for
  // a failed poll.
  EXPECT_FALSE(Shown(IDC_SWITCH));
  EXPECT_EQ(c->presentation().state, -1);
  EXPECT_EQ(c->presentation().detailLines[0], "WAN側IPアドレス： -");
  EXPECT_TRUE(c->presentation().antenna.unavailable);
  EXPECT_TRUE(c->presentation().battery.unavailable);
  EXPECT_EQ(c->presentation().tipText, "休止状態中");
  EXPECT_EQ(view.endDialogs, 0);
  Tick();
  EXPECT_EQ(view.endDialogs, 1);
  EXPECT_EQ(c->runs().standbyPhase, 0);
  // The phase was reset when the dialog ended, so a further tick must not end it a second time.
  Tick();
  EXPECT_EQ(view.endDialogs, 1);
}

// A refused command shows message 165 and runs the options flow. If the user confirms it, the
// command is marked for a repeat, which the kTimerRestart tick sends. If the repeat is refused
// too, the sequence ends with notice 6 and without another question.
TEST_F(ControllerTest, RefusedCommandIsReaskedOnce) {
  struct Case {
    const char* name;
    std::vector<LinkResult> results;  // the command's answers, in order
    // true stands for a confirmed options flow, false for a cancelled one; a cancelled flow leads
    // to no repeat.
    std::vector<bool> options;        // answers of the options flow
    bool optionsOpen;                 // the options flow is already open
    size_t commands;
    int prompts;     // messages 165
    int optionRuns;  // options flows started by the prompt
    int notice;
    // Expected false in each row: the mark must be gone when the sequence ends, however it ended,
    // or the next refusal would be taken for a second one and not ask.
    bool retried;
    // The rows that leave out the last three fields test a single press of Reboot.
    int button = IDC_REBOOT;
    Op operation = Op::Reboot;
    int presses = 1;  // the button is pressed again after each sequence has ended
  };
  // Refused, re-entered, failed otherwise; pressed again, refused, re-entry cancelled.
  const auto repeatFailed = [](const char* name, int button, Op operation) {
    // The first press is refused, the password is re-entered, and the repeat fails to connect. The
    // second press is refused and must ask again, and this time the flow is cancelled. That makes
    // 3 commands, 2 prompts and 2 options flows.
    const std::vector<LinkResult> results = {kLinkRefused, kLinkNoConnection, kLinkRefused};
    return Case{name, results, {true, false}, false, 3, 2, 2, 6, false, button, operation, 2};
  };
  const std::vector<Case> cases = {
      {"refused twice", {kLinkRefused, kLinkRefused}, {true}, false, 2, 1, 1, 6, false},
      {"accepted after re-entry", {kLinkRefused, kLinkOk}, {true}, false, 2, 1, 1, 0, false},
      {"re-entry cancelled", {kLinkRefused}, {false}, false, 1, 1, 1, 6, false},
      {"options already open", {kLinkRefused}, {}, true, 1, 0, 0, 6, false},
      // A repeat that failed for another reason leaves no mark: the next refusal asks again.
      repeatFailed("reboot repeat failed, later refusal", IDC_REBOOT, Op::Reboot),
      repeatFailed("standby repeat failed, later refusal", IDC_STANDBY, Op::Standby),
      repeatFailed("switch repeat failed, later refusal", IDC_SWITCH, Op::PrioritySwitch),
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    test::FakeClock clock2;
    test::RecordingView view2;
    test::FakeRouter router2;
    Controller c2(view2, router2, clock2);
    c2.settings().reload_cycle = -1;
    router2.SetStatus(test::MakeStatus(80, 2));
    c2.Start();
    ASSERT_TRUE(view2.Pump(c2));
    for (LinkResult r : k.results) router2.PushCommand(r);
    view2.optionsAnswers.assign(k.options.begin(), k.options.end());
    if (k.optionsOpen) {
      // With the options already open, the refusal must neither ask nor open them again, so the
      // row expects no prompt and one command.
      ASSERT_TRUE(c2.OpenOptions());
    }
    bool modesDuringPrompt = false;
    // Both modes are set only around the prompt, so they have to be read from inside the message.
    // Afterwards passwordPromptOpen must be false again.
    view2.onMessage = [&](int id) {
      if (id == 165) modesDuringPrompt = c2.dialogs().passwordPromptOpen && c2.dialogs().retryMode;
    };

    for (int press = 0; press < k.presses; ++press) {
      c2.OnButton(k.button);
      ASSERT_TRUE(view2.Pump(c2));
      // The repeat waits for the 100 ms tick, which runs only while it has work.
      const bool restart = view2.timers[kTimerRestart];
      if (press == 0) {
        EXPECT_EQ(restart, k.commands > 1);
      }
      if (restart) {
        clock2.Advance(1);
        c2.OnTimer(kTimerRestart);
        // The tick that starts the repeat also stops the timer, since no other work is left for
        // it.
        EXPECT_FALSE(view2.timers[kTimerRestart]);
        ASSERT_TRUE(view2.Pump(c2));
        c2.OnTimer(kTimerRestart);  // a late tick starts nothing more
        ASSERT_TRUE(view2.Pump(c2));
      }
    }
    const auto prompts = std::count(view2.messages.begin(), view2.messages.end(), 165);
    EXPECT_EQ(router2.Count("command"), k.commands);
    EXPECT_EQ(prompts, k.prompts);
    EXPECT_EQ(view2.optionsRuns, k.optionRuns);
    EXPECT_EQ(modesDuringPrompt, k.prompts > 0);
    EXPECT_FALSE(c2.dialogs().passwordPromptOpen);
    // The count is tested first because rows with one command have just one result, so results[1]
    // would not exist there.
    if (k.commands == 2 && k.results[1] == kLinkOk) {
      // A successful repeat settles by time like any reboot.
      EXPECT_EQ(c2.appState().current, S::Rebooting);
      // The reboot needs more than 60 seconds, so the 61st tick settles it. No poll comes in
      // between, as reload_cycle is -1.
      for (int i = 0; i < 61; ++i) {
        clock2.Advance(1);
        c2.OnTimer(kTimerSecond);
      }
    }
    EXPECT_EQ(c2.appState().current, S::Idle);
    EXPECT_EQ(c2.noticeIndex(), k.notice);
    // The entry for the operation stays in the map after the sequence; at() would throw if it were
    // removed.
    EXPECT_EQ(c2.runs().pendingCommands.at(k.operation).retried, k.retried);
  }
}

// A refusal of the poll itself means that the administrator password has yet to be set. Setup mode
// and notice 5 follow in both passes, but message 151 and the posted ID_OPTIONS are left out while
// the options are already open.
TEST_F(ControllerTest, RefusedPollAsksToSetTheAdministratorPassword) {
  for (bool optionsOpen : {false, true}) {
    test::FakeClock clock2;
    test::RecordingView view2;
    test::FakeRouter router2;
    Controller c2(view2, router2, clock2);
    if (optionsOpen) {
      ASSERT_TRUE(c2.OpenOptions());
    }
    router2.PushFetch(kLinkRefused);
    c2.Start();
    ASSERT_TRUE(view2.Pump(c2));
    EXPECT_TRUE(c2.dialogs().setupMode);
    EXPECT_TRUE(c2.appState().authFailed);
    EXPECT_EQ(c2.noticeIndex(), 5);
    EXPECT_EQ(view2.messages, optionsOpen ? std::vector<int>{} : std::vector<int>{151});
    EXPECT_EQ(view2.postedCommands,
              optionsOpen ? std::vector<int>{} : std::vector<int>{ID_OPTIONS});
    EXPECT_EQ(view2.optionsRuns, 0);  // the options flow runs from the posted command
  }
}

TEST_F(ControllerTest, OneAdministratorPasswordMessageAtATime) {
  c->settings().reload_cycle = -1;
  router.PushFetch(kLinkRefused);
  router.PushFetch(kLinkRefused);
  bool nested = false;
  // Runs while the message is open, as the message loop of a real dialog would. The nested flag
  // lets it act once; without it, another message 151 would start yet another poll.
  view.onMessage = [&](int id) {
    // While the first message is open a second refused poll ends.
    if (id != 151 || nested) return;
    nested = true;
    // Reload works only in Idle, so the refused poll must have changed the state before it opened
    // its message. The count of two fetches below confirms that.
    c->OnButton(IDC_RELOAD);
    // The outer run is still in its end step.
    ASSERT_TRUE(view.PumpUntil([&] { return c->ActiveRuns() == 1; }));
  };
  Start();
  EXPECT_TRUE(nested);
  EXPECT_EQ(router.Count("fetch"), 2u);
  // The second refusal finds the first message still open, so it adds neither a message nor a
  // second posted command.
  EXPECT_EQ(view.messages, (std::vector<int>{151}));
  EXPECT_EQ(view.postedCommands, (std::vector<int>{ID_OPTIONS}));
}

TEST_F(ControllerTest, ButtonsStartRunsOnlyInTheirStates) {
  struct Case {
    int button;
    int question;  // 0: none
    std::vector<int32_t> allowed;
  };
  const std::vector<Case> cases = {
      {IDC_RELOAD, 0, {S::Idle}},
      {IDC_SWITCH, 0, {S::Polling, S::Idle}},
      {IDC_REBOOT, 110, {S::Polling, S::Idle}},
      {IDC_STANDBY, 111, {S::Polling, S::Idle}},
      {IDC_CHECK, 162, {S::Polling, S::Idle}},
  };
  for (const Case& k : cases) {
    for (int32_t state : {S::Initial, S::Polling, S::Idle, S::Rebooting, S::StandingBy,
                          S::Switching, S::Checking}) {
      test::FakeClock clock2;
      test::RecordingView view2;
      test::FakeRouter router2;
      Controller c2(view2, router2, clock2);
      // The state is set without Start, so no first poll runs and the call count begins at zero.
      c2.appStateForTest().SetState(state);
      c2.OnButton(k.button);
      ASSERT_TRUE(view2.Pump(c2));
      const bool allowed = std::find(k.allowed.begin(), k.allowed.end(), state) != k.allowed.end();
      EXPECT_EQ(router2.calls().size(), allowed ? 1u : 0u) << k.button << " in " << state;
      // This holds for the refused states too: the question appears in every state, and a
      // confirmed command is then dropped if the state does not allow it. An empty message list
      // counts as 0, the value for buttons without a question.
      EXPECT_EQ(view2.messages.empty() ? 0 : view2.messages.front(), k.question);
    }
  }
}

// Settling and polling compare the clock with times kept from earlier. After a jump of one hour
// back those times lie in the future, and without an adjustment nothing would become due until the
// clock caught up.
TEST_F(ControllerTest, ClockSetBackDoesNotHoldUpSettlingOrPolling) {
  c->settings().reload_cycle = 20000;
  StartWith(test::MakeStatus(80, 2));
  Press(IDC_SWITCH);
  EXPECT_EQ(c->appState().current, S::Switching);
  clock.Advance(-3600);
  // This tick sees the clock behind the stored times; one second after it the switch must settle
  // as usual.
  c->OnTimer(kTimerSecond);
  Tick();
  EXPECT_EQ(c->appState().current, S::Idle);
  const size_t polls = router.Count("fetch");
  // With a cycle of 20 seconds, 21 ticks bring one poll: neither none, as if the old time still
  // counted, nor several.
  for (int i = 0; i < 21; ++i) Tick();
  EXPECT_EQ(router.Count("fetch"), polls + 1);
}

TEST_F(ControllerTest, LayoutTimerRunsUntilTheLayoutSucceeds) {
  // The first two attempts fail and the third succeeds. The timer has to stay on after each
  // failure and stop after the success.
  view.layoutAnswers = {false, false, true};
  Start();
  for (int i = 0; i < 2; ++i) {
    c->OnTimer(kTimerLayout);
    EXPECT_TRUE(view.timers[kTimerLayout]);
  }
  c->OnTimer(kTimerLayout);
  EXPECT_FALSE(view.timers[kTimerLayout]);
  EXPECT_EQ(view.layoutCalls, 3);
}

// The worker waits for the UI thread to carry out a step, while the UI thread is inside the
// destructor waiting for the worker. The destructor must release the worker first, or neither
// would go on.
TEST_F(ControllerTest, DestroyedWhileARunWaitsForItsFirstStep) {
  c->Start();
  ASSERT_EQ(view.Queued() + static_cast<size_t>(c->ActiveRuns()) > 0, true);
  const size_t tips = view.tips.size();
  const int redraws = view.redraws;
  c.reset();         // releases the waiting worker and joins it
  view.RunQueued();  // the cancelled step touches nothing
  EXPECT_EQ(view.tips.size(), tips);
  EXPECT_EQ(view.redraws, redraws);
  // The run was cancelled before its first step, so it must not go on to the router.
  EXPECT_TRUE(router.calls().empty());
}

TEST_F(ControllerTest, DestroyedWhileARunIsInTheRouter) {
  router.Hold();
  c->Start();
  PumpUntilRouterCalls(1);
  const size_t tips = view.tips.size();
  // The destructor waits for the worker, and the worker is held until Release. On the test thread
  // this call would not return, so it gets a thread of its own.
  std::thread closer([this] { c.reset(); });
  router.Release();  // the router call ends within its time-outs
  // After the join neither the closer nor the worker touches the view, so it can be read from
  // here.
  closer.join();
  view.RunQueued();
  EXPECT_EQ(view.tips.size(), tips);
  EXPECT_EQ(view.Queued(), 0u);
}

// ChooseNoticeIndex is tested alone, without a controller. Many rows also set something that
// belongs to a rule further down, so two rules in the wrong order would show. A running activity
// comes first, then a refusal, failed commands, a lost or old status, new firmware and at last the
// battery.
TEST(NoticeRulesTest, FirstRuleThatHoldsWins) {
  struct Case {
    const char* name;
    std::function<void(AppState&)> flags;
    // A long failure changes the choice only together with a refusal, where it gives 4 instead of
    // 5 or 6. The last row shows that alone it gives no notice.
    bool longFailure;
    bool everFetched;
    // A value other than 0 counts as new firmware, as the row with 2 shows.
    int32_t firmwareUpdate;
    // -1 stands for charging and must not be taken for a number below 20.
    int32_t batteryPercent;
    int notice;
  };
  const std::vector<Case> cases = {
      {"rebooting before all",
       [](AppState& s) { s.rebooting = s.standingBy = s.fetching = s.authFailed = true; }, true,
       true, 1, 5, 7},
      {"standby", [](AppState& s) { s.standingBy = s.switching = true; }, false, true, 0, 80, 8},
      {"switching", [](AppState& s) { s.switching = s.checking = true; }, false, true, 0, 80, 9},
      {"checking", [](AppState& s) { s.checking = s.fetching = true; }, false, true, 0, 80, 10},
      {"fetching", [](AppState& s) { s.fetching = s.pollFailed = true; }, false, true, 0, 80, 1},
      {"refused after a long failure", [](AppState& s) { s.authFailed = s.rebootFailed = true; },
       true, true, 0, 80, 4},
      {"wrong password after a reboot", [](AppState& s) { s.authFailed = s.rebootFailed = true; },
       false, true, 0, 80, 6},
      {"wrong password after a standby", [](AppState& s) { s.authFailed = s.standbyFailed = true; },
       false, true, 0, 80, 6},
      {"wrong password after a switch", [](AppState& s) { s.authFailed = s.switchFailed = true; },
       false, true, 0, 80, 6},
      {"refused check is no wrong password",
       [](AppState& s) { s.authFailed = s.checkFailed = true; }, false, true, 0, 80, 5},
      {"no administrator password", [](AppState& s) { s.authFailed = s.pollFailed = true; }, false,
       true, 0, 80, 5},
      {"reboot failed", [](AppState& s) { s.rebootFailed = s.standbyFailed = true; }, false, true,
       0, 80, 11},
      {"standby failed", [](AppState& s) { s.standbyFailed = s.switchFailed = true; }, false, true,
       0, 80, 12},
      {"switch failed", [](AppState& s) { s.switchFailed = s.checkFailed = true; }, false, true, 0,
       80, 13},
      {"check failed", [](AppState& s) { s.checkFailed = s.statusTimedOut = true; }, false, true, 0,
       80, 14},
      {"timed out", [](AppState& s) { s.statusTimedOut = s.pollFailed = true; }, false, true, 1, 80,
       4},
      {"poll failed after successes", [](AppState& s) { s.pollFailed = true; }, false, true, 1, 5,
       3},
      {"poll failed, never fetched", [](AppState& s) { s.pollFailed = true; }, false, false, 1, 5,
       4},
      {"firmware before battery", [](AppState&) {}, false, true, 1, 10, 2},
      {"firmware value other than 1", [](AppState&) {}, false, true, 2, 80, 2},
      {"battery 20 %", [](AppState&) {}, false, true, 0, 20, 15},
      {"battery 0 %", [](AppState&) {}, false, true, 0, 0, 15},
      {"battery 21 %", [](AppState&) {}, false, true, 0, 21, 0},
      {"charging", [](AppState&) {}, false, true, 0, -1, 0},
      {"long failure alone", [](AppState&) {}, true, true, 0, 80, 0},
  };
  for (const Case& k : cases) {
    AppState s;
    // The callback sets just the flags of its row, so a fresh AppState has to start with its flags
    // clear.
    k.flags(s);
    StatusSummary newest;
    newest.firmware_update = k.firmwareUpdate;
    newest.battery_percent = k.batteryPercent;
    EXPECT_EQ(ChooseNoticeIndex(s, k.longFailure, k.everFetched, newest), k.notice) << k.name;
  }
}

TEST_F(ControllerTest, NoticeTextsComeFromTheStringTable) {
  // The position in this list is the notice index that the other tests compare with, so the order
  // matters. Entry 0, for no notice, is one blank and not an empty text.
  const std::vector<std::string> texts = {" ",
                                          "取得中...",
                                          "新しいファームウェアがあります。",
                                          "最新の情報でない可能性があります。",
                                          "情報の取得に失敗しました。",
                                          "管理者パスワードが設定されていません。",
                                          "管理者パスワードが違います。",
                                          "再起動中...",
                                          "休止状態中",
                                          "切替中...",
                                          "接続確認中...",
                                          "再起動に失敗しました。",
                                          "休止状態に失敗しました。",
                                          "切替に失敗しました。",
                                          "接続確認に失敗しました。",
                                          "バッテリ残量が低下しています。"};
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(c->NoticeText(i), texts[i]) << i;
}

}  // namespace
}  // namespace korvo
