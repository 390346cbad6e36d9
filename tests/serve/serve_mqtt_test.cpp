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

// SetUp builds routers_ in this order, so routers_[0] is shop-1, routers_[1] shop-2 and
// routers_[2] van; the tests index by number and depend on it.
const char* const kNames[] = {"shop-1", "shop-2", "van"};

// Fixture with a broker and three simulated routers in one temporary folder. Results are read from
// three places: the broker's topics through a watcher, the simulators' request logs, and serve's
// own log.
class ServeMqttTest : public testing::Test {
 protected:
  void SetUp() override {
    // A skip here, like a failed ASSERT below, ends SetUp, and googletest then leaves out the test
    // body, so no test meets a null broker_.
    if (test::FindProgram("mosquitto").empty()) {
      GTEST_SKIP() << "mosquitto (Debian package mosquitto) is not installed";
    }
    broker_ = std::make_unique<test::Broker>(folder_);
    ASSERT_TRUE(broker_->started()) << test::ReadText(folder_.path() + "/mosquitto-1.log");
    std::string data = test::ServeProgram::DataHome(folder_);
    for (const char* name : kNames) {
      routers_.push_back(test::MakeRouter(folder_.path(), data, name));
    }
    // The state is read, changed and set back whole, so the simulator's other values stay. The
    // discovery test expects these two as battery_percent -1 and connection_type 1.
    sim::RouterState van = routers_[2].simulator->state();
    van.charging = true;
    van.connectionType = 1;
    routers_[2].simulator->SetState(van);
  }

  // --settings comes once per router and before the word serve; extra lands after it, among
  // serve's own options. The port is read at the call, so the broker must exist by then.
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
    // WaitFor looks at the newest message held for a topic, so one that came before the call
    // counts at once. Each of the six waits has its own 20 seconds, which at worst makes about two
    // minutes.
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

  // Counts since the simulator's last ClearRequests. The space after the path closes the match, so
  // counting /a leaves out a POST to /ab.
  static int Posts(const sim::RouterSimulator& sim, const std::string& path) {
    int posts = 0;
    for (const std::string& request : sim.requests()) {
      posts += request.starts_with("POST " + path + " ");
    }
    return posts;
  }

  // Members are destroyed in reverse order: routers and broker go first and the folder last, so it
  // outlives what uses its files.
  test::TempFolder folder_;
  std::unique_ptr<test::Broker> broker_;
  std::vector<test::SimulatedRouter> routers_;
};

TEST_F(ServeMqttTest, DiscoveryStatesAndTheLastWill) {
  test::ServeProgram serve(folder_, Args({}));
  // Stays connected for the whole test, since the last will has to reach a subscriber that was
  // there when serve died.
  test::MqttWatcher live(broker_->port());
  ASSERT_TRUE(live.connected());
  ASSERT_TRUE(AllPublished(live)) << serve.Log();

  // A subscriber that comes later finds everything retained.
  test::MqttWatcher late(broker_->port());
  // The broker sets the retain flag on what it sends for a new subscription and clears it on
  // messages forwarded to an existing one, so the flag is read from late and not from live.
  ASSERT_TRUE(AllPublished(late)) << serve.Log();
  std::map<std::string, Message> all = late.All();
  for (const char* name : kNames) {
    std::string base = std::string("korvo/") + name;
    EXPECT_TRUE(all[base + "/availability"].retained) << name;
    EXPECT_TRUE(all[base + "/state"].retained) << name;
  }
  std::set<std::string> devices;
  int configs = 0;
  // Seven configs per router make 21, and the set folds their device identifiers to three: the
  // configs of one router share one device.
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
  // The value depends on the clock, so just the length is checked; the form YYYY-MM-DDTHH:MM:SSZ
  // has 20 characters.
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
  // A death by signal is reported as 128 plus its number, here 128 + 9 = 137. SIGKILL cannot be
  // caught, so serve had no chance to publish offline itself.
  ASSERT_EQ(serve.child().Wait(seconds(10)), 128 + SIGKILL);
  for (const char* name : kNames) {
    EXPECT_TRUE(
        live.WaitFor(std::string("korvo/") + name + "/availability", IsOffline, seconds(10)))
        << name;
  }
  // A fresh subscriber checks that the will was also retained, so a client that connects after the
  // death still learns that the routers are offline.
  test::MqttWatcher after(broker_->port());
  for (const char* name : kNames) {
    EXPECT_TRUE(after.WaitFor(
        std::string("korvo/") + name + "/availability",
        [](const Message& m) { return IsOffline(m) && m.retained; }, seconds(10)))
        << name;
  }
}

TEST_F(ServeMqttTest, RebootButtonWithAllowCommands) {
  // The prefix has a slash on purpose: the discovery topic gives the device a single level, so
  // home/korvo and shop-2 become home_korvo_shop-2, while the command topic keeps
  // home/korvo/shop-2.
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
  // A press that is not retained is lost if serve's subscription is not in place yet, so it is
  // repeated, with up to a second after each try for the POST to arrive. Several may get through,
  // hence the check for more than 0.
  ASSERT_TRUE(test::WaitFor(
      [&] {
        watcher.Publish(command, config->Text("payload_press"));
        return test::WaitFor(
            [&] { return Posts(*routers_[1].simulator, "/index.cgi/info_btn_reboot") > 0; },
            milliseconds(1000));
      },
      seconds(10)))
      << serve.Log();
  // The simulator sees the POST before serve has logged its outcome, so the log line gets a wait
  // of its own.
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
  // serve has to be gone before the retained press is published: a running subscriber would get it
  // with the retain flag clear, just like a fresh press.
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
  // The log line shows that the press did arrive, so a count of 0 means it was held back and is
  // not merely late.
  EXPECT_EQ(Posts(*routers_[0].simulator, "/index.cgi/info_btn_reboot"), 0);
  watcher.Publish("home/korvo/shop-1/command/reboot", "", true);  // clears the retained press
}

TEST_F(ServeMqttTest, SigtermPublishesOfflineAtOnceEvenWithARouterInACall) {
  test::ServeProgram serve(folder_, Args({}));
  test::MqttWatcher watcher(broker_->port());
  ASSERT_TRUE(AllPublished(watcher)) << serve.Log();
  // One router stops answering: its poll hangs in a 3-second receive time-out.
  routers_[1].simulator->SetFault(sim::Fault::Silent);
  // Requests from before the fault can satisfy this first wait. The log is then cleared and
  // another request awaited, so that a poll of the silent router is under way at SIGTERM.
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
  // A broker discards the last will on a clean disconnect, so an orderly stop has to publish
  // offline for each router itself.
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
    // This watcher gets its own block because a watcher keeps what it received: used after the
    // restart, it would still hold the old messages and AllPublished would succeed at once.
    test::MqttWatcher watcher(broker_->port());
    ASSERT_TRUE(AllPublished(watcher)) << serve.Log();
  }
  // The broker keeps nothing on disk: after a restart only serve can bring the topics back.
  ASSERT_TRUE(broker_->Restart());
  // Restart launches on the same port, so the address that serve was started with still holds.
  test::MqttWatcher watcher(broker_->port());
  ASSERT_TRUE(watcher.connected());
  EXPECT_TRUE(AllPublished(watcher)) << serve.Log();
  // A new subscription again, so the retain flag shows that the discovery config, too, was sent
  // anew and kept by the broker.
  test::MqttWatcher late(broker_->port());
  EXPECT_TRUE(late.WaitFor(
      "homeassistant/sensor/korvo_van/battery/config", [](const Message& m) { return m.retained; },
      seconds(5)));
  EXPECT_NE(serve.Log().find("reconnected to the MQTT broker"), std::string::npos) << serve.Log();
}

// TLS with a CA of the test's own and a user with a password from a file, as mosquitto's
// clients take them; the watcher reads on a plain listener of the same broker.
TEST_F(ServeMqttTest, TlsAndAPasswordFromAFile) {
  std::string openssl = test::FindProgram("openssl");
  std::string passwd = test::FindProgram("mosquitto_passwd");
  if (openssl.empty() || passwd.empty()) GTEST_SKIP() << "openssl or mosquitto_passwd missing";
  const std::string dir = folder_.path() + "/tls";
  // The client connects to an IP address, and this entry puts that address into the server's
  // certificate for the host check.
  test::WriteText(dir + "/ext.cnf", "subjectAltName=IP:127.0.0.1\n");
  // Later steps read what earlier ones wrote: the CA's key and certificate, the server's key and
  // request, then the request signed by the CA. -nodes leaves the keys unencrypted, so nothing
  // asks for a passphrase.
  const std::vector<std::vector<std::string>> steps = {
      {openssl, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
       "-nodes", "-keyout", dir + "/ca.key", "-out", dir + "/ca.pem", "-days", "2", "-subj",
       "/CN=Korvo test CA"},
      {openssl, "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
       "-keyout", dir + "/server.key", "-out", dir + "/server.csr", "-subj", "/CN=127.0.0.1"},
      {openssl, "x509", "-req", "-in", dir + "/server.csr", "-CA", dir + "/ca.pem", "-CAkey",
       dir + "/ca.key", "-CAcreateserial", "-out", dir + "/server.pem", "-days", "2", "-extfile",
       dir + "/ext.cnf"},
      {passwd, "-c", "-b", dir + "/passwd", "korvo", "s3cret pw"},
  };
  for (const auto& step : steps) {
    test::Child child(step, {"HOME=" + folder_.path()}, dir + "/step.out", dir + "/step.log");
    ASSERT_EQ(child.Wait(seconds(30)), 0) << step[1] << ": " << test::ReadText(dir + "/step.log");
  }
  // The line end is not part of the password given to mosquitto_passwd, so the login below works
  // only if serve drops it; the blank inside must stay.
  test::WriteText(dir + "/password", "s3cret pw\n");
  test::WriteText(dir + "/wrong", "not it\n");

  uint16_t tlsPort = test::FreeLoopbackPort();
  // The old broker goes first, because both use the folder's mosquitto.conf and number their logs
  // from 1.
  broker_.reset();
  // These lines follow the plain listener in the config. per_listener_settings keeps the password
  // rule to the TLS port, so port() still leads to the anonymous listener.
  broker_ = std::make_unique<test::Broker>(
      folder_, "listener " + std::to_string(tlsPort) + " 127.0.0.1\ncafile " + dir +
                   "/ca.pem\ncertfile " + dir + "/server.pem\nkeyfile " + dir +
                   "/server.key\npassword_file " + dir + "/passwd\nallow_anonymous false\n");
  ASSERT_TRUE(broker_->started());
  std::vector<std::string> tls = {"--settings",
                                  routers_[0].settingsPath,
                                  "serve",
                                  "--mqtt",
                                  "127.0.0.1:" + std::to_string(tlsPort),
                                  "--mqtt-cafile",
                                  dir + "/ca.pem",
                                  "--mqtt-user",
                                  "korvo"};

  std::vector<std::string> right = tls;
  right.insert(right.end(), {"--mqtt-password-file", dir + "/password"});
  test::ServeProgram serve(folder_, right);
  test::MqttWatcher watcher(broker_->port());
  EXPECT_TRUE(watcher.WaitFor("korvo/shop-1/availability", IsOnline, seconds(20))) << serve.Log();
  EXPECT_TRUE(watcher.WaitFor(
      "korvo/shop-1/state", [](const Message&) { return true; }, seconds(20)));

  std::vector<std::string> wrong = tls;
  // The prefix tells the two processes apart: serve goes on publishing under korvo/ on the same
  // broker, while nothing may turn up under wrong/.
  wrong.insert(wrong.end(), {"--mqtt-password-file", dir + "/wrong", "--topic-prefix", "wrong"});
  test::ServeProgram refused(folder_, wrong, "refused");
  EXPECT_TRUE(test::WaitFor(
      [&] { return refused.Log().find("refused the connection") != std::string::npos; },
      seconds(20)))
      << refused.Log();
  for (const auto& [topic, message] : watcher.All()) {
    EXPECT_FALSE(topic.starts_with("wrong/")) << topic;
  }

  // Nothing listening: libmosquitto would spin on the refused TLS connection; serve notices,
  // waits and tries again, and still stops at once.
  std::vector<std::string> nobody = right;
  // Index 4 is the value after --mqtt in tls, which right was copied from; an argument put in
  // front of it would shift it.
  nobody[4] = "127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
  test::ServeProgram alone(folder_, nobody, "alone");
  EXPECT_TRUE(test::WaitFor(
      [&] { return alone.Log().find("cannot be reached") != std::string::npos; }, seconds(20)))
      << alone.Log();
  alone.child().Signal(SIGTERM);
  EXPECT_EQ(alone.child().Wait(seconds(5)), 0);
  EXPECT_NE(alone.Log().find("stopped"), std::string::npos) << alone.Log();
}

}  // namespace
}  // namespace korvo
