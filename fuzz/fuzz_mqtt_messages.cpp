// What serve publishes for one router, from the texts of its settings (router name, hosts)
// and of the command line (topic and discovery prefixes) and the router's own texts. Every
// prefix the command line accepts gives topics that libmosquitto publishes to (no wildcard,
// no NUL, UTF-8 by MQTT's rules) and that lie under the prefix; the command topics name their
// commands; every payload is empty or JSON that reads back (strictly) with the names and
// topics it was made of.
//
// The input, split at NUL bytes: router name, connect_domain, router_host, topic prefix,
// discovery prefix, a topic to look a command up by, and the router's connection text.
#include <mosquitto.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/serve_options.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/reference_json.h"
#include "serve/mqtt_messages.h"

namespace {

using korvo::fuzz::JsonValue;
using korvo::fuzz::ParseJson;
using korvo::fuzz::ReferenceValidUtf8;

std::vector<std::string> Pieces(std::string_view bytes, size_t count) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < count) {
    const size_t nul = bytes.find('\0');
    if (nul == std::string_view::npos) break;
    pieces.emplace_back(bytes.substr(0, nul));
    bytes.remove_prefix(nul + 1);
  }
  pieces.emplace_back(bytes);
  pieces.resize(count);
  return pieces;
}

// A topic libmosquitto publishes to, under `prefix`, without an empty level.
bool Publishable(const std::string& topic, const std::string& prefix) {
  return mosquitto_pub_topic_check2(topic.data(), topic.size()) == MOSQ_ERR_SUCCESS &&
         mosquitto_validate_utf8(topic.data(), static_cast<int>(topic.size())) ==
             MOSQ_ERR_SUCCESS &&
         topic.starts_with(prefix + "/") && !topic.ends_with("/") &&
         topic.find("//") == std::string::npos;
}

// Whether libmosquitto takes `prefix` as (the start of) a topic: what the command line must
// have checked.
bool MosquittoTakes(const std::string& prefix) {
  const std::string topic = prefix + "/x";
  return topic.size() <= 65535 &&
         mosquitto_pub_topic_check2(topic.data(), topic.size()) == MOSQ_ERR_SUCCESS &&
         mosquitto_validate_utf8(topic.data(), static_cast<int>(topic.size())) == MOSQ_ERR_SUCCESS;
}

void CheckTopics(const korvo::RouterConfig& router, const std::string& prefix,
                 const std::string& lookup) {
  const korvo::MqttTopics topics = korvo::MqttTopics::For(prefix, router.id);
  FUZZ_CHECK(Publishable(topics.state, prefix) && Publishable(topics.availability, prefix));
  for (korvo::RouterCommand command : {korvo::RouterCommand::Reboot, korvo::RouterCommand::Standby,
                                       korvo::RouterCommand::Switch}) {
    FUZZ_CHECK(Publishable(topics.Command(command), prefix));
    FUZZ_CHECK(topics.CommandOf(topics.Command(command)) == command);
  }
  FUZZ_CHECK(!topics.CommandOf(topics.state) && !topics.CommandOf(topics.availability));
  // A topic that names a command is that command's topic and no other.
  if (const auto command = topics.CommandOf(lookup)) FUZZ_CHECK(lookup == topics.Command(*command));
}

void CheckDiscovery(const korvo::RouterConfig& router, const std::string& prefix,
                    const std::string& discovery) {
  const korvo::MqttTopics topics = korvo::MqttTopics::For(prefix, router.id);
  const std::string& host = router.settings.connect_domain.empty() ? router.settings.router_host
                                                                   : router.settings.connect_domain;
  for (const bool allowCommands : {false, true}) {
    const std::vector<korvo::RetainedMessage> messages =
        korvo::DiscoveryMessages(router, prefix, discovery, allowCommands);
    FUZZ_CHECK(!messages.empty());
    for (const korvo::RetainedMessage& message : messages) {
      FUZZ_CHECK(Publishable(message.topic, discovery) && message.topic.ends_with("/config"));
      if (message.payload.empty()) {
        FUZZ_CHECK(!allowCommands);  // a button removed
        continue;
      }
      const std::optional<JsonValue> config = ParseJson(message.payload);
      FUZZ_CHECK(config && config->kind == JsonValue::Kind::Object);
      const JsonValue* device = config->Member("device");
      FUZZ_CHECK(device && device->kind == JsonValue::Kind::Object);
      FUZZ_CHECK(device->StringMember("name") == ReferenceValidUtf8(router.name));
      FUZZ_CHECK(device->StringMember("configuration_url") ==
                 ReferenceValidUtf8("http://" + host + "/"));
      const auto state = config->StringMember("state_topic");
      const auto command = config->StringMember("command_topic");
      FUZZ_CHECK(state.has_value() != command.has_value());
      if (state) FUZZ_CHECK(*state == topics.state);
      if (command) FUZZ_CHECK(topics.CommandOf(*command).has_value());
      const JsonValue* availability = config->Member("availability");
      FUZZ_CHECK(availability && availability->items.size() == 2);
      FUZZ_CHECK(availability->items[0].StringMember("topic") == topics.availability);
      FUZZ_CHECK(availability->items[1].StringMember("topic") == topics.state);
    }
  }
}

void CheckState(const std::string& connectionText, uint8_t seed) {
  korvo::PollOutcome outcome;
  outcome.result = seed % 2 == 0 ? korvo::kLinkOk : korvo::kLinkNoConnection;
  outcome.status.connection_text = connectionText;
  outcome.status.wan_address = connectionText;
  outcome.failure.cause = korvo::LinkCause::NameNotResolved;
  outcome.failure.host = connectionText;
  outcome.finished = std::chrono::system_clock::time_point(std::chrono::seconds(seed) * 86400);
  const std::optional<JsonValue> state = ParseJson(korvo::StateJson(outcome));
  FUZZ_CHECK(state && state->kind == JsonValue::Kind::Object);
  FUZZ_CHECK(state->StringMember("time").has_value());
  if (outcome.result == korvo::kLinkOk) {
    FUZZ_CHECK(state->StringMember("connection_text") == ReferenceValidUtf8(connectionText));
  } else {
    const JsonValue* error = state->Member("error");
    FUZZ_CHECK(error && error->kind == JsonValue::Kind::Object);
    if (!connectionText.empty()) {
      FUZZ_CHECK(error->StringMember("host") == ReferenceValidUtf8(connectionText));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> pieces = Pieces(bytes, 7);
  korvo::RouterConfig router;
  // A router's name is router_name, or else the settings file's base name, which is never
  // empty for a file serve can read.
  router.name = pieces[0].empty() ? std::string("router") : pieces[0];
  router.id = korvo::RouterId(router.name);
  FUZZ_CHECK(router.id.size() == router.name.size());
  router.settings.connect_domain = pieces[1];
  router.settings.router_host = pieces[2];
  const std::string& prefix = pieces[3];
  const std::string& discovery = pieces[4];

  // The command line's check of a prefix, against what libmosquitto takes.
  for (const std::string* text : {&prefix, &discovery}) {
    if (!korvo::CheckTopicPrefix("--topic-prefix", *text)) FUZZ_CHECK(MosquittoTakes(*text));
  }
  if (!korvo::CheckTopicPrefix("--topic-prefix", prefix) &&
      !korvo::CheckTopicPrefix("--discovery-prefix", discovery)) {
    CheckTopics(router, prefix, pieces[5]);
    CheckDiscovery(router, prefix, discovery);
  }
  CheckState(pieces[6], size > 0 ? data[0] : 0);
  return 0;
}
