/*
 * One atomic flag is the whole gate; the release in Leave pairs with the acquire on taking it, so
 * each holder sees its predecessor's writes.
 */
#include "router/link_gate.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace korvo {
namespace {

std::atomic_flag gateTaken = ATOMIC_FLAG_INIT;

}  // namespace

void LinkGate::Enter() {
  while (gateTaken.test_and_set(std::memory_order_acquire)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool LinkGate::TryEnter() {
  return !gateTaken.test_and_set(std::memory_order_acquire);
}

void LinkGate::Leave() {
  gateTaken.clear(std::memory_order_release);
}

}  // namespace korvo
