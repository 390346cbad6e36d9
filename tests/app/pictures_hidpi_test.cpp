// Pictures for screens of every device pixel ratio: each drawn for its ratio at its logical
// size, the window laid out as at 1x on every screen, and redrawn when it moves to a screen
// of another ratio. The offscreen platform is given five screens side by side, from 1x to 3x.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QFile>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>
#include <cmath>
#include <string>
#include <vector>

#include "dialogs/about_dialog.h"
#include "platform/modal_runner.h"
#include "res/draw/picture_painter.h"
#include "res/picture_catalog.h"
#include "res/pictures.h"
#include "res/resource_ids.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

constexpr double kRatios[] = {1.0, 1.25, 1.5, 2.0, 3.0};
constexpr int kScreenWidth = 1600;  // device pixels, each screen

QApplication& App() {
  static QApplication* app = [] {
    static QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QString screens;
    for (size_t i = 0; i < std::size(kRatios); ++i) {
      screens += QStringLiteral(
                     "%1{\"name\":\"screen%2\",\"x\":%3,\"y\":0,\"width\":%4,\"height\":1200,"
                     "\"logicalDpi\":%5,\"logicalBaseDpi\":96}")
                     .arg(i == 0 ? "" : ",")
                     .arg(i)
                     .arg(static_cast<int>(i) * kScreenWidth)
                     .arg(kScreenWidth)
                     .arg(96 * kRatios[i]);
    }
    QFile file(config);
    if (file.open(QIODevice::WriteOnly)) {
      file.write(QStringLiteral("{\"screens\":[%1]}").arg(screens).toUtf8());
    }
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    static int argc = 1;
    static char name[] = "pictures_hidpi_test";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);  // left for the process end
  }();
  return *app;
}

class HiDpiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
};

QScreen* ScreenWithRatio(double ratio) {
  for (QScreen* screen : QGuiApplication::screens()) {
    if (std::abs(screen->devicePixelRatio() - ratio) < 1e-6) return screen;
  }
  return nullptr;
}

QImage Rgb(const QPixmap& pixmap) {
  return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

std::vector<int> AllBitmaps() {
  std::vector<int> ids = {kAntennaFaded};
  ids.insert(ids.end(), std::begin(kAntennaLit), std::end(kAntennaLit));
  ids.insert(ids.end(), std::begin(kBatteryDischarge), std::end(kBatteryDischarge));
  ids.insert(ids.end(), std::begin(kBatteryCharge), std::end(kBatteryCharge));
  ids.insert(ids.end(), std::begin(kOtherBitmaps), std::end(kOtherBitmaps));
  return ids;
}

std::vector<std::string> AllButtons() {
  std::vector<std::string> names;
  for (const ButtonFamily& family : kButtonFamilies) {
    for (std::string_view look : kButtonLooks)
      names.push_back(std::string(family.base) + look.data());
  }
  for (std::string_view name : kExpandedDetailImages) names.emplace_back(name);
  return names;
}

TEST_F(HiDpiTest, TheScreensHaveTheirRatios) {
  for (double ratio : kRatios) EXPECT_NE(ScreenWithRatio(ratio), nullptr) << ratio;
}

TEST_F(HiDpiTest, EveryPictureIsDrawnForTheRatioAtItsLogicalSize) {
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    auto check = [&](const QPixmap& one, const QPixmap& scaled, const std::string& what) {
      ASSERT_FALSE(scaled.isNull()) << what;
      EXPECT_EQ(scaled.devicePixelRatio(), ratio) << what;
      EXPECT_EQ(scaled.width(), static_cast<int>(std::ceil(one.width() * ratio - 1e-6))) << what;
      EXPECT_EQ(scaled.height(), static_cast<int>(std::ceil(one.height() * ratio - 1e-6))) << what;
      EXPECT_EQ(LogicalSize(scaled), one.size()) << what;
    };
    for (int id : AllBitmaps()) {
      const QPixmap scaled = LoadBitmap(id, ratio);
      check(LoadBitmap(id), scaled, std::to_string(id));
      // Made once: the same pixmap comes back.
      EXPECT_EQ(LoadBitmap(id, ratio).cacheKey(), scaled.cacheKey()) << id;
    }
    for (const std::string& name : AllButtons()) {
      check(LoadButtonImage(name.c_str()), LoadButtonImage(name.c_str(), ratio), name);
    }
    EXPECT_TRUE(LoadBitmap(179, ratio).isNull());
    EXPECT_TRUE(LoadButtonImage("BTN_SWITCH_U2", ratio).isNull());
  }
}

TEST_F(HiDpiTest, OutlinesAreWholeDevicePixelsAtEveryRatio) {
  // A 1x picture scaled up would smear its 1-pixel outlines over neighbouring pixels; drawn
  // for the ratio, the battery's outline is solid outline colour for round(ratio) pixels.
  const QColor outline(0x5F, 0x6B, 0x73);
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    const QImage battery = Rgb(LoadBitmap(207, ratio));
    const int y = static_cast<int>(40 * ratio);
    int x = 0;
    while (x < battery.width() && battery.pixelColor(x, y) != outline) ++x;
    ASSERT_LT(x, static_cast<int>(6 * ratio)) << "the body's left edge";
    int solid = 0;
    while (battery.pixelColor(x + solid, y) == outline) ++solid;
    EXPECT_EQ(solid, std::max(1, static_cast<int>(std::lround(ratio))));
  }
}

TEST_F(HiDpiTest, AtOneTheEmbeddedPicturesAreWhatThePainterDraws) {
  // One painter: the set embedded at build time is what the program's own painter draws.
  ASSERT_TRUE(draw::LoadFonts());
  for (int id : AllBitmaps()) {
    EXPECT_EQ(Rgb(LoadBitmap(id)), draw::BitmapById(id).convertToFormat(QImage::Format_RGB32))
        << id;
  }
  for (const std::string& name : AllButtons()) {
    EXPECT_EQ(Rgb(LoadButtonImage(name.c_str())),
              draw::ButtonByName(name).convertToFormat(QImage::Format_RGB32))
        << name;
  }
}

// A control as grabbed shows `picture`: the grab covers the control's device pixels, which at
// a fractional ratio may end one row or column before the picture's last, partly covered one.
::testing::AssertionResult Shows(QWidget& control, const QPixmap& picture) {
  const QImage shown = Rgb(control.grab());
  const QImage expected = Rgb(picture).copy(QRect(QPoint(0, 0), shown.size()));
  if (shown.size().isEmpty() || expected.size() != shown.size()) {
    return ::testing::AssertionFailure() << "sizes differ";
  }
  if (shown != expected) return ::testing::AssertionFailure() << "pixels differ";
  return ::testing::AssertionSuccess();
}

// The main window opened on the screen of `ratio`.
struct WindowOn {
  explicit WindowOn(double ratio)
      : harness("[application_info]\nwindow_pos_x=" +
                std::to_string(static_cast<int>(ScreenWithRatio(ratio)->geometry().left() + 40)) +
                "\nwindow_pos_y=40\n") {}
  test::WindowHarness harness;
};

TEST_F(HiDpiTest, TheWindowKeepsItsLayoutAndShowsPicturesForItsScreen) {
  for (double ratio : kRatios) {
    SCOPED_TRACE(ratio);
    WindowOn on(ratio);
    MainWindow& w = on.harness.Open();
    w.show();
    ASSERT_TRUE(on.harness.Settle());
    ASSERT_TRUE(test::ProcessUntil([&] { return w.devicePixelRatioF() == ratio; }));
    EXPECT_EQ(w.screen(), ScreenWithRatio(ratio));
    // The geometry in logical pixels is the one of every screen.
    EXPECT_EQ(w.clientArea().size(), QSize(320, 200));
    const struct {
      int id;
      QRect place;
    } places[] = {
        {IDC_ANTENNA, {42, 40, 100, 100}},        {IDC_BATTERY, {173, 65, 120, 75}},
        {IDC_CONNECT_STATUS, {60, 150, 200, 20}}, {IDC_RELOAD, {5, 143, 40, 33}},
        {IDC_DETAIL, {275, 143, 40, 33}},         {IDC_NOTICE, {0, 180, 320, 20}},
    };
    for (const auto& p : places) EXPECT_EQ(w.GetDlgItem(p.id)->geometry(), p.place) << p.id;

    // Each control paints the picture drawn for this ratio, pixel for pixel.
    auto& antenna = *w.GetDlgItemAs<AntennaIndicator>(IDC_ANTENNA);
    EXPECT_TRUE(Shows(antenna, LoadBitmap(antenna.model().PictureId(), ratio)));
    auto& strip = *w.GetDlgItemAs<ConnectionStrip>(IDC_CONNECT_STATUS);
    EXPECT_TRUE(Shows(strip, LoadBitmap(strip.PictureId(), ratio)));
    auto& reload = *w.GetDlgItemAs<BitmapButton>(IDC_RELOAD);
    const char* suffix = reload.CurrentState() == BitmapButton::ImageState::Focused ? "F" : "U";
    EXPECT_TRUE(
        Shows(reload, LoadButtonImage((std::string("BTN_RELOAD_") + suffix).c_str(), ratio)));
    // The battery: its picture under the caption's band.
    const QImage battery = Rgb(w.GetDlgItem(IDC_BATTERY)->grab());
    const QImage gauge =
        Rgb(LoadBitmap(w.GetDlgItemAs<BatteryIndicator>(IDC_BATTERY)->model().PictureId(), ratio));
    const int below = static_cast<int>(std::ceil(55 * ratio));
    EXPECT_EQ(battery.copy(0, below, battery.width(), battery.height() - below),
              gauge.copy(0, below, gauge.width(), gauge.height() - below));
  }
}

// What the window has painted for its screen, in device pixels: its backing store, which
// the offscreen platform keeps as an image.
QImage OnScreen(QWidget& window) {
  QBackingStore* store = window.backingStore();
  QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
  if (device == nullptr || device->devType() != QInternal::Image) return {};
  return static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
}

TEST_F(HiDpiTest, MovingToAScreenOfAnotherRatioRedrawsThePictures) {
  WindowOn on(1.0);
  MainWindow& w = on.harness.Open();
  w.show();
  ASSERT_TRUE(on.harness.Settle());
  ASSERT_TRUE(test::ProcessUntil([&] { return !OnScreen(w).isNull(); }));
  QWidget& antenna = *w.GetDlgItem(IDC_ANTENNA);
  const int id = w.GetDlgItemAs<AntennaIndicator>(IDC_ANTENNA)->model().PictureId();
  auto shownAntenna = [&](double ratio) {
    const QPoint at = antenna.mapTo(&w, QPoint(0, 0)) * ratio;
    const QImage picture = Rgb(LoadBitmap(id, ratio));
    return OnScreen(w).copy(QRect(at, picture.size())) == picture;
  };
  EXPECT_TRUE(shownAntenna(1.0));

  // To the screen of twice the ratio (the offscreen platform moves a window by its screen;
  // a move by position there would keep the window's device pixels, not its size).
  w.windowHandle()->setScreen(ScreenWithRatio(2.0));
  ASSERT_TRUE(test::ProcessUntil([&] { return w.devicePixelRatioF() == 2.0; }));
  EXPECT_TRUE(test::ProcessUntil([&] { return shownAntenna(2.0); }));
  EXPECT_EQ(w.clientArea().size(), QSize(320, 200));
  EXPECT_EQ(w.GetDlgItem(IDC_ANTENNA)->geometry(), QRect(42, 40, 100, 100));
}

TEST_F(HiDpiTest, TheAboutLogoIsDrawnForItsScreenWithItsRedKeyedOut) {
  for (double ratio : {1.5, 2.0}) {
    SCOPED_TRACE(ratio);
    ScriptedModalRunner modal;
    AboutDialog dialog(modal);
    dialog.show();
    dialog.windowHandle()->setScreen(ScreenWithRatio(ratio));
    ASSERT_TRUE(test::ProcessUntil([&] { return dialog.devicePixelRatioF() == ratio; }));
    const QImage shot = Rgb(dialog.grab());
    const QImage logo = Rgb(LoadBitmap(IDB_LOGO, ratio));
    const QPoint at = AboutDialog::kLogoPos * ratio;
    const QRgb key = qRgb(255, 0, 0);
    int mark = 0;
    for (int y = 0; y < logo.height() - 1; ++y) {
      for (int x = 0; x < logo.width() - 1; ++x) {
        const QRgb shown = shot.pixel(at.x() + x, at.y() + y);
        ASSERT_NE(shown, key) << x << "," << y;
        if (logo.pixel(x, y) != key) {
          EXPECT_EQ(shown, logo.pixel(x, y)) << x << "," << y;
          ++mark;
        }
      }
    }
    EXPECT_GT(mark, logo.width() * logo.height() / 10);
  }
}

}  // namespace
}  // namespace korvo
