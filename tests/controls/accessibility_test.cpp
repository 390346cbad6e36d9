// What the controls tell screen readers for the values they paint: the names and values of
// the antenna, the battery and the connection strip, and the notice's name.
#include <gtest/gtest.h>

#include <string>

#include "controls/accessibility.h"
#include "controls/antenna_indicator.h"
#include "controls/battery_indicator.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

class ControlsAccessibility : public ::testing::Test {
 protected:
  void SetUp() override { test::EnsureApplication(); }
};

TEST_F(ControlsAccessibility, AntennaSaysTheBarsItLights) {
  const struct {
    bool unavailable;
    int32_t level;
    const char* name;
    int bars;
  } cases[] = {
      {true, 5, "電波レベル 不明", 0},   // no valid reading, whatever the level
      {false, 1, "電波レベル 0", 0},     // the antenna without bars
      {false, 5, "電波レベル 4", 4},     //
      {false, 6, "電波レベル 5", 5},     // every bar
      {false, 0, "電波レベル 圏外", 0},  // the faded picture
      {false, 7, "電波レベル 圏外", 0},  // beyond the pictures: the faded one
      {false, -1, "電波レベル 圏外", 0},
  };
  RadioAntenna antenna;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    antenna.unavailable = c.unavailable;
    antenna.level = c.level;
    const AccessibleSnapshot shown = AntennaAccessible(antenna);
    EXPECT_EQ(shown.name.toStdString(), c.name);
    ASSERT_TRUE(shown.value.has_value());
    EXPECT_EQ(*shown.value, (AccessibleValue{0, 5, c.bars}));
  }
}

TEST_F(ControlsAccessibility, BatterySaysWhatItsCaptionAndGaugeShow) {
  const struct {
    bool unavailable;
    bool charging;
    int32_t level;
    int32_t percent;
    const char* name;
    int value;
  } cases[] = {
      {true, false, 8, 80, "バッテリ残量 不明", 0},
      {true, true, 5, -1, "バッテリ残量 不明", 0},      // no reading comes before charging
      {false, true, 5, -1, "バッテリ残量 充電中", 50},  // the gauge's fill
      {false, false, 7, 70, "バッテリ残量 70％", 70},
      {false, false, 1, 5, "バッテリ残量 5％", 5},  // no blanks of the painted caption
      {false, false, 0, 0, "バッテリ残量 0％", 0},
      {false, false, 10, 100, "バッテリ残量 100％", 100},
  };
  Battery battery;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    battery.unavailable = c.unavailable;
    battery.charging = c.charging;
    battery.level = c.level;
    battery.percent = c.percent;
    const AccessibleSnapshot shown = BatteryAccessible(battery);
    EXPECT_EQ(shown.name.toStdString(), c.name);
    ASSERT_TRUE(shown.value.has_value());
    EXPECT_EQ(*shown.value, (AccessibleValue{0, 100, c.value}));
  }
}

TEST_F(ControlsAccessibility, ConnectionFollowsTheStripsPicture) {
  const struct {
    int32_t state;
    const char* name;
    const char* description;
  } cases[] = {
      {0, "インターネット未接続", ""},
      {1, "公衆無線LAN で接続中", "WiMAX に切り替えられます"},
      {2, "WiMAX で接続中", "公衆無線LAN に切り替えられます"},
      {3, "WiMAX で接続中", ""},
      {-1, "接続状態 不明", ""},  // the empty strip
      {-2, "接続状態 不明", ""},  // a page without the connection row
      {4, "接続状態 不明", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    const AccessibleSnapshot shown = ConnectionAccessible(c.state);
    EXPECT_EQ(shown.name.toStdString(), c.name);
    EXPECT_EQ(shown.description.toStdString(), c.description);
    EXPECT_FALSE(shown.value.has_value());
  }
  EXPECT_EQ(NoticeAccessible(QStringLiteral(" ")).name, QString());
  EXPECT_EQ(NoticeAccessible(QStringLiteral("取得中...")).name, QStringLiteral("取得中..."));
}

}  // namespace
}  // namespace korvo
