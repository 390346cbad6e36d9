// Types shared by every exchange with the router.
#pragma once

#include <cstdint>
#include <string>

namespace korvo {

// Result of every router exchange and operation.
enum LinkResult : int {
  kLinkOk = 0,
  kLinkNoConnection = 1,  // no TCP connection within the time-out, or the name did not resolve
  kLinkSendFailed = 2,
  kLinkReceiveFailed = 3,  // socket error, time-out, or no answer to some posts
  kLinkRefused = 4,        // HTTP 401, or the router shows its administrator-password setup page
  kLinkPageUnusable = 5,   // undecodable or untokenisable line, failed validation, page too large
  kLinkBadStatus = 6,      // no status line, or a status other than 200 and 401
  kLinkNoMemory = 7,
};

// Fixed pages read with GET.
enum PageKind : int {
  kPageStatus = 0,       // "/index.cgi/info_remote_main"
  kPageMakerIndex = 1,   // "/function/wimax/index.html"
  kPageRoot = 2,         // "/"
  kPageWizardStep1 = 3,  // "/index.cgi/wizard_step1"
  kPageInfoBtn = 4,      // "/index.cgi/info_btn"
};

// Command forms posted to the router.
enum CommandKind : int {
  kCommandReboot = 0,
  kCommandStandby = 1,
  kCommandSwitchFromLan = 2,    // priority switch while on public wireless LAN
  kCommandSwitchFromWimax = 3,  // priority switch otherwise; sent exactly like 2
};

// The router's PERMIT_MODEL answer.
enum class PermitState { NotSeen, Enabled, Other };

// The ten values scraped from one status page, with their sentinels.
struct RouterStatus {
  std::string firmware_version;  // at most 31 bytes
  int32_t firmware_update = 0;
  int32_t battery_bars = -2;
  int32_t battery_percent = -2;
  int32_t connection_type = -2;
  std::string connection_text;  // at most 63 bytes
  int32_t radio_level = -1;
  std::string wan_address;    // at most 31 bytes
  std::string domain_name;    // at most 63 bytes
  std::string wifi_wan_link;  // at most 31 bytes
};

}  // namespace korvo
