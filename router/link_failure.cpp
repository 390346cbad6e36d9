#include "router/link_failure.h"

#include <cerrno>
#include <cstring>

#include "router/router_client.h"

namespace korvo {
namespace {

thread_local LinkFailure lastFailure;

std::string Seconds(int ms) {
  return std::to_string(ms / 1000) + " s";
}

}  // namespace

const LinkFailure& LastLinkFailure() {
  return lastFailure;
}

void SetLastLinkFailure(const LinkFailure& failure) {
  lastFailure = failure;
}

void ClearLastLinkFailure() {
  lastFailure = LinkFailure{};
}

const char* LinkCauseName(LinkCause cause) {
  switch (cause) {
    case LinkCause::None:
      return "none";
    case LinkCause::NameNotResolved:
      return "name_not_resolved";
    case LinkCause::InvalidHost:
      return "invalid_host";
    case LinkCause::NotLocalAddress:
      return "not_local_address";
    case LinkCause::OtherRouter:
      return "other_router";
    case LinkCause::NoSocket:
      return "no_socket";
    case LinkCause::ConnectionRefused:
      return "connection_refused";
    case LinkCause::ConnectTimeout:
      return "connect_timeout";
    case LinkCause::NoRoute:
      return "no_route";
    case LinkCause::SendFailed:
      return "send_failed";
    case LinkCause::NoAnswer:
      return "no_answer";
    case LinkCause::ConnectionClosed:
      return "connection_closed";
    case LinkCause::BadHttpStatus:
      return "bad_http_status";
    case LinkCause::Refused:
      return "refused";
    case LinkCause::NotStatusPage:
      return "not_status_page";
    case LinkCause::NoMemory:
      return "no_memory";
  }
  return "unknown";
}

std::string DescribeLinkFailure(const LinkFailure& failure) {
  std::string words;
  switch (failure.cause) {
    case LinkCause::None:
      return std::string();
    case LinkCause::NameNotResolved:
      words = "the name could not be resolved";
      break;
    case LinkCause::InvalidHost:
      words = "not a host name or address with an optional :PORT";
      break;
    case LinkCause::NoSocket:
      words = "no connection could be made on this computer";
      if (failure.systemError != 0)
        words += std::string(" (") + std::strerror(failure.systemError) + ")";
      break;
    case LinkCause::NotLocalAddress:
      words = "the name resolved to " + (failure.address.empty() ? "an address" : failure.address) +
              ", which is not on the local network; no password was sent";
      break;
    case LinkCause::OtherRouter:
      words = (failure.address.empty() ? std::string("the address") : failure.address) +
              " is answered by " +
              (failure.linkAddress.empty() ? std::string("a device without a hardware address")
                                           : "the device " + failure.linkAddress) +
              ", not by the router remembered; no password was sent";
      break;
    case LinkCause::ConnectionRefused:
      words = "connection refused";
      break;
    case LinkCause::ConnectTimeout:
      words = "no connection within " + Seconds(kConnectTimeoutMs);
      break;
    case LinkCause::NoRoute:
      words = "the network or host is unreachable";
      break;
    case LinkCause::SendFailed:
      words = "the request could not be sent";
      break;
    case LinkCause::NoAnswer:
      words = failure.systemError == ETIMEDOUT
                  ? "the answer did not complete within " + Seconds(kPageReadTimeoutMs)
                  : "no answer within " + Seconds(kReceiveTimeoutMs);
      break;
    case LinkCause::ConnectionClosed:
      words = "the connection was closed before the answer was complete";
      break;
    case LinkCause::BadHttpStatus:
      words = failure.httpStatus > 0
                  ? "unexpected HTTP status " + std::to_string(failure.httpStatus)
                  : std::string("the answer was not HTTP");
      break;
    case LinkCause::Refused:
      words = failure.setupPage ? "the router has no administrator password yet (it shows its "
                                  "password setup page)"
                                : "the router refused the password";
      break;
    case LinkCause::NotStatusPage:
      words = "the page is not the router's status page";
      break;
    case LinkCause::NoMemory:
      words = "out of memory";
      break;
  }
  std::string where = failure.host;
  if (failure.port != 0) where += ":" + std::to_string(failure.port);
  return where.empty() ? words : where + ": " + words;
}

}  // namespace korvo
