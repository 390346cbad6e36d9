/*
 * Reads the router's status page again and again on the calling thread. RunPollLoop hands each
 * outcome of PollOnce to the sink, then lets the pause wait; either one returning false ends the
 * loop.
 */
#include "poll/poll_loop.h"

namespace korvo {

PollTarget PollTarget::For(const AppSettings& settings) {
  return {StatusHost(settings), settings.connect_user, settings.connect_pass};
}

std::chrono::milliseconds PollPeriod(int32_t reloadCycle) {
  // Negative is tested first, or -1 would fall into the 1000 ms case.
  if (reloadCycle < 0) return std::chrono::milliseconds(20000);
  if (reloadCycle < 1000) return std::chrono::milliseconds(1000);
  return std::chrono::milliseconds(reloadCycle);
}

PollOutcome PollOnce(RouterOperations& router, const PollTarget& target) {
  PollOutcome outcome;
  // A router operation that records nothing must not show an earlier call's cause.
  ClearLastLinkFailure();
  auto start = std::chrono::steady_clock::now();
  outcome.result =
      router.FetchStatus(kPageStatus, target.host, target.user, target.password, &outcome.status);
  outcome.duration = std::chrono::steady_clock::now() - start;
  outcome.finished = std::chrono::system_clock::now();
  if (outcome.result != kLinkOk) outcome.failure = LastLinkFailure();
  return outcome;
}

void RunPollLoop(RouterOperations& router, const PollTarget& target,
                 std::chrono::milliseconds period, const PollSink& sink, const PollPause& pause) {
  for (;;) {
    // Taken before the poll: with a 1000 ms period, a 300 ms request leaves 700 ms to wait.
    auto start = std::chrono::steady_clock::now();
    if (!sink(PollOnce(router, target))) return;
    if (!pause(start, period)) return;
  }
}

}  // namespace korvo
