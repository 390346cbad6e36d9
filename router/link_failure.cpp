#include "router/link_failure.h"

namespace korvo {
namespace {

thread_local LinkFailure lastFailure;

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
    case LinkCause::NotLocalAddress:
      return "not_local_address";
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
    case LinkCause::NotLocalAddress:
      words = "the name resolved to " + (failure.address.empty() ? "an address" : failure.address) +
              ", which is not on the local network; no password was sent";
      break;
    case LinkCause::ConnectionRefused:
      words = "connection refused";
      break;
    case LinkCause::ConnectTimeout:
      words = "no connection within 3 s";
      break;
    case LinkCause::NoRoute:
      words = "the network or host is unreachable";
      break;
    case LinkCause::SendFailed:
      words = "the request could not be sent";
      break;
    case LinkCause::NoAnswer:
      words = "no answer within 3 s";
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
      words = "the router refused the password";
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
