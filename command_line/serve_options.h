// What `korvo-wimax serve` is asked to do: its command-line options, and the checks of their
// values that need no network.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace korvo {

inline constexpr const char* kDefaultMetricsAddress = "127.0.0.1:9871";
inline constexpr uint16_t kDefaultMqttPort = 1883;
inline constexpr uint16_t kDefaultMqttTlsPort = 8883;

struct ServeOptions {
  // --metrics [ADDR:]PORT. Without it and without --mqtt: kDefaultMetricsAddress.
  std::optional<std::string> metrics;
  std::optional<std::string> mqtt;              // --mqtt HOST[:PORT]
  std::optional<std::string> mqttUser;          // --mqtt-user U
  std::optional<std::string> mqttPasswordFile;  // --mqtt-password-file F
  // TLS as mosquitto's own clients take it: a CA file or folder, or the system's CAs, and a
  // client certificate with its key.
  std::optional<std::string> mqttCaFile;          // --mqtt-cafile
  std::optional<std::string> mqttCaPath;          // --mqtt-capath
  std::optional<std::string> mqttCert;            // --mqtt-cert
  std::optional<std::string> mqttKey;             // --mqtt-key
  bool mqttTls = false;                           // --mqtt-tls: TLS with the system's CAs
  std::string topicPrefix = "korvo";              // --topic-prefix
  std::string discoveryPrefix = "homeassistant";  // --discovery-prefix
  bool allowCommands = false;                     // --allow-commands

  bool MqttUsesTls() const { return mqttTls || mqttCaFile || mqttCaPath || mqttCert; }
};

// Where the metrics are served: an IPv4 address (or "localhost") and a port, for civetweb's
// listening_ports ("127.0.0.1:9871", "[::1]:9871").
struct ListenAddress {
  std::string host;  // dotted IPv4, or an IPv6 address without brackets
  bool ipv6 = false;
  uint16_t port = 0;  // 0: the kernel picks

  std::string CivetForm() const;
  std::string Url() const;  // "http://127.0.0.1:9871"
};

struct BrokerAddress {
  std::string host;
  uint16_t port = 0;
};

// A message for the usage error.
struct OptionProblem {
  std::string message;
};

// "PORT" (on 127.0.0.1), "ADDR:PORT", "[ADDR6]:PORT", "localhost:PORT". Names other than
// localhost are refused: the listener must not depend on a name lookup.
std::variant<ListenAddress, OptionProblem> ParseListenAddress(const std::string& text);
// "HOST" or "HOST:PORT" or "[ADDR6]:PORT"; the port defaults to 1883, 8883 with TLS.
std::variant<BrokerAddress, OptionProblem> ParseBrokerAddress(const std::string& text, bool tls);
// A topic prefix: one or more levels, no wildcards, no empty level, not starting with '$',
// UTF-8 without control characters or noncharacters (as MQTT wants topic names).
std::optional<OptionProblem> CheckTopicPrefix(const std::string& option, const std::string& text);
// The checks of every serve option that needs no file or network.
std::optional<OptionProblem> CheckServeOptions(const ServeOptions& options);

}  // namespace korvo
