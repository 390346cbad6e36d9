// The values of serve's options: the metrics listen address, the broker address and the topic
// prefixes, each read from the whole input. A listen address taken is an address inet_pton
// reads (never a name but localhost) and its civetweb form reads back the same; every
// "ADDRESS:PORT" inet_pton reads is taken; a broker address taken has a host and a port and
// reads back the same when written out; a prefix is taken exactly when MQTT's rules let it
// start a topic name.
#include <arpa/inet.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "command_line/serve_options.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_json.h"
#include "fuzz/reference_utf8.h"

namespace {

using korvo::BrokerAddress;
using korvo::ListenAddress;
using korvo::OptionProblem;

bool Reads(int family, const std::string& text) {
  unsigned char address[16];
  return text.find('\0') == std::string::npos && inet_pton(family, text.c_str(), address) == 1;
}

bool Port(std::string_view text, unsigned* port) {
  if (text.empty() || text.size() > 5) return false;
  *port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    *port = *port * 10 + static_cast<unsigned>(c - '0');
  }
  return *port <= 65535;
}

void CheckListen(const std::string& text) {
  const auto parsed = korvo::ParseListenAddress(text);
  if (const auto* address = std::get_if<ListenAddress>(&parsed)) {
    FUZZ_CHECK(Reads(address->ipv6 ? AF_INET6 : AF_INET, address->host));
    const auto again = korvo::ParseListenAddress(address->CivetForm());
    const auto* same = std::get_if<ListenAddress>(&again);
    FUZZ_CHECK(same && same->host == address->host && same->ipv6 == address->ipv6 &&
               same->port == address->port);
    FUZZ_CHECK(address->Url() == "http://" + address->CivetForm());
  } else {
    FUZZ_CHECK(!std::get<OptionProblem>(parsed).message.empty());
  }
  // What must be taken: PORT, IPV4:PORT, localhost:PORT, [IPV6]:PORT.
  unsigned port = 0;
  const size_t colon = text.rfind(':');
  bool valid = Port(text, &port);
  if (!valid && colon != std::string::npos &&
      Port(std::string_view(text).substr(colon + 1), &port)) {
    const std::string host = text.substr(0, colon);
    valid = host == "localhost" || Reads(AF_INET, host) ||
            (host.size() > 2 && host.front() == '[' && host.back() == ']' &&
             host.find(']') == host.size() - 1 && Reads(AF_INET6, host.substr(1, host.size() - 2)));
  }
  if (valid) {
    const auto* address = std::get_if<ListenAddress>(&parsed);
    FUZZ_CHECK(address && address->port == port);
  }
}

void CheckBroker(const std::string& text, bool tls) {
  const auto parsed = korvo::ParseBrokerAddress(text, tls);
  const auto* broker = std::get_if<BrokerAddress>(&parsed);
  if (!broker) return;
  FUZZ_CHECK(!broker->host.empty() && broker->port != 0);
  if (text.find(':') == std::string::npos) {
    FUZZ_CHECK(broker->host == text &&
               broker->port == (tls ? korvo::kDefaultMqttTlsPort : korvo::kDefaultMqttPort));
  }
  const bool v6 = broker->host.find(':') != std::string::npos;
  if (v6) FUZZ_CHECK(Reads(AF_INET6, broker->host));
  const std::string written =
      (v6 ? "[" + broker->host + "]" : broker->host) + ":" + std::to_string(broker->port);
  const auto again = korvo::ParseBrokerAddress(written, !tls);
  const auto* same = std::get_if<BrokerAddress>(&again);
  FUZZ_CHECK(same && same->host == broker->host && same->port == broker->port);
}

// MQTT's topic names: well-formed UTF-8 without U+0000, and (as libmosquitto also refuses
// them) without control characters and noncharacters; no wildcard.
bool ReferencePrefix(const std::string& text) {
  if (text.empty() || text[0] == '$' || text.front() == '/' || text.back() == '/' ||
      text.find("//") != std::string::npos || text.find_first_of("+#") != std::string::npos ||
      !korvo::fuzz::ReferenceIsValidUtf8(text)) {
    return false;
  }
  for (uint32_t cp : korvo::fuzz::CodePoints(text)) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
        (cp & 0xFFFE) == 0xFFFE) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An argument ends at its first NUL.
  std::string text(reinterpret_cast<const char*>(data), size);
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  CheckListen(text);
  CheckBroker(text, false);
  CheckBroker(text, true);
  const auto problem = korvo::CheckTopicPrefix("--topic-prefix", text);
  FUZZ_CHECK(!problem == ReferencePrefix(text));
  if (problem) FUZZ_CHECK(problem->message.starts_with("--topic-prefix "));
  return 0;
}
