// serve's command line: the addresses it takes, the topics it accepts, and which options
// belong to it alone.
#include <gtest/gtest.h>

#include "command_line/cli_options.h"
#include "command_line/serve_options.h"

namespace korvo {
namespace {

TEST(ServeOptionsTest, MetricsAddresses) {
  struct Case {
    const char* text;
    const char* civet;  // nullptr: refused
  };
  const Case cases[] = {
      {"9871", "127.0.0.1:9871"},  // a lone port stays on loopback
      {"127.0.0.1:9871", "127.0.0.1:9871"},
      {"localhost:0", "127.0.0.1:0"},
      {"0.0.0.0:9871", "0.0.0.0:9871"},  // everywhere only when asked for
      {"192.168.1.5:80", "192.168.1.5:80"},
      {"[::1]:9871", "[::1]:9871"},
      {"router.example:9871", nullptr},  // no name lookups for the listener
      {"127.0.0.1", nullptr},
      {"127.0.0.1:65536", nullptr},
      {"127.0.0.1:-1", nullptr},
      {"127.0.0.1:98x", nullptr},
      {"::1:9871", nullptr},
      {"[::1]", nullptr},
      {"[nonsense]:1", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    auto parsed = ParseListenAddress(c.text);
    if (c.civet == nullptr) {
      EXPECT_TRUE(std::holds_alternative<OptionProblem>(parsed)) << c.text;
    } else {
      // ASSERT rather than EXPECT, because std::get on the other alternative would throw.
      ASSERT_TRUE(std::holds_alternative<ListenAddress>(parsed)) << c.text;
      EXPECT_EQ(std::get<ListenAddress>(parsed).CivetForm(), c.civet) << c.text;
    }
  }
}

// Without a port the tls argument picks the default: "broker.lan" gives 1883 in plain form and
// 8883 with TLS. Unlike the listener, a broker may be a host name, and port 0 is refused because
// there is nothing to connect to. Brackets around an IPv6 address are removed, so "[::1]:1883"
// yields the host "::1".
TEST(ServeOptionsTest, BrokerAddresses) {
  struct Case {
    const char* text;
    bool tls;
    const char* host;  // nullptr: refused
    uint16_t port;
  };
  const Case cases[] = {
      {"broker.lan", false, "broker.lan", 1883},
      {"broker.lan", true, "broker.lan", 8883},
      {"127.0.0.1:1884", false, "127.0.0.1", 1884},
      {"[::1]:1883", false, "::1", 1883},
      {"[::1]", true, "::1", 8883},
      {"broker.lan:0", false, nullptr, 0},
      {":1883", false, nullptr, 0},
      {"a:b:c", false, nullptr, 0},
      {"broker.lan:http", false, nullptr, 0},
  };
  for (const Case& c : cases) {
    auto parsed = ParseBrokerAddress(c.text, c.tls);
    if (c.host == nullptr) {
      EXPECT_TRUE(std::holds_alternative<OptionProblem>(parsed)) << c.text;
      // A refused row holds no BrokerAddress, so the checks below must not run for it.
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<BrokerAddress>(parsed)) << c.text;
    EXPECT_EQ(std::get<BrokerAddress>(parsed).host, c.host) << c.text;
    EXPECT_EQ(std::get<BrokerAddress>(parsed).port, c.port) << c.text;
  }
}

// CheckTopicPrefix reports a problem, not success: its result tests false for a usable prefix and
// true for a refused one.
TEST(ServeOptionsTest, TopicPrefixes) {
  // The last entry holds U+00A0, the first code point after the C1 controls, and so guards the
  // upper edge of that range. Its final letter is written as \x62 because a plain b would be read
  // as another digit of the hex escape before it.
  for (const char* good :
       {"korvo", "home/routers", "korvo-wimax_2", "家/ルーター", "a\xC2\xA0\x62"}) {
    EXPECT_FALSE(CheckTopicPrefix("--topic-prefix", good)) << good;
  }
  // Beside the wildcards and empty levels, what libmosquitto will not publish to: text that
  // is not UTF-8, controls (C0, DEL, C1) and noncharacters.
  for (const char* bad : {"", "korvo/#", "a/+/b", "$SYS", "/korvo", "korvo/", "a//b", "a\xFF",
                          "a\xC3", "a\x1B[31m", "tab\there", "del\x7F", "c1\xC2\x85",
                          "a\xEF\xBF\xBE", "a\xEF\xB7\x90", "a\xF0\x9F\xBF\xBF"}) {
    EXPECT_TRUE(CheckTopicPrefix("--topic-prefix", bad)) << bad;
  }
}

// Each row is a full argument list without the program name; usage tells whether parsing must end
// in a UsageError. Several refusals concern combinations, not single options: MQTT details need
// --mqtt, a password file needs a user, and a certificate needs both its key and a CA.
TEST(ServeOptionsTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool usage;
  };
  const Case cases[] = {
      {{"serve"}, false},
      {{"--settings", "a.ini", "--settings=b.ini", "serve", "--metrics", "9871"}, false},
      {{"serve", "--mqtt", "broker.lan", "--mqtt-user", "u", "--mqtt-password-file", "pw",
        "--topic-prefix=home/korvo", "--discovery-prefix", "ha", "--allow-commands"},
       false},
      {{"serve", "--mqtt", "broker.lan", "--mqtt-cafile", "ca.pem", "--mqtt-cert", "c.pem",
        "--mqtt-key", "k.pem"},
       false},
      {{"serve", "--mqtt", "broker.lan", "--mqtt-tls"}, false},
      {{"serve", "--metrics"}, true},
      {{"serve", "--metrics", "host.example:1"}, true},
      {{"serve", "--allow-commands"}, true},  // commands come only over MQTT
      {{"serve", "--mqtt-user", "u"}, true},
      {{"serve", "--mqtt", "b", "--mqtt-password-file", "pw"}, true},                   // no user
      {{"serve", "--mqtt", "b", "--mqtt-cert", "c.pem"}, true},                         // no key
      {{"serve", "--mqtt", "b", "--mqtt-cert", "c.pem", "--mqtt-key", "k.pem"}, true},  // no CA
      {{"serve", "--mqtt", "b", "--topic-prefix", "a/#"}, true},
      {{"serve", "--watch"}, true},
      {{"serve", "--json"}, true},
      {{"serve", "--yes"}, true},
      {{"status", "--metrics", "9871"}, true},
      {{"reboot", "--yes", "--allow-commands"}, true},
      {{"status", "--mqtt=broker.lan"}, true},
      {{"serve", "--mqtt-password", "secret"}, true},  // never a password on the command line
  };
  for (const Case& c : cases) {
    auto parsed = ParseCliOptions(c.args);
    std::string line;
    // The arguments are joined so that a failure shows the whole command line.
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(std::holds_alternative<UsageError>(parsed), c.usage) << line;
  }
  // --settings may stand on both sides of the command and may repeat. The paths add up in the
  // order given, rather than the last one winning.
  auto parsed = ParseCliOptions({"--settings", "a.ini", "serve", "--settings", "b.ini"});
  ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed));
  const CliOptions& options = std::get<CliOptions>(parsed);
  EXPECT_EQ(options.command, CliCommand::Serve);
  EXPECT_EQ(options.settingsPaths, (std::vector<std::string>{"a.ini", "b.ini"}));
  // None of these three was given, so they show the defaults of a bare serve.
  EXPECT_EQ(options.serve.topicPrefix, "korvo");
  EXPECT_EQ(options.serve.discoveryPrefix, "homeassistant");
  EXPECT_FALSE(options.serve.allowCommands);
}

TEST(ServeOptionsTest, HelpNamesEveryServeOption) {
  std::string help = UsageText();
  // The blank after "--mqtt " matters: without it, "--mqtt-user" alone would satisfy the search.
  // The blanks around 69 likewise keep it from matching inside a longer number.
  for (const char* option :
       {"serve", "--metrics", "--mqtt ", "--mqtt-user", "--mqtt-password-file", "--mqtt-cafile",
        "--mqtt-capath", "--mqtt-tls", "--mqtt-cert", "--mqtt-key", "--topic-prefix",
        "--discovery-prefix", "--allow-commands", "127.0.0.1:9871", " 69 "}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
}

}  // namespace
}  // namespace korvo
