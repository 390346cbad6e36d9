// A broker for the tests (mosquitto on a loopback port) and a client that keeps the last
// message of every topic it sees.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "serve/support/servers.h"

struct mosquitto;
struct mosquitto_message;

namespace korvo::test {

// mosquitto with a configuration of its own: one listener on 127.0.0.1, anonymous, nothing
// kept on disk, running as the test's user; `moreListeners` adds listeners with settings of
// their own. Without the program installed, started() is false.
class Broker {
 public:
  explicit Broker(const TempFolder& folder, const std::string& moreListeners = "");
  bool started() const { return child_ && child_->started() && port_ != 0; }
  uint16_t port() const { return port_; }
  void Stop();
  // Starts it again on the same port.
  bool Restart();

 private:
  bool Launch();
  const TempFolder& folder_;
  const std::string moreListeners_;
  uint16_t port_ = 0;
  int runs_ = 0;
  std::unique_ptr<Child> child_;
};

struct Message {
  std::string payload;
  bool retained = false;
  int count = 0;  // how many came on the topic
};

class MqttWatcher {
 public:
  // Subscribes to `filter` on the broker at 127.0.0.1:`port`.
  MqttWatcher(uint16_t port, const std::string& filter = "#");
  ~MqttWatcher();
  MqttWatcher(const MqttWatcher&) = delete;
  MqttWatcher& operator=(const MqttWatcher&) = delete;

  bool connected() const;
  std::optional<Message> Last(const std::string& topic) const;
  std::map<std::string, Message> All() const;
  void Forget();
  // Publishes with QoS 1.
  bool Publish(const std::string& topic, const std::string& payload, bool retain = false);
  // Waits until `topic` has a message `predicate` accepts.
  bool WaitFor(const std::string& topic, const std::function<bool(const Message&)>& predicate,
               std::chrono::milliseconds timeout) const;

 private:
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void OnConnect(mosquitto*, void* self, int rc);
  mosquitto* client_ = nullptr;
  std::string filter_;
  mutable std::mutex mutex_;
  bool connected_ = false;
  std::map<std::string, Message> messages_;
};

}  // namespace korvo::test
