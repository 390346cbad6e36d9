// The router link's host texts ("host[:PORT]" of the settings) and its local-network rule,
// against the C library: whatever the text, an IPv4 literal is what inet_pton reads (parts of
// one to three decimal digits, leading zeros allowed), a port is 1..65535 and gives the text
// back, and an address is local exactly when its octets lie in the ranges the rule names.
//
// The whole input is the host text; its first four bytes are also an address.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "router/resolver.h"

namespace {

// The literal as inet_pton must read it: digits and dots only, four parts of one to three
// digits, each part's leading zeros dropped (inet_pton refuses them; the link reads decimal).
std::optional<uint32_t> ReferenceLiteral(std::string_view host) {
  if (host.size() > 15) return std::nullopt;
  std::string plain;
  size_t digits = 0;
  bool leading = true;
  for (char c : host) {
    if (c == '.') {
      if (digits == 0) return std::nullopt;
      if (leading) plain += '0';  // a part of zeros only
      plain += '.';
      digits = 0;
      leading = true;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 3) return std::nullopt;
      if (leading && c == '0') continue;
      leading = false;
      plain += c;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  if (leading) plain += '0';
  in_addr address{};
  if (inet_pton(AF_INET, plain.c_str(), &address) != 1) return std::nullopt;
  return address.s_addr;
}

// The local-network rule written by octets.
bool ReferenceLocal(uint32_t networkOrder) {
  uint8_t o[4];
  std::memcpy(o, &networkOrder, 4);
  return o[0] == 10 || o[0] == 127 || (o[0] == 172 && o[1] >= 16 && o[1] <= 31) ||
         (o[0] == 192 && o[1] == 168) || (o[0] == 100 && o[1] >= 64 && o[1] <= 127) ||
         (o[0] == 169 && o[1] == 254);
}

void CheckAddress(uint32_t address) {
  FUZZ_CHECK(korvo::IsLocalNetworkAddress(address) == ReferenceLocal(address));
  const std::string dotted = korvo::DottedAddress(address);
  char written[INET_ADDRSTRLEN] = {};
  in_addr in{address};
  FUZZ_CHECK(inet_ntop(AF_INET, &in, written, sizeof written) != nullptr);
  FUZZ_CHECK(dotted == written);
  FUZZ_CHECK(korvo::ParseIpv4Literal(dotted) == address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::optional<uint32_t> literal = korvo::ParseIpv4Literal(text);
  FUZZ_CHECK(literal == ReferenceLiteral(text));
  FUZZ_CHECK(korvo::IsIpv4Literal(text) == literal.has_value());
  // Whatever inet_pton reads is a literal of the same address.
  const std::string terminated(text);
  in_addr address{};
  if (terminated.size() == std::strlen(terminated.c_str()) &&
      inet_pton(AF_INET, terminated.c_str(), &address) == 1) {
    FUZZ_CHECK(literal == address.s_addr);
  }
  if (literal) CheckAddress(*literal);
  if (size >= 4) {
    uint32_t raw = 0;
    std::memcpy(&raw, data, 4);
    CheckAddress(raw);
  }

  const std::optional<korvo::HostPort> split = korvo::SplitHostPort(text);
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    FUZZ_CHECK(split && split->host == text && split->port == 80);
  } else if (split) {
    FUZZ_CHECK(split->port >= 1 && split->host == text.substr(0, colon));
    // The port is the number written, leading zeros and all.
    const std::string again = split->host + ":" + std::to_string(split->port);
    const std::optional<korvo::HostPort> resplit = korvo::SplitHostPort(again);
    FUZZ_CHECK(resplit && resplit->host == split->host && resplit->port == split->port);
    FUZZ_CHECK(std::stoul(std::string(text.substr(colon + 1))) == split->port);
  } else {
    // Refused: the text after the last colon is no port 1..65535.
    const std::string_view digits = text.substr(colon + 1);
    bool number = !digits.empty() && digits.size() <= 5;
    for (char c : digits) number = number && c >= '0' && c <= '9';
    FUZZ_CHECK(!number || std::stoul(std::string(digits)) == 0 ||
               std::stoul(std::string(digits)) > 65535);
  }
  return 0;
}
