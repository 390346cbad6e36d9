// The dialogs on a desktop in English: the settings dialog, About and its licence notices
// read the catalogue's English, and a screen reader hears the same.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/about_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/version_details_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_runner.h"
#include "support/english.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

using test::Catalogue;

// Builds the dialogs under an English locale and compares what they show with the catalogue's
// entries, looked up by name, so a reworded translation needs no change here. SetUp puts the
// locale in place before a test builds its dialogs, and TearDown takes it away again so that it
// does not reach later tests. Accessible names are compared with the same entries as the visible
// text.
class DialogsInEnglish : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    locale_.emplace();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no dialog is compared with
    // English when the locale did not take effect. TearDown still runs.
    ASSERT_TRUE(locale_->InEnglish());
  }
  void TearDown() override { locale_.reset(); }

  // Optional, so that it is made in SetUp after the application and not together with the fixture.
  std::optional<test::DesktopLocale> locale_;
  ScriptedModalRunner modal;
  ScriptedMessageBoxes messages;
};

// A label that is not found gives a text such as "(no userLabel)", so the comparison fails with
// the missing name in its message instead of following a null pointer.
QString Label(QWidget& dialog, const char* name) {
  auto* label = dialog.findChild<QLabel*>(QLatin1String(name));
  return label != nullptr ? label->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

TEST_F(DialogsInEnglish, TheSettingsDialogInEveryMode) {
  const Catalogue& c = Catalogue::Get();
  // The pairs are setup and retry: the ordinary mode, the first setup, and the retry. Only the
  // first pair spells out its type; the list takes its element type from it.
  for (const auto& [setup, retry] : {std::pair{false, false}, {true, false}, {false, true}}) {
    AppSettings record;
    record.connect_domain = "korvo.setup";
    OptionsDialog dialog(record, nullptr, setup, retry, messages);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), c.English("kOptionsTitle"));
    EXPECT_EQ(Label(dialog, "userLabel"), c.English("kOptionsUser"));
    EXPECT_EQ(Label(dialog, "passwordLabel"), c.English("kOptionsPassword"));
    EXPECT_EQ(Label(dialog, "addressLabel"), c.English("kOptionsAddress"));
    EXPECT_EQ(Label(dialog, "languageLabel"), c.English("kOptionsLanguage"));
    EXPECT_EQ(qobject_cast<QPushButton*>(dialog.GetDlgItem(2))->text(),
              c.English("kOptionsCancel"));
    EXPECT_EQ(dialog.languageList.itemText(0), c.English("kOptionsFollowDesktop"));
    // The languages by their own names, whatever the language in use.
    EXPECT_EQ(dialog.languageList.itemText(1), QStringLiteral("日本語"));
    EXPECT_EQ(dialog.languageList.itemText(2), QStringLiteral("English"));
    // The edit itself has no visible caption, so its accessible name has to come from the label
    // beside it.
    QAccessibleInterface* password =
        QAccessible::queryAccessibleInterface(dialog.GetDlgItem(OptionsDialog::IDC_PASSWORD));
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->text(QAccessible::Name), c.English("kOptionsPassword"));
  }
}

TEST_F(DialogsInEnglish, AboutAndItsNotices) {
  const Catalogue& c = Catalogue::Get();
  AboutDialog about(modal);
  about.show();
  EXPECT_EQ(about.windowTitle(), c.English("kAboutTitle"));
  QWidget* link = about.GetDlgItem(AboutDialog::IDC_DETAIL_LINK);
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(qobject_cast<QLabel*>(link)->text(), c.English("kAboutDetails"));
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->text(QAccessible::Name), c.English("kAboutDetails"));

  // Built directly and not through the link, so the runner needs no script here.
  VersionDetailsDialog details;
  details.show();
  EXPECT_EQ(details.windowTitle(), c.English("kDetailsTitle"));
  auto* text = qobject_cast<QPlainTextEdit*>(details.GetDlgItem(VersionDetailsDialog::IDC_TEXT));
  ASSERT_NE(text, nullptr);
  // The whole text is compared, so a notice missing, added or left in Japanese fails.
  EXPECT_EQ(text->toPlainText(), c.English("kLicences"));
  EXPECT_EQ(text->accessibleName(), c.English("kDetailsTitle"));
}

}  // namespace
}  // namespace korvo
