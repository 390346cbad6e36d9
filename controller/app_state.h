// What the application is doing with the router, and the outcome flags of the last operations.
// Events that do not fit the current state are ignored. Used on the UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

namespace korvo {

// The window whose controls follow the state.
class AppStateOwner {
 public:
  virtual ~AppStateOwner() = default;
  virtual void UpdateControlsForState(int32_t oldState, int32_t newState) = 0;
};

class AppState {
 public:
  enum State : int32_t {
    Initial = 0,
    Polling = 1,
    Idle = 2,
    Rebooting = 3,
    StandingBy = 4,
    Switching = 5,
    Checking = 6,
  };

  // 5 and 11 are not assigned.
  enum Event : int32_t {
    PollSucceeded = 0,
    PollFailed = 1,
    StatusTimedOut = 2,
    AuthFailed = 3,
    PollStarted = 4,
    RebootStarted = 6,
    RebootFailed = 7,
    RebootSettled = 8,
    StandbyStarted = 9,
    StandbyFailed = 10,
    SwitchStarted = 12,
    SwitchFailed = 13,
    SwitchSettled = 14,
    CheckStarted = 15,
    CheckFailed = 16,
    CheckSettled = 17,
  };

  using Action = void (*)(AppState&);

  AppState();
  virtual ~AppState() = default;
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // Leave the current state, enter `next`, let the owner update its controls.
  void SetState(int32_t next);
  // Runs the event's handler; an unknown event does nothing.
  void HandleEvent(int32_t event);

  AppStateOwner* owner = nullptr;
  int32_t current = Initial;

  bool fetching = false;
  bool rebooting = false;
  bool standingBy = false;
  bool switching = false;
  bool checking = false;
  bool pollFailed = false;
  bool statusTimedOut = false;
  bool authFailed = false;
  bool rebootFailed = false;
  bool standbyFailed = false;
  bool switchFailed = false;
  bool checkFailed = false;

 private:
  std::map<int32_t, std::pair<Action, Action>> stateTable_;  // state -> (enter, leave)
  std::map<int32_t, Action> eventTable_;
};

}  // namespace korvo
