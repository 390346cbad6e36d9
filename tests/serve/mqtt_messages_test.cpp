// What serve publishes for a router: topics, the state JSON of status --json plus a time,
// and Home Assistant discovery configs.
#include <gtest/gtest.h>

#include <set>

#include "report/status_report.h"
#include "serve/mqtt_messages.h"
#include "serve/support/json.h"

namespace korvo {
namespace {

using test::Json;

// The name holds spaces and quotes, so it tests both JSON escaping and the id, in which each of
// them becomes an underscore: Shop_1__front_. The two hosts differ so that a test can tell which
// one ends up in a URL.
RouterConfig Shop() {
  RouterConfig config;
  config.name = "Shop 1 \"front\"";
  config.id = RouterId(config.name);
  config.settings.connect_domain = "192.168.0.1";
  config.settings.router_host = "korvo.setup";
  return config;
}

TEST(MqttMessagesTest, Topics) {
  MqttTopics topics = MqttTopics::For("home/korvo", "shop-1");
  EXPECT_EQ(topics.state, "home/korvo/shop-1/state");
  EXPECT_EQ(topics.availability, "home/korvo/shop-1/availability");
  EXPECT_EQ(topics.Command(RouterCommand::Reboot), "home/korvo/shop-1/command/reboot");
  // CommandOf reverses Command and yields nothing for another router's id, an extra topic level or
  // a topic that is no command.
  EXPECT_EQ(topics.CommandOf("home/korvo/shop-1/command/switch"), RouterCommand::Switch);
  EXPECT_EQ(topics.CommandOf("home/korvo/shop-1/command/standby"), RouterCommand::Standby);
  EXPECT_FALSE(topics.CommandOf("home/korvo/shop-2/command/reboot"));
  EXPECT_FALSE(topics.CommandOf("home/korvo/shop-1/command/reboot/x"));
  EXPECT_FALSE(topics.CommandOf("home/korvo/shop-1/state"));
  // In MQTT topics a slash separates levels, and plus and hash are wildcards, so an id must hold
  // none of them. Replacement goes byte by byte: four Japanese characters of three UTF-8 bytes
  // each give 12 underscores.
  EXPECT_EQ(RouterId("Shop 1/a+b#c"), "Shop_1_a_b_c");
  EXPECT_EQ(RouterId("ルーター"), std::string(12, '_'));
}

TEST(MqttMessagesTest, StateIsTheStatusJsonWithATime) {
  PollOutcome outcome;
  outcome.result = kLinkOk;
  outcome.status.firmware_version = "2.3.1";
  outcome.status.battery_percent = -1;
  outcome.status.battery_bars = 10;
  outcome.status.connection_type = 1;
  outcome.finished = std::chrono::system_clock::from_time_t(1797600000);
  std::string state = StateJson(outcome);
  std::string status = ResultJson(kLinkOk, &outcome.status);
  // The state is the status JSON with its closing brace cut off and the time appended, so the two
  // outputs cannot drift apart unnoticed. 1797600000 seconds after the epoch is 13:20 UTC on 18
  // December 2026.
  EXPECT_EQ(state, status.substr(0, status.size() - 1) + ",\"time\":\"2026-12-18T13:20:00Z\"}");
  auto json = Json::Parse(state);
  ASSERT_TRUE(json) << state;
  // A successful poll publishes -1 as it stands; the discovery template has to deal with it.
  EXPECT_EQ(json->Get("battery_percent")->number, -1);

  // The outcome keeps the status values of the success above, so the missing battery_percent below
  // shows that StateJson goes by the result and not by what the status happens to hold.
  outcome.result = kLinkNoConnection;
  outcome.failure.cause = LinkCause::ConnectionRefused;
  outcome.failure.step = LinkStep::StatusPage;
  outcome.failure.host = "192.168.0.1";
  outcome.failure.port = 80;
  json = Json::Parse(StateJson(outcome));
  ASSERT_TRUE(json);
  EXPECT_EQ(json->Get("result")->number, 1);
  EXPECT_FALSE(json->Has("battery_percent")) << "a failed poll reports no values";
  EXPECT_TRUE(json->Has("time"));
  // Why, as status --json says it.
  const Json* error = json->Get("error");
  ASSERT_TRUE(error) << StateJson(outcome);
  EXPECT_EQ(error->Text("cause"), "connection_refused");
  EXPECT_EQ(error->Text("host"), "192.168.0.1");
}

TEST(MqttMessagesTest, DiscoveryGroupsTheEntitiesAsOneDevice) {
  std::vector<RetainedMessage> messages = DiscoveryMessages(Shop(), "korvo", "homeassistant", true);
  // The router's id behind the topic prefix; it serves both as the device identifier and as the
  // node part of the discovery topics.
  const std::string node = "korvo_Shop_1__front_";
  std::set<std::string> topics;
  // A set drops duplicates, so its size matches the number of messages only if no two entities
  // share an id. Two equal ids among the ten would leave nine.
  std::set<std::string> uniqueIds;
  for (const RetainedMessage& message : messages) {
    SCOPED_TRACE(message.topic);
    topics.insert(message.topic);
    auto config = Json::Parse(message.payload);
    ASSERT_TRUE(config) << message.payload;
    uniqueIds.insert(config->Text("unique_id"));
    const Json* device = config->Get("device");
    ASSERT_TRUE(device);
    // The device shows the name as configured, quotes included, while topics and identifiers use
    // the id.
    EXPECT_EQ(device->Text("name"), "Shop 1 \"front\"");
    ASSERT_EQ(device->Get("identifiers")->items.size(), 1u);
    EXPECT_EQ(device->Get("identifiers")->items[0].text, node);
    EXPECT_EQ(device->Text("configuration_url"), "http://192.168.0.1/");
    // Unavailable when serve is gone (last will) or the router did not answer.
    const Json* availability = config->Get("availability");
    ASSERT_TRUE(availability);
    ASSERT_EQ(availability->items.size(), 2u);
    EXPECT_EQ(availability->items[0].Text("topic"), "korvo/Shop_1__front_/availability");
    EXPECT_EQ(availability->items[1].Text("topic"), "korvo/Shop_1__front_/state");
    EXPECT_EQ(config->Text("availability_mode"), "all");
  }
  EXPECT_EQ(messages.size(), 10u);
  EXPECT_EQ(uniqueIds.size(), messages.size());
  // The percent sign stands for the node, so the first entry becomes
  // homeassistant/sensor/korvo_Shop_1__front_/battery/config.
  for (const char* topic : {"sensor/%/battery", "binary_sensor/%/charging", "sensor/%/radio_level",
                            "sensor/%/connection", "sensor/%/wan_address",
                            "sensor/%/firmware_version", "binary_sensor/%/firmware_update",
                            "button/%/reboot", "button/%/standby", "button/%/switch"}) {
    std::string name = topic;
    name.replace(name.find('%'), 1, node);
    EXPECT_TRUE(topics.count("homeassistant/" + name + "/config")) << name;
  }

  // Relies on the battery being the first message that DiscoveryMessages returns.
  auto battery = Json::Parse(messages[0].payload);
  EXPECT_EQ(battery->Text("device_class"), "battery");
  EXPECT_EQ(battery->Text("unit_of_measurement"), "%");
  EXPECT_EQ(battery->Text("state_topic"), "korvo/Shop_1__front_/state");
  // Charging (-1) is no percentage.
  EXPECT_NE(battery->Text("value_template").find(">= 0"), std::string::npos);
}

// The button topics are published in both modes, but without commands their payload is empty,
// which in MQTT deletes a retained message. The other entities keep their configs either way.
TEST(MqttMessagesTest, ButtonsOnlyWithCommandsAllowed) {
  for (bool allow : {true, false}) {
    SCOPED_TRACE(allow);
    for (const RetainedMessage& message : DiscoveryMessages(Shop(), "korvo", "ha", allow)) {
      bool button = message.topic.starts_with("ha/button/");
      if (!button) {
        EXPECT_FALSE(message.payload.empty());
        continue;
      }
      if (!allow) {
        // Removes a button an earlier run with commands left on the broker.
        EXPECT_EQ(message.payload, "") << message.topic;
        continue;
      }
      auto config = Json::Parse(message.payload);
      ASSERT_TRUE(config);
      EXPECT_EQ(config->Text("payload_press"), "PRESS");
      std::string command = config->Text("command_topic");
      EXPECT_TRUE(command.starts_with("korvo/Shop_1__front_/command/")) << command;
      // The second availability entry is the one on the state topic, so its template can look at
      // the connection type. Comparing two booleans checks both directions: the switch must have
      // the condition, and reboot and standby must not.
      std::string offered = config->Get("availability")->items[1].Text("value_template");
      // The switch is offered only on WiMAX and public wireless LAN, as in the window.
      EXPECT_EQ(offered.find("connection_type in [1, 2]") != std::string::npos,
                command.ends_with("/switch"))
          << offered;
    }
  }
}

}  // namespace
}  // namespace korvo
