/*
 * Keeps the application's state and outcome flags through two tables filled in the constructor:
 * enter and leave actions by state, and handlers by event. HandleEvent finds the handler, which
 * checks the current state, sets flags and usually calls SetState; that runs the actions and
 * informs the owner. Command failures last until the next poll or command is entered, while
 * pollFailed and statusTimedOut last until a poll succeeds or Initial is entered again.
 */
#include "controller/app_state.h"

#include <initializer_list>

namespace korvo {
namespace {

void ClearCommandFailures(AppState& s) {
  s.rebootFailed = false;
  s.standbyFailed = false;
  s.switchFailed = false;
  s.checkFailed = false;
}

bool In(const AppState& s, std::initializer_list<int32_t> states) {
  for (int32_t state : states) {
    if (s.current == state) return true;
  }
  return false;
}

}  // namespace

AppState::AppState() {
  // The lambdas capture nothing, which is what lets them convert to the plain function pointers of
  // Action.
  auto nothing = [](AppState&) {};
  stateTable_[Initial] = {[](AppState& s) {
                            s.fetching = s.rebooting = s.standingBy = s.switching = s.checking =
                                false;
                            s.pollFailed = s.statusTimedOut = s.authFailed = false;
                            ClearCommandFailures(s);
                            // Set after the reset above. Initial counts as fetching because the
                            // first poll runs in it.
                            s.fetching = true;
                          },
                          [](AppState& s) { s.fetching = false; }};
  stateTable_[Polling] = {[](AppState& s) {
                            s.fetching = true;
                            ClearCommandFailures(s);
                          },
                          [](AppState& s) { s.fetching = false; }};
  // Idle clears nothing, so failure flags set just before entering it stay visible.
  stateTable_[Idle] = {nothing, nothing};
  stateTable_[Rebooting] = {[](AppState& s) {
                              s.rebooting = true;
                              ClearCommandFailures(s);
                            },
                            [](AppState& s) { s.rebooting = false; }};
  stateTable_[StandingBy] = {[](AppState& s) {
                               s.standingBy = true;
                               ClearCommandFailures(s);
                             },
                             [](AppState& s) { s.standingBy = false; }};
  stateTable_[Switching] = {[](AppState& s) {
                              s.switching = true;
                              ClearCommandFailures(s);
                            },
                            [](AppState& s) { s.switching = false; }};
  stateTable_[Checking] = {[](AppState& s) {
                             s.checking = true;
                             ClearCommandFailures(s);
                           },
                           [](AppState& s) { s.checking = false; }};

  eventTable_[PollSucceeded] = [](AppState& s) {
    // A poll that ends after a command has begun finds another state here and changes nothing.
    if (!In(s, {Initial, Polling})) return;
    // Flags are set before SetState because the owner is called from inside it and may read them.
    s.pollFailed = s.statusTimedOut = s.authFailed = false;
    s.SetState(Idle);
  };
  eventTable_[PollFailed] = [](AppState& s) {
    if (!In(s, {Initial, Polling})) return;
    s.pollFailed = true;
    // A plain failure replaces an earlier refusal.
    s.authFailed = false;
    s.SetState(Idle);
  };
  eventTable_[StatusTimedOut] = [](AppState& s) {
    if (In(s, {Initial, Polling})) {
      s.statusTimedOut = true;
      s.SetState(Idle);
    } else if (s.current == Idle) {
      // Already idle, so the flag is enough; no actions run and the owner is not called.
      s.statusTimedOut = true;
    }
  };
  // The refusal is booked on whatever was running: during a reboot it sets rebootFailed as well as
  // authFailed, during a poll authFailed alone. In Idle it is ignored.
  eventTable_[AuthFailed] = [](AppState& s) {
    switch (s.current) {
      case Initial:
      case Polling:
        break;
      case Rebooting:
        s.rebootFailed = true;
        break;
      case StandingBy:
        s.standbyFailed = true;
        break;
      case Switching:
        s.switchFailed = true;
        break;
      case Checking:
        s.checkFailed = true;
        break;
      default:
        return;
    }
    s.authFailed = true;
    s.SetState(Idle);
  };
  eventTable_[PollStarted] = [](AppState& s) {
    // Ignored in Initial, which already counts as fetching.
    if (s.current == Idle) s.SetState(Polling);
  };
  eventTable_[RebootStarted] = [](AppState& s) {
    // Polling is accepted too, so a command may begin while a poll is still in flight.
    if (In(s, {Polling, Idle})) s.SetState(Rebooting);
  };
  eventTable_[RebootFailed] = [](AppState& s) {
    if (s.current != Rebooting) return;
    s.rebootFailed = true;
    s.SetState(Idle);
  };
  eventTable_[RebootSettled] = [](AppState& s) {
    if (s.current == Rebooting) s.SetState(Idle);
  };
  // Standby has no settled event: the events that lead out of StandingBy are StandbyFailed and
  // AuthFailed.
  eventTable_[StandbyStarted] = [](AppState& s) {
    if (In(s, {Polling, Idle})) s.SetState(StandingBy);
  };
  eventTable_[StandbyFailed] = [](AppState& s) {
    if (s.current != StandingBy) return;
    s.standbyFailed = true;
    s.SetState(Idle);
  };
  eventTable_[SwitchStarted] = [](AppState& s) {
    if (In(s, {Polling, Idle})) s.SetState(Switching);
  };
  eventTable_[SwitchFailed] = [](AppState& s) {
    if (s.current == Switching) {
      s.switchFailed = true;
      s.SetState(Idle);
    } else if (s.current == Idle) {
      s.switchFailed = true;  // reported after the switch had settled
    }
  };
  eventTable_[SwitchSettled] = [](AppState& s) {
    if (s.current == Switching) s.SetState(Idle);
  };
  eventTable_[CheckStarted] = [](AppState& s) {
    if (In(s, {Polling, Idle})) s.SetState(Checking);
  };
  eventTable_[CheckFailed] = [](AppState& s) {
    if (s.current == Checking) {
      s.checkFailed = true;
      s.SetState(Idle);
    } else if (s.current == Idle) {
      s.checkFailed = true;  // reported after the check had settled
    }
  };
  eventTable_[CheckSettled] = [](AppState& s) {
    if (s.current == Checking) s.SetState(Idle);
  };
}

// Also works when next equals current: leave runs first, then enter, so entering Initial from
// Initial ends with fetching set.
void AppState::SetState(int32_t next) {
  if (auto leave = stateTable_.find(current); leave != stateTable_.end())
    leave->second.second(*this);
  if (auto enter = stateTable_.find(next); enter != stateTable_.end()) enter->second.first(*this);
  // current still holds the old state during this call, so the owner has to go by the two
  // arguments.
  if (owner != nullptr) owner->UpdateControlsForState(current, next);
  current = next;
}

void AppState::HandleEvent(int32_t event) {
  if (auto handler = eventTable_.find(event); handler != eventTable_.end()) handler->second(*this);
}

}  // namespace korvo
