// korvo-wimax serve against a real mosquitto on a loopback port: Home Assistant discovery,
// the retained states of three routers, the last will after SIGKILL, offline after SIGTERM,
// the broker coming back, and a reboot button reaching the router only with
// --allow-commands.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "serve/support/json.h"
#include "serve/support/mqtt_watcher.h"
#include "serve/support/servers.h"

namespace korvo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::Json;
using test::Message;

const char* const kNames[] = {"shop-1", "shop-2", "van"};

class ServeMqttTest : public testing::Test {
 protected:
  void SetUp() override {
    if (test::FindProgram("mosquitto").empty()) {
      GTEST_SKIP() << "mosquitto (Debian package mosquitto) is not installed";
    }
    broker_ = std::make_unique<test::Broker>(folder_);
    ASSERT_TRUE(broker_->started()) << test::ReadText(folder_.path() + "/mosquitto-1.log");
    std::string data = test::ServeProgram::DataHome(folder_);
    for (const char* name : kNames) {
      routers_.push_back(test::MakeRouter(folder_.path(), data, name));
    }
    sim::RouterState van = routers_[2].simulator->state();
    van.charging = true;
    van.connectionType = 1;
    routers_[2].simulator->SetState(van);
  }

  std::vector<std::string> Args(const std::vector<std::string>& extra) {
    std::vector<std::string> args;
    for (const auto& router : routers_) {
      args.push_back("--settings");
      args.push_back(router.settingsPath);
    }
    args.push_back("serve");
    args.push_back("--mqtt");
    args.push_back("127.0.0.1:" + std::to_string(broker_->port()));
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }

  static bool IsOnline(const Message& m) { return m.payload == "online"; }
  static bool IsOffline(const Message& m) { return m.payload == "offline"; }

  // Every router's availability online and a state with `result` 0.
  bool AllPublished(const test::MqttWatcher& watcher) {
    for (const char* name : kNames) {
      std::string base = std::string("korvo/") + name;
      if (!watcher.WaitFor(base + "/availability", IsOnline, seconds(20))) return false;
      if (!watcher.WaitFor(
              base + "/state",
              [](const Message& m) {
                auto json = Json::Parse(m.payload);
                return json && json->Has("result") && json->Get("result")->number == 0;
              },
              seconds(20))) {
        return false;
      }
    }
    return true;
  }

  static int Posts(const sim::RouterSimulator& sim, const std::string& path) {
    int posts = 0;
    for (const std::string& request : sim.requests()) {
      posts += request.starts_with("POST " + path + " ");
    }
    return posts;
  }

  test::TempFolder folder_;
  std::unique_ptr<test::Broker> broker_;
  std::vector<test::SimulatedRouter> routers_;
};

TEST_F(ServeMqttTest, DiscoveryStatesAndTheLastWill) {
  test::ServeProgram serve(folder_, Args({}));
  test::MqttWatcher live(broker_->port());
  ASSERT_TRUE(live.connected());
  ASSERT_TRUE(AllPublished(live)) << serve.Log();

  // A subscriber that comes later finds everything retained.
  test::MqttWatcher late(broker_->port());
  ASSERT_TRUE(AllPublished(late)) << serve.Log();
  std::map<std::string, Message> all = late.All();
  for (const char* name : kNames) {
    std::string base = std::string("korvo/") + name;
    EXPECT_TRUE(all[base + "/availability"].retained) << name;
    EXPECT_TRUE(all[base + "/state"].retained) << name;
  }
  std::set<std::string> devices;
  int configs = 0;
  for (const auto& [topic, message] : all) {
    if (!topic.starts_with("homeassistant/")) continue;
    SCOPED_TRACE(topic);
    EXPECT_TRUE(message.retained);
    EXPECT_FALSE(topic.starts_with("homeassistant/button/")) << "no buttons without commands";
    auto config = Json::Parse(message.payload);
    ASSERT_TRUE(config) << message.payload;
    devices.insert(config->Get("device")->Get("identifiers")->items[0].text);
    ++configs;
  }
  EXPECT_EQ(configs, 3 * 7);
  EXPECT_EQ(devices, (std::set<std::string>{"korvo_shop-1", "korvo_shop-2", "korvo_van"}));
  auto battery = Json::Parse(all["homeassistant/sensor/korvo_shop-1/battery/config"].payload);
  ASSERT_TRUE(battery);
  EXPECT_EQ(battery->Text("device_class"), "battery");
  EXPECT_EQ(battery->Text("unit_of_measurement"), "%");

  // The states are status --json's values with a time.
  auto shop = Json::Parse(all["korvo/shop-1/state"].payload);
  ASSERT_TRUE(shop);
  EXPECT_EQ(shop->Get("battery_percent")->number, 80);
  EXPECT_EQ(shop->Text("firmware_version"), "2.3.1");
  EXPECT_EQ(shop->Text("time").size(), 20u) << shop->Text("time");
  auto van = Json::Parse(all["korvo/van/state"].payload);
  ASSERT_TRUE(van);
  EXPECT_EQ(van->Get("battery_percent")->number, -1) << "charging";
  EXPECT_EQ(van->Get("connection_type")->number, 1);

  // Without --allow-commands a press reaches no router: nothing subscribes to it.
  routers_[0].simulator->ClearRequests();
  ASSERT_TRUE(live.Publish("korvo/shop-1/command/reboot", "PRESS"));
  std::this_thread::sleep_for(milliseconds(1500));  // more than a poll: room for a mistake
  EXPECT_EQ(Posts(*routers_[0].simulator, "/index.cgi/info_btn_reboot"), 0);
  EXPECT_EQ(serve.Log().find("reboot"), std::string::npos) << serve.Log();

  // Killed outright: the broker says offline for each router (the last will).
  serve.child().Signal(SIGKILL);
  ASSERT_EQ(serve.child().Wait(seconds(10)), 128 + SIGKILL);
  for (const char* name : kNames) {
    EXPECT_TRUE(
        live.WaitFor(std::string("korvo/") + name + "/availability", IsOffline, seconds(10)))
        << name;
  }
  test::MqttWatcher after(broker_->port());
  for (const char* name : kNames) {
    EXPECT_TRUE(after.WaitFor(
        std::string("korvo/") + name + "/availability",
        [](const Message& m) { return IsOffline(m) && m.retained; }, seconds(10)))
        << name;
  }
}

TEST_F(ServeMqttTest, RebootButtonWithAllowCommands) {
  test::ServeProgram serve(folder_, Args({"--allow-commands", "--topic-prefix", "home/korvo"}));
  test::MqttWatcher watcher(broker_->port());
  ASSERT_TRUE(watcher.WaitFor(
      "homeassistant/button/home_korvo_shop-2/reboot/config",
      [](const Message& m) { return !m.payload.empty(); }, seconds(20)))
      << serve.Log();
  auto config =
      Json::Parse(watcher.Last("homeassistant/button/home_korvo_shop-2/reboot/config")->payload);
  ASSERT_TRUE(config);
  std::string command = config->Text("command_topic");
  ASSERT_EQ(command, "home/korvo/shop-2/command/reboot");
  ASSERT_TRUE(watcher.WaitFor("home/korvo/shop-2/availability", IsOnline, seconds(20)));
  // Subscribed once online; give the subscription a moment to be in place.
  ASSERT_TRUE(test::WaitFor(
      [&] { return serve.Log().find("commands allowed") != std::string::npos; }, seconds(5)));

  for (auto& router : routers_) router.simulator->ClearRequests();
  ASSERT_TRUE(test::WaitFor(
      [&] {
        watcher.Publish(command, config->Text("payload_press"));
        return test::WaitFor(
            [&] { return Posts(*routers_[1].simulator, "/index.cgi/info_btn_reboot") > 0; },
            milliseconds(1000));
      },
      seconds(10)))
      << serve.Log();
  EXPECT_TRUE(test::WaitFor(
      [&] {
        return serve.Log().find("shop-2: reboot (asked over MQTT): done") != std::string::npos;
      },
      seconds(10)))
      << serve.Log();
  // The other routers got nothing; the press was logged.
  EXPECT_EQ(Posts(*routers_[0].simulator, "/index.cgi/info_btn_reboot"), 0);
  EXPECT_EQ(Posts(*routers_[2].simulator, "/index.cgi/info_btn_reboot"), 0);

  // A press kept by the broker is an old one: a later start must not reboot again.
  serve.child().Signal(SIGTERM);
  ASSERT_EQ(serve.child().Wait(seconds(5)), 0) << serve.Log();
  routers_[0].simulator->ClearRequests();
  watcher.Publish("home/korvo/shop-1/command/reboot", "PRESS", true);
  test::ServeProgram again(folder_, Args({"--allow-commands", "--topic-prefix", "home/korvo"}),
                           "again");
  ASSERT_TRUE(test::WaitFor(
      [&] {
        return again.Log().find("shop-1: reboot ignored: a retained message") != std::string::npos;
      },
      seconds(20)))
      << again.Log();
  EXPECT_EQ(Posts(*routers_[0].simulator, "/index.cgi/info_btn_reboot"), 0);
  watcher.Publish("home/korvo/shop-1/command/reboot", "", true);  // clears the retained press
}

TEST_F(ServeMqttTest, SigtermPublishesOfflineAtOnceEvenWithARouterInACall) {
  test::ServeProgram serve(folder_, Args({}));
  test::MqttWatcher watcher(broker_->port());
  ASSERT_TRUE(AllPublished(watcher)) << serve.Log();
  // One router stops answering: its poll hangs in a 3-second receive time-out.
  routers_[1].simulator->SetFault(sim::Fault::Silent);
  ASSERT_TRUE(
      test::WaitFor([&] { return routers_[1].simulator->requests().size() > 0; }, seconds(5)));
  routers_[1].simulator->ClearRequests();
  ASSERT_TRUE(
      test::WaitFor([&] { return routers_[1].simulator->requests().size() > 0; }, seconds(5)));

  auto start = std::chrono::steady_clock::now();
  serve.child().Signal(SIGTERM);
  std::optional<int> status = serve.child().Wait(seconds(10));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(status, 0) << serve.Log();
  // Well before the hung call's time-out would have let it end.
  EXPECT_LT(took, milliseconds(2500));
  for (const char* name : kNames) {
    EXPECT_TRUE(watcher.WaitFor(
        std::string("korvo/") + name + "/availability",
        [](const Message& m) { return IsOffline(m); }, seconds(5)))
        << name;
  }
  routers_[1].simulator->Stop();
}

TEST_F(ServeMqttTest, BrokerComingBackGetsEverythingAgain) {
  test::ServeProgram serve(folder_, Args({}));
  {
    test::MqttWatcher watcher(broker_->port());
    ASSERT_TRUE(AllPublished(watcher)) << serve.Log();
  }
  // The broker keeps nothing on disk: after a restart only serve can bring the topics back.
  ASSERT_TRUE(broker_->Restart());
  test::MqttWatcher watcher(broker_->port());
  ASSERT_TRUE(watcher.connected());
  EXPECT_TRUE(AllPublished(watcher)) << serve.Log();
  test::MqttWatcher late(broker_->port());
  EXPECT_TRUE(late.WaitFor(
      "homeassistant/sensor/korvo_van/battery/config", [](const Message& m) { return m.retained; },
      seconds(5)));
  EXPECT_NE(serve.Log().find("reconnected to the MQTT broker"), std::string::npos) << serve.Log();
}

}  // namespace
}  // namespace korvo
