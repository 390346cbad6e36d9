// A router fake for korvo-wimax: each operation answers as scripted and records, as the
// router link does, why it failed (SetLastLinkFailure).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "router/link_failure.h"
#include "router/router_operations.h"

namespace korvo::test {

struct FakeAnswer {
  LinkResult result = kLinkOk;
  LinkFailure failure;  // recorded when result is not kLinkOk
};

struct FakeScript {
  FakeAnswer status;   // FetchStatus
  RouterStatus shown;  // what a FetchStatus that succeeds gives
  FakeAnswer command;  // SendCommand
  FakeAnswer check;    // CheckInternet
};

// What the CLI asked of the fake, in order: "status", "command KIND", "check".
struct FakeLog {
  std::vector<std::string> calls;
  std::string adminPassword;  // as the last command got it
};

// A status as the simulator's defaults give it: WiMAX, 80 %.
RouterStatus FakeStatus(int32_t connectionType = 2);

// The factory for CliContext::makeRouter: every router it makes follows `script` and writes
// to `log`; both must outlive the run.
RouterFactory FakeRouterFactory(const FakeScript& script, FakeLog& log);

}  // namespace korvo::test
