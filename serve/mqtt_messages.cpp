/*
 * Builds the topics and JSON payloads for one router as plain strings, without sending anything or
 * keeping state between calls. MqttTopics::For fixes the topic names that publishing, command
 * parsing and discovery share. StateJson turns a poll into the state payload, and the templates
 * written by DiscoveryMessages pick their values out of that payload by member name. A member
 * renamed in the status JSON therefore has to be renamed in the templates too.
 */
#include "serve/mqtt_messages.h"

#include <ctime>
#include <utility>

#include "report/failure_report.h"
#include "report/json_writer.h"
#include "report/status_report.h"

namespace korvo {

namespace {

// DiscoveryMessages pairs these with its buttons by index, so both lists need the same order and
// length. CommandOf recognises only what is listed here.
constexpr RouterCommand kCommands[] = {RouterCommand::Reboot, RouterCommand::Standby,
                                       RouterCommand::Switch};

// A JSON object built from members already in JSON form.
class Object {
 public:
  Object& Text(const std::string& name, const std::string& value) {
    return Raw(name, JsonString(value));
  }
  // Puts json in as it is, so it must already be valid JSON; only the name is escaped. A name
  // added twice appears twice, as nothing checks for duplicates.
  Object& Raw(const std::string& name, const std::string& json) {
    body_ += body_.empty() ? "" : ",";
    body_ += JsonString(name) + ":" + json;
    return *this;
  }
  std::string Json() const { return "{" + body_ + "}"; }

 private:
  std::string body_;
};

std::string Array(const std::vector<std::string>& jsonItems) {
  std::string out = "[";
  // out starts with the bracket, so a size above 1 means an item is already in and a comma is due.
  for (const std::string& item : jsonItems) out += (out.size() > 1 ? "," : "") + item;
  return out + "]";
}

std::string IsoTime(std::chrono::system_clock::time_point time) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  // The Z in the format says UTC, which is why this is gmtime_r and not local time. A four-digit
  // year gives 20 characters, well within text.
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// A guard for templates: the state of a failed poll holds only result and time.
std::string Defined(const std::string& field) {
  // Defined("radio_level") gives "value_json.radio_level is defined".
  return "value_json." + field + " is defined";
}

// The key ends up in the discovery topic and the unique id. Changing one makes a new entity in
// Home Assistant and leaves the old retained config at the broker.
struct Entity {
  const char* component;  // sensor, binary_sensor, button
  const char* key;        // object id and unique id suffix
  const char* name;
  std::vector<std::pair<std::string, std::string>> members;  // name, JSON value
};

std::string Quoted(const std::string& text) {
  return JsonString(text);
}

}  // namespace

// Prefix "korvo" and router "r1" give korvo/r1/state, korvo/r1/availability and korvo/r1/command/.
// The last keeps its slash so that a command name or a wildcard can simply be appended.
MqttTopics MqttTopics::For(const std::string& topicPrefix, const std::string& routerId) {
  std::string base = topicPrefix + "/" + routerId + "/";
  return {base + "state", base + "availability", base + "command/"};
}

std::string MqttTopics::Command(RouterCommand command) const {
  return commandBase + RouterCommandName(command);
}

// Compares whole topics, so another router's command or an unknown last level gives nullopt.
std::optional<RouterCommand> MqttTopics::CommandOf(const std::string& topic) const {
  for (RouterCommand command : kCommands) {
    if (topic == Command(command)) return command;
  }
  return std::nullopt;
}

std::string StateJson(const PollOutcome& outcome) {
  std::string json;
  if (outcome.result == kLinkOk) {
    json = ResultJson(kLinkOk, &outcome.status);
  } else {
    // With the "error" object status --json gives: why, and which host and port.
    FailureReport report =
        LinkFailureReport(CliOperation::Status, outcome.result, outcome.failure, false);
    json = ResultJson(report.exitStatus, nullptr, &report);
  }
  // The status object, with the time stamp as its last member.
  json.pop_back();
  return json + ",\"time\":" + JsonString(IsoTime(outcome.finished)) + "}";
}

std::vector<RetainedMessage> DiscoveryMessages(const RouterConfig& router,
                                               const std::string& topicPrefix,
                                               const std::string& discoveryPrefix,
                                               bool allowCommands) {
  const MqttTopics topics = MqttTopics::For(topicPrefix, router.id);
  // Serves as device identifier, start of each unique id and level of the discovery topic, so
  // another way of forming it would turn known entities into new ones.
  const std::string node = RouterId(topicPrefix) + "_" + router.id;

  std::string host = router.settings.connect_domain.empty() ? router.settings.router_host
                                                            : router.settings.connect_domain;
  Object device;
  device.Raw("identifiers", Array({Quoted(node)}))
      .Text("name", router.name)
      .Text("model", "Korvo WiMAX router")
      .Text("configuration_url", "http://" + host + "/");
  Object origin;
  origin.Text("name", "korvo-wimax").Text("sw_version", KORVO_VERSION);

  // Entities are unavailable while serve is gone (its last will) or the poll failed.
  auto availability = [&](const std::string& extraCondition) {
    // extraCondition is template text and has to begin with " and ". The result test comes first,
    // so after a failed poll the members that are then absent are not looked at. With
    // availability_mode "all", both entries below must say online.
    std::string condition = "value_json.result == 0" + extraCondition;
    return Array({Object().Text("topic", topics.availability).Json(),
                  Object()
                      .Text("topic", topics.state)
                      .Text("value_template", "{{ 'online' if " + condition + " else 'offline' }}")
                      .Json()});
  };

  // A battery_percent of -1 stands for charging: 57 gives battery 57 and charging OFF, -1 gives
  // None and ON. For the connection, numbers outside 0 to 3 become 'unknown'; the options must
  // list every name the template can yield, since an enum sensor accepts no others.
  const std::string percent = "value_json.battery_percent";
  std::vector<Entity> entities = {
      {"sensor",
       "battery",
       "Battery",
       {{"device_class", Quoted("battery")},
        {"unit_of_measurement", Quoted("%")},
        {"state_class", Quoted("measurement")},
        {"value_template", Quoted("{{ " + percent + " if " + Defined("battery_percent") + " and " +
                                  percent + " >= 0 else None }}")}}},
      {"binary_sensor",
       "charging",
       "Charging",
       {{"device_class", Quoted("battery_charging")},
        {"value_template", Quoted("{{ 'ON' if " + Defined("battery_percent") + " and " + percent +
                                  " == -1 else 'OFF' }}")}}},
      {"sensor",
       "radio_level",
       "Radio level",
       {{"icon", Quoted("mdi:signal-cellular-3")},
        {"state_class", Quoted("measurement")},
        {"value_template", Quoted("{{ value_json.radio_level if " + Defined("radio_level") +
                                  " and value_json.radio_level >= 0 else None }}")}}},
      {"sensor",
       "connection",
       "Connection",
       {{"device_class", Quoted("enum")},
        {"options", Array({Quoted("none"), Quoted("public_wlan"), Quoted("wimax"),
                           Quoted("wimax_unpermitted"), Quoted("unknown")})},
        {"icon", Quoted("mdi:wan")},
        {"value_template",
         Quoted("{{ {0: 'none', 1: 'public_wlan', 2: 'wimax', 3: 'wimax_unpermitted'}"
                ".get(value_json.connection_type, 'unknown') if " +
                Defined("connection_type") + " else None }}")}}},
      {"sensor",
       "wan_address",
       "WAN address",
       {{"icon", Quoted("mdi:ip-network")},
        {"entity_category", Quoted("diagnostic")},
        {"value_template",
         Quoted("{{ value_json.wan_address if " + Defined("wan_address") + " else None }}")}}},
      {"sensor",
       "firmware_version",
       "Firmware version",
       {{"icon", Quoted("mdi:chip")},
        {"entity_category", Quoted("diagnostic")},
        {"value_template", Quoted("{{ value_json.firmware_version if " +
                                  Defined("firmware_version") + " else None }}")}}},
      {"binary_sensor",
       "firmware_update",
       "New firmware",
       {{"device_class", Quoted("update")},
        {"entity_category", Quoted("diagnostic")},
        {"value_template", Quoted("{{ 'ON' if " + Defined("firmware_update") +
                                  " and value_json.firmware_update != 0 else 'OFF' }}")}}},
  };
  // Same order as kCommands; the keys here only name the entities, while the command topic comes
  // from kCommands.
  const std::vector<Entity> buttons = {
      {"button", "reboot", "Reboot", {{"device_class", Quoted("restart")}}},
      {"button", "standby", "Standby", {{"icon", Quoted("mdi:power-sleep")}}},
      {"button", "switch", "Switch connection", {{"icon", Quoted("mdi:swap-horizontal")}}},
  };

  std::vector<RetainedMessage> messages;
  // Shared by configs and removals: an empty retained payload clears a button only on the very
  // topic its config was published to.
  auto topicOf = [&](const Entity& entity) {
    return discoveryPrefix + "/" + entity.component + "/" + node + "/" + entity.key + "/config";
  };
  // Takes config by value and completes it with what all entities have in common. The entity's own
  // members come last and must not reuse a name set before them.
  auto add = [&](const Entity& entity, Object config, const std::string& extraCondition) {
    config.Text("name", entity.name)
        .Text("unique_id", node + "_" + entity.key)
        .Raw("availability", availability(extraCondition))
        .Text("availability_mode", "all")
        .Raw("device", device.Json())
        .Raw("origin", origin.Json());
    for (const auto& [name, json] : entity.members) config.Raw(name, json);
    messages.push_back({topicOf(entity), config.Json()});
  };
  for (const Entity& entity : entities) {
    add(entity, Object().Text("state_topic", topics.state), "");
  }
  // Gives three messages either way, configs or removals. The switch button needs more than a good
  // poll: connection_type 2 leaves it available, while 0 or 3 shows it as offline although the
  // poll succeeded.
  for (size_t i = 0; i < buttons.size(); ++i) {
    const Entity& button = buttons[i];
    if (!allowCommands) {
      messages.push_back({topicOf(button), std::string()});
      continue;
    }
    // The switch is offered where the window offers it: WiMAX or public wireless LAN.
    std::string offered =
        kCommands[i] == RouterCommand::Switch ? " and value_json.connection_type in [1, 2]" : "";
    add(button,
        Object()
            .Text("command_topic", topics.Command(kCommands[i]))
            .Text("payload_press", kPressPayload),
        offered);
  }
  return messages;
}

}  // namespace korvo
