// One router's connection to the MQTT broker, through libmosquitto: its availability with a
// last will, its discovery configs and retained state, re-published whenever the connection
// comes (back), and with commands allowed its button topics. Each router has a connection
// of its own, so each has its own last will.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "command_line/serve_options.h"
#include "serve/mqtt_messages.h"
#include "serve/router_poller.h"
#include "serve/serve_log.h"

struct mosquitto;
struct mosquitto_message;

namespace korvo {

struct MqttSettings {
  BrokerAddress broker;
  std::optional<std::string> user;
  std::optional<std::string> password;
  std::optional<std::string> caFile;
  std::optional<std::string> caPath;
  std::optional<std::string> certFile;
  std::optional<std::string> keyFile;
  bool tls = false;
  std::string topicPrefix = "korvo";
  std::string discoveryPrefix = "homeassistant";
  bool allowCommands = false;
  // Waits between attempts to reach the broker: from the first, doubling up to the last.
  std::chrono::milliseconds firstRetry{1000};
  std::chrono::milliseconds lastRetry{60000};
};

// Call once before any link is made, and MqttLibraryEnd after the last is gone.
void MqttLibraryBegin();
void MqttLibraryEnd();

class MqttLink {
 public:
  // `router` outlives the link; commands go to it.
  MqttLink(const MqttSettings& settings, RouterPoller& router, ServeLog& log);
  ~MqttLink();
  MqttLink(const MqttLink&) = delete;
  MqttLink& operator=(const MqttLink&) = delete;

  // False, with the reason, when the client cannot be set up (TLS files, no memory).
  bool Start(std::string* error);
  // The state of the latest poll: published now when connected, else on the next connect.
  void PublishState(const std::string& json);
  // Publishes offline and disconnects, without waiting.
  void BeginStop();
  // Waits for the disconnect until `deadline`; true when done.
  bool WaitStopped(std::chrono::steady_clock::time_point deadline);

 private:
  static void OnConnect(mosquitto* client, void* self, int rc);
  static void OnDisconnect(mosquitto* client, void* self, int rc);
  static void OnMessage(mosquitto* client, void* self, const mosquitto_message* message);
  void Run();
  void Connected();
  void Command(const mosquitto_message& message);
  void Publish(const std::string& topic, const std::string& payload);

  const MqttSettings settings_;
  RouterPoller& router_;
  ServeLog& log_;
  const MqttTopics topics_;
  const std::vector<RetainedMessage> discovery_;
  mosquitto* client_ = nullptr;
  std::thread thread_;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool connected_ = false;
  bool stopping_ = false;
  bool ended_ = false;
  bool reported_ = false;  // the current outage has been logged
  std::optional<std::string> latest_;
};

}  // namespace korvo
