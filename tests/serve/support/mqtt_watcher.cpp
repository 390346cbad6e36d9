/*
 * Runs mosquitto as a child process on a loopback port, and a subscribed client that stores the
 * newest message of each topic. libmosquitto's network thread fills the map in OnMessage while the
 * tests read copies of it; one mutex guards the map and the connected flag. Waiting means polling
 * that map, so a message that came before the wait counts too. Start the broker before a watcher,
 * whose constructor connects to it.
 */
#include "serve/support/mqtt_watcher.h"

#include <mosquitto.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

namespace korvo::test {

Broker::Broker(const TempFolder& folder, const std::string& moreListeners)
    : folder_(folder), moreListeners_(moreListeners) {
  if (FindProgram("mosquitto").empty()) return;
  // mosquitto takes no port 0: a free one, tried again should another take it first.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    if (Launch()) return;
  }
  port_ = 0;
}

bool Broker::Launch() {
  std::string config = folder_.path() + "/mosquitto.conf";
  // Run as root, mosquitto would become the user mosquitto, who may not read the test's
  // files.
  const passwd* user = getpwuid(getuid());
  // moreListeners_ goes last because listener options belong to the listener named before them;
  // with per_listener_settings that includes allow_anonymous.
  WriteText(config, std::string(user ? "user " + std::string(user->pw_name) + "\n" : "") +
                        "per_listener_settings true\npersistence false\nlistener " +
                        std::to_string(port_) + " 127.0.0.1\nallow_anonymous true\n" +
                        moreListeners_);
  std::string log = folder_.path() + "/mosquitto-" + std::to_string(++runs_) + ".log";
  child_ = std::make_unique<Child>(std::vector<std::string>{FindProgram("mosquitto"), "-c", config},
                                   std::vector<std::string>{}, log, log);
  if (!child_->started()) return false;
  // A child that exits, for instance because its port was taken, ends the wait too; the Running
  // check below tells the two cases apart.
  bool listening = korvo::test::WaitFor(
      [&] { return !ListeningPorts(child_->pid()).empty() || !child_->Running(); },
      std::chrono::seconds(10));
  return listening && child_->Running();
}

void Broker::Stop() {
  if (!child_) return;
  child_->Signal(SIGTERM);
  child_->Wait(std::chrono::seconds(10));
  child_.reset();
}

bool Broker::Restart() {
  Stop();
  return Launch();
}

MqttWatcher::MqttWatcher(uint16_t port, const std::string& filter) : filter_(filter) {
  mosquitto_lib_init();
  // With a null id the library makes one up, which it allows only with a clean session. The last
  // argument comes back to the callbacks as self.
  client_ = mosquitto_new(nullptr, true, this);
  mosquitto_message_callback_set(client_, OnMessage);
  mosquitto_connect_callback_set(client_, OnConnect);
  mosquitto_connect(client_, "127.0.0.1", port, 30);
  mosquitto_loop_start(client_);
  korvo::test::WaitFor([&] { return connected(); }, std::chrono::seconds(10));
}

MqttWatcher::~MqttWatcher() {
  // The disconnect lets the network thread finish and loop_stop joins it, so no callback can run
  // once the client is destroyed.
  mosquitto_disconnect(client_);
  mosquitto_loop_stop(client_, false);
  mosquitto_destroy(client_);
  mosquitto_lib_cleanup();
}

void MqttWatcher::OnConnect(mosquitto* client, void* self, int rc) {
  auto* watcher = static_cast<MqttWatcher*>(self);
  if (rc != 0) return;
  // Subscribing here and not in the constructor also covers a reconnect, since a clean session
  // loses its subscriptions.
  mosquitto_subscribe(client, nullptr, watcher->filter_.c_str(), 1);
  std::lock_guard<std::mutex> hold(watcher->mutex_);
  watcher->connected_ = true;
}

void MqttWatcher::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* watcher = static_cast<MqttWatcher*>(self);
  std::lock_guard<std::mutex> hold(watcher->mutex_);
  Message& slot = watcher->messages_[message->topic];
  // Copied because the library frees the message after the callback.
  slot.payload.assign(static_cast<const char*>(message->payload),
                      static_cast<size_t>(message->payloadlen));
  slot.retained = message->retain;
  ++slot.count;
}

bool MqttWatcher::connected() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return connected_;
}

std::optional<Message> MqttWatcher::Last(const std::string& topic) const {
  std::lock_guard<std::mutex> hold(mutex_);
  auto found = messages_.find(topic);
  if (found == messages_.end()) return std::nullopt;
  return found->second;
}

std::map<std::string, Message> MqttWatcher::All() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return messages_;
}

void MqttWatcher::Forget() {
  std::lock_guard<std::mutex> hold(mutex_);
  messages_.clear();
}

bool MqttWatcher::Publish(const std::string& topic, const std::string& payload, bool retain) {
  int mid = 0;
  // Success means that the library took the message, not that the broker has it.
  return mosquitto_publish(client_, &mid, topic.c_str(), static_cast<int>(payload.size()),
                           payload.data(), 1, retain) == MOSQ_ERR_SUCCESS;
}

bool MqttWatcher::WaitFor(const std::string& topic,
                          const std::function<bool(const Message&)>& predicate,
                          std::chrono::milliseconds timeout) const {
  return korvo::test::WaitFor(
      [&] {
        // Last returns a copy, so the predicate runs without the mutex held.
        auto message = Last(topic);
        return message && predicate(*message);
      },
      timeout);
}

}  // namespace korvo::test
