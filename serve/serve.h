// korvo-wimax serve: one poller per router, and the sinks that read their latest results
// (Prometheus metrics, MQTT), until told to stop.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_line/serve_options.h"
#include "router/router_operations.h"
#include "serve/router_poller.h"
#include "serve/serve_log.h"

namespace korvo {

struct ServeRouter {
  RouterConfig config;
  std::unique_ptr<RouterOperations> router;
};

struct ServeRun {
  ServeOptions options;
  std::optional<std::string> mqttPassword;  // read from --mqtt-password-file
  std::vector<ServeRouter> routers;
  // First wait before trying the broker again (doubling up to a minute).
  std::chrono::milliseconds mqttFirstRetry{1000};
};

// Runs until `waitForStop` returns, then publishes offline and ends; returns the exit status
// (0, kExitUsage for clashing router names, kExitUnavailable when it cannot start).
// A poll still in a router call (up to the link's time-outs) is waited for, unless
// `callsLeftRunning` is given: then, when a call is still running 700 ms after the stop, its
// thread is left to run and everything it may touch is left in place, *callsLeftRunning is
// set, and the caller must end the process at once (_exit) without returning.
int RunServe(ServeRun run, ServeLog& log, const std::function<void()>& waitForStop,
             bool* callsLeftRunning = nullptr);

}  // namespace korvo
