// The indicator controls paint the picture their values choose, at the picture's size, and
// the battery and notice texts where they belong.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "controls/antenna_indicator.h"
#include "controls/battery_indicator.h"
#include "controls/connection_strip.h"
#include "controls/notice_bar.h"
#include "res/pictures.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

using test::Grab;
using test::SameAsPicture;

class IndicatorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    parentWidget = std::make_unique<QWidget>();
    parentWidget->resize(400, 300);
  }
  QWidget* parent() { return parentWidget.get(); }
  std::unique_ptr<QWidget> parentWidget;
};

// Pixels of `image` that are pure white.
int CountWhite(const QImage& image, QRect area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += image.pixel(x, y) == 0xFFFFFFFF;
  }
  return count;
}

TEST_F(IndicatorsTest, AntennaShowsThePictureOfItsLevelAtItsSizeAndPlace) {
  struct Case {
    int32_t level;
    bool unavailable;
    int picture;
  };
  const Case cases[] = {
      {1, false, 180},  {3, false, 182}, {6, false, 185}, {0, false, 178},
      {-1, false, 178}, {7, false, 178}, {6, true, 178},
  };
  AntennaIndicator antenna(parent());
  antenna.move(42, 40);
  EXPECT_TRUE(SameAsPicture(Grab(antenna), 178)) << "before any status";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " unavailable " << c.unavailable);
    antenna.model().level = c.level;
    antenna.model().unavailable = c.unavailable;
    antenna.model().connected = !antenna.model().connected;  // never changes the picture
    antenna.Refresh();
    const QImage image = Grab(antenna);
    EXPECT_TRUE(SameAsPicture(image, c.picture));
    EXPECT_EQ(antenna.geometry(), QRect(42, 40, 100, 100));
    EXPECT_EQ(antenna.model().bounds, QRect(0, 0, 100, 100));
  }
}

TEST_F(IndicatorsTest, BatteryPaintsGaugeAndCaption) {
  struct Case {
    int32_t level;
    int32_t percent;
    bool charging;
    bool unavailable;
    int picture;
    const char* caption;
  };
  const Case cases[] = {
      {5, -1, true, true, 186, "??%"},  // unavailable wins over charging
      {10, 100, false, false, 207, "100%"}, {3, 27, false, false, 193, " 27%"},
      {5, -1, true, false, 198, ""},        {0, 0, false, false, 186, "  0%"},
  };
  BatteryIndicator battery(parent());
  battery.move(173, 65);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " percent " << c.percent);
    Battery& model = battery.model();
    model.level = c.level;
    model.percent = c.percent;
    model.charging = c.charging;
    model.unavailable = c.unavailable;
    battery.Refresh();
    EXPECT_EQ(battery.geometry(), QRect(173, 65, 120, 75));
    EXPECT_EQ(model.PictureId(), c.picture);
    EXPECT_EQ(model.Caption().toStdString(), c.caption);

    const QImage image = Grab(battery);
    const QImage picture = LoadBitmap(c.picture).toImage().convertToFormat(QImage::Format_RGB32);
    if (*c.caption == '\0') {
      EXPECT_EQ(image, picture);
      continue;
    }
    // Outside the caption's rows the gauge is untouched.
    for (int y : {0, 5, 12, 50, 74}) {
      for (int x = 0; x < 120; x += 7) ASSERT_EQ(image.pixel(x, y), picture.pixel(x, y));
    }
    // White figures over a black pass one pixel higher: near-black pixels show along the top
    // edges, where nothing else in the gauge is that dark.
    const QRect band(0, Battery::kCaptionTop, 120, 32);
    EXPECT_GT(CountWhite(image, band), 20);
    int dark = 0;
    int left = 120, right = -1;
    for (int y = band.top(); y <= band.bottom(); ++y) {
      for (int x = 0; x < 120; ++x) {
        dark += qGray(image.pixel(x, y)) < 40 && qGray(picture.pixel(x, y)) >= 40;
        if (image.pixel(x, y) != 0xFFFFFFFF) continue;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
    EXPECT_GT(dark, 5);
    // The text's advance is centred; with no padding blanks its ink is too.
    if (c.percent == 100 || c.unavailable) {
      EXPECT_NEAR((left + right) / 2.0, 60.0, 4.0);
    }
  }
}

// On the pale cells of an unknown or low level the white figures need a dark edge on every
// side, or they vanish: below a white pixel's column there is black, and beside it too.
TEST_F(IndicatorsTest, BatteryCaptionIsRingedInBlackOnPaleCells) {
  BatteryIndicator battery(parent());
  for (int32_t percent : {-1, 15}) {
    SCOPED_TRACE(percent);
    Battery& model = battery.model();
    model.unavailable = percent < 0;
    model.level = percent < 0 ? 0 : 2;
    model.percent = percent;
    model.charging = false;
    battery.Refresh();
    const QImage image = Grab(battery);
    // Dark within two pixels: the edges of the figures are smoothed.
    const auto dark = [&](int x, int y, int dx, int dy) {
      return qGray(image.pixel(x + dx, y + dy)) < 100 ||
             qGray(image.pixel(x + 2 * dx, y + 2 * dy)) < 100;
    };
    int below = 0, left = 0, right = 0;
    for (int y = Battery::kCaptionTop; y < 60; ++y) {
      for (int x = 2; x < 118; ++x) {
        if (image.pixel(x, y) != 0xFFFFFFFF) continue;
        below += image.pixel(x, y + 1) != 0xFFFFFFFF && dark(x, y, 0, 1);
        left += image.pixel(x - 1, y) != 0xFFFFFFFF && dark(x, y, -1, 0);
        right += image.pixel(x + 1, y) != 0xFFFFFFFF && dark(x, y, 1, 0);
      }
    }
    EXPECT_GT(below, 5);
    EXPECT_GT(left, 5);
    EXPECT_GT(right, 5);
  }
}

TEST_F(IndicatorsTest, BatteryStepOutsideTheGaugeDrawsNothing) {
  BatteryIndicator battery(parent());
  battery.model().unavailable = false;
  battery.model().level = 11;
  battery.model().percent = 50;
  EXPECT_EQ(battery.model().PictureId(), -1);
  const QImage image = Grab(battery);
  // Only the background shows: one colour throughout.
  for (int y = 0; y < image.height(); y += 5) {
    for (int x = 0; x < image.width(); x += 5) ASSERT_EQ(image.pixel(x, y), image.pixel(0, 0));
  }
}

TEST_F(IndicatorsTest, ConnectionStripShowsThePictureOfItsState) {
  const std::pair<int32_t, int> cases[] = {{-1, 232}, {0, 221},  {1, 222}, {2, 224},
                                           {3, 223},  {-2, 232}, {4, 232}};
  ConnectionStrip strip(parent());
  strip.move(60, 150);
  EXPECT_TRUE(SameAsPicture(Grab(strip), 232)) << "before any status";
  for (const auto& [state, picture] : cases) {
    SCOPED_TRACE(state);
    strip.state = state;
    strip.Refresh();
    EXPECT_TRUE(SameAsPicture(Grab(strip), picture));
    EXPECT_EQ(strip.geometry(), QRect(60, 150, 200, 20));
  }
}

TEST_F(IndicatorsTest, NoticeBarWritesWhiteTextFromTwoThreeAndCutsItAtTheEdge) {
  NoticeBar bar(parent());
  bar.move(0, 180);
  EXPECT_EQ(bar.backgroundRect, QRect(0, 0, 320, 20));
  EXPECT_TRUE(SameAsPicture(Grab(bar), 226)) << "an empty notice is the plain bar";

  bar.text = QStringLiteral("情報の取得に失敗しました。");
  bar.Refresh();
  QImage image = Grab(bar);
  EXPECT_GT(CountWhite(image, QRect(2, 3, 200, 17)), 30);
  EXPECT_EQ(CountWhite(image, QRect(0, 0, 320, 3)), 0) << "nothing above the text's top";
  EXPECT_EQ(CountWhite(image, QRect(0, 0, 2, 20)), 0) << "nothing left of x 2";
  EXPECT_EQ(CountWhite(image, QRect(250, 0, 70, 20)), 0) << "a short notice leaves the rest";

  bar.text = QString(40, QChar(0x25A0));  // forty full squares: far wider than the bar
  bar.Refresh();
  image = Grab(bar);
  EXPECT_EQ(bar.geometry(), QRect(0, 180, 320, 20));
  EXPECT_GT(CountWhite(image, QRect(314, 3, 6, 14)), 0) << "drawn up to the right edge";
}

}  // namespace
}  // namespace korvo
