// The process-wide gate that serialises every exchange using the shared page state.
#pragma once

namespace korvo {

class LinkGate {
 public:
  // Waits, looking again every 10 ms, until the gate is free, then takes it. Not re-entrant.
  static void Enter();
  static bool TryEnter();
  static void Leave();
};

// Holds the gate for a scope.
class LinkGateHold {
 public:
  LinkGateHold() { LinkGate::Enter(); }
  ~LinkGateHold() { LinkGate::Leave(); }
  LinkGateHold(const LinkGateHold&) = delete;
  LinkGateHold& operator=(const LinkGateHold&) = delete;
};

}  // namespace korvo
