/*
 * Checks the one-line status output made for desktop bars and for plain text. Each test builds a
 * RouterStatus by hand, passes it with a link result to WaybarJson, BarClass or StatusLine, and
 * compares the returned string, so no router is involved. The link result decides first: unless it
 * is kLinkOk, the status passed along must not show up in the output.
 */
#include "cli/status_bar.h"

#include <gtest/gtest.h>

namespace korvo {
namespace {

// A negative percent stands for a battery without a reading: -1 shows as charging, -2 as unknown.
// The bars follow from the percent, so 80 gives 8 and 21 gives 2.
RouterStatus Status(int32_t percent, int32_t connectionType, int32_t radioLevel = 5) {
  RouterStatus s;
  s.firmware_version = "2.3.1";
  s.battery_bars = percent >= 0 ? percent / 10 : 0;
  s.battery_percent = percent;
  s.connection_type = connectionType;
  s.connection_text = connectionType == 1   ? "インターネット利用可能(公衆無線LAN)"
                      : connectionType == 0 ? "インターネット未接続"
                                            : "インターネット利用可能(WiMAX)";
  s.radio_level = radioLevel;
  return s;
}

TEST(StatusBarTest, WaybarFieldsFollowBatteryAndConnection) {
  struct Case {
    RouterStatus status;
    const char* text;
    const char* cls;
    int percentage;  // -1: absent
    const char* tooltipPart;
  };
  // The rows sit on both sides of each limit: 21 is connected, 20 and 11 are low, 10 is critical.
  // They also fix which class wins: at 0 % without a connection it is critical, at 50 %
  // disconnected, and a charging battery without a connection is disconnected too. A part ending
  // in a quote proves that no low-battery warning follows.
  const Case cases[] = {
      {Status(80, 2), "80% WiMAX", "connected", 80, "通信強度： 強い\\nバッテリ残量： 80％\""},
      {Status(21, 3), "21% WiMAX", "connected", 21, "バッテリ残量： 21％\""},
      {Status(20, 1, 3), "20% LAN", "low", 20, "弱い\\nバッテリ残量： 20％\\nバッテリ残量が低下"},
      {Status(11, 2), "11% WiMAX", "low", 11, "バッテリ残量が低下しています。"},
      {Status(10, 2), "10% WiMAX", "critical", 10, "バッテリ残量が低下しています。"},
      {Status(0, 0), "0% none", "critical", 0, "インターネット未接続\\nバッテリ残量： 0％"},
      {Status(50, 0), "50% none", "disconnected", 50, "インターネット未接続\\nバッテリ残量"},
      {Status(-1, 2), "charging WiMAX", "charging", -1, "バッテリ残量： 充電中\""},
      {Status(-1, 0), "charging none", "disconnected", -1, "充電中"},
      {Status(-2, 2), "--% WiMAX", "connected", -1, "接続状態： インターネット利用可能(WiMAX)"},
      {Status(60, -1), "60% ?", "connected", 60, "バッテリ残量： 60％"},
  };
  for (const Case& c : cases) {
    std::string json = WaybarJson(kLinkOk, &c.status);
    SCOPED_TRACE(json);
    EXPECT_TRUE(json.starts_with(std::string("{\"text\":\"") + c.text + "\",\"tooltip\":\""));
    EXPECT_NE(json.find(std::string(",\"class\":\"") + c.cls + "\""), std::string::npos);
    EXPECT_EQ(BarClass(kLinkOk, &c.status), c.cls);
    // The key comes last in the object and is left out altogether for -1 and -2, so a bar never
    // gets a negative percentage.
    if (c.percentage >= 0) {
      EXPECT_TRUE(json.ends_with(",\"percentage\":" + std::to_string(c.percentage) + "}"));
    } else {
      EXPECT_EQ(json.find("percentage"), std::string::npos);
    }
    EXPECT_NE(json.find(c.tooltipPart), std::string::npos);
    EXPECT_EQ(json.find('\n'), std::string::npos) << "one line";
  }
}

TEST(StatusBarTest, FailedPollIsOffline) {
  RouterStatus leftOver = Status(80, 2);  // what a failed fetch may leave behind is not shown
  for (LinkResult result : {kLinkNoConnection, kLinkRefused, kLinkPageUnusable}) {
    EXPECT_EQ(WaybarJson(result, &leftOver),
              R"({"text":"--","tooltip":"情報の取得に失敗しました。","class":"offline"})");
    // Passing the left-over status must give the same line as passing none.
    EXPECT_EQ(StatusLine(StatusFormat::Waybar, result, &leftOver), WaybarJson(result, nullptr));
    EXPECT_EQ(StatusLine(StatusFormat::Json, result, &leftOver),
              "{\"result\":" + std::to_string(result) + "}");
  }
  EXPECT_EQ(StatusLine(StatusFormat::Text, kLinkNoConnection, &leftOver),
            "情報の取得に失敗しました。");
  // Plain text has its own message for a refusal, while the Waybar tooltip above is the same for
  // all three failures.
  EXPECT_EQ(StatusLine(StatusFormat::Text, kLinkRefused, nullptr),
            "管理者パスワードが設定されていません。");
}

TEST(StatusBarTest, WaybarTextAndTooltipAreEscapedForPango) {
  RouterStatus s = Status(80, 2);
  s.connection_text = "Tom & Jerry <WiMAX>";
  std::string json = WaybarJson(kLinkOk, &s);
  EXPECT_NE(json.find(R"("tooltip":"接続状態： Tom &amp; Jerry &lt;WiMAX&gt;\n)"),
            std::string::npos)
      << json;
  EXPECT_EQ(json.find('<'), std::string::npos);

  // The failure's line becomes a second tooltip line, and its & is escaped just like one in the
  // connection text.
  FailureReport failure;
  failure.messageId = 119;
  failure.line = "a&b:80: connection refused";
  EXPECT_EQ(WaybarJson(kLinkNoConnection, nullptr, &failure),
            R"({"text":"--","tooltip":"情報の取得に失敗しました。\na&amp;b:80: connection )"
            R"(refused","class":"offline"})");
}

TEST(StatusBarTest, TooltipIsCutAsTheNotificationIcon) {
  RouterStatus s = Status(80, 2);
  s.connection_text = std::string(200, 'x');
  std::string json = WaybarJson(kLinkOk, &s);
  // The cut is at 127 characters, not bytes. The label with its colon and space takes 6, which
  // leaves 121 of the 200 x, and the signal and battery lines are lost entirely.
  EXPECT_NE(json.find("\"tooltip\":\"接続状態： " + std::string(127 - 6, 'x') + "\""),
            std::string::npos)
      << json;
}

TEST(StatusBarTest, TextIsOneSummaryLine) {
  RouterStatus s = Status(80, 2, 4);
  EXPECT_EQ(StatusLine(StatusFormat::Text, kLinkOk, &s),
            "接続状態： インターネット利用可能(WiMAX) / 通信強度： 強い (4) / "
            "バッテリ残量： 80％");
}

}  // namespace
}  // namespace korvo
