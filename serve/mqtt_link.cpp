/*
 * Keeps one router's connection to an MQTT broker going, sending retained messages out and taking
 * button presses in. Start prepares the client and starts a thread in Run, which drives
 * libmosquitto's network loop; the static callbacks run inside that loop and hand over to
 * Connected and Command. PublishState and BeginStop may come from other threads, so mutex_ guards
 * connected_, stopping_, ended_, reported_ and latest_. A stop begins with BeginStop and ends in
 * WaitStopped or the destructor, which join the thread.
 */
#include "serve/mqtt_link.h"

#include <mosquitto.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvo {

namespace {

// Also the time Run gives one attempt to get connected before it counts as failed.
constexpr int kKeepAliveSeconds = 30;
constexpr int kQos = 1;

const char* Text(const std::optional<std::string>& value) {
  return value ? value->c_str() : nullptr;
}

// For MOSQ_ERR_ERRNO the reason is in errno, so call this before anything else can overwrite it.
std::string ErrorText(int rc) {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
  return mosquitto_strerror(rc);
}

}  // namespace

void MqttLibraryBegin() {
  mosquitto_lib_init();
}

void MqttLibraryEnd() {
  mosquitto_lib_cleanup();
}

MqttLink::MqttLink(const MqttSettings& settings, RouterPoller& router, ServeLog& log)
    : settings_(settings),
      router_(router),
      log_(log),
      topics_(MqttTopics::For(settings.topicPrefix, router.config().id)),
      discovery_(DiscoveryMessages(router.config(), settings.topicPrefix, settings.discoveryPrefix,
                                   settings.allowCommands)) {}

// Joins without a deadline, unlike WaitStopped. The client goes last because Run uses it until the
// thread ends; after a failed Start there may be a client but no thread.
MqttLink::~MqttLink() {
  if (thread_.joinable()) {
    BeginStop();
    thread_.join();
  }
  if (client_ != nullptr) mosquitto_destroy(client_);
}

bool MqttLink::Start(std::string* error) {
  const std::string& name = router_.config().name;
  // The process id keeps two processes serving the same router apart: a broker drops the older
  // connection when a client id comes in twice.
  std::string clientId = "korvo-wimax-" + router_.config().id + "-" + std::to_string(getpid());
  // true asks for a clean session: the broker forgets the subscription with the connection, so
  // Connected subscribes each time.
  client_ = mosquitto_new(clientId.c_str(), true, this);
  if (client_ == nullptr) {
    *error = name + ": cannot make an MQTT client: " + std::strerror(errno);
    return false;
  }
  // Publishing happens on the polling thread, the network on the link's own.
  mosquitto_threaded_set(client_, true);
  mosquitto_connect_callback_set(client_, OnConnect);
  mosquitto_disconnect_callback_set(client_, OnDisconnect);
  mosquitto_message_callback_set(client_, OnMessage);
  // The will travels in the connect packet, as do user and password, so all of this has to be set
  // before Run connects.
  int rc = mosquitto_will_set(client_, topics_.availability.c_str(),
                              static_cast<int>(std::strlen(kOffline)), kOffline, kQos, true);
  if (rc == MOSQ_ERR_SUCCESS && settings_.user) {
    rc = mosquitto_username_pw_set(client_, settings_.user->c_str(), Text(settings_.password));
  }
  if (rc == MOSQ_ERR_SUCCESS && settings_.tls) {
    if (settings_.caFile || settings_.caPath) {
      rc = mosquitto_tls_set(client_, Text(settings_.caFile), Text(settings_.caPath),
                             Text(settings_.certFile), Text(settings_.keyFile), nullptr);
    } else {
      rc = mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
    }
  }
  if (rc != MOSQ_ERR_SUCCESS) {
    *error = name + ": cannot set up the MQTT client: " + ErrorText(rc);
    return false;
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

void MqttLink::PublishState(const std::string& json) {
  // Check and publish share one hold of mutex_, so no state can follow the offline that BeginStop
  // publishes.
  std::lock_guard<std::mutex> hold(mutex_);
  latest_ = json;
  // While the broker is away only the latest is kept; the connect publishes it.
  if (connected_ && !stopping_) Publish(topics_.state, json);
}

void MqttLink::BeginStop() {
  if (client_ == nullptr) return;
  // Only the first call publishes and disconnects; a later one, such as the destructor's after an
  // explicit stop, just wakes the waiters.
  bool first;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    first = !stopping_;
    stopping_ = true;
    // A clean disconnect sends no last will: say it ourselves, ahead of the disconnect.
    if (first && connected_) Publish(topics_.availability, kOffline);
  }
  if (first) mosquitto_disconnect(client_);
  wake_.notify_all();
}

bool MqttLink::WaitStopped(std::chrono::steady_clock::time_point deadline) {
  if (!thread_.joinable()) return true;
  std::unique_lock<std::mutex> lock(mutex_);
  // On a timeout the thread stays joinable and is left to the destructor. ended_ is set as Run
  // leaves its loop, so the join below is short.
  if (!wake_.wait_until(lock, deadline, [this] { return ended_; })) return false;
  lock.unlock();
  if (thread_.joinable()) thread_.join();
  return true;
}

void MqttLink::Publish(const std::string& topic, const std::string& payload) {
  mosquitto_publish(client_, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                    payload.data(), kQos, true);
}

void MqttLink::OnConnect(mosquitto*, void* self, int rc) {
  auto* link = static_cast<MqttLink*>(self);
  if (rc == 0) {
    link->Connected();
    return;
  }
  // Setting reported_ here keeps Run from logging the same outage again with a vaguer reason.
  std::lock_guard<std::mutex> hold(link->mutex_);
  if (!link->reported_) {
    link->log_.Line(link->router_.config().name +
                    ": the MQTT broker refused the connection: " + mosquitto_connack_string(rc));
    link->reported_ = true;
  }
}

void MqttLink::OnDisconnect(mosquitto*, void* self, int) {
  auto* link = static_cast<MqttLink*>(self);
  std::lock_guard<std::mutex> hold(link->mutex_);
  link->connected_ = false;
}

void MqttLink::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  if (message != nullptr) static_cast<MqttLink*>(self)->Command(*message);
}

// Holds mutex_ throughout, so a poll ending meanwhile waits and its newer state goes out after
// latest_, not before it. The retained online replaces an offline left by the last will.
void MqttLink::Connected() {
  std::lock_guard<std::mutex> hold(mutex_);
  if (stopping_) return;  // offline is on its way
  connected_ = true;
  const BrokerAddress& broker = settings_.broker;
  log_.Line(router_.config().name +
            (reported_ ? ": reconnected to the MQTT broker " : ": connected to the MQTT broker ") +
            broker.host + ":" + std::to_string(broker.port));
  reported_ = false;
  Publish(topics_.availability, kOnline);
  for (const RetainedMessage& message : discovery_) Publish(message.topic, message.payload);
  if (latest_) Publish(topics_.state, *latest_);
  if (settings_.allowCommands) {
    // The + matches exactly one topic level, so names that are no command arrive too; CommandOf
    // sorts them out.
    std::string filter = topics_.commandBase + "+";
    mosquitto_subscribe(client_, nullptr, filter.c_str(), kQos);
  }
}

void MqttLink::Command(const mosquitto_message& message) {
  if (message.topic == nullptr) return;
  std::optional<RouterCommand> command = topics_.CommandOf(message.topic);
  if (!command) return;
  const std::string what = router_.config().name + ": " + RouterCommandName(*command);
  if (message.retain) {
    // A press kept by the broker is an old one; acting on it would repeat it at every start.
    log_.Line(what + " ignored: a retained message on " + message.topic);
    return;
  }
  std::string payload(static_cast<const char*>(message.payload),
                      static_cast<size_t>(std::max(message.payloadlen, 0)));
  if (payload != kPressPayload) {
    log_.Line(what + " ignored: the payload is not " + std::string(kPressPayload));
    return;
  }
  if (!router_.Submit(*command, "asked over MQTT")) {
    log_.Line(what + " asked over MQTT: one is already waiting");
  }
}

// The waits double from firstRetry up to lastRetry: with the defaults 1, 2, 4, 8, 16, 32, then 60
// seconds, as 64 is cut. Being connected sets the wait back to firstRetry. The loop ends only
// through stopping_, with ended_ set under the lock for WaitStopped.
void MqttLink::Run() {
  using Clock = std::chrono::steady_clock;
  const BrokerAddress& broker = settings_.broker;
  std::chrono::milliseconds wait = settings_.firstRetry;
  int rc = mosquitto_connect_async(client_, broker.host.c_str(), broker.port, kKeepAliveSeconds);
  Clock::time_point attempt = Clock::now();
  int quickReturns = 0;
  for (;;) {
    std::string why;
    if (rc == MOSQ_ERR_SUCCESS) {
      Clock::time_point before = Clock::now();
      // Waits up to a second for traffic and runs the callbacks, which lock mutex_; so it must not
      // be held here.
      rc = mosquitto_loop(client_, 1000, 1);
      if (rc == MOSQ_ERR_SUCCESS) {
        bool connected;
        {
          std::lock_guard<std::mutex> hold(mutex_);
          connected = connected_;
        }
        if (connected) {
          wait = settings_.firstRetry;
          quickReturns = 0;
          continue;
        }
        // libmosquitto 2.0 keeps returning at once without an error from a TLS connection
        // the broker refused: an attempt that neither connects nor waits has failed. So has
        // one the broker never answers.
        quickReturns = Clock::now() - before < std::chrono::milliseconds(1) ? quickReturns + 1 : 0;
        // A hundred returns in a row of under 1 ms each end the attempt; one slower return starts
        // the count again.
        if (quickReturns < 100 &&
            Clock::now() - attempt < std::chrono::seconds(kKeepAliveSeconds)) {
          continue;
        }
        why = quickReturns >= 100 ? "the connection failed" : "no answer from the broker";
      }
    }
    if (why.empty()) why = ErrorText(rc);
    std::unique_lock<std::mutex> lock(mutex_);
    connected_ = false;
    if (stopping_) {
      ended_ = true;
      break;
    }
    if (!reported_) {
      log_.Line(router_.config().name + ": the MQTT broker " + broker.host + ":" +
                std::to_string(broker.port) + " cannot be reached (" + why +
                "); trying again, less and less often");
      reported_ = true;
    }
    // BeginStop cuts this wait short through wake_, so a stop need not sit out a 60 second pause.
    wake_.wait_for(lock, wait, [this] { return stopping_; });
    if (stopping_) {
      ended_ = true;
      break;
    }
    lock.unlock();
    wait = std::min(wait * 2, settings_.lastRetry);
    quickReturns = 0;
    attempt = Clock::now();
    // Reuses the host, port and keep-alive given to the first connect call.
    rc = mosquitto_reconnect_async(client_);
  }
  wake_.notify_all();
}

}  // namespace korvo
