// The program's faces come from the font files we load, at the heights the window asks for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetricsF>

#include "platform/fonts.h"

namespace korvo {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "platform_fonts_test";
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
      {"MS UI Gothic", 12, false, "IPAGothic"},
      {"ＭＳ Ｐゴシック", 12, true, "IPAPGothic"},  // detail lines
      {"ＭＳ Ｐゴシック", 14, true, "IPAPGothic"},  // notice bar
      {"Tahoma", 30, true, "DejaVu Sans"},          // battery caption
      {"MS Shell Dlg", 11, false, "IPAGothic"},
      {"Unknown Face", 12, false, "IPAGothic"},
  };
  for (const auto& c : cases) {
    const QFont font = ProgramFont(c.face, c.height, c.bold, false);
    const QFontInfo info(font);
    EXPECT_EQ(info.family(), QString::fromLatin1(c.family)) << c.face;
    EXPECT_EQ(info.bold(), c.bold) << c.face;
    // The height is the character cell, ascent plus descent, as the window's fonts are sized.
    const QFontMetricsF metrics(font);
    EXPECT_NEAR(metrics.ascent() + metrics.descent(), c.height, 1.0) << c.face << " " << c.height;
  }
  EXPECT_TRUE(ProgramFont("ＭＳ Ｐゴシック", 12, false, true).underline());
}

TEST_F(FontsTest, ProportionalAndFixedGothicDiffer) {
  // IPAPGothic is the proportional face: a narrow letter is narrower than in IPAGothic.
  const QFontMetricsF fixed(ProgramFont("MS UI Gothic", 12));
  const QFontMetricsF proportional(ProgramFont("ＭＳ Ｐゴシック", 12));
  EXPECT_LT(proportional.horizontalAdvance(QStringLiteral("iiii")),
            fixed.horizontalAdvance(QStringLiteral("iiii")));
}

}  // namespace
}  // namespace korvo
