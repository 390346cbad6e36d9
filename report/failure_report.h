// What korvo-wimax says when a run does not succeed: its exit status, the desktop program's
// Japanese message, and one line in plain English naming the host and port tried and the
// cause, which --json carries as its "error" object. serve says the same of a failed poll.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "report/json_writer.h"
#include "router/link_failure.h"
#include "router/link_types.h"
#include "settings/app_settings.h"

namespace korvo {

enum class CliOperation { Status, Check, Reboot, Standby, Switch };

struct FailureReport {
  int exitStatus = 0;
  int messageId = 0;   // the desktop program's message (string table)
  std::string line;    // the facts in plain English, one line, without a line break
  std::string cause;   // "cause" of the error object: a LinkCauseName or one of korvo-wimax's own
  std::string reason;  // which refusal it was, for a refused password; empty otherwise
  LinkFailure link;    // as the router link recorded it (LinkCause::None when it did not)
  KeyProblem keyProblem = KeyProblem::None;
  std::string keyPlace;
  std::optional<int32_t> connectionType;  // switch not offered: the connection in use
  std::string connectionText;
};

// `operation` ended with `result` (not kLinkOk); `failure` is the router link's record of it,
// `setupPageSeen` whether the router showed its administrator-password setup page.
FailureReport LinkFailureReport(CliOperation operation, LinkResult result,
                                const LinkFailure& failure, bool setupPageSeen);
// The stored administrator password cannot be opened: a command is not sent.
FailureReport KeyFailureReport(CliOperation operation, KeyProblem problem,
                               const std::string& place);
// switch while the connection in use is not one the desktop program offers it for.
FailureReport SwitchNotOfferedReport(const RouterStatus& status);

// The window offers switching for public wireless LAN (1) and WiMAX (2) only.
bool SwitchOffered(int32_t connectionType);

// {"cause":..,"message":.., and the facts known: "reason", "step", "host", "port", "address",
// "link_address" (other_router: the device that answered, "" for one without),
// "http_status", "admin_cause", "admin_http_status", "key_problem", "key_place",
// "connection_type", "connection_text"}.
JsonWriter ErrorJson(const FailureReport& report);

// For stderr: the Japanese message and, when there is one, "korvo-wimax: LINE", each ending
// in a line break, made safe for a terminal.
std::string FailureText(const FailureReport& report);
// The one line, prefixed "korvo-wimax: ", with its line break; empty when there is none.
std::string FactsLine(const std::string& line);

}  // namespace korvo
