// One line per status for status bars and scripts: waybar's JSON, or a one-line summary.
#pragma once

#include <cstdint>
#include <string>

#include "command_line/cli_options.h"
#include "report/failure_report.h"
#include "router/link_types.h"

namespace korvo {

// The style class of a bar: "offline" when the poll failed, else "critical" (battery at 10 %
// or less), "low" (20 % or less, where the desktop program warns), "disconnected" (no
// internet), "charging", or "connected".
std::string BarClass(LinkResult result, const RouterStatus* status);

// {"text":..,"tooltip":..,"class":..,"percentage":..}: text the battery and a connection
// word ("80% WiMAX", "--" for a failed poll), tooltip the notification icon's (for a failed
// poll with `failure`, its message and facts), percentage only while the battery percent is
// known. waybar reads text and tooltip as Pango markup: "&", "<" and ">" come as entities.
std::string WaybarJson(LinkResult result, const RouterStatus* status,
                       const FailureReport* failure = nullptr);

// The one line `format` writes for one poll (`status` only when it succeeded), without the
// line break; `failure` says more about a failed one. Not for StatusFormat::Lines.
std::string StatusLine(StatusFormat format, LinkResult result, const RouterStatus* status,
                       const FailureReport* failure = nullptr);

}  // namespace korvo
