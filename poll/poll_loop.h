// The poll loop of one router, shared by `korvo-wimax status --watch` and `korvo-wimax serve`:
// one status request at a time, the next one a period after the previous one began (or at
// once when a poll took longer than the period).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "router/link_failure.h"
#include "router/router_operations.h"
#include "settings/app_settings.h"

namespace korvo {

// Where and as whom the status page is read: the status poll of the desktop program.
struct PollTarget {
  std::optional<std::string> host;  // nullopt: the router's well-known host
  std::string user;
  SecretString password;

  static PollTarget For(const AppSettings& settings);
};

struct PollOutcome {
  LinkResult result = kLinkNoConnection;
  RouterStatus status;  // the values read; the initial record unless result is kLinkOk
  LinkFailure failure;  // why it failed, as the router link recorded it on this thread
  std::chrono::system_clock::time_point finished;  // when the answer was in (wall clock)
  std::chrono::steady_clock::duration duration{};  // how long the request took
};

// The period of the loop for the settings' reload_cycle: below 1000 ms taken as 1000 (a bar
// or a home server must not hammer the router), negative as the default 20000.
std::chrono::milliseconds PollPeriod(int32_t reloadCycle);

// One status poll.
PollOutcome PollOnce(RouterOperations& router, const PollTarget& target);

// Receives each poll's outcome as soon as it is in; false ends the loop.
using PollSink = std::function<bool(const PollOutcome& outcome)>;
// Waits between two polls: until `pollStart` + `period`. False ends the loop.
using PollPause = std::function<bool(std::chrono::steady_clock::time_point pollStart,
                                     std::chrono::milliseconds period)>;

// Polls until the sink or the pause says to end.
void RunPollLoop(RouterOperations& router, const PollTarget& target,
                 std::chrono::milliseconds period, const PollSink& sink, const PollPause& pause);

}  // namespace korvo
