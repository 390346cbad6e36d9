// Which device answers at an address, for the router's passwords: the hardware (MAC) address
// of the next hop, as the kernel's route and neighbour tables give it right after a connect.
// The router link remembers the router's at the first status page it reads with its
// passwords, and from then on sends them to a name's address only where that router answers
// (docs/router-link.md). A network that answers every name with a private address (a captive
// portal) is another device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace korvo {

struct NextHop {
  enum class Kind {
    ThisMachine,  // loopback or an address of this machine: no other device answers
    Device,       // a device on the link: `linkAddress`
    Unknown,      // a link without hardware addresses (a tunnel, PPP) or none known
  };
  Kind kind = Kind::Unknown;
  std::string linkAddress;  // "02:00:5e:10:00:01", for Device
  uint32_t gateway = 0;     // network byte order; set when the address is reached through it

  bool operator==(const NextHop&) const = default;
};

// The next hop towards `address` (network byte order) now. Loopback addresses need no lookup.
NextHop LookUpNextHop(uint32_t address);

// The hardware addresses of the routers a settings file remembers, as they are stored: at
// most kMaxRememberedRouters, newest first, separated by commas.
inline constexpr size_t kMaxRememberedRouters = 4;
std::vector<std::string> ParseRouterMacs(std::string_view stored);
std::string FormatRouterMacs(const std::vector<std::string>& macs);
// `macs` with `mac` first (and only once), cut to kMaxRememberedRouters.
std::vector<std::string> WithRouterMac(std::vector<std::string> macs, const std::string& mac);

// Where the router link keeps the routers it knows: the settings file's key, through the
// program that owns it.
struct RouterMemory {
  // The stored value ("" when none); read before each exchange that would carry a password
  // to a name's address, so a change of the file counts at once.
  std::function<std::string()> load;
  // Stores a new value; empty: the routers are never written (korvo-wimax without
  // --accept-new-router, serve), so nothing is remembered at a first use.
  std::function<bool(const std::string&)> save;
};

}  // namespace korvo
