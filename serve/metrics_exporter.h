// /metrics for Prometheus, through prometheus-cpp: its registry holds the poll counters and
// the poll duration histogram, a collectable of ours turns the routers' latest polls into
// gauges at each scrape, and its pull exposer (civetweb) serves both.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "command_line/serve_options.h"
#include "serve/router_poller.h"

namespace prometheus {
class Counter;
class Exposer;
class Histogram;
class Registry;
}  // namespace prometheus

namespace korvo {

class MetricsExporter : public PollListener {
 public:
  // `routers` outlive the exporter.
  explicit MetricsExporter(std::vector<const RouterPoller*> routers);
  ~MetricsExporter() override;
  MetricsExporter(const MetricsExporter&) = delete;
  MetricsExporter& operator=(const MetricsExporter&) = delete;

  // Starts serving /metrics and the page at /. False, with the reason, when it cannot.
  bool Listen(const ListenAddress& address, std::string* error);
  // The port listened on (the kernel's pick for port 0); 0 before Listen.
  uint16_t port() const { return port_; }
  // The exposition text as a scrape would get it (for tests and checks).
  std::string Render() const;

  void OnPoll(size_t router, const PollOutcome& outcome) override;

 private:
  class StateCollector;
  struct RouterSeries {
    std::array<prometheus::Counter*, 8> polls{};
    prometheus::Histogram* duration = nullptr;
  };

  std::shared_ptr<prometheus::Registry> registry_;
  std::shared_ptr<StateCollector> state_;
  std::vector<RouterSeries> series_;
  std::unique_ptr<prometheus::Exposer> exposer_;
  ListenAddress address_;
  uint16_t port_ = 0;
};

// The page at /: what this is, a link to /metrics.
std::string IndexPage();

}  // namespace korvo
