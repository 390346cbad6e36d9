/*
 * Publishes the routers' metrics over HTTP for Prometheus. Poll results and durations gather in a
 * registry as OnPoll reports them, while the state of each router is read from its poller only
 * when a scrape asks. Listen starts the server and registers both sources; Render gives the same
 * metrics as text without going through HTTP. The destructor stops the server, connecting to its
 * own listener meanwhile so that the wait is short.
 */
#include "serve/metrics_exporter.h"

#include <CivetServer.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <prometheus/counter.h>
#include <prometheus/exposer.h>
#include <prometheus/histogram.h>
#include <prometheus/registry.h>
#include <prometheus/text_serializer.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "serve/router_metrics.h"

namespace korvo {

namespace {

// Polls take milliseconds on a router's LAN; the time-outs make the slow end (3 s connect,
// 10 s page).
const prometheus::Histogram::BucketBoundaries kDurationBuckets = {
    0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

// civetweb hands every request here first; "/" is answered, everything else goes on to the
// exposer's handlers (/metrics) or civetweb's 404.
int AnswerIndex(mg_connection* connection) {
  const mg_request_info* request = mg_get_request_info(connection);
  if (request == nullptr || request->local_uri == nullptr ||
      std::strcmp(request->local_uri, "/") != 0) {
    // Zero tells civetweb that the request was not handled here and that it should carry on.
    return 0;
  }
  // Built at the first request for it and then shared; the language makes this initialization safe
  // between the worker threads.
  static const std::string page = IndexPage();
  bool head =
      request->request_method != nullptr && std::strcmp(request->request_method, "HEAD") == 0;
  mg_printf(connection,
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
            "Content-Length: %zu\r\nConnection: close\r\n\r\n",
            page.size());
  // A HEAD request gets the same headers, Content-Length included, but no body.
  if (!head) mg_write(connection, page.data(), page.size());
  // A non-zero return marks the request as answered, so civetweb sends nothing more for it.
  return 200;
}

// One connection to the listener and closed again.
void Knock(const ListenAddress& address, uint16_t port) {
  sockaddr_storage storage{};
  socklen_t size;
  if (address.ipv6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    // A wildcard address can be listened on but is no proper destination, so the knock goes to
    // loopback, which such a listener covers too. A host that does not parse as a numeric address
    // ends up there as well.
    if (inet_pton(AF_INET6, address.host.c_str(), &v6->sin6_addr) != 1 ||
        IN6_IS_ADDR_UNSPECIFIED(&v6->sin6_addr)) {
      v6->sin6_addr = in6addr_loopback;
    }
    size = sizeof *v6;
  } else {
    auto* v4 = reinterpret_cast<sockaddr_in*>(&storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    if (inet_pton(AF_INET, address.host.c_str(), &v4->sin_addr) != 1 ||
        v4->sin_addr.s_addr == htonl(INADDR_ANY)) {
      v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    }
    size = sizeof *v4;
  }
  int fd = socket(storage.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  // Refused once the listener has closed: the knocker is stopped then, so nothing to do.
  (void)connect(fd, reinterpret_cast<sockaddr*>(&storage), size);
  close(fd);
}

}  // namespace

std::string IndexPage() {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
         "<title>korvo-wimax serve</title></head>\n<body>\n<h1>korvo-wimax serve</h1>\n"
         "<p>Korvo WiMAX Tool " KORVO_VERSION
         ": the status of the watched routers for Prometheus.</p>\n"
         "<p><a href=\"/metrics\">Metrics</a></p>\n</body>\n</html>\n";
}

// Builds the state families afresh at each collection, so a scrape shows the pollers' latest
// snapshots. It holds plain pointers: the pollers must outlive it.
class MetricsExporter::StateCollector : public prometheus::Collectable {
 public:
  explicit StateCollector(std::vector<const RouterPoller*> routers)
      : routers_(std::move(routers)) {}

  std::vector<prometheus::MetricFamily> Collect() const override {
    std::vector<LabelledSnapshot> latest;
    latest.reserve(routers_.size());
    for (const RouterPoller* router : routers_) {
      // The name goes through LabelValue here as in the exporter's constructor, so state and poll
      // series of one router carry the same label.
      latest.push_back({LabelValue(router->config().name), router->Snapshot()});
    }
    std::vector<prometheus::MetricFamily> families = RouterStateFamilies(latest);
    for (auto& family : ProcessFamilies()) families.push_back(std::move(family));
    return families;
  }

 private:
  std::vector<const RouterPoller*> routers_;
};

MetricsExporter::MetricsExporter(std::vector<const RouterPoller*> routers)
    : registry_(std::make_shared<prometheus::Registry>()) {
  auto& polls = prometheus::BuildCounter()
                    .Name("korvo_polls_total")
                    .Help(
                        "Status polls of the router by their result: 0 success, 1 no "
                        "connection, 2 send failed, 3 receive failed, 4 refused, 5 page "
                        "unusable, 6 unexpected HTTP status, 7 no memory.")
                    .Register(*registry_);
  auto& durations = prometheus::BuildHistogram()
                        .Name("korvo_poll_duration_seconds")
                        .Help("How long the status polls of the router took.")
                        .Register(*registry_);
  for (const RouterPoller* router : routers) {
    std::string name = LabelValue(router->config().name);
    RouterSeries series;
    // All result counters are created up front, so a result that has not happened yet is exported
    // as 0 instead of being absent.
    for (size_t result = 0; result < series.polls.size(); ++result) {
      series.polls[result] = &polls.Add({{"router", name}, {"result", std::to_string(result)}});
    }
    series.duration = &durations.Add({{"router", name}}, kDurationBuckets);
    // Series are stored in the order of the routers passed in; OnPoll's index relies on it.
    series_.push_back(series);
  }
  // Moved only now, since the loop above still reads the list.
  state_ = std::make_shared<StateCollector>(std::move(routers));
}

MetricsExporter::~MetricsExporter() {
  // Without a successful Listen there is no server to stop.
  if (!exposer_) return;
  // civetweb's listener looks at its stop flag only between waits of up to two seconds, or
  // when a connection comes: knock until it has stopped, so serve ends at once.
  std::atomic<bool> stopped{false};
  std::thread knocker([&] {
    while (!stopped.load()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      Knock(address_, port_);
    }
  });
  // Blocks until civetweb's threads have ended, which is why the knocking needs a thread of its
  // own. The flag is set only afterwards, and the join comes before address_ and port_, which the
  // knocker reads, are destroyed.
  exposer_.reset();
  stopped = true;
  knocker.join();
}

bool MetricsExporter::Listen(const ListenAddress& address, std::string* error) {
  CivetCallbacks callbacks;
  callbacks.begin_request = AnswerIndex;
  // The Exposer constructor throws when civetweb cannot start, for example on a port already in
  // use. exposer_ then stays as it was, and the caller gets false and the message.
  try {
    // A scraper that stops reading must not hold a worker for ever.
    exposer_ = std::make_unique<prometheus::Exposer>(
        std::vector<std::string>{"listening_ports", address.CivetForm(), "num_threads", "2",
                                 "request_timeout_ms", "10000"},
        &callbacks);
  } catch (const std::exception& e) {
    *error = "cannot listen on " + address.CivetForm() + ": " + e.what();
    return false;
  }
  // The exposer keeps only weak pointers to what is registered; registry_ and state_ must stay
  // members for the metrics to keep appearing.
  exposer_->RegisterCollectable(registry_);
  exposer_->RegisterCollectable(state_);
  std::vector<int> ports = exposer_->GetListeningPorts();
  // The port is asked of the server, not taken from the address: if port 0 was requested, the
  // system picked the real one. The destructor knocks on this port.
  port_ = ports.empty() ? 0 : static_cast<uint16_t>(ports.front());
  address_ = address;
  return true;
}

std::string MetricsExporter::Render() const {
  std::vector<prometheus::MetricFamily> families = registry_->Collect();
  for (auto& family : state_->Collect()) families.push_back(std::move(family));
  return prometheus::TextSerializer().Serialize(families);
}

// An index past the known routers is ignored. A result outside the counter array adds to no
// counter, yet its duration is still observed, so the histogram's count can exceed the sum of the
// counters.
void MetricsExporter::OnPoll(size_t router, const PollOutcome& outcome) {
  if (router >= series_.size()) return;
  RouterSeries& series = series_[router];
  size_t result = static_cast<size_t>(outcome.result);
  if (result < series.polls.size()) series.polls[result]->Increment();
  // Converted to seconds as a fraction: a poll of 250 ms is observed as 0.25 and falls in the
  // bucket with that upper bound.
  series.duration->Observe(std::chrono::duration<double>(outcome.duration).count());
}

}  // namespace korvo
