// The dialogs for screen readers and the keyboard: the options dialog's edits are named by
// their labels, the About dialog's link is a link that the keyboard and a screen reader's
// press action open as a click does, and the licence text has a name.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include "dialogs/about_dialog.h"
#include "dialogs/options_dialog.h"
#include "dialogs/version_details_dialog.h"
#include "platform/message_box.h"
#include "platform/modal_runner.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

using test::EnsureApplication;

class DialogsAccessibility : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  ScriptedModalRunner modal;
  ScriptedMessageBoxes messages;
};

QString Name(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

TEST_F(DialogsAccessibility, OptionEditsAreNamedByTheirLabels) {
  AppSettings record;
  record.connect_domain = "korvo.setup";
  OptionsDialog dialog(record, nullptr, false, true, messages);
  dialog.show();
  EXPECT_EQ(Name(dialog.GetDlgItem(OptionsDialog::IDC_USER_ID)), QStringLiteral("ユーザID ："));
  EXPECT_EQ(Name(dialog.GetDlgItem(OptionsDialog::IDC_PASSWORD)),
            QStringLiteral("ログインパスワード ："));
  EXPECT_EQ(Name(dialog.GetDlgItem(OptionsDialog::IDC_ADDRESS)),
            QStringLiteral("接続先IPアドレス ："));
  // A list is heard by its choice; its label reaches a screen reader as the list's label.
  QAccessibleInterface* list =
      QAccessible::queryAccessibleInterface(dialog.GetDlgItem(OptionsDialog::IDC_LANGUAGE));
  ASSERT_NE(list, nullptr);
  QStringList labels;
  for (const auto& [label, relation] : list->relations(QAccessible::Label)) {
    labels << label->text(QAccessible::Name);
  }
  EXPECT_EQ(labels, QStringList{QStringLiteral("表示言語 ：")});
}

TEST_F(DialogsAccessibility, AboutLinkOpensTheDetailsByKeyboardAndPressAction) {
  AboutDialog dialog(modal);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  QWidget* link = dialog.GetDlgItem(AboutDialog::IDC_DETAIL_LINK);
  ASSERT_NE(link, nullptr);
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
  ASSERT_NE(accessible, nullptr);
  EXPECT_EQ(accessible->role(), QAccessible::Link);
  EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("詳細..."));
  ASSERT_NE(accessible->actionInterface(), nullptr);
  ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(
      QAccessibleActionInterface::pressAction()));

  int opened = 0;
  auto close = [&](QDialog& detail) {
    ++opened;
    detail.accept();
  };
  modal.QueueScript(close);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_EQ(opened, 1);

  // OK has the focus when the dialog opens; Tab goes on to the link, Enter opens it there and
  // does not end the dialog.
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.GetDlgItem(1)->hasFocus(); }, 5000));
  const QImage unfocused = link->grab().toImage();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(link->hasFocus());
  EXPECT_NE(link->grab().toImage(), unfocused) << "the focus is shown";
  modal.QueueScript(close);
  QTest::keyClick(link, Qt::Key_Return);
  EXPECT_EQ(opened, 2);
  modal.QueueScript(close);
  QTest::keyClick(link, Qt::Key_Space);
  EXPECT_EQ(opened, 3);
  EXPECT_TRUE(dialog.isVisible());
  // Enter on OK still ends the dialog.
  QTest::keyClick(link, Qt::Key_Tab);
  ASSERT_TRUE(dialog.GetDlgItem(1)->hasFocus());
  QTest::keyClick(dialog.GetDlgItem(1), Qt::Key_Return);
  EXPECT_EQ(opened, 3);
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogsAccessibility, LicenceTextIsNamed) {
  VersionDetailsDialog dialog;
  EXPECT_EQ(Name(dialog.GetDlgItem(VersionDetailsDialog::IDC_TEXT)), QStringLiteral("詳細情報"));
}

}  // namespace
}  // namespace korvo
