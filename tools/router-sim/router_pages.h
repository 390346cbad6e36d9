// The router's pages as UTF-8 HTML, laid out as the router lays them out. The simulator
// encodes them to EUC-JP before sending.
#pragma once

#include <string>
#include <string_view>

#include "tools/router-sim/router_simulator.h"

namespace korvo::sim {

// Session ids of the three command forms of a status page.
struct CommandSessions {
  std::string reboot;
  std::string standby;
  std::string priority;
};

struct StatusPageOptions {
  // "info_remote_main" for the remote-control page, "info_btn" for the administrator's; the
  // command forms are named after it ("info_btn_reboot", ...).
  std::string formPrefix = "info_remote_main";
  CommandSessions sessions;
  bool withPermit = true;  // false: no PERMIT_MODEL input whatever the state says
  bool longLines = false;  // adds lines of 5000 bytes (a comment, a script line, a note)
  bool crlf = false;       // CR LF line ends instead of LF
};

// Text for the battery row: ten squares, filled per started tenth, and the charge.
std::string BatteryText(const RouterState& state);
// Text for the connection row.
std::string ConnectionText(int connectionType);

// The status page up to and including the status sections, and the rest of it (forms,
// footer, "</body>" and "</html>"). Together they are the whole page.
std::string StatusPageHead(const RouterState& state, const StatusPageOptions& options);
std::string StatusPageTail(const StatusPageOptions& options);
// One row of a table that a page streaming without end keeps adding.
std::string EndlessRow(unsigned long number);

std::string SetupPasswordPage(const std::string& sessionId);
std::string RootPage(const std::string& sessionId);
std::string MakerPage();
std::string WizardStep1Page();
// Answer to a command or the password setup; `message` is shown as the page's text.
std::string MessagePage(std::string_view title, std::string_view message);

}  // namespace korvo::sim
