// How korvo-wimax shows a status: the labels of the main window's detail lines and of the
// notification icon's tooltip, or JSON.
#pragma once

#include <string>

#include "report/failure_report.h"
#include "router/link_types.h"

namespace korvo {

// One line per value, each ending in a line break. The router's texts are made safe for a
// terminal (TerminalText).
std::string StatusText(const RouterStatus& status);

// Connection, signal and battery on one line, joined by " / "; for a failed poll (`status`
// null) the message of `failure`, or without one the message the status command gives for
// `result`.
std::string SummaryLine(LinkResult result, const RouterStatus* status,
                        const FailureReport* failure = nullptr);

// {"result":N} and, when `status` is given, its ten fields under their own names; with
// `failure`, "result" is its exit status and "error" its facts (ErrorJson).
std::string ResultJson(int result, const RouterStatus* status = nullptr,
                       const FailureReport* failure = nullptr);

}  // namespace korvo
