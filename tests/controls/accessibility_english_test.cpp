// What the controls tell screen readers on a desktop in English: the antenna, the battery,
// the connection strip and the picture buttons say the catalogue's English for each state.
#include <gtest/gtest.h>

#include "controls/accessibility.h"
#include "controls/antenna_indicator.h"
#include "controls/battery_indicator.h"
#include "res/resource_ids.h"
#include "support/english.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

using test::Catalogue;

class ControlsInEnglish : public ::testing::Test {
 protected:
  void SetUp() override { test::EnsureApplication(); }
};

TEST_F(ControlsInEnglish, EveryStateIsNamedInEnglish) {
  // The assertion on the next line ends the test if the desktop is not in English, since every
  // name below is compared with the catalogue's English.
  test::DesktopLocale english;
  ASSERT_TRUE(english.InEnglish());
  const Catalogue& c = Catalogue::Get();

  RadioAntenna antenna;
  // A level is one more than the number spoken: level 1 is named with "0" and level 6 with "5",
  // while level 0 means no signal. The first row has a usable level, 5, to show that `unavailable`
  // wins over it.
  const struct {
    bool unavailable;
    int32_t level;
    QString name;
  } antennas[] = {
      {true, 5, c.English("kNameSignalUnknown")},
      {false, 1, c.English("kNameSignalLevel", {QStringLiteral("0")})},
      {false, 6, c.English("kNameSignalLevel", {QStringLiteral("5")})},
      {false, 0, c.English("kNameNoSignal")},
  };
  for (const auto& a : antennas) {
    antenna.unavailable = a.unavailable;
    antenna.level = a.level;
    EXPECT_EQ(AntennaAccessible(antenna).name, a.name);
  }

  Battery battery;
  // The percentage is built in two steps: 70 replaces "%d" in kPercent, and that text then fills
  // kNameBatteryPercent. The charging row carries percent -1, so its name must come from the flag.
  const struct {
    bool unavailable;
    bool charging;
    int32_t percent;
    QString name;
  } batteries[] = {
      {true, false, 80, c.English("kNameBatteryUnknown")},
      {false, true, -1, c.English("kNameBatteryCharging")},
      {false, false, 70,
       c.English("kNameBatteryPercent", {c.English("kPercent").replace("%d", "70")})},
  };
  for (const auto& b : batteries) {
    battery.unavailable = b.unavailable;
    battery.charging = b.charging;
    battery.percent = b.percent;
    // The same level for every row: the expected names differ only through the flags and the
    // percentage.
    battery.level = 7;
    EXPECT_EQ(BatteryAccessible(battery).name, b.name);
  }

  // States 2 and 3 share a name, and only the description tells them apart. A description left as
  // {} is a null QString, which compares equal to an empty one.
  const struct {
    int32_t state;
    QString name;
    QString description;
  } strips[] = {
      {0, c.English("kNoInternet"), {}},
      {1, c.English("kNameOnPublicLan"), c.English("kNameCanSwitchToWimax")},
      {2, c.English("kNameOnWimax"), c.English("kNameCanSwitchToLan")},
      {3, c.English("kNameOnWimax"), {}},
      {-1, c.English("kNameConnectionUnknown"), {}},
  };
  for (const auto& s : strips) {
    const AccessibleSnapshot shown = ConnectionAccessible(s.state);
    EXPECT_EQ(shown.name, s.name) << s.state;
    EXPECT_EQ(shown.description, s.description) << s.state;
  }

  EXPECT_EQ(AccessibleButtonName(IDC_RELOAD, false), c.English("kNameReload"));
  EXPECT_EQ(AccessibleButtonName(IDC_SWITCH, false), c.English("kNameSwitch"));
  // The flag turns the detail button's name from show to hide.
  EXPECT_EQ(AccessibleButtonName(IDC_DETAIL, false), c.English("kNameShowDetails"));
  EXPECT_EQ(AccessibleButtonName(IDC_DETAIL, true), c.English("kNameHideDetails"));
}

}  // namespace
}  // namespace korvo
