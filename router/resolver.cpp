#include "router/resolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>

namespace korvo {

// Without a colon the port is 80, but "box:" is refused: an empty port does not fall back to the
// default.
std::optional<HostPort> SplitHostPort(std::string_view text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return HostPort{std::string(text), 80};
  const std::string_view digits = text.substr(colon + 1);
  // Five digits keep the value at 99999 or less, so it cannot overflow before the range check.
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value == 0 || value > 65535) return std::nullopt;
  return HostPort{std::string(text.substr(0, colon)), static_cast<uint16_t>(value)};
}

bool IsIpv4Literal(std::string_view host) {
  return ParseIpv4Literal(host).has_value();
}

std::optional<uint32_t> ParseIpv4Literal(std::string_view host) {
  if (host.empty() || host.size() > 15) return std::nullopt;
  int parts = 0;
  uint32_t address = 0;
  size_t pos = 0;
  while (true) {
    size_t digits = 0;
    uint32_t value = 0;
    while (pos < host.size() && host[pos] >= '0' && host[pos] <= '9') {
      // A fourth digit is no part: stop before a long run could overflow.
      if (++digits > 3) return std::nullopt;
      value = value * 10 + static_cast<uint32_t>(host[pos] - '0');
      ++pos;
    }
    if (digits == 0 || value > 255) return std::nullopt;
    address = (address << 8) | value;
    ++parts;
    if (pos == host.size()) break;
    if (host[pos] != '.' || parts == 4) return std::nullopt;
    ++pos;
  }
  if (parts != 4) return std::nullopt;
  return htonl(address);
}

bool IsLocalNetworkAddress(uint32_t address) {
  struct Range {
    uint32_t prefix;
    int bits;
  };
  static constexpr Range kLocal[] = {
      {0x0A000000, 8},   // 10/8
      {0xAC100000, 12},  // 172.16/12
      {0xC0A80000, 16},  // 192.168/16
      {0x64400000, 10},  // 100.64/10
      {0xA9FE0000, 16},  // 169.254/16
      {0x7F000000, 8},   // 127/8
  };
  const uint32_t host = ntohl(address);
  for (const Range& range : kLocal) {
    if ((host >> (32 - range.bits)) == (range.prefix >> (32 - range.bits))) return true;
  }
  return false;
}

std::string DottedAddress(uint32_t address) {
  const uint32_t host = ntohl(address);
  return std::to_string(host >> 24) + "." + std::to_string(host >> 16 & 0xFF) + "." +
         std::to_string(host >> 8 & 0xFF) + "." + std::to_string(host & 0xFF);
}

std::optional<uint32_t> SystemResolver::ResolveIpv4(const std::string& name, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(name.c_str(), service.c_str(), &hints, &found) != 0) return std::nullopt;
  std::optional<uint32_t> address;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
      address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  // The address was copied out by value, so the list can go.
  freeaddrinfo(found);
  return address;
}

}  // namespace korvo
