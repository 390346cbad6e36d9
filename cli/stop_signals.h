// Ends a long-running command cleanly on SIGINT, SIGTERM and SIGPIPE (a status bar restarting
// it, or its reader gone): the handlers only note the signal and wake the wait.
#pragma once

#include <chrono>

namespace korvo {

// One at a time; the handlers in place before come back when it goes.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Waits until `deadline` or a stop signal; false once a stop signal has come.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) const;
  bool stopped() const;
};

}  // namespace korvo
