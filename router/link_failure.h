// Why the last router operation of this thread failed, in facts a person can act on: the
// host and port tried and the cause in plain words. The result codes say what kind of
// failure it was; this says why.
//
// Every operation of RouterClient (FetchStatus, SendCommand, SetAdminPassword, CheckInternet,
// ProbeRoot) clears the record when it begins and fills it where it fails, on the thread that
// runs it, so a caller reads it right after the call on the same thread. Fakes that leave it
// alone give LinkCause::None. An operation that succeeds leaves cause None; a command that
// succeeded on the remote-control page still names the administrator page's cause.
#pragma once

#include <cstdint>
#include <string>

namespace korvo {

enum class LinkCause {
  None,               // no failure recorded (success, or an operation that does not record)
  NameNotResolved,    // the host name did not resolve
  InvalidHost,        // the host text is not a host with an optional ":PORT" (port 1..65535)
  NotLocalAddress,    // the name resolved to an address outside the local network: nothing sent
  OtherRouter,        // another device than the routers remembered answers there (linkAddress,
                      // empty when its link has no hardware addresses): nothing sent
  NoSocket,           // no socket could be made (systemError says why, e.g. too many files)
  ConnectionRefused,  // the host refused the connection
  ConnectTimeout,     // no connection within the time-out
  NoRoute,            // the network or host is unreachable (or the connect failed otherwise)
  SendFailed,         // the request could not be sent (or not built)
  NoAnswer,           // connected, but no answer within the time-out (systemError ETIMEDOUT:
                      // the answer did not complete within the whole answer's time-out)
  ConnectionClosed,   // the connection was closed or reset before the answer was complete
  BadHttpStatus,      // an HTTP status other than 200 and 401 (httpStatus), or no status line
  Refused,            // HTTP 401 (httpStatus 401), or the router showed its administrator-
                      // password setup page (setupPage; httpStatus 200, as it was served)
  NotStatusPage,      // the answer was not the router's status page (unusable, failed checks)
  NoMemory,
};

// Which exchange of an operation the failure belongs to; a command reads the administrator
// page first and falls back to the remote-control page.
enum class LinkStep {
  None,
  StatusPage,     // the status page, as the remote-control account
  AdminPage,      // the administrator page of a command ("/index.cgi/info_btn", as "admin")
  FallbackPage,   // the remote-control page a command fell back to
  CommandPost,    // the command's form post
  PasswordSetup,  // the steps of setting the first administrator password
  InternetCheck,  // the maker's web host
};

struct LinkFailure {
  LinkCause cause = LinkCause::None;
  LinkStep step = LinkStep::None;
  std::string host;         // the host text tried, without the port
  uint16_t port = 0;        // the port tried
  std::string address;      // the address a name resolved to (dotted), when it resolved
  std::string linkAddress;  // OtherRouter: the hardware address of the device that answered
  int httpStatus = 0;       // the status read, for BadHttpStatus (0: no status line) and Refused
  int systemError = 0;      // errno of the failing call, when there was one
  bool setupPage = false;   // Refused because the router showed its password setup page
  // For a command whose administrator page failed for another reason than a refusal: that
  // page's cause (the fallback's own failure, if any, is in cause/step).
  LinkCause adminCause = LinkCause::None;
  int adminHttpStatus = 0;
};

// This thread's record.
const LinkFailure& LastLinkFailure();
void SetLastLinkFailure(const LinkFailure& failure);
void ClearLastLinkFailure();

// Stable English name of a cause ("name_not_resolved", ...), for JSON and metrics.
const char* LinkCauseName(LinkCause cause);
// One line in plain English naming the host and port tried and the cause, e.g.
// "korvo.setup:80: the name could not be resolved". Empty for LinkCause::None.
std::string DescribeLinkFailure(const LinkFailure& failure);

}  // namespace korvo
