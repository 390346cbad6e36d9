#include "router/link_gate.h"

#include <chrono>
#include <thread>

namespace korvo {

LinkGate& LinkGate::Shared() {
  static LinkGate gate;
  return gate;
}

void LinkGate::Take() {
  while (taken_.test_and_set(std::memory_order_acquire)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool LinkGate::TryTake() {
  return !taken_.test_and_set(std::memory_order_acquire);
}

void LinkGate::Release() {
  taken_.clear(std::memory_order_release);
}

}  // namespace korvo
