// The state machine over every pair of event and state, and what each change of state does to
// the main window's buttons.
#include "controller/app_state.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "controller/controller.h"
#include "res/resource_ids.h"
#include "support/test_doubles.h"

namespace korvo {
namespace {

using S = AppState;

constexpr std::array<int32_t, 7> kStates = {S::Initial,    S::Polling,   S::Idle,    S::Rebooting,
                                            S::StandingBy, S::Switching, S::Checking};
// Plain numbers instead of names, so that the sweep also sends values for which the table has no
// row. The table names 16 events, which leaves at least two of these 18 that must change nothing
// in any state.
constexpr std::array<int32_t, 18> kEvents = {0, 1,  2,  3,  4,  5,  6,  7,  8,
                                             9, 10, 11, 12, 13, 14, 15, 16, 17};

// The outcome flags, in the order of the member list.
enum Flag { PollF, TimedOut, Auth, RebootF, StandbyF, SwitchF, CheckF, kFlagCount };
using Flags = std::array<bool, kFlagCount>;

// The order must follow enum Flag, since the sweep indexes the expected array with it. A swapped
// pair here would compare the wrong members.
Flags OutcomeFlags(const AppState& s) {
  return {s.pollFailed,    s.statusTimedOut, s.authFailed, s.rebootFailed,
          s.standbyFailed, s.switchFailed,   s.checkFailed};
}

void SetOutcomeFlags(AppState& s, bool value) {
  s.pollFailed = s.statusTimedOut = s.authFailed = value;
  s.rebootFailed = s.standbyFailed = s.switchFailed = s.checkFailed = value;
}

// Which of fetching, rebooting, standingBy, switching, checking each state holds.
std::array<bool, 5> ActivityOf(int32_t state) {
  // Idle matches none of these comparisons, so it expects five times false. Initial counts as
  // fetching, just like Polling.
  return {state == S::Initial || state == S::Polling, state == S::Rebooting, state == S::StandingBy,
          state == S::Switching, state == S::Checking};
}

// Same order as ActivityOf, so that the two arrays can be compared directly.
std::array<bool, 5> Activity(const AppState& s) {
  return {s.fetching, s.rebooting, s.standingBy, s.switching, s.checking};
}

// One expected transition: when event arrives in one of the from states, the listed flags take
// their values and the machine moves to next. Flags not listed keep their value, apart from the
// command failures that the sweep clears for a move to a state other than Idle.
struct Row {
  int32_t event;
  std::vector<int32_t> from;
  std::vector<std::pair<Flag, bool>> flags;
  std::optional<int32_t> next;  // nullopt: stays, no SetState
};

// The transitions; every pair not listed changes nothing.
const std::vector<Row>& Transitions() {
  // Built once and kept, so the row pointers that Find returns stay valid. SwitchFailed and
  // CheckFailed also have a row for Idle, because their result can arrive after the state has
  // settled; RebootFailed and StandbyFailed have none. AuthFailed is likewise ignored in Idle.
  static const std::vector<Row> rows = {
      {S::PollSucceeded,
       {S::Initial, S::Polling},
       {{PollF, false}, {TimedOut, false}, {Auth, false}},
       S::Idle},
      {S::PollFailed, {S::Initial, S::Polling}, {{PollF, true}, {Auth, false}}, S::Idle},
      {S::StatusTimedOut, {S::Initial, S::Polling}, {{TimedOut, true}}, S::Idle},
      {S::StatusTimedOut, {S::Idle}, {{TimedOut, true}}, std::nullopt},
      {S::AuthFailed, {S::Initial, S::Polling}, {{Auth, true}}, S::Idle},
      {S::AuthFailed, {S::Rebooting}, {{RebootF, true}, {Auth, true}}, S::Idle},
      {S::AuthFailed, {S::StandingBy}, {{StandbyF, true}, {Auth, true}}, S::Idle},
      {S::AuthFailed, {S::Switching}, {{SwitchF, true}, {Auth, true}}, S::Idle},
      {S::AuthFailed, {S::Checking}, {{CheckF, true}, {Auth, true}}, S::Idle},
      {S::PollStarted, {S::Idle}, {}, S::Polling},
      {S::RebootStarted, {S::Polling, S::Idle}, {}, S::Rebooting},
      {S::RebootFailed, {S::Rebooting}, {{RebootF, true}}, S::Idle},
      {S::RebootSettled, {S::Rebooting}, {}, S::Idle},
      {S::StandbyStarted, {S::Polling, S::Idle}, {}, S::StandingBy},
      {S::StandbyFailed, {S::StandingBy}, {{StandbyF, true}}, S::Idle},
      {S::SwitchStarted, {S::Polling, S::Idle}, {}, S::Switching},
      {S::SwitchFailed, {S::Switching}, {{SwitchF, true}}, S::Idle},
      {S::SwitchFailed, {S::Idle}, {{SwitchF, true}}, std::nullopt},
      {S::SwitchSettled, {S::Switching}, {}, S::Idle},
      {S::CheckStarted, {S::Polling, S::Idle}, {}, S::Checking},
      {S::CheckFailed, {S::Checking}, {{CheckF, true}}, S::Idle},
      {S::CheckFailed, {S::Idle}, {{CheckF, true}}, std::nullopt},
      {S::CheckSettled, {S::Checking}, {}, S::Idle},
  };
  return rows;
}

// No pair of event and state is listed twice, so the first match is the only one. A null result
// means that the event must leave the machine as it was.
const Row* Find(int32_t event, int32_t state) {
  for (const Row& row : Transitions()) {
    if (row.event != event) continue;
    for (int32_t from : row.from) {
      if (from == state) return &row;
    }
  }
  return nullptr;
}

// True for the states in which the command buttons are off. Initial belongs to them, so the first
// move to Idle enables the buttons.
bool IsBusy(int32_t state) {
  return state != S::Polling && state != S::Idle;
}

// What the window's buttons see on a change from `from` to `to` while the status is trusted.
std::vector<std::string> ExpectedButtons(int32_t from, int32_t to, bool standbyDone) {
  if (to == S::Idle) {
    // A poll does not touch the buttons, so there is nothing to restore when it ends.
    if (!IsBusy(from)) return {};
    if (standbyDone) return {"enable 1003 1"};
    return {"enable 1003 1", "enable 1004 1", "enable 1005 1", "enable 1002 1", "enable 1007 1"};
  }
  if (to == S::Polling) return {};
  // The focus leaves first, then the buttons are disabled. The log is compared as a sequence, so
  // the order of these entries counts as much as their content.
  return {"focus 1006",    "enable 1003 0", "enable 1004 0",
          "enable 1005 0", "enable 1002 0", "enable 1007 0"};
}

struct Machine {
  test::FakeClock clock;
  test::RecordingView view;
  test::FakeRouter router;
  // Declared last because it is built from the three doubles above; it is therefore also destroyed
  // before them.
  Controller controller{view, router, clock};

  // Puts the machine in `state` with the outcome flags all `flags`, the window logs cleared.
  void Enter(int32_t state, bool flags) {
    // Without an owner, SetState cannot reach the window. The flags are set after SetState, since
    // entering a state may clear some of them, and the owner returns last so that the tested event
    // is the first change the window sees.
    controller.appStateForTest().owner = nullptr;
    controller.appStateForTest().SetState(state);
    SetOutcomeFlags(controller.appStateForTest(), flags);
    controller.appStateForTest().owner = &controller;
    view.controlLog.clear();
  }
};

TEST(AppStateTest, EveryEventInEveryState) {
  for (int32_t event : kEvents) {
    for (int32_t state : kStates) {
      for (bool before : {false, true}) {
        SCOPED_TRACE("event " + std::to_string(event) + " in state " + std::to_string(state) +
                     ", outcome flags " + (before ? "set" : "clear"));
        Machine m;
        // With a stale status the window gets a different set of calls, which has its own test
        // below.
        m.controller.statusForTest().stale = false;
        m.Enter(state, before);
        AppState& s = m.controller.appStateForTest();

        s.HandleEvent(event);

        const Row* row = Find(event, state);
        Flags expected;
        // Starting from the value before the event makes unlisted flags count as "must not
        // change". Running once with all clear and once with all set catches a flag wrongly raised
        // as well as one wrongly cleared.
        expected.fill(before);
        int32_t next = state;
        if (row != nullptr) {
          for (auto [flag, value] : row->flags) expected[flag] = value;
          if (row->next) next = *row->next;
        }
        const bool moved = row != nullptr && row->next.has_value();
        // Entering Polling or a command state clears the four command failures.
        if (moved && next != S::Idle) {
          // For example, PollStarted in Idle with all flags set leaves pollFailed, statusTimedOut
          // and authFailed true and turns the other four false.
          expected[RebootF] = expected[StandbyF] = expected[SwitchF] = expected[CheckF] = false;
        }
        EXPECT_EQ(s.current, next);
        EXPECT_EQ(OutcomeFlags(s), expected);
        EXPECT_EQ(Activity(s), ActivityOf(next));
        // An event that only sets a flag, such as StatusTimedOut in Idle, must not touch the
        // window either.
        EXPECT_EQ(m.view.controlLog,
                  moved ? ExpectedButtons(state, next, false) : std::vector<std::string>{});
      }
    }
  }
}

TEST(AppStateTest, EnteringInitialClearsEveryFlag) {
  AppState s;
  SetOutcomeFlags(s, true);
  // Set by hand against the state, to show that SetState derives the activity flags anew instead
  // of switching off just the one of the old state.
  s.rebooting = s.checking = true;
  s.SetState(S::Initial);
  EXPECT_EQ(OutcomeFlags(s), Flags{});
  EXPECT_EQ(Activity(s), ActivityOf(S::Initial));
}

TEST(AppStateTest, OwnerSeesTheOldStateDuringTheWindowUpdate) {
  // Records what current holds at the moment of the call. The owner must be told before current
  // changes: the second entry reads Initial, Idle, Initial. The first entry shows that SetState
  // calls the owner even when old and new state are the same.
  struct Owner : AppStateOwner {
    AppState* machine = nullptr;
    std::vector<std::array<int32_t, 3>> seen;  // old, new, current
    void UpdateControlsForState(int32_t oldState, int32_t newState) override {
      seen.push_back({oldState, newState, machine->current});
    }
  } owner;
  AppState s;
  owner.machine = &s;
  s.owner = &owner;
  s.SetState(S::Initial);
  s.HandleEvent(S::PollStarted);  // ignored in Initial
  s.HandleEvent(S::PollFailed);
  s.HandleEvent(S::PollStarted);
  std::vector<std::array<int32_t, 3>> expected = {{S::Initial, S::Initial, S::Initial},
                                                  {S::Initial, S::Idle, S::Initial},
                                                  {S::Idle, S::Polling, S::Idle}};
  EXPECT_EQ(owner.seen, expected);
  EXPECT_EQ(s.current, S::Polling);
}

TEST(AppStateTest, StaleStatusOnlyDisablesTheDetailButtonsOnEveryChange) {
  for (bool longFailure : {false, true}) {
    Machine m;
    // Each pass sets just one of the two flags, so either one alone must be enough to keep the
    // buttons off.
    m.controller.statusForTest().stale = !longFailure;
    m.controller.statusForTest().longFailure = longFailure;
    const std::vector<std::string> disable = {"enable 1004 0", "enable 1005 0", "enable 1007 0"};
    const std::vector<std::pair<int32_t, int32_t>> changes = {{S::Idle, S::Rebooting},
                                                              {S::Rebooting, S::Idle},
                                                              {S::Idle, S::Polling},
                                                              {S::Polling, S::Idle},
                                                              {S::Idle, S::Initial}};
    for (auto [from, to] : changes) {
      // Enter also empties the log, so each change is checked by itself. No focus call and no
      // enabling may appear, not even on the way back to Idle.
      m.Enter(from, false);
      m.controller.appStateForTest().SetState(to);
      EXPECT_EQ(m.view.controlLog, disable) << from << " -> " << to;
    }
  }
}

TEST(AppStateTest, AfterASuccessfulStandbyOnlyReloadIsEnabledAgain) {
  Machine m;
  m.controller.statusForTest().stale = false;
  // Phase 2 is what a successful standby command leaves behind. StandbyFailed merely serves here
  // to bring the machine from StandingBy back to Idle.
  m.controller.runsForTest().standbyPhase = 2;
  m.Enter(S::StandingBy, false);
  m.controller.appStateForTest().HandleEvent(S::StandbyFailed);
  EXPECT_EQ(m.view.controlLog, ExpectedButtons(S::StandingBy, S::Idle, true));
}

}  // namespace
}  // namespace korvo
