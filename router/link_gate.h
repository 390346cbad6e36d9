// The gate that serialises every exchange using a router client's page state. The desktop
// program and the command-line companion have one client and share one process-wide gate;
// a process that watches several routers gives each client a gate of its own, so a router
// that stops answering holds up only its own exchanges.
#pragma once

#include <atomic>

namespace korvo {

class LinkGate {
 public:
  LinkGate() = default;
  LinkGate(const LinkGate&) = delete;
  LinkGate& operator=(const LinkGate&) = delete;

  // The process-wide gate of every client that has none of its own.
  static LinkGate& Shared();

  // Waits, looking again every 10 ms, until the gate is free, then takes it. Not re-entrant.
  void Take();
  bool TryTake();
  void Release();

  // The process-wide gate.
  static void Enter() { Shared().Take(); }
  static bool TryEnter() { return Shared().TryTake(); }
  static void Leave() { Shared().Release(); }

 private:
  std::atomic_flag taken_ = ATOMIC_FLAG_INIT;
};

// Holds a gate (the process-wide one unless told) for a scope.
class LinkGateHold {
 public:
  explicit LinkGateHold(LinkGate& gate = LinkGate::Shared()) : gate_(gate) { gate_.Take(); }
  ~LinkGateHold() { gate_.Release(); }
  LinkGateHold(const LinkGateHold&) = delete;
  LinkGateHold& operator=(const LinkGateHold&) = delete;

 private:
  LinkGate& gate_;
};

}  // namespace korvo
