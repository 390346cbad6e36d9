// korvo-wimax: the command-line companion. It reads the desktop program's settings and runs
// one router operation the way the desktop program's worker does.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "report/exit_status.h"
#include "router/resolver.h"
#include "router/router_operations.h"
#include "settings/environment.h"

namespace korvo {

// Makes the router link for the hosts of the settings (router_host, maker_host).
using RouterFactory = std::function<std::unique_ptr<RouterOperations>(
    const std::string& routerHost, const std::string& makerHost)>;

// Waits between two polls of status --watch: until `pollStart` + `period`. False ends the
// watch.
using WatchPause = std::function<bool(std::chrono::steady_clock::time_point pollStart,
                                      std::chrono::milliseconds period)>;

struct CliContext {
  std::ostream& out;
  std::ostream& err;
  std::istream& in;
  bool terminal = false;  // `in` is a terminal: reboot and standby may ask there
  Environment env;
  RouterFactory makeRouter;  // empty: the real RouterClient
  WatchPause pause;          // empty: wait, ending on SIGINT, SIGTERM or SIGPIPE
  // Set by the run: status --watch ended because the reader of `out` went away, so the
  // output's failure is no error.
  bool readerGone = false;
  // Runs serve with the command line; empty: korvo-wimax-serve takes this process's place.
  std::function<int(const std::vector<std::string>& args)> serve;
  // How the real RouterClient looks names up; empty: the system's resolver.
  std::shared_ptr<Resolver> resolver;
};

// `args` without the program name. Returns the exit status: the LinkResult of the
// operation, or one of exit_status.h; 0 when status --watch has been stopped; serve's own
// when it ends.
int RunCli(const std::vector<std::string>& args, CliContext& context);

// The end of the program's standard output after RunCli: flushed and closed, a failure said on
// `context.err` and kExitIoError in place of `status`.
int CloseStandardOutput(int status, CliContext& context);

}  // namespace korvo
