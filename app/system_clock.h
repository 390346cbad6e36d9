// Calendar time in whole seconds, for the controller.
#pragma once

#include <chrono>

#include "controller/view.h"

namespace korvo {

class SystemClock : public Clock {
 public:
  // Both from the one calendar clock the window's tick timer follows (time() may lag it by a
  // few milliseconds after a second begins).
  int64_t Now() override { return NowMilliseconds() / 1000; }
  int64_t NowMilliseconds() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace korvo
