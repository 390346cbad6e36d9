/*
 * Checks the two forms in which a router status is written out: ResultJson's compact object and
 * StatusText's labelled lines. JsonString, the quoting of a single JSON string, is tested by
 * itself first. The later tests start from SampleStatus and change only the fields they are about,
 * so a new value there shifts the expected texts of both forms.
 */
#include "report/status_report.h"

#include <gtest/gtest.h>

#include "report/json_writer.h"

namespace korvo {
namespace {

TEST(JsonStringTest, EscapesWhatJsonNeeds) {
  // The expected side includes the surrounding quotes, which JsonString adds itself. The explicit
  // length 9 keeps the NUL and what follows it; without it the string would end at "nul".
  // Malformed UTF-8 gives one U+FFFD per byte, hence three for the surrogate.
  const std::pair<std::string, std::string> cases[] = {
      {"plain", R"("plain")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"back\\slash", R"("back\\slash")"},
      {"line\nbreak\ttab\r", R"("line\nbreak\ttab\r")"},
      {std::string("nul\0bell\x07", 9), R"("nul\u0000bell\u0007")"},
      {"インターネット利用可能(WiMAX)", "\"インターネット利用可能(WiMAX)\""},
      // A router text cut inside a character, and stray bytes: replaced, never copied.
      {"ab\xE3\x82", "\"ab\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xFF", "\"\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // overlong "/"
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json) << json;
}

// firmware_update is 0 so that StatusText leaves out its line about new firmware.
RouterStatus SampleStatus() {
  RouterStatus s;
  s.firmware_version = "2.3.1";
  s.firmware_update = 0;
  s.battery_bars = 8;
  s.battery_percent = 80;
  s.connection_type = 2;
  s.connection_text = "インターネット利用可能(WiMAX)";
  s.radio_level = 5;
  s.wan_address = "10.64.12.7/255.255.255.0";
  s.domain_name = "wimax.example.ne.jp";
  s.wifi_wan_link = "有効";
  return s;
}

TEST(StatusReportTest, JsonCarriesTheTenFields) {
  RouterStatus s = SampleStatus();
  s.domain_name = "a\"b";
  EXPECT_EQ(ResultJson(kLinkOk, &s),
            "{\"result\":0,\"firmware_version\":\"2.3.1\",\"firmware_update\":0,"
            "\"battery_bars\":8,\"battery_percent\":80,\"connection_type\":2,"
            "\"connection_text\":\"インターネット利用可能(WiMAX)\",\"radio_level\":5,"
            "\"wan_address\":\"10.64.12.7/255.255.255.0\",\"domain_name\":\"a\\\"b\","
            "\"wifi_wan_link\":\"有効\"}");
  // Without a status only the result code is written, with no empty router fields.
  EXPECT_EQ(ResultJson(kLinkRefused), "{\"result\":4}");
}

TEST(StatusReportTest, TextUsesTheProgramsLabels) {
  // The whole text is compared, so line order and the final newline count. The WiFi WAN and domain
  // labels are followed by a full-width space, the others by an ASCII one.
  EXPECT_EQ(StatusText(SampleStatus()),
            "接続状態： インターネット利用可能(WiMAX)\n"
            "通信強度： 強い (5)\n"
            "バッテリ残量： 80％\n"
            "WAN側IPアドレス： 10.64.12.7/255.255.255.0\n"
            "WiFi WAN側連動：　有効\n"
            "ドメイン名：　wimax.example.ne.jp\n"
            "ファームウェアバージョン： 2.3.1\n");
}

TEST(StatusReportTest, RadioAndBatteryEdges) {
  struct Case {
    int32_t radio;
    int32_t battery;
    int32_t firmwareUpdate;
    const char* radioLine;
    const char* batteryLine;
    bool firmwareLine;
  };
  // Radio levels 3 and 4 sit on either side of the change from weak to strong; 7 is shown as a
  // bare number and -1 as a dash. A battery of -1 reads as charging, not as a percentage.
  const Case cases[] = {
      {0, 0, 0, "通信強度： 弱い (0)", "バッテリ残量： 0％", false},
      {3, 100, 0, "通信強度： 弱い (3)", "バッテリ残量： 100％", false},
      {4, -1, 1, "通信強度： 強い (4)", "バッテリ残量： 充電中", true},
      {7, 20, 0, "通信強度： 7", "バッテリ残量： 20％", false},  // raised on public LAN
      {-1, 50, 0, "通信強度： -", "バッテリ残量： 50％", false},
  };
  for (const auto& c : cases) {
    RouterStatus s = SampleStatus();
    s.radio_level = c.radio;
    s.battery_percent = c.battery;
    s.firmware_update = c.firmwareUpdate;
    std::string text = StatusText(s);
    // The added newline ties the match to the line's end; otherwise "7" would also be found in a
    // line going on with more text.
    EXPECT_NE(text.find(std::string(c.radioLine) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find(std::string(c.batteryLine) + "\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("新しいファームウェアがあります。") != std::string::npos, c.firmwareLine);
  }
}

}  // namespace
}  // namespace korvo
