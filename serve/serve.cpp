/*
 * Builds a poller for each router, attaches the metrics exporter and the MQTT links, starts
 * polling, and takes it all down once waitForStop returns. Listeners are added before any poller
 * starts. On the way out the pollers are asked to stop, the links get time to finish, and only
 * then are the threads joined and the objects destroyed. If a router call outlives a limited wait,
 * the whole state stays allocated for the threads still using it.
 */
#include "serve/serve.h"

#include <map>

#include "report/exit_status.h"
#include "serve/metrics_exporter.h"
#include "serve/mqtt_link.h"

namespace korvo {

namespace {

// Publishes each router's polls on its own MQTT link.
class MqttSink : public PollListener {
 public:
  explicit MqttSink(std::vector<std::unique_ptr<MqttLink>>& links) : links_(links) {}
  void OnPoll(size_t router, const PollOutcome& outcome) override {
    // Links are made in the order of the pollers, so a poller's index finds its own link.
    if (router < links_.size()) links_[router]->PublishState(StateJson(outcome));
  }

 private:
  std::vector<std::unique_ptr<MqttLink>>& links_;
};

MqttSettings MqttSettingsOf(const ServeRun& run, const BrokerAddress& broker) {
  const ServeOptions& o = run.options;
  MqttSettings s;
  s.broker = broker;
  s.user = o.mqttUser;
  s.password = run.mqttPassword;
  s.caFile = o.mqttCaFile;
  s.caPath = o.mqttCaPath;
  s.certFile = o.mqttCert;
  s.keyFile = o.mqttKey;
  s.tls = o.MqttUsesTls();
  s.topicPrefix = o.topicPrefix;
  s.discoveryPrefix = o.discoveryPrefix;
  s.allowCommands = o.allowCommands;
  s.firstRetry = run.mqttFirstRetry;
  return s;
}

std::string Seconds(std::chrono::milliseconds period) {
  std::string text = std::to_string(period.count() / 1000);
  if (period.count() % 1000 != 0) {
    std::string fraction = std::to_string(1000 + period.count() % 1000).substr(1);
    while (fraction.back() == '0') fraction.pop_back();
    text += "." + fraction;
  }
  return text + " s";
}

}  // namespace

int RunServe(ServeRun run, ServeLog& log, const std::function<void()>& waitForStop,
             bool* callsLeftRunning) {
  const ServeOptions& options = run.options;
  // Names are labels and topic levels: two routers must not share one.
  std::map<std::string, std::string> labels;  // label or id -> the name it came from
  std::map<std::string, std::string> ids;
  for (const ServeRouter& router : run.routers) {
    const std::string& name = router.config.name;
    // On a clash emplace returns the entry already there, so the message can name both routers.
    // Names that differ can still share an id.
    auto label = labels.emplace(name, name);
    auto id = ids.emplace(router.config.id, name);
    if (!label.second || !id.second) {
      const std::string& other = !label.second ? label.first->second : id.first->second;
      log.Line("the routers '" + other + "' and '" + name +
               "' would have the same name; set router_name in router_info of one of them");
      return kExitUsage;
    }
  }

  // Everything the polling threads report to, in one place: left whole when a thread is
  // still in a router call as the process ends. Members go in reverse: links and metrics
  // before the pollers they read.
  struct Running {
    std::vector<std::unique_ptr<RouterPoller>> pollers;
    std::unique_ptr<MetricsExporter> metrics;
    std::vector<std::unique_ptr<MqttLink>> links;
    MqttSink mqttSink{links};
  };
  auto state = std::make_unique<Running>();
  auto& pollers = state->pollers;
  auto& metrics = state->metrics;
  auto& links = state->links;
  for (size_t i = 0; i < run.routers.size(); ++i) {
    pollers.push_back(std::make_unique<RouterPoller>(i, std::move(run.routers[i].config),
                                                     std::move(run.routers[i].router), log));
  }

  std::optional<std::string> metricsText = options.metrics;
  // With neither output asked for, metrics are served at the default address.
  if (!metricsText && !options.mqtt) metricsText = kDefaultMetricsAddress;
  if (metricsText) {
    // std::get throws when the text did not parse, so the options must hold an address already
    // checked; the broker address below is read the same way.
    auto address = std::get<ListenAddress>(ParseListenAddress(*metricsText));
    std::vector<const RouterPoller*> watched;
    for (auto& poller : pollers) watched.push_back(poller.get());
    metrics = std::make_unique<MetricsExporter>(std::move(watched));
    std::string error;
    if (!metrics->Listen(address, &error)) {
      log.Line(error);
      return kExitUnavailable;
    }
    address.port = metrics->port();
    log.Line("metrics at " + address.Url() + "/metrics");
    for (auto& poller : pollers) poller->AddListener(metrics.get());
  }

  if (options.mqtt) {
    BrokerAddress broker =
        std::get<BrokerAddress>(ParseBrokerAddress(*options.mqtt, options.MqttUsesTls()));
    MqttSettings settings = MqttSettingsOf(run, broker);
    MqttLibraryBegin();
    for (auto& poller : pollers) {
      links.push_back(std::make_unique<MqttLink>(settings, *poller, log));
      std::string error;
      if (!links.back()->Start(&error)) {
        log.Line(error);
        // The links made so far must be gone before the library is shut down.
        links.clear();
        MqttLibraryEnd();
        return kExitUnavailable;
      }
      poller->AddListener(&state->mqttSink);
    }
    log.Line(std::string("MQTT to ") + broker.host + ":" + std::to_string(broker.port) +
             ", topics under " + options.topicPrefix + "/, discovery under " +
             options.discoveryPrefix + "/, commands " +
             (options.allowCommands ? "allowed" : "not taken"));
  }

  for (auto& poller : pollers) {
    const RouterConfig& c = poller->config();
    std::string host =
        c.settings.connect_domain.empty() ? c.settings.router_host : c.settings.connect_domain;
    log.Line(c.name + ": polling " + host + " every " + Seconds(c.period));
    poller->Start();
  }

  waitForStop();

  auto stop = std::chrono::steady_clock::now();
  for (auto& poller : pollers) poller->RequestStop();
  for (auto& link : links) link->BeginStop();
  for (auto& link : links) link->WaitStopped(stop + std::chrono::milliseconds(500));
  // A poll still in a router call ends within the link's time-outs; until it has, the sinks
  // it reports to stay.
  bool running = false;
  for (auto& poller : pollers) {
    if (callsLeftRunning != nullptr) {
      // All pollers share one deadline, 700 ms after the stop, so several slow routers do not add
      // up. WaitEnded stands left of the || so that it is called, and joins a finished thread,
      // even after an earlier poller timed out.
      running = !poller->WaitEnded(stop + std::chrono::milliseconds(700)) || running;
      continue;
    }
    // Without callsLeftRunning there is no limit: this waits in steps of one second until the
    // thread ends.
    while (!poller->WaitEnded(std::chrono::steady_clock::now() + std::chrono::seconds(1))) {
    }
  }
  if (running) {
    for (auto& poller : pollers) poller->Detach();
    log.Line("stopped, a router call still running");
    // The calls' threads may still report to the pollers, the sinks and the libraries.
    static_cast<void>(state.release());
    *callsLeftRunning = true;
    return 0;
  }
  // The polling threads are all joined by now, so no OnPoll can reach a link while it is
  // destroyed.
  links.clear();
  if (options.mqtt) MqttLibraryEnd();
  metrics.reset();
  pollers.clear();
  log.Line("stopped");
  return 0;
}

}  // namespace korvo
