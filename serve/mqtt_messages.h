// What serve publishes over MQTT for one router: the topics, the retained state, and the
// Home Assistant discovery configs that group the router's entities as one device.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "poll/poll_loop.h"
#include "serve/router_poller.h"

namespace korvo {

inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";
inline constexpr const char* kPressPayload = "PRESS";

struct MqttTopics {
  std::string state;         // <prefix>/<router>/state: retained JSON of the latest poll
  std::string availability;  // <prefix>/<router>/availability: online, or offline (last will)
  std::string commandBase;   // <prefix>/<router>/command/: + reboot, standby, switch

  static MqttTopics For(const std::string& topicPrefix, const std::string& routerId);
  std::string Command(RouterCommand command) const;
  // The command a topic names, if it is one of this router's.
  std::optional<RouterCommand> CommandOf(const std::string& topic) const;
};

// The object `korvo-wimax status --json` gives for the poll (result, and the ten values when
// it succeeded, else the "error" object) plus "time", when the poll ended (UTC, ISO 8601).
std::string StateJson(const PollOutcome& outcome);

struct RetainedMessage {
  std::string topic;
  std::string payload;  // empty: removes a config published before
};

// The discovery configs of one router: battery, charging, radio level, connection, WAN
// address, firmware version and new firmware; with `allowCommands` the reboot, standby and
// switch buttons, without it empty payloads that remove buttons left by an earlier run.
std::vector<RetainedMessage> DiscoveryMessages(const RouterConfig& router,
                                               const std::string& topicPrefix,
                                               const std::string& discoveryPrefix,
                                               bool allowCommands);

}  // namespace korvo
