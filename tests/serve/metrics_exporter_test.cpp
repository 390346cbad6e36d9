// /metrics and / served by prometheus-cpp's exposer on a port the kernel picks, from the
// latest polls of a router simulator.
#include <gtest/gtest.h>

#include <mutex>

#include "router/router_client.h"
#include "serve/metrics_exporter.h"
#include "serve/support/servers.h"
#include "tools/router-sim/router_simulator.h"

namespace korvo {
namespace {

using std::chrono::seconds;

// Wires one simulator, one poller and one exporter together. SetUp leaves the poller unstarted, so
// a test can scrape the state before the first poll and then call Start itself.
class MetricsExporterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.Start());
    sim::RouterState state = sim_.state();
    state.adminPassword = "Adm1n";
    sim_.SetState(state);
    RouterConfig config;
    config.name = "shop";
    config.id = "shop";
    config.settings.connect_domain = sim_.hostText();
    config.settings.router_host = sim_.hostText();
    config.settings.connect_user = "quiet-fawn";
    config.settings.connect_pass = "quiet-fawn";
    config.period = std::chrono::milliseconds(1000);
    auto client = std::make_unique<RouterClient>(sim_.hostText(), sim_.hostText());
    client->UseOwnGate();
    poller_ = std::make_unique<RouterPoller>(0, config, std::move(client), log_);
    exporter_ = std::make_unique<MetricsExporter>(std::vector<const RouterPoller*>{poller_.get()});
    std::string error;
    ASSERT_TRUE(exporter_->Listen(ListenAddress{"127.0.0.1", false, 0}, &error)) << error;
    // Listen was given port 0, so the requests need the port that was really bound.
    ASSERT_NE(exporter_->port(), 0);
    // Registered while the polling thread is not yet running, so the exporter hears of the first
    // poll too.
    poller_->AddListener(exporter_.get());
  }

  void TearDown() override {
    // The polling thread tells the exporter of polls and the exporter's scrapes read the
    // poller: the thread ends first, then the exporter goes, then the poller.
    if (poller_ != nullptr) {
      poller_->RequestStop();
      // WaitEnded takes a deadline, and one second may pass before a poll in progress ends. The
      // loop repeats until the thread is really gone, because the resets below rely on that.
      while (!poller_->WaitEnded(std::chrono::steady_clock::now() + std::chrono::seconds(1))) {
      }
    }
    exporter_.reset();
    poller_.reset();
  }

  sim::RouterSimulator sim_;
  mutable std::mutex logMutex_;
  std::string logText_;
  // The polling thread writes log lines, hence the mutex. log_ is declared after the mutex and
  // text its lambda uses and before the poller that is given it, so it is destroyed between them.
  ServeLog log_{[this](const std::string& line) {
    std::lock_guard<std::mutex> hold(logMutex_);
    logText_ += line;
  }};
  std::unique_ptr<RouterPoller> poller_;
  std::unique_ptr<MetricsExporter> exporter_;
};

TEST_F(MetricsExporterTest, ScrapesReadTheLatestPollsOnly) {
  // Before the first poll: counters at zero, no router state.
  test::HttpAnswer before = test::HttpGet(exporter_->port(), "/metrics");
  ASSERT_EQ(before.status, 200);
  // The counter series exists at 0 before anything was counted, while korvo_up must be absent
  // rather than 0, which would read as a failed poll.
  EXPECT_NE(before.body.find("korvo_polls_total{result=\"0\",router=\"shop\"} 0"),
            std::string::npos)
      << before.body;
  EXPECT_EQ(before.body.find("korvo_up"), std::string::npos) << before.body;

  poller_->Start();
  ASSERT_TRUE(test::WaitFor([&] { return poller_->Snapshot().polled; }, seconds(10)));
  // Taken after the first poll has ended, as a baseline for the scrapes. From a baseline of n,
  // five scrapes that each polled the router would reach at least n + 5 and break the n + 1 limit
  // below.
  size_t requests = sim_.requests().size();
  for (int i = 0; i < 5; ++i) {
    test::HttpAnswer answer = test::HttpGet(exporter_->port(), "/metrics");
    ASSERT_EQ(answer.status, 200);
    EXPECT_NE(answer.headers.find("text/plain"), std::string::npos) << answer.headers;
    EXPECT_NE(answer.body.find("korvo_up{router=\"shop\"} 1"), std::string::npos);
    EXPECT_NE(answer.body.find("korvo_battery_percent{router=\"shop\"} 80"), std::string::npos);
    EXPECT_NE(answer.body.find("process_resident_memory_bytes "), std::string::npos);
  }
  // Five scrapes in well under the poll period: at most the one poll that fell due.
  EXPECT_LE(sim_.requests().size(), requests + 1) << "a scrape must not poll the router";
}

TEST_F(MetricsExporterTest, IndexPageLinksTheMetrics) {
  test::HttpAnswer index = test::HttpGet(exporter_->port(), "/");
  ASSERT_EQ(index.status, 200);
  EXPECT_NE(index.headers.find("Content-Type: text/html"), std::string::npos) << index.headers;
  EXPECT_NE(index.body.find("<a href=\"/metrics\">"), std::string::npos) << index.body;
  EXPECT_EQ(index.body, IndexPage());
  // Paths other than the two served get 404, even the usual file name of an index page.
  EXPECT_EQ(test::HttpGet(exporter_->port(), "/nothing").status, 404);
  EXPECT_EQ(test::HttpGet(exporter_->port(), "/index.html").status, 404);
}

// The fixture's exporter already holds the port, so a second one on the same address must fail,
// and its error must name the host and port it tried.
TEST_F(MetricsExporterTest, AnAddressInUseIsReported) {
  MetricsExporter second({poller_.get()});
  std::string error;
  EXPECT_FALSE(second.Listen(ListenAddress{"127.0.0.1", false, exporter_->port()}, &error));
  EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(exporter_->port())),
            std::string::npos)
      << error;
}

}  // namespace
}  // namespace korvo
