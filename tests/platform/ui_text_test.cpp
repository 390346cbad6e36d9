// The program's language through Qt's translators: the catalogue lrelease compiled reads as
// the table the build made of it, every text of the table comes from it once it is installed,
// and Qt's own standard buttons follow the language.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <string>

#include "platform/message_box.h"
#include "platform/ui_text.h"
#include "res/catalogue.h"
#include "res/strings.h"
#include "support/english.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

QCoreApplication& App() {
  test::EnsureApplication();
  return *QCoreApplication::instance();
}

class UiTextTest : public ::testing::Test {
 protected:
  void SetUp() override { App(); }
  void TearDown() override { locale_.reset(); }
  // The program started on a desktop with LANG `lang`; true when its translators loaded.
  bool InstallFromLocale(const char* lang) {
    locale_.reset();
    locale_.emplace(lang);
    return locale_->Installed();
  }

 private:
  std::optional<test::DesktopLocale> locale_;
};

TEST_F(UiTextTest, TheCompiledCatalogueReadsAsTheBuiltOne) {
  ASSERT_TRUE(InstallFromLocale("en_US.UTF-8"));
  EXPECT_EQ(CurrentLanguage(), Language::English);
  for (const CatalogueEntry& entry : EnglishCatalogue()) {
    const std::string source(entry.source);
    const std::string name(entry.name);
    EXPECT_EQ(QCoreApplication::translate(kCatalogueContext, source.c_str(), name.c_str()),
              ToQString(entry.english))
        << entry.name;
    EXPECT_EQ(Text(static_cast<StringId>(entry.id)), ToQString(entry.english)) << entry.name;
  }
}

TEST_F(UiTextTest, StandardButtonsFollowTheLanguage) {
  const struct {
    const char* lang;
    StringId text;
    QString cancel;
    QString yes;
  } cases[] = {
      {"en_US.UTF-8", kAskReboot, QStringLiteral("Cancel"), QStringLiteral("Yes")},
      {"ja_JP.UTF-8", kAskReboot, QStringLiteral("キャンセル"), QStringLiteral("はい")},
      {"C.UTF-8", kAskReboot, QStringLiteral("キャンセル"), QStringLiteral("はい")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    ASSERT_TRUE(InstallFromLocale(c.lang));
    auto box = QtMessageBoxes::Build(nullptr, c.text, MsgButtons::OkCancel, MsgIcon::Question);
    EXPECT_EQ(box->text(), Text(c.text));
    EXPECT_EQ(box->button(QMessageBox::Cancel)->text(), c.cancel);
    auto yesNo = QtMessageBoxes::Build(nullptr, kAskKeepTask, MsgButtons::YesNo, MsgIcon::None);
    EXPECT_TRUE(yesNo->button(QMessageBox::Yes)->text().remove('&').contains(c.yes));
  }
  // The table's texts went with the language.
  EXPECT_EQ(Text(kAskReboot), ToQString(SourceString(kAskReboot)));
}

TEST_F(UiTextTest, FilledTextsTakeTheirValuesInOrder) {
  EXPECT_EQ(Text(kHistoryHoursLeft, {QStringLiteral("2"), QStringLiteral("5")}),
            QStringLiteral("残り約 2時間5分"));
  ASSERT_TRUE(InstallFromLocale("en_GB.UTF-8"));
  EXPECT_EQ(Text(kHistoryHoursLeft, {QStringLiteral("2"), QStringLiteral("5")}),
            QStringLiteral("About 2 h 5 min left"));
  // A value keeps a % of its own.
  EXPECT_EQ(Text(kTipConnection, {QStringLiteral("50%s")}), QStringLiteral("Connection: 50%s"));
}

}  // namespace
}  // namespace korvo
