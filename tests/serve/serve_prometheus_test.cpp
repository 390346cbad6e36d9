// korvo-wimax serve scraped by a real Prometheus every second on loopback, with three
// simulated routers: one in demo mode, one that stops answering, one charging. What
// Prometheus stored is read back through its HTTP API. Also: promtool on the raw exposition
// and on the alert rules.
#include <gtest/gtest.h>
#include <signal.h>

#include <map>

#include "serve/support/json.h"
#include "serve/support/servers.h"

namespace korvo {
namespace {

using std::chrono::seconds;
using test::Json;

// The value of each series of an instant query's answer, by its router label.
std::map<std::string, double> QueryByRouter(uint16_t port, const std::string& query) {
  std::map<std::string, double> values;
  test::HttpAnswer answer = test::HttpGet(port, "/api/v1/query?query=" + test::UrlEncode(query));
  auto json = Json::Parse(answer.body);
  if (answer.status != 200 || !json || json->Text("status") != "success") return values;
  for (const Json& series : json->Get("data")->Get("result")->items) {
    const Json* value = series.Get("value");
    if (value == nullptr || value->items.size() != 2) continue;
    values[series.Get("metric")->Text("router")] = std::stod(value->items[1].text);
  }
  return values;
}

class ServePrometheusTest : public testing::Test {
 protected:
  void SetUp() override {
    prometheus_ = test::FindProgram("prometheus");
    promtool_ = test::FindProgram("promtool");
    if (prometheus_.empty() || promtool_.empty()) {
      GTEST_SKIP() << "prometheus and promtool (Debian package prometheus) are not installed";
    }
  }

  std::string prometheus_;
  std::string promtool_;
  test::TempFolder folder_;
};

TEST_F(ServePrometheusTest, ThreeRoutersAsPrometheusStoresThem) {
  std::string data = test::ServeProgram::DataHome(folder_);
  sim::SimulatorOptions demoOptions;
  demoOptions.demo = true;
  test::SimulatedRouter demo = test::MakeRouter(folder_.path(), data, "demo", demoOptions);
  test::SimulatedRouter dying = test::MakeRouter(folder_.path(), data, "dying");
  test::SimulatedRouter charging = test::MakeRouter(folder_.path(), data, "charging");
  sim::RouterState state = charging.simulator->state();
  state.charging = true;
  charging.simulator->SetState(state);

  test::ServeProgram serve(
      folder_, {"--settings", demo.settingsPath, "--settings", dying.settingsPath, "--settings",
                charging.settingsPath, "serve", "--metrics", "127.0.0.1:0"});
  std::optional<uint16_t> metrics = serve.MetricsPort(seconds(20));
  ASSERT_TRUE(metrics) << serve.Log();

  test::WriteText(folder_.path() + "/prometheus.yml",
                  "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
                  "scrape_configs:\n  - job_name: korvo\n    static_configs:\n"
                  "      - targets: ['127.0.0.1:" +
                      std::to_string(*metrics) + "']\n");
  test::Child prometheus({prometheus_, "--config.file=" + folder_.path() + "/prometheus.yml",
                          "--storage.tsdb.path=" + folder_.path() + "/tsdb",
                          "--web.listen-address=127.0.0.1:0", "--log.level=warn"},
                         {"HOME=" + folder_.path()}, folder_.path() + "/prometheus.out",
                         folder_.path() + "/prometheus.log");
  ASSERT_TRUE(prometheus.started());
  uint16_t api = 0;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        std::vector<uint16_t> ports = test::ListeningPorts(prometheus.pid());
        if (!ports.empty()) api = ports.front();
        return api != 0 || !prometheus.Running();
      },
      seconds(30)));
  ASSERT_NE(api, 0) << test::ReadText(folder_.path() + "/prometheus.log");

  // All three answer at first.
  const std::map<std::string, double> allUp{{"demo", 1}, {"dying", 1}, {"charging", 1}};
  ASSERT_TRUE(test::WaitFor([&] { return QueryByRouter(api, "korvo_up") == allUp; }, seconds(60)))
      << test::ReadText(folder_.path() + "/prometheus.log") << serve.Log();

  dying.simulator->SetFault(sim::Fault::Silent);
  const std::map<std::string, double> oneDown{{"demo", 1}, {"dying", 0}, {"charging", 1}};
  ASSERT_TRUE(test::WaitFor([&] { return QueryByRouter(api, "korvo_up") == oneDown; }, seconds(60)))
      << serve.Log();
  // A percentage only from the router that reported one: charging shows none, and the
  // router that stopped answering is no longer reported.
  std::map<std::string, double> percent;
  ASSERT_TRUE(test::WaitFor(
      [&] {
        percent = QueryByRouter(api, "korvo_battery_percent");
        return percent.size() == 1 && percent.count("demo");
      },
      seconds(30)))
      << "korvo_battery_percent has " << percent.size() << " series";
  EXPECT_GE(percent["demo"], 5);
  EXPECT_LE(percent["demo"], 100);
  EXPECT_EQ(QueryByRouter(api, "korvo_battery_charging"),
            (std::map<std::string, double>{{"demo", 0}, {"charging", 1}}));
  EXPECT_EQ(QueryByRouter(api, "korvo_polls_total{result=\"3\"} > 0").count("dying"), 1u);
  // The dead router holds up no other: both keep being polled every second, where waiting
  // for its 3-second time-outs would allow about two polls in six seconds.
  std::map<std::string, double> polls;
  EXPECT_TRUE(test::WaitFor(
      [&] {
        polls = QueryByRouter(api, "increase(korvo_polls_total{result=\"0\"}[6s])");
        return polls["demo"] >= 4 && polls["charging"] >= 4;
      },
      seconds(30)))
      << "demo " << polls["demo"] << ", charging " << polls["charging"];

  // The raw exposition passes promtool's checks.
  test::HttpAnswer raw = test::HttpGet(*metrics, "/metrics");
  ASSERT_EQ(raw.status, 200);
  test::WriteText(folder_.path() + "/raw.txt", raw.body);
  test::Child check({promtool_, "check", "metrics"}, {}, folder_.path() + "/check.out",
                    folder_.path() + "/check.log", folder_.path() + "/raw.txt");
  EXPECT_EQ(check.Wait(seconds(30)), 0) << test::ReadText(folder_.path() + "/check.out")
                                        << test::ReadText(folder_.path() + "/check.log");

  serve.child().Signal(SIGTERM);
  EXPECT_EQ(serve.child().Wait(seconds(5)), 0) << serve.Log();
  dying.simulator->Stop();
}

TEST_F(ServePrometheusTest, AlertRules) {
  std::string rules = KORVO_SOURCE_DIR "/data/prometheus/korvo-alerts.yml";
  std::string tests = KORVO_SOURCE_DIR "/tests/serve/korvo-alerts-test.yml";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{promtool_, "check", "rules", rules},
        std::vector<std::string>{promtool_, "test", "rules", tests}}) {
    test::Child promtool(args, {}, folder_.path() + "/promtool.out",
                         folder_.path() + "/promtool.log");
    EXPECT_EQ(promtool.Wait(seconds(60)), 0) << args[1] << " " << args[2] << ":\n"
                                             << test::ReadText(folder_.path() + "/promtool.out")
                                             << test::ReadText(folder_.path() + "/promtool.log");
  }
}

}  // namespace
}  // namespace korvo
