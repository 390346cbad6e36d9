// The metrics of the routers' latest polls: a sample only for what the router reported,
// label values as the exposition format wants them.
#include <gtest/gtest.h>
#include <prometheus/text_serializer.h>

#include "serve/router_metrics.h"

namespace korvo {
namespace {

RouterStatus Reported() {
  RouterStatus s;
  s.firmware_version = "2.3.1";
  s.firmware_update = 0;
  s.battery_bars = 8;
  s.battery_percent = 80;
  s.connection_type = 2;
  s.connection_text = "インターネット利用可能(WiMAX)";
  s.radio_level = 4;
  s.wan_address = "10.64.12.7/255.255.255.0";
  s.domain_name = "wimax.example.ne.jp";
  s.wifi_wan_link = "する";
  return s;
}

LabelledSnapshot Polled(const std::string& router, LinkResult result,
                        const RouterStatus& status = Reported(), bool succeededBefore = false) {
  LabelledSnapshot entry{router, {}};
  entry.snapshot.polled = true;
  entry.snapshot.last.result = result;
  entry.snapshot.last.status = result == kLinkOk ? status : RouterStatus();
  entry.snapshot.last.finished = std::chrono::system_clock::from_time_t(1797600000);
  if (result == kLinkOk || succeededBefore) {
    entry.snapshot.lastSuccess = std::chrono::system_clock::from_time_t(1797599990);
  }
  return entry;
}

std::string Text(const std::vector<LabelledSnapshot>& routers) {
  return prometheus::TextSerializer().Serialize(RouterStateFamilies(routers));
}

bool Has(const std::string& text, const std::string& sample) {
  return text.find("\n" + sample + "\n") != std::string::npos;
}

bool Mentions(const std::string& text, const std::string& name) {
  return text.find(name) != std::string::npos;
}

TEST(RouterMetricsTest, EveryValueOfASuccessfulPoll) {
  std::string text = Text({Polled("shop", kLinkOk)});
  for (const char* sample : {
           R"(korvo_up{router="shop"} 1)",
           R"(korvo_battery_percent{router="shop"} 80)",
           R"(korvo_battery_charging{router="shop"} 0)",
           R"(korvo_battery_bars{router="shop"} 8)",
           R"(korvo_radio_level{router="shop"} 4)",
           R"(korvo_connection_type{router="shop"} 2)",
           R"(korvo_connection_info{router="shop",type="wimax"} 1)",
           R"(korvo_firmware_update_available{router="shop"} 0)",
           R"(korvo_last_success_timestamp_seconds{router="shop"} 1797599990)",
           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, split in two
           R"(korvo_router_info{router="shop",firmware_version="2.3.1",)"
           R"(wan_address="10.64.12.7/255.255.255.0",domain_name="wimax.example.ne.jp"} 1)",
       }) {
    EXPECT_TRUE(Has(text, sample)) << sample << "\n" << text;
  }
  EXPECT_TRUE(Mentions(text, "# TYPE korvo_up gauge")) << text;
}

TEST(RouterMetricsTest, NothingIsInventedForWhatTheRouterDidNotReport) {
  // Not polled yet: no sample at all.
  EXPECT_EQ(Text({LabelledSnapshot{"new", {}}}), "");

  // A failed poll reports nothing but itself, and when the router last answered.
  std::string failed = Text({Polled("gone", kLinkNoConnection, Reported(), true)});
  EXPECT_TRUE(Has(failed, R"(korvo_up{router="gone"} 0)")) << failed;
  EXPECT_TRUE(Mentions(failed, "korvo_last_success_timestamp_seconds{router=\"gone\"}"));
  for (const char* absent : {"korvo_battery", "korvo_radio", "korvo_connection", "korvo_firmware",
                             "korvo_router_info"}) {
    EXPECT_FALSE(Mentions(failed, absent)) << absent << "\n" << failed;
  }
  std::string never = Text({Polled("never", kLinkRefused)});
  EXPECT_FALSE(Mentions(never, "korvo_last_success_timestamp_seconds")) << never;

  // Charging: no percent, the charging flag instead.
  RouterStatus charging = Reported();
  charging.battery_percent = -1;
  std::string text = Text({Polled("c", kLinkOk, charging)});
  EXPECT_FALSE(Mentions(text, "korvo_battery_percent")) << text;
  EXPECT_TRUE(Has(text, R"(korvo_battery_charging{router="c"} 1)")) << text;

  // No radio row (-1) or no number (-3), no connection row (-2).
  RouterStatus bare = Reported();
  bare.radio_level = -3;
  bare.connection_type = -2;
  text = Text({Polled("bare", kLinkOk, bare)});
  EXPECT_FALSE(Mentions(text, "korvo_radio_level")) << text;
  EXPECT_FALSE(Mentions(text, "korvo_connection_")) << text;
}

TEST(RouterMetricsTest, ConnectionTypes) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "none"}, {1, "public_wlan"}, {2, "wimax"}, {3, "wimax_unpermitted"}, {-1, "unknown"}};
  for (const auto& [type, name] : cases) {
    RouterStatus s = Reported();
    s.connection_type = type;
    std::string text = Text({Polled("r", kLinkOk, s)});
    EXPECT_TRUE(
        Has(text, std::string("korvo_connection_info{router=\"r\",type=\"") + name + "\"} 1"))
        << text;
    // A connection text the router link does not know has no number of its own.
    EXPECT_EQ(Mentions(text, "korvo_connection_type{"), type >= 0) << type;
  }
}

TEST(RouterMetricsTest, LabelValuesEscapedAndCut) {
  RouterStatus s = Reported();
  s.firmware_version = "1.0\"x\\y\nz";
  s.domain_name = "ドメイン\xe3\x81";  // cut inside a character by the router link
  std::string text = Text({Polled("a \"quoted\" name", kLinkOk, s)});
  EXPECT_TRUE(Mentions(text, R"(router="a \"quoted\" name")")) << text;
  EXPECT_TRUE(Mentions(text, R"(firmware_version="1.0\"x\\y\nz")")) << text;
  // Each byte of the broken sequence is replaced, as the JSON output does.
  EXPECT_EQ(LabelValue(s.domain_name), "ドメイン\xef\xbf\xbd\xef\xbf\xbd");

  std::string longText(500, 'a');
  EXPECT_EQ(LabelValue(longText).size(), kMaxLabelBytes);
  // Never cut inside a character: 43 three-byte characters are 129 bytes.
  std::string wide;
  for (int i = 0; i < 43; ++i) wide += "あ";
  EXPECT_EQ(LabelValue(wide).size(), 126u);
  EXPECT_EQ(LabelValue("\xc0\xaf ok"), "\xef\xbf\xbd\xef\xbf\xbd ok");  // overlong form
}

TEST(RouterMetricsTest, ProcessMetrics) {
  std::string text = prometheus::TextSerializer().Serialize(ProcessFamilies());
  for (const char* name : {"process_cpu_seconds_total", "process_resident_memory_bytes",
                           "process_virtual_memory_bytes", "process_start_time_seconds",
                           "process_open_fds", "process_max_fds"}) {
    EXPECT_TRUE(Mentions(text, std::string("\n") + name + " ")) << name << "\n" << text;
  }
}

}  // namespace
}  // namespace korvo
