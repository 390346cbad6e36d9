// The picture, caption and icon rules of the indicators, and the tray icon's tooltip.
#include "controller/indicator_rules.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace korvo {
namespace {

// Where a level is available, the rows for 1, 2, 5 and 6 follow 179 plus the level, so 5 gives
// 184. Level 0 shares picture 178 with the unavailable state and with the values outside 0..6. The
// INT32 extremes make sure an out-of-range level is caught rather than turned into a picture id.
TEST(IndicatorRulesTest, AntennaPicture) {
  struct Case {
    int32_t level;
    bool unavailable;
    int picture;
  };
  const std::vector<Case> cases = {
      {0, false, 178},         {1, false, 180}, {2, false, 181},  {5, false, 184},
      {6, false, 185},         {7, false, 178}, {-1, false, 178}, {INT32_MIN, false, 178},
      {INT32_MAX, false, 178}, {3, true, 178},  {6, true, 178},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AntennaPicture(c.level, c.unavailable), c.picture)
        << "level " << c.level << " unavailable " << c.unavailable;
  }
}

// From level 1 up the picture is 187 plus twice the level, and one more while charging: level 3
// gives 193, level 5 charging gives 198. Level 0 breaks the pattern when not charging, with 186
// instead of 187, and shares that picture with the unavailable state. Levels 11, -1 and -2 have no
// picture and no tray icon, yet still get a caption, because the caption is made from the
// percentage and not from the level.
TEST(IndicatorRulesTest, BatteryPictureCaptionAndTrayIcon) {
  struct Case {
    int32_t level;
    int32_t percent;
    bool charging;
    bool unavailable;
    std::optional<int> picture;
    std::string caption;
    std::optional<int> tray;
  };
  // Tray icon ids do not rise with the level (1 gives 293, 8 gives 320, 2 gives 332), so they
  // cannot be computed the way the pictures can.
  const std::vector<Case> cases = {
      {0, 0, false, true, 186, "??%", 291},    // before the first status
      {5, -1, true, true, 186, "??%", 291},    // unavailable wins over charging
      {42, 50, false, true, 186, "??%", 291},  // unavailable needs no valid step
      {10, 100, false, false, 207, "100%", 294},
      {3, 27, false, false, 193, " 27%", 330},
      {5, -1, true, false, 198, "", 325},
      {0, 0, false, false, 186, "  0%", 291},
      {0, -1, true, false, 188, "", 292},
      {1, 12, false, false, 189, " 12%", 293},
      {1, -1, true, false, 190, "", 333},
      {2, 20, false, false, 191, " 20%", 332},
      {10, -1, true, false, 208, "", 334},
      {8, 80, false, false, 203, " 80%", 320},
      {11, 100, false, false, std::nullopt, "100%", std::nullopt},
      {-1, 5, false, false, std::nullopt, "  5%", std::nullopt},
      {-2, -2, false, false, std::nullopt, " -2%", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " percent " + std::to_string(c.percent));
    EXPECT_EQ(BatteryPicture(c.level, c.charging, c.unavailable), c.picture);
    EXPECT_EQ(BatteryCaption(c.percent, c.charging, c.unavailable), c.caption);
    EXPECT_EQ(BatteryTrayIcon(c.level, c.charging, c.unavailable), c.tray);
  }
}

// States 2 and 3 have pictures 224 and 223, in swapped order, so adding the state to 221 would be
// wrong for both. Values outside 0..3 fall back to 232.
TEST(IndicatorRulesTest, ConnectionPicture) {
  const std::vector<std::pair<int32_t, int>> cases = {
      {0, 221}, {1, 222}, {2, 224}, {3, 223}, {-1, 232}, {-2, 232}, {4, 232}, {INT32_MIN, 232}};
  for (auto [state, picture] : cases) EXPECT_EQ(ConnectionPicture(state), picture) << state;
}

// A percentage of -1 stands for charging and sets that flag too, so the two fields agree. The
// flags for time-out, long failure and standby keep their defaults; a test that needs one sets it
// on the returned copy.
TipInput Summary(int32_t percent, bool connected = true, int32_t level = 5) {
  TipInput in;
  in.everFetched = true;
  in.connectionText = "WiMAX";
  in.connected = connected;
  in.radioLevel = level;
  in.charging = percent == -1;
  in.batteryPercent = percent;
  return in;
}

// The texts have an order of precedence: a failure hides standby, and standby hides the summary.
// In the summary, the low-battery line starts at 20 and is independent of the connection, as the 0
// % row shows. Charging carries -1, which is below 20 as a number but must not bring up the
// warning.
TEST(IndicatorRulesTest, TipText) {
  const std::string failed = "情報の取得に失敗しました。";
  TipInput notFetched = Summary(80);
  notFetched.everFetched = false;
  TipInput timedOut = Summary(80);
  timedOut.statusTimedOut = true;
  TipInput longFailure = Summary(80);
  longFailure.longFailure = true;
  TipInput standby = Summary(80);
  standby.standingBy = true;
  TipInput timedOutInStandby = standby;
  timedOutInStandby.statusTimedOut = true;

  struct Case {
    const char* name;
    TipInput in;
    std::string tip;
  };
  const std::vector<Case> cases = {
      {"not fetched", notFetched, failed},
      {"timed out", timedOut, failed},
      {"long failure", longFailure, failed},
      {"standby", standby, "休止状態中"},
      {"timed out wins over standby", timedOutInStandby, failed},
      {"strong, 80 %", Summary(80), "接続状態： WiMAX\n通信強度： 強い\nバッテリ残量： 80％"},
      {"weak", Summary(80, true, 3), "接続状態： WiMAX\n通信強度： 弱い\nバッテリ残量： 80％"},
      {"level 0 is weak", Summary(80, true, 0),
       "接続状態： WiMAX\n通信強度： 弱い\nバッテリ残量： 80％"},
      {"level outside 0..6 keeps the label", Summary(80, true, 7),
       "接続状態： WiMAX\n通信強度： \nバッテリ残量： 80％"},
      {"not connected leaves the signal out", Summary(80, false),
       "接続状態： WiMAX\nバッテリ残量： 80％"},
      {"20 % warns", Summary(20),
       "接続状態： WiMAX\n通信強度： 強い\nバッテリ残量： 20％\nバッテリ残量が低下しています。"},
      {"0 % warns", Summary(0, false),
       "接続状態： WiMAX\nバッテリ残量： 0％\nバッテリ残量が低下しています。"},
      {"21 % does not", Summary(21), "接続状態： WiMAX\n通信強度： 強い\nバッテリ残量： 21％"},
      {"charging", Summary(-1), "接続状態： WiMAX\n通信強度： 強い\nバッテリ残量： 充電中"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrayTipText(c.in), c.tip) << c.name;
}

// The connection text is data, not a format: its %s and %d must come out unchanged.
TEST(IndicatorRulesTest, TipTextKeepsPercentSignsOfTheConnectionText) {
  TipInput in = Summary(80, false);
  in.connectionText = "100%s %d";
  EXPECT_EQ(TrayTipText(in), "接続状態： 100%s %d\nバッテリ残量： 80％");
}

// Lengths count UTF-16 units. With 126 letters, a two-unit character would end at 128, so it is
// dropped whole, and the "b" after it goes too although it would fit alone. With 125 letters the
// pair ends exactly at 127 and stays.
TEST(IndicatorRulesTest, TipIsCutTo127UnitsOnACharacterBoundary) {
  const std::string kana = "あ";               // 3 bytes, one unit
  const std::string beyondBmp = "\U0001F4F6";  // 4 bytes, two units
  // The string constructor with a count repeats a single char, which cannot build a run of
  // multi-byte characters.
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* name;
    std::string text;
    std::string cut;
  };
  const std::vector<Case> cases = {
      {"empty", "", ""},
      {"127 ASCII kept", std::string(127, 'a'), std::string(127, 'a')},
      {"128 ASCII cut", std::string(128, 'a'), std::string(127, 'a')},
      {"kana counted as characters, not bytes", repeat(kana, 130), repeat(kana, 127)},
      {"line breaks count", repeat("a\n", 64), repeat("a\n", 63) + "a"},
      {"pair that would straddle the limit is dropped", std::string(126, 'a') + beyondBmp + "b",
       std::string(126, 'a')},
      {"pair that fits is kept", std::string(125, 'a') + beyondBmp + "b",
       std::string(125, 'a') + beyondBmp},
      {"truncated sequence at the end", std::string(10, 'a') + "\xE3\x81",
       std::string(10, 'a') + "\xE3\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(CutTipText(c.text), c.cut) << c.name;
}

// A width of 3 is a minimum: 5 is padded to "  5%", while 1000 is printed in full. A full-width
// percent sign is ordinary text and needs no doubling, and a lone % at the end is kept as it is.
TEST(IndicatorRulesTest, FormatsOfTheStringTable) {
  EXPECT_EQ(FormatText("WAN側IPアドレス： %s", "10.0.0.1"), "WAN側IPアドレス： 10.0.0.1");
  EXPECT_EQ(FormatText("ドメイン名：　%s", ""), "ドメイン名：　");
  EXPECT_EQ(FormatText("a %s b", "%s%d%%"), "a %s%d%% b");  // the field is not a format
  EXPECT_EQ(FormatText("100%% %s", "x"), "100% x");
  EXPECT_EQ(FormatNumber("%3d%%", 5), "  5%");
  EXPECT_EQ(FormatNumber("%3d%%", 1000), "1000%");
  EXPECT_EQ(FormatNumber("%3d%%", -1), " -1%");
  EXPECT_EQ(FormatNumber("%d％", INT32_MIN), "-2147483648％");
  EXPECT_EQ(FormatNumber("trailing %", 1), "trailing %");
}

}  // namespace
}  // namespace korvo
