#include "router/router_identity.h"

#include <arpa/inet.h>
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace korvo {
namespace {

constexpr uint32_t kSequence = 1;

// One netlink request to the kernel's routing tables and the messages of its answer.
class RouteQuery {
 public:
  RouteQuery() : fd_(socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)) {
    // The kernel answers at once; the bound is for a kernel that never does.
    const timeval limit{1, 0};
    if (fd_ >= 0) setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~RouteQuery() {
    if (fd_ >= 0) close(fd_);
  }
  RouteQuery(const RouteQuery&) = delete;
  RouteQuery& operator=(const RouteQuery&) = delete;

  // Sends the request in `request` (its header's length set) and calls `take` with each
  // message of the answer until it ends, `take` returns false, or an error comes.
  template <typename Take>
  bool Ask(nlmsghdr* request, bool dump, Take take) {
    if (fd_ < 0) return false;
    request->nlmsg_seq = kSequence;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(fd_, request, request->nlmsg_len, 0, reinterpret_cast<const sockaddr*>(&kernel),
               sizeof kernel) < 0) {
      return false;
    }
    alignas(nlmsghdr) char buffer[16384];
    for (;;) {
      const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      auto length = static_cast<unsigned>(got);
      for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, length);
           message = NLMSG_NEXT(message, length)) {
        if (message->nlmsg_seq != kSequence) continue;
        if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
          return message->nlmsg_type == NLMSG_DONE;
        }
        if (!take(*message) || !dump) return true;
      }
    }
  }

 private:
  int fd_;
};

// The attributes of `message` after its fixed part of `fixed` bytes.
template <typename Visit>
void Attributes(const nlmsghdr& message, size_t fixed, Visit visit) {
  const size_t start = NLMSG_SPACE(fixed);
  if (message.nlmsg_len < start) return;
  auto length = static_cast<unsigned>(message.nlmsg_len - start);
  const auto* attribute =
      reinterpret_cast<const rtattr*>(reinterpret_cast<const char*>(&message) + start);
  for (; RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
    visit(attribute->rta_type, RTA_DATA(attribute), RTA_PAYLOAD(attribute));
  }
}

template <typename Fixed>
struct Request {
  nlmsghdr header;
  Fixed body;
  alignas(NLMSG_ALIGNTO) char attributes[64];
};

struct Route {
  bool local = false;
  int interface = 0;
  uint32_t gateway = 0;
};

std::optional<Route> LookUpRoute(RouteQuery& query, uint32_t address) {
  Request<rtmsg> request{};
  request.header.nlmsg_type = RTM_GETROUTE;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.rtm_family = AF_INET;
  request.body.rtm_dst_len = 32;
  auto* destination = reinterpret_cast<rtattr*>(request.attributes);
  destination->rta_type = RTA_DST;
  destination->rta_len = RTA_LENGTH(sizeof address);
  std::memcpy(RTA_DATA(destination), &address, sizeof address);
  request.header.nlmsg_len = NLMSG_SPACE(sizeof(rtmsg)) + RTA_SPACE(sizeof address);

  std::optional<Route> found;
  query.Ask(&request.header, false, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWROUTE || message.nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) {
      return true;
    }
    const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(&message));
    Route r;
    r.local = route->rtm_type == RTN_LOCAL;
    Attributes(message, sizeof(rtmsg), [&](unsigned short type, const void* data, size_t size) {
      if (type == RTA_OIF && size == sizeof(int)) std::memcpy(&r.interface, data, size);
      if (type == RTA_GATEWAY && size == sizeof(uint32_t)) std::memcpy(&r.gateway, data, size);
    });
    found = r;
    return false;
  });
  return found;
}

std::string HexAddress(const unsigned char* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    if (i > 0) text += ':';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0xF];
  }
  return text;
}

// The hardware address the neighbour table holds for `address` on `interface`, when it holds
// a usable one (not on a link without hardware addresses, not one still being resolved).
std::string NeighbourAddress(RouteQuery& query, int interface, uint32_t address) {
  Request<ndmsg> request{};
  request.header.nlmsg_type = RTM_GETNEIGH;
  request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ndmsg));
  request.body.ndm_family = AF_INET;

  constexpr uint16_t kResolved = NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT;
  std::string found;
  query.Ask(&request.header, true, [&](const nlmsghdr& message) {
    if (message.nlmsg_type != RTM_NEWNEIGH || message.nlmsg_len < NLMSG_LENGTH(sizeof(ndmsg))) {
      return true;
    }
    const auto* entry = static_cast<const ndmsg*>(NLMSG_DATA(&message));
    if (entry->ndm_ifindex != interface || (entry->ndm_state & kResolved) == 0) return true;
    uint32_t destination = 0;
    std::string link;
    Attributes(message, sizeof(ndmsg), [&](unsigned short type, const void* data, size_t size) {
      if (type == NDA_DST && size == sizeof destination) std::memcpy(&destination, data, size);
      const auto* bytes = static_cast<const unsigned char*>(data);
      if (type == NDA_LLADDR && size > 0 &&
          std::any_of(bytes, bytes + size, [](unsigned char b) { return b != 0; })) {
        link = HexAddress(bytes, size);
      }
    });
    if (destination != address || link.empty()) return true;
    found = link;
    return false;
  });
  return found;
}

bool IsHardwareAddress(std::string_view text) {
  // Pairs of hex digits joined by colons: "02:00:5e:10:00:01".
  if (text.size() < 2 || text.size() % 3 != 2) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    if (i % 3 == 2 ? c != ':' : !hex) return false;
  }
  return true;
}

}  // namespace

NextHop LookUpNextHop(uint32_t address) {
  NextHop hop;
  if (ntohl(address) >> 24 == 127) {
    hop.kind = NextHop::Kind::ThisMachine;
    return hop;
  }
  RouteQuery query;
  const std::optional<Route> route = LookUpRoute(query, address);
  if (!route) return hop;
  if (route->local) {
    hop.kind = NextHop::Kind::ThisMachine;
    return hop;
  }
  hop.gateway = route->gateway;
  hop.linkAddress =
      NeighbourAddress(query, route->interface, route->gateway != 0 ? route->gateway : address);
  if (!hop.linkAddress.empty()) hop.kind = NextHop::Kind::Device;
  return hop;
}

std::vector<std::string> ParseRouterMacs(std::string_view stored) {
  std::vector<std::string> macs;
  while (!stored.empty()) {
    const size_t comma = stored.find(',');
    std::string mac(stored.substr(0, comma));
    stored.remove_prefix(comma == std::string_view::npos ? stored.size() : comma + 1);
    mac.erase(std::remove_if(mac.begin(), mac.end(), [](char c) { return c == ' ' || c == '\t'; }),
              mac.end());
    std::transform(mac.begin(), mac.end(), mac.begin(), [](char c) {
      return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (IsHardwareAddress(mac) && std::find(macs.begin(), macs.end(), mac) == macs.end() &&
        macs.size() < kMaxRememberedRouters) {
      macs.push_back(mac);
    }
  }
  return macs;
}

std::string FormatRouterMacs(const std::vector<std::string>& macs) {
  std::string stored;
  for (const std::string& mac : macs) {
    if (!stored.empty()) stored += ',';
    stored += mac;
  }
  return stored;
}

std::vector<std::string> WithRouterMac(std::vector<std::string> macs, const std::string& mac) {
  macs.erase(std::remove(macs.begin(), macs.end(), mac), macs.end());
  macs.insert(macs.begin(), mac);
  if (macs.size() > kMaxRememberedRouters) macs.resize(kMaxRememberedRouters);
  return macs;
}

}  // namespace korvo
