// Host texts and name resolution for the router link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvo {

struct HostPort {
  std::string host;
  uint16_t port = 80;
};

// Splits "host[:PORT]". nullopt when the text after the last colon is not a port 1..65535.
std::optional<HostPort> SplitHostPort(std::string_view text);

// A dotted IPv4 literal as the router link accepts it: at most 15 characters, four parts of
// one to three digits each at most 255.
bool IsIpv4Literal(std::string_view host);
// The address of such a literal in network byte order (parts read as decimal).
std::optional<uint32_t> ParseIpv4Literal(std::string_view host);

// Whether an IPv4 address (network byte order) is on the local network, where the router is:
// private (10/8, 172.16/12, 192.168/16), shared address space (100.64/10), link-local
// (169.254/16) or loopback (127/8). Credentials go only to such an address when it came from
// a name lookup.
bool IsLocalNetworkAddress(uint32_t address);

// The dotted form of an IPv4 address in network byte order.
std::string DottedAddress(uint32_t address);

class Resolver {
 public:
  virtual ~Resolver() = default;
  // First IPv4 address of `name` for a stream socket, in network byte order.
  virtual std::optional<uint32_t> ResolveIpv4(const std::string& name, uint16_t port) = 0;
};

// getaddrinfo for IPv4 stream sockets.
class SystemResolver : public Resolver {
 public:
  std::optional<uint32_t> ResolveIpv4(const std::string& name, uint16_t port) override;
};

}  // namespace korvo
