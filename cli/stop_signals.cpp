/*
 * Turns stop signals into a flag and a byte in a pipe, so that a waiting loop ends early. The
 * state is global because a signal handler receives no object, which is why one instance at a time
 * is the limit.
 */
#include "cli/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

namespace korvo {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGPIPE};

volatile sig_atomic_t stopRequested = 0;
int wakeRead = -1;
int wakeWrite = -1;
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];

void OnStopSignal(int) {
  // write may change errno under the code that was interrupted.
  int savedErrno = errno;
  stopRequested = 1;
  if (wakeWrite >= 0) {
    char byte = 1;
    // The pipe is non-blocking, so a full one cannot hold up the handler; the flag is already set
    // by then.
    [[maybe_unused]] ssize_t ignored = write(wakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals() {
  stopRequested = 0;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wakeRead = fds[0];
    wakeWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted system calls: a poll in flight finishes (within its time-outs) and the loop
  // ends after it.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &action, &previous[i]);
  }
}

StopSignals::~StopSignals() {
  // The old handlers return before the pipe closes, so OnStopSignal does not write to a closed
  // descriptor.
  for (size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) {
    sigaction(kSignals[i], &previous[i], nullptr);
  }
  if (wakeRead >= 0) close(wakeRead);
  if (wakeWrite >= 0) close(wakeWrite);
  wakeRead = wakeWrite = -1;
}

bool StopSignals::stopped() const {
  return stopRequested != 0;
}

bool StopSignals::WaitUntil(std::chrono::steady_clock::time_point deadline) const {
  using std::chrono::milliseconds;
  while (!stopped()) {
    // Rounding up turns 0.4 ms into 1, so the wait does not end before the deadline.
    auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (wakeRead < 0) {
      // No pipe to wake on: sleep in short steps so a signal is still seen soon.
      usleep(static_cast<useconds_t>(std::min<long long>(left.count(), 100) * 1000));
      continue;
    }
    pollfd wake{wakeRead, POLLIN, 0};
    // The result can be ignored because the loop checks flag and clock again.
    poll(&wake, 1, static_cast<int>(std::min<long long>(left.count(), 60000)));
  }
  return !stopped();
}

}  // namespace korvo
