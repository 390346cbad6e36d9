// The embedded pictures: every number at its size, and a few pixels that show each kind of
// picture was drawn as the window expects.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "res/pictures.h"

namespace korvo {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "pictures_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // left for the process end
  return *app;
}

class PicturesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
};

QImage Bitmap(int id) {
  return LoadBitmap(id).toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage Button(const char* name) {
  return LoadButtonImage(name).toImage().convertToFormat(QImage::Format_ARGB32);
}
QImage Icon(int id, int size) {
  return LoadIcon(id).pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Within `tolerance` per channel of the palette colour (the light top-down gradients shift a
// fill slightly).
::testing::AssertionResult Near(QColor actual, QColor expected, int tolerance = 24) {
  if (std::abs(actual.red() - expected.red()) <= tolerance &&
      std::abs(actual.green() - expected.green()) <= tolerance &&
      std::abs(actual.blue() - expected.blue()) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << actual.name().toStdString() << " is not near " << expected.name().toStdString();
}

const QColor kRed(0xE5, 0x39, 0x35);
const QColor kYellow(0xFD, 0xD8, 0x35);
const QColor kGreen(0x43, 0xA0, 0x47);
const QColor kUnlit(0xD5, 0xD8, 0xDC);
const QColor kAccent(0x15, 0x65, 0xC0);
const QColor kBolt(0x26, 0x32, 0x38);

bool Bluish(QColor c) {
  return c.blue() > 150 && c.blue() - c.red() > 80;
}

TEST_F(PicturesTest, EveryBitmapHasItsSize) {
  struct Range {
    std::vector<int> ids;
    QSize size;
  };
  const std::vector<Range> ranges = {
      {{178, 180, 181, 182, 183, 184, 185}, {100, 100}},
      {{186, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197,
        198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208},
       {120, 75}},
      {{221, 222, 223, 224, 232}, {200, 20}},
      {{226}, {320, 20}},
      {{227}, {320, 180}},
      {{228}, {320, 95}},
      {{245}, {64, 64}},
  };
  for (const Range& range : ranges) {
    for (int id : range.ids) {
      const QPixmap pixmap = LoadBitmap(id);
      ASSERT_FALSE(pixmap.isNull()) << id;
      EXPECT_EQ(pixmap.size(), range.size) << id;
      // 24-bit bitmaps: nothing shows through.
      EXPECT_FALSE(pixmap.hasAlphaChannel()) << id;
    }
  }
}

TEST_F(PicturesTest, UnknownNumbersAndNamesGiveNothing) {
  for (int id : {0, -1, 179, 187, 209, 225, 229, 999}) EXPECT_TRUE(LoadBitmap(id).isNull()) << id;
  // Each kind is looked up only among its own pictures.
  EXPECT_TRUE(LoadBitmap(291).isNull());
  EXPECT_TRUE(LoadBitmap(176).isNull());
  EXPECT_TRUE(LoadIcon(178).isNull());
  EXPECT_TRUE(LoadIcon(295).isNull());
  for (const char* name : {"", "BTN_RELOAD", "BTN_RELOAD_Z", "btn_reload_u", "../bitmap/178",
                           "BTN_SWITCH_U2", "bitmap/178"}) {
    EXPECT_TRUE(LoadButtonImage(name).isNull()) << name;
  }
  EXPECT_TRUE(LoadButtonImage(nullptr).isNull());
  EXPECT_EQ(LoadCursor(177).shape(), Qt::ArrowCursor);
}

TEST_F(PicturesTest, ButtonImagesHaveTheirButtonsSizes) {
  const struct {
    std::string base;
    std::vector<std::string> suffixes;
    QSize size;
  } families[] = {
      {"BTN_RELOAD", {"_U", "_D", "_F", "_X"}, {40, 33}},
      {"BTN_SWITCH", {"_U", "_D", "_F", "_X"}, {60, 33}},
      {"BTN_DETAIL", {"_U", "_D", "_F", "_X", "_U2", "_F2"}, {40, 33}},
  };
  for (const auto& family : families) {
    for (const std::string& suffix : family.suffixes) {
      const std::string name = family.base + suffix;
      const QPixmap pixmap = LoadButtonImage(name.c_str());
      ASSERT_FALSE(pixmap.isNull()) << name;
      EXPECT_EQ(pixmap.size(), family.size) << name;
    }
  }
}

const QList<QSize> kPanelSizes = {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
const QColor kOutline(0x5F, 0x6B, 0x73);

TEST_F(PicturesTest, TrayIconsComeInEveryPanelSizeEachDrawnForIt) {
  const std::vector<int> ids = {291, 292, 293, 294, 317, 318, 319, 320, 321, 322, 323,
                                324, 325, 326, 327, 328, 329, 330, 331, 332, 333, 334};
  for (int id : ids) {
    const QIcon icon = LoadIcon(id);
    ASSERT_FALSE(icon.isNull()) << id;
    EXPECT_EQ(icon.availableSizes(), kPanelSizes) << id;
    for (const QSize& size : kPanelSizes) {
      const int s = size.width();
      const QImage image = Icon(id, s);
      ASSERT_EQ(image.size(), size) << id;
      // Transparent at the corners, opaque in the middle.
      EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << id << " at " << s;
      EXPECT_EQ(image.pixelColor(0, s - 1).alpha(), 0) << id << " at " << s;
      EXPECT_EQ(image.pixelColor(s / 2 - 1, s / 2).alpha(), 255) << id << " at " << s;
      // From the left edge of the middle row: the light halo that keeps the icon legible on
      // dark panels, then the outline in its exact colour: drawn on this size's pixels, not
      // a blurred copy of another size.
      const int y = s / 2;
      int x = 0;
      while (x < s && image.pixelColor(x, y).alpha() == 0) ++x;
      ASSERT_LT(x, s / 4) << id << " at " << s;
      EXPECT_GT(image.pixelColor(x, y).lightness(), 200) << id << " at " << s;
      while (x < s && image.pixelColor(x, y).lightness() > 200) ++x;
      EXPECT_EQ(image.pixelColor(x, y), kOutline) << id << " at " << s << " x " << x;
    }
  }
}

TEST_F(PicturesTest, TrayIconsFillByStepAndChargingAddsTheBolt) {
  const struct {
    int id;
    QPoint at;
    QColor expected;
  } probes[] = {
      {291, {3, 7}, kUnlit}, {293, {3, 7}, kRed},   {293, {5, 7}, kUnlit},  {330, {5, 7}, kYellow},
      {330, {6, 7}, kUnlit}, {326, {7, 7}, kGreen}, {294, {12, 7}, kGreen}, {292, {8, 5}, kBolt},
      {325, {7, 6}, kBolt},  {334, {8, 5}, kBolt},  {326, {7, 6}, kGreen},
  };
  for (const auto& probe : probes) {
    EXPECT_TRUE(Near(Icon(probe.id, 16).pixelColor(probe.at), probe.expected, 8))
        << probe.id << " at " << probe.at.x() << "," << probe.at.y();
  }
}

TEST_F(PicturesTest, AntennaLightsItsBarsInColour) {
  // Bar n (0..4) spans x 51+9n .. 57+9n; y 80 lies inside every bar.
  auto bar = [](int id, int n) { return Bitmap(id).pixelColor(54 + 9 * n, 80); };
  EXPECT_TRUE(Near(bar(185, 4), kGreen));
  EXPECT_TRUE(Near(bar(185, 0), kRed));
  EXPECT_TRUE(Near(bar(181, 0), kRed));
  EXPECT_TRUE(Near(bar(181, 1), kUnlit));
  EXPECT_TRUE(Near(bar(184, 3), kYellow));
  EXPECT_TRUE(Near(bar(184, 4), kUnlit));
  for (int n = 0; n < 5; ++n) EXPECT_TRUE(Near(bar(180, n), kUnlit)) << n;
}

TEST_F(PicturesTest, NoReadingFadesTheWholeAntenna) {
  const QImage lit = Bitmap(180);
  const QImage faded = Bitmap(178);
  // The ball on the mast: accent blue when drawn, a pale tint of it when faded.
  const QPoint ball(26, 55);
  EXPECT_TRUE(Near(lit.pixelColor(ball), kAccent, 30));
  EXPECT_FALSE(Bluish(faded.pixelColor(ball)));
  EXPECT_GT(faded.pixelColor(ball).lightness(), lit.pixelColor(ball).lightness() + 60);
  // Unlit bars fade too.
  EXPECT_GT(faded.pixelColor(90, 80).lightness(), lit.pixelColor(90, 80).lightness());
}

TEST_F(PicturesTest, BatteryCellsTakeTheColourOfTheirStep) {
  // Cell n spans x 7+10n .. 15+10n; y 55 lies below the caption.
  const struct {
    int id;
    int cell;
    QColor expected;
  } probes[] = {
      {186, 0, kUnlit}, {189, 0, kRed},    {189, 1, kUnlit}, {191, 1, kRed},   {193, 2, kYellow},
      {193, 3, kUnlit}, {195, 3, kYellow}, {197, 4, kGreen}, {197, 5, kUnlit}, {207, 9, kGreen},
      {188, 0, kUnlit}, {198, 0, kGreen},  {208, 9, kGreen},
  };
  for (const auto& probe : probes) {
    EXPECT_TRUE(Near(Bitmap(probe.id).pixelColor(11 + 10 * probe.cell, 55), probe.expected))
        << probe.id << " cell " << probe.cell;
  }
}

TEST_F(PicturesTest, ChargeSeriesAddsADarkBolt) {
  const QPoint inBolt(56, 30);
  const int discharges[] = {186, 189, 191, 193, 195, 197, 199, 201, 203, 205, 207};
  const int charges[] = {188, 190, 192, 194, 196, 198, 200, 202, 204, 206, 208};
  for (int step = 0; step <= 10; ++step) {
    const int discharge = discharges[step];
    const int charge = charges[step];
    EXPECT_TRUE(Near(Bitmap(charge).pixelColor(inBolt), kBolt, 12)) << charge;
    EXPECT_FALSE(Near(Bitmap(discharge).pixelColor(inBolt), kBolt, 40)) << discharge;
  }
}

TEST_F(PicturesTest, ConnectionStripsShowTheActiveWordsInBlue) {
  const struct {
    int id;
    bool blueLeft;
    bool blueRight;
    bool anyText;
  } strips[] = {
      {221, false, false, true},   // not connected, grey
      {222, false, true, true},    // public wireless active
      {223, true, false, true},    // WiMAX only
      {224, true, false, true},    // WiMAX active, public wireless grey
      {232, false, false, false},  // empty
  };
  const QColor bar(0xE8, 0xEC, 0xEF);
  for (const auto& strip : strips) {
    const QImage image = Bitmap(strip.id);
    int blueLeft = 0, blueRight = 0, text = 0;
    for (int y = 3; y < 17; ++y) {
      for (int x = 4; x < 196; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (Bluish(c)) ++(x < 100 ? blueLeft : blueRight);
        if (!Near(c, bar, 6)) ++text;
      }
    }
    EXPECT_EQ(blueLeft > 20, strip.blueLeft) << strip.id;
    EXPECT_EQ(blueRight > 20, strip.blueRight) << strip.id;
    EXPECT_EQ(text > 20, strip.anyText) << strip.id;
  }
  // 224 still names the public wireless, in grey.
  const QImage both = Bitmap(224);
  int greyRight = 0;
  for (int y = 3; y < 17; ++y)
    for (int x = 120; x < 196; ++x)
      if (Near(both.pixelColor(x, y), QColor(0xA0, 0xA4, 0xA8), 30)) ++greyRight;
  EXPECT_GT(greyRight, 10);
}

TEST_F(PicturesTest, BarsAndBackgrounds) {
  const QImage notice = Bitmap(226);
  // The design's mid grey, darkened just enough for the white text to read at 4.5:1.
  for (QPoint p : {QPoint(0, 0), QPoint(160, 10), QPoint(319, 19)})
    EXPECT_EQ(notice.pixelColor(p), QColor(118, 118, 118));
  const QImage detail = Bitmap(228);
  EXPECT_EQ(detail.pixelColor(100, 0), QColor(0xD5, 0xD8, 0xDC));
  EXPECT_EQ(detail.pixelColor(100, 50), QColor(0xF7, 0xF9, 0xFA));
  const QImage panel = Bitmap(227);
  EXPECT_TRUE(Near(panel.pixelColor(319, 0), Qt::white, 2));
  EXPECT_TRUE(Near(panel.pixelColor(319, 179), QColor(0xEE, 0xF3, 0xF7), 2));
}

TEST_F(PicturesTest, ButtonStatesDiffer) {
  auto lightness = [](const QImage& image) {
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) sum += image.pixelColor(x, y).lightness();
    return sum / (image.width() * image.height());
  };
  for (const char* base : {"BTN_RELOAD", "BTN_SWITCH", "BTN_DETAIL"}) {
    const std::string b(base);
    const QImage up = Button((b + "_U").c_str());
    const QImage down = Button((b + "_D").c_str());
    const QImage focus = Button((b + "_F").c_str());
    const QImage disabled = Button((b + "_X").c_str());
    EXPECT_LT(lightness(down), lightness(up)) << base;  // a shade darker
    // Focus: the accent ring on the left edge, where the normal image has its outline.
    EXPECT_TRUE(Near(focus.pixelColor(1, 16), kAccent, 30)) << base;
    EXPECT_FALSE(Near(up.pixelColor(1, 16), kAccent, 60)) << base;
    // Disabled: greys only.
    for (int y = 0; y < disabled.height(); ++y)
      for (int x = 0; x < disabled.width(); ++x) {
        const QColor c = disabled.pixelColor(x, y);
        ASSERT_LE(
            std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}), 12)
            << base << " at " << x << "," << y;
      }
  }
  // The expanded set points the other way.
  EXPECT_NE(Button("BTN_DETAIL_U2"), Button("BTN_DETAIL_U"));
  EXPECT_NE(Button("BTN_DETAIL_F2"), Button("BTN_DETAIL_F"));
}

TEST_F(PicturesTest, ProgramIconsAndLogo) {
  EXPECT_EQ(LoadIcon(242).availableSizes(), QList<QSize>{QSize(256, 256)});
  EXPECT_EQ(LoadIcon(244).availableSizes(), kPanelSizes);
  QList<QSize> both = kPanelSizes;
  both.append(QSize(256, 256));
  EXPECT_EQ(ProgramIcon().availableSizes(), both);
  // The same icon every time: made once, not read again for each use.
  EXPECT_EQ(ProgramIcon().cacheKey(), ProgramIcon().cacheKey());
  // The mark is in accent blue.
  EXPECT_TRUE(Bluish(Icon(242, 256).pixelColor(128, 92)));

  const QImage logo = Bitmap(245);
  const QColor key(255, 0, 0);
  EXPECT_EQ(logo.pixelColor(0, 0), key);
  EXPECT_EQ(logo.pixelColor(63, 63), key);
  EXPECT_NE(logo.pixelColor(32, 32), key);
  // Keyed out, the logo leaves no reddish fringe: every pixel is the key or free of red tint.
  int keyPixels = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const QColor c = logo.pixelColor(x, y);
      if (c == key) {
        ++keyPixels;
        continue;
      }
      ASSERT_LT(c.red() - std::max(c.green(), c.blue()), 40) << x << "," << y;
    }
  EXPECT_GT(keyPixels, 0);
}

TEST_F(PicturesTest, HandCursorPointsWithItsHotSpot) {
  const QCursor cursor = LoadCursor(176);
  ASSERT_EQ(cursor.shape(), Qt::BitmapCursor);
  const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(image.size(), QSize(32, 32));
  const QPoint hot = cursor.hotSpot();
  // The hot spot is on the fingertip: drawn there, nothing drawn above it.
  EXPECT_GT(image.pixelColor(hot).alpha(), 100);
  for (int y = 0; y < hot.y(); ++y) EXPECT_LT(image.pixelColor(hot.x(), y).alpha(), 100);
  EXPECT_EQ(image.pixelColor(0, 31).alpha(), 0);
  // Black outline, white fill.
  EXPECT_EQ(image.pixelColor(11, 8), QColor(Qt::white));
}

}  // namespace
}  // namespace korvo
