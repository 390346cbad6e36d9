/*
 * Turns the text of serve's address options into a host and a port, and checks serve's option
 * values against each other. CheckServeOptions is the entry for the whole set: it runs the two
 * address parsers and the topic check, then the rules about options that need one another, and
 * returns the first problem it meets. Both parsers cut the text with SplitHostPort and read the
 * number with ParsePort, but differ in what they accept as a host and as port 0. Nothing here
 * resolves a name or keeps state.
 */
#include "command_line/serve_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <string_view>

#include "base/encodings.h"

namespace korvo {

namespace {

// Takes plain decimal digits: from_chars skips no blanks and reads no sign into an unsigned, and
// the end check refuses trailing text such as "80x". Port 0 passes, so a caller that cannot use it
// must refuse it.
std::optional<uint16_t> ParsePort(const std::string& text) {
  // Five characters hold the largest port and cannot overflow `value`; "70000" gets past this line
  // and fails the range check below.
  if (text.empty() || text.size() > 5) return std::nullopt;
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > 65535) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

// inet_pton wants all four decimal parts and looks nothing up, so "127.1" and host names give
// false.
bool IsIpv4(const std::string& text) {
  in_addr address{};
  return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsIpv6(const std::string& text) {
  in6_addr address{};
  return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

// Splits "HOST:PORT" and "[V6]:PORT"; `port` empty when there is none.
bool SplitHostPort(const std::string& text, std::string* host, std::string* port, bool* v6) {
  *v6 = false;
  if (text.starts_with("[")) {
    size_t close = text.find(']');
    // Without its closing bracket the address has no clear end, so "[::1:80" is refused.
    if (close == std::string::npos) return false;
    *host = text.substr(1, close - 1);
    *v6 = true;
    std::string rest = text.substr(close + 1);
    // "[::1]" alone is a success with an empty port; the caller decides whether a port may be
    // missing.
    if (rest.empty()) {
      port->clear();
      return true;
    }
    if (rest[0] != ':') return false;
    *port = rest.substr(1);
    return true;
  }
  size_t colon = text.rfind(':');
  if (colon == std::string::npos) {
    *host = text;
    port->clear();
    return true;
  }
  // The first and the last colon must be the same one: "::1" has them at 0 and 1 and is refused,
  // while "host:80" has one and is split there.
  if (text.find(':') != colon) return false;  // an IPv6 address wants its brackets
  *host = text.substr(0, colon);
  *port = text.substr(colon + 1);
  return true;
}

}  // namespace

std::string ListenAddress::CivetForm() const {
  std::string address = ipv6 ? "[" + host + "]" : host;
  return address + ":" + std::to_string(port);
}

std::string ListenAddress::Url() const {
  return "http://" + CivetForm();
}

std::variant<ListenAddress, OptionProblem> ParseListenAddress(const std::string& text) {
  const std::string usage =
      "--metrics needs [ADDRESS:]PORT, e.g. 127.0.0.1:9871 (not '" + text + "')";
  ListenAddress address;
  // The bare port has to be tried first: SplitHostPort would take "9871" for a host without a
  // port. It listens on loopback.
  if (auto port = ParsePort(text)) {
    address.host = "127.0.0.1";
    address.port = *port;
    return address;
  }
  std::string host;
  std::string port;
  if (!SplitHostPort(text, &host, &port, &address.ipv6)) return OptionProblem{usage};
  auto number = ParsePort(port);
  if (!number) return OptionProblem{usage};
  address.port = *number;
  if (address.ipv6) {
    if (!IsIpv6(host)) return OptionProblem{usage};
  } else if (host == "localhost") {
    // Replaced by the number, so that ListenAddress never carries a name.
    host = "127.0.0.1";
  } else if (!IsIpv4(host)) {
    return OptionProblem{"--metrics takes an IP address or localhost, not the name '" + host + "'"};
  }
  address.host = host;
  return address;
}

// Unlike the listen address, the host may be a name, which is passed on as written; an IPv6
// address in brackets is the one form checked here.
std::variant<BrokerAddress, OptionProblem> ParseBrokerAddress(const std::string& text, bool tls) {
  const std::string usage = "--mqtt needs HOST or HOST:PORT (not '" + text + "')";
  BrokerAddress broker;
  std::string port;
  bool v6 = false;
  if (!SplitHostPort(text, &broker.host, &port, &v6) || broker.host.empty()) {
    return OptionProblem{usage};
  }
  if (v6 && !IsIpv6(broker.host)) return OptionProblem{usage};
  if (port.empty()) {
    // `tls` matters just for the default: "broker" gives 1883 or 8883, "broker:1884" gives 1884
    // either way.
    broker.port = tls ? kDefaultMqttTlsPort : kDefaultMqttPort;
  } else {
    auto number = ParsePort(port);
    // Port 0 lets a listener have its port picked, but nobody can connect to it, so it is refused
    // here.
    if (!number || *number == 0) return OptionProblem{usage};
    broker.port = *number;
  }
  return broker;
}

// Returns nullopt for a usable prefix, else the first problem found. `option` is the name put into
// the message, as two options share this check.
std::optional<OptionProblem> CheckTopicPrefix(const std::string& option, const std::string& text) {
  auto problem = [&](const std::string& why) {
    return OptionProblem{option + " '" + text + "': " + why};
  };
  if (text.empty()) return problem("empty");
  if (text.find_first_of("+#") != std::string::npos) return problem("no + or # in a topic");
  if (text.find('\0') != std::string::npos) return problem("no NUL in a topic");
  if (text.starts_with("$")) return problem("topics starting with $ belong to the broker");
  // Refuses "/a", "a/" and "a//b", each of which has an empty level.
  if (text.starts_with("/") || text.ends_with("/") || text.find("//") != std::string::npos) {
    return problem("no empty topic level");
  }
  // MQTT topic names are UTF-8 without controls and noncharacters; libmosquitto refuses to
  // publish any other, so every message would be lost.
  for (std::string_view rest = text; !rest.empty();) {
    const Utf8Sequence sequence = ReadUtf8(rest);
    // This return also keeps the loop finite: a length of 0 would remove nothing from `rest`.
    if (sequence.length == 0) return problem("not UTF-8");
    const uint32_t c = sequence.codePoint;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return problem("no control character in a topic");
    // The mask drops the lowest bit and the plane, so it matches the last two code points of every
    // plane: 0xFFFE and 0xFFFF as well as 0x1FFFE.
    if ((c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE) {
      return problem("no noncharacter in a topic");
    }
    rest.remove_prefix(sequence.length);
  }
  return std::nullopt;
}

// The parsed addresses are dropped; whoever needs them parses the text again. The prefixes are
// checked even without --mqtt.
std::optional<OptionProblem> CheckServeOptions(const ServeOptions& options) {
  if (options.metrics) {
    auto parsed = ParseListenAddress(*options.metrics);
    if (auto* problem = std::get_if<OptionProblem>(&parsed)) return *problem;
  }
  if (options.mqtt) {
    auto parsed = ParseBrokerAddress(*options.mqtt, options.MqttUsesTls());
    if (auto* problem = std::get_if<OptionProblem>(&parsed)) return *problem;
  }
  if (auto problem = CheckTopicPrefix("--topic-prefix", options.topicPrefix)) return problem;
  if (auto problem = CheckTopicPrefix("--discovery-prefix", options.discoveryPrefix)) {
    return problem;
  }
  // The prefixes are left out since they have defaults, so whether they were given cannot be told
  // here.
  bool mqttOnly = options.mqttUser || options.mqttPasswordFile || options.mqttCaFile ||
                  options.mqttCaPath || options.mqttCert || options.mqttKey || options.mqttTls;
  if (mqttOnly && !options.mqtt) return OptionProblem{"the --mqtt-* options need --mqtt"};
  if (options.allowCommands && !options.mqtt) {
    return OptionProblem{"--allow-commands is for commands over MQTT and needs --mqtt"};
  }
  if (options.mqttPasswordFile && !options.mqttUser) {
    return OptionProblem{"--mqtt-password-file needs --mqtt-user"};
  }
  // True when exactly one of the two is given. A lone key is caught here; MqttUsesTls does not
  // look at it.
  if (options.mqttCert.has_value() != options.mqttKey.has_value()) {
    return OptionProblem{"--mqtt-cert and --mqtt-key go together"};
  }
  // --mqtt-tls does not satisfy this: a client certificate needs a CA file or folder named with
  // it.
  if (options.mqttCert && !options.mqttCaFile && !options.mqttCaPath) {
    return OptionProblem{"--mqtt-cert needs --mqtt-cafile or --mqtt-capath"};
  }
  return std::nullopt;
}

}  // namespace korvo
