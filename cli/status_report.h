// How korvo-wimax shows a status: the labels of the main window's detail lines and of the
// notification icon's tooltip, or JSON.
#pragma once

#include <string>

#include "router/link_types.h"

namespace korvo {

// One line per value, each ending in a line break.
std::string StatusText(const RouterStatus& status);

// Connection, signal and battery on one line, joined by " / "; for a failed poll (`status`
// null) the message the status command gives for `result`.
std::string SummaryLine(LinkResult result, const RouterStatus* status);

// {"result":N} and, when `status` is given, its ten fields under their own names.
std::string ResultJson(LinkResult result, const RouterStatus* status = nullptr);

}  // namespace korvo
