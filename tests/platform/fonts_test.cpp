// The program's faces come from the font files we load, at the heights the window asks for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>

#include "platform/dialog_base.h"
#include "platform/fonts.h"

namespace korvo {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "fonts_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // left for the process end
  return *app;
}

class FontsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
};

TEST_F(FontsTest, FacesResolveToTheLoadedFiles) {
  ASSERT_TRUE(LoadProgramFonts());
  const struct {
    const char* face;
    int height;
    bool bold;
    const char* family;
  } cases[] = {
      {"MS UI Gothic", 12, false, "IPAPGothic"},    // the window, About
      {"ＭＳ ゴシック", 12, false, "IPAGothic"},    // a fixed-pitch original
      {"ＭＳ Ｐゴシック", 12, true, "IPAPGothic"},  // detail lines
      {"ＭＳ Ｐゴシック", 14, true, "IPAPGothic"},  // notice bar
      {"Tahoma", 30, true, "DejaVu Sans"},          // battery caption
      {"MS Shell Dlg", 11, false, "IPAPGothic"},    // options, version details
      {"Unknown Face", 12, false, "IPAPGothic"},
  };
  for (const auto& c : cases) {
    const QFont font = ProgramFont(c.face, c.height, c.bold, false);
    const QFontInfo info(font);
    // fontconfig names a family in the locale's language ("IPA Pゴシック" under ja_JP): the
    // face is the one the name resolves to there.
    EXPECT_EQ(info.family(), QFontInfo(QFont(QString::fromLatin1(c.family))).family()) << c.face;
    EXPECT_EQ(info.bold(), c.bold) << c.face;
    // The height is the character cell, ascent plus descent, as the window's fonts are sized.
    const QFontMetricsF metrics(font);
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), c.height, 1.0) << c.face << " " << c.height;
  }
  EXPECT_TRUE(ProgramFont("ＭＳ Ｐゴシック", 12, false, true).underline());
}

TEST_F(FontsTest, ProportionalAndFixedGothicDiffer) {
  // The window's face is proportional, as MS UI Gothic is: a narrow letter is narrower than
  // in the fixed-pitch face.
  const QFontMetricsF fixed(ProgramFont("ＭＳ ゴシック", 12));
  const QFontMetricsF proportional(ProgramFont("MS UI Gothic", 12));
  EXPECT_LT(proportional.horizontalAdvance(QStringLiteral("iiii")),
            fixed.horizontalAdvance(QStringLiteral("iiii")));
}

TEST_F(FontsTest, TemplatesKeepTheirSizesInTheProportionalFace) {
  // The templates were laid out on half-em Latin letters: their base units stay those of
  // the fixed-pitch metrics, at the same height as the face that draws the text.
  const struct {
    const char* face;
    int height;
    QSize units;
  } cases[] = {{"MS UI Gothic", 12, {6, 12}}, {"MS Shell Dlg", 11, {5, 11}}};
  for (const auto& c : cases) {
    const QFont metrics = TemplateMetricsFont(c.face, c.height);
    EXPECT_EQ(QFontInfo(metrics).family(), QStringLiteral("IPAGothic")) << c.face;
    EXPECT_EQ(metrics.pixelSize(), ProgramFont(c.face, c.height).pixelSize()) << c.face;
    EXPECT_EQ(DialogBase::BaseUnits(metrics), c.units) << c.face;
  }
}

TEST_F(FontsTest, FontToFitNarrowsThenShrinks) {
  const QFont window = ProgramFont("MS UI Gothic", 12);
  const QStringList texts = {QStringLiteral("休止状態(&T)"), QStringLiteral("接続確認(&C)")};
  auto widest = [&](const QFont& font) {
    int width = 0;
    for (QString text : texts) {
      width = std::max(width, QFontMetrics(font).horizontalAdvance(text.remove('&')));
    }
    return width;
  };
  // Room enough: the font as it is.
  const QFont roomy = FontToFit(window, texts, widest(window));
  EXPECT_EQ(roomy.stretch(), QFont::Unstretched);
  EXPECT_EQ(roomy.pixelSize(), window.pixelSize());
  // A little less room: narrower at the same size.
  const QFont narrow = FontToFit(window, texts, widest(window) - 4);
  EXPECT_EQ(narrow.pixelSize(), window.pixelSize());
  EXPECT_LT(narrow.stretch(), 100);
  EXPECT_LE(widest(narrow), widest(window) - 4);
  // Much less: smaller too, and never more than two pixels smaller.
  const QFont small = FontToFit(window, texts, widest(window) / 2);
  EXPECT_GE(small.pixelSize(), window.pixelSize() - 2);
  EXPECT_LT(small.pixelSize(), window.pixelSize());
}

}  // namespace
}  // namespace korvo
