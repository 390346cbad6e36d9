// The options dialog: enabling and focus by mode, the address question, Cancel, the keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include "dialogs/options_dialog.h"
#include "platform/message_box.h"
#include "platform/ui_text.h"
#include "support/qt_app.h"

namespace korvo {
namespace {

using test::EnsureApplication;
using test::ProcessUntil;

// Exercises the options dialog on a record that it holds by reference: each test fills a record,
// opens the dialog in a mode given by the setup and retry flags, edits the fields and ends it by
// OK, Cancel, the close box or a key. The record is then compared with what should have been
// written, often with a copy taken before the dialog was made. Questions and notices go to
// scripted message boxes, whose answers must be queued before OK. Tests that look at focus or type
// keys first make the window active.
AppSettings Record(const std::string& password, const std::string& address) {
  AppSettings record;
  record.connect_rt_pw = password;
  record.connect_domain = address;
  record.connect_user = "quiet-fawn";
  record.reload_cycle = 30000;
  return record;
}

// Goes on after a mismatch, so one run names each of these fields that differs.
void ExpectSame(const AppSettings& a, const AppSettings& b) {
  EXPECT_EQ(a.connect_rt_pw, b.connect_rt_pw);
  EXPECT_EQ(a.connect_domain, b.connect_domain);
  EXPECT_EQ(a.connect_user, b.connect_user);
  EXPECT_EQ(a.reload_cycle, b.reload_cycle);
  EXPECT_EQ(a.accept_new_router, b.accept_new_router);
}

// Shown and active, as a modal run would leave it, so focus changes arrive.
void ShowActive(OptionsDialog& dialog) {
  dialog.show();
  dialog.activateWindow();
  // Without an active window there is no focus widget to compare. An ASSERT here ends only this
  // helper; the calling test goes on with the failure recorded.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureApplication(); }
  // Has no answers queued. The tests that count boxes case by case make their own, so that boxes
  // from one case are not counted in the next.
  ScriptedMessageBoxes messages;
};

TEST_F(OptionsDialogTest, ModesDecideWhatCanBeEditedAndWhereTheFocusGoes) {
  enum Focus { OkButton, Password, Address };
  struct Case {
    bool setup;
    bool retry;
    const char* stored;
    bool passwordEnabled;
    bool addressEnabled;
    Focus focus;
  };
  // Setup opens only the password, whatever is stored and whether or not it is a retry. A retry
  // opens both fields. In ordinary mode a stored password is locked and the address gets the
  // focus, but with an empty one both fields are open and the focus goes to OK, just as in a
  // retry.
  const Case cases[] = {
      {true, false, "secret", true, false, Password},
      {true, true, "", true, false, Password},
      {false, true, "secret", true, true, OkButton},
      {false, false, "secret", false, true, Address},
      {false, false, "", true, true, OkButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "setup " << c.setup << " retry " << c.retry << " stored '" << c.stored << "'");
    AppSettings record = Record(c.stored, "192.168.0.1");
    OptionsDialog dialog(record, nullptr, c.setup, c.retry, messages);
    ShowActive(dialog);

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("環境設定"));
    auto* user = dialog.GetDlgItemAs<QLineEdit>(OptionsDialog::IDC_USER_ID);
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->text(), QStringLiteral("admin"));
    EXPECT_FALSE(user->isEnabled());
    EXPECT_EQ(dialog.passwordEdit.text(), QString::fromUtf8(c.stored));
    EXPECT_EQ(dialog.passwordEdit.echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.addressEdit.text(), QStringLiteral("192.168.0.1"));
    // The template hides the address row; every mode shows it.
    EXPECT_TRUE(dialog.addressEdit.isVisible());
    EXPECT_TRUE(dialog.GetDlgItem(OptionsDialog::IDC_ADDRESS_LABEL)->isVisible());
    EXPECT_EQ(dialog.passwordEdit.isEnabled(), c.passwordEnabled);
    EXPECT_EQ(dialog.addressEdit.isEnabled(), c.addressEnabled);

    // The casts give the branches one common pointer type; OkButton falls through to item 1.
    QWidget* expected = c.focus == Password  ? static_cast<QWidget*>(&dialog.passwordEdit)
                        : c.focus == Address ? static_cast<QWidget*>(&dialog.addressEdit)
                                             : dialog.GetDlgItem(1);
    EXPECT_EQ(QApplication::focusWidget(), expected);
    if (c.focus == Password) {
      // The whole password is selected, ready to be typed over.
      EXPECT_EQ(dialog.passwordEdit.selectedText(), QString::fromUtf8(c.stored));
    }
  }
}

TEST_F(OptionsDialogTest, PasswordIsSelectedWheneverItGetsTheFocus) {
  AppSettings record = Record("long-password-here", "10.0.0.1");
  // Retry mode, in which both fields can take the focus and OK has it at first. That is why
  // nothing is selected yet.
  OptionsDialog dialog(record, nullptr, false, true, messages);
  ShowActive(dialog);
  ASSERT_EQ(dialog.passwordEdit.selectedText(), QString());
  // QLineEdit by itself selects its text when reached by Tab but not by a mouse click or a plain
  // setFocus, so the last two reasons test the field's own handling. The focus is moved away and
  // the selection cleared first, or a selection left from the round before would pass for a new
  // one.
  for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::MouseFocusReason, Qt::OtherFocusReason}) {
    dialog.addressEdit.setFocus(reason);
    dialog.passwordEdit.deselect();
    dialog.passwordEdit.setFocus(reason);
    EXPECT_EQ(dialog.passwordEdit.selectedText(), QStringLiteral("long-password-here"));
    EXPECT_EQ(dialog.passwordEdit.cursorPosition(), dialog.passwordEdit.text().size());
  }
}

TEST_F(OptionsDialogTest, OkWritesTheRecordAndAsksWhenTheAddressChanged) {
  struct Case {
    const char* atOpen;
    const char* typedAddress;
    const char* typedPassword;
    std::optional<MsgAnswer> answer;  // asked, with this answer; nullopt: not asked
    bool accepted;
    const char* storedAddress;
  };
  const Case cases[] = {
      {"10.0.0.1", "10.0.0.1", "new", std::nullopt, true, "10.0.0.1"},
      {"10.0.0.1", "10.0.0.2", "new", MsgAnswer::Yes, true, "10.0.0.2"},
      {"10.0.0.1", "10.0.0.2", "new", MsgAnswer::No, false, "10.0.0.1"},
      // An empty address is the router's well-known host.
      {"korvo.setup", "", "new", std::nullopt, true, "korvo.setup"},
      {"10.0.0.1", "", "new", MsgAnswer::Yes, true, "korvo.setup"},
      // Exact comparison: another spelling is another address.
      {"korvo.setup", "KORVO.setup", "new", MsgAnswer::Yes, true, "KORVO.setup"},
      // The password goes in as typed: neither trimmed nor checked.
      {"10.0.0.1", "10.0.0.1", "  spaced ", std::nullopt, true, "10.0.0.1"},
      {"10.0.0.1", "10.0.0.1", "", std::nullopt, true, "10.0.0.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.atOpen << " -> '" << c.typedAddress << "'");
    ScriptedMessageBoxes boxes;
    // Queued before OnOK, which asks its question and uses the answer within the call.
    if (c.answer) boxes.QueueAnswer(*c.answer);
    AppSettings record = Record("old", c.atOpen);
    // A real copy, since the dialog writes to the record itself.
    const AppSettings before = record;
    OptionsDialog dialog(record, nullptr, false, true, boxes);
    dialog.show();
    dialog.passwordEdit.setText(QString::fromUtf8(c.typedPassword));
    dialog.addressEdit.setText(QString::fromUtf8(c.typedAddress));
    dialog.OnOK();

    const auto shown = boxes.ShownBoxes();
    if (c.answer) {
      // Must be fatal, because the next lines read the first element.
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0].stringId, 158);
      EXPECT_EQ(shown[0].buttons, MsgButtons::YesNo);
      EXPECT_EQ(shown[0].icon, MsgIcon::Question);
    } else {
      EXPECT_TRUE(shown.empty());
    }
    if (c.accepted) {
      EXPECT_FALSE(dialog.isVisible());
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(record.connect_rt_pw, c.typedPassword);
      EXPECT_EQ(record.connect_domain, c.storedAddress);
      EXPECT_EQ(record.reload_cycle, before.reload_cycle);  // nothing else is touched
    } else {
      // No: the dialog stays open and nothing is written.
      EXPECT_TRUE(dialog.isVisible());
      // The password was changed to "new" as well, and No holds it back together with the address:
      // the record still has "old".
      ExpectSame(record, before);
    }
  }
}

TEST_F(OptionsDialogTest, TheLanguageListWritesAPickAndSaysWhenItComes) {
  // The program runs in Japanese here, the locale is the test's own.
  const bool desktopJapanese =
      LanguageOfLocale(LocaleVariables::FromProcess()) == Language::Japanese;
  struct Case {
    const char* stored;   // app_language at open
    int shownIndex;       // what the list shows for it
    int picked;           // -1: left as it is
    const char* written;  // app_language after OK
    bool told;            // the box that the next start changes the language
  };
  // Indexes 0, 1 and 2 write an empty string, "ja" and "en". The box comes only for a pick that
  // changes the language from the Japanese in use: "en" left alone tells nothing, an empty value
  // changed to "en" does, and "en" changed to "ja" does not. Picking index 0 follows the desktop,
  // so its result depends on the locale the test runs in.
  const Case cases[] = {
      {"", 0, -1, "", false},
      {"ja", 1, -1, "ja", false},
      {"en", 2, -1, "en", false},
      {"fr", 0, -1, "fr", false},  // not offered: shown as following the desktop, kept
      {"", 0, 2, "en", true},
      {"en", 2, 1, "ja", false},  // Japanese, which the program speaks now
      {"ja", 1, 0, "", !desktopJapanese},
      {"fr", 0, 1, "ja", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.stored << "' picked " << c.picked);
    ScriptedMessageBoxes boxes;
    AppSettings record = Record("old", "10.0.0.1");
    record.app_language = c.stored;
    // The address is left as stored, so the address question cannot add a box and the count below
    // is that of the language notice alone.
    OptionsDialog dialog(record, nullptr, false, false, boxes);
    dialog.show();
    ASSERT_EQ(dialog.languageList.count(), 3);
    EXPECT_EQ(dialog.languageList.itemText(0), Text(kOptionsFollowDesktop));
    EXPECT_EQ(dialog.languageList.itemText(1), QStringLiteral("日本語"));
    EXPECT_EQ(dialog.languageList.itemText(2), QStringLiteral("English"));
    EXPECT_EQ(dialog.languageList.currentIndex(), c.shownIndex);
    // An index of -1 would clear the list's choice in Qt, so those cases do not touch it and test
    // that OK keeps the stored value, even "fr", which the list cannot show.
    if (c.picked >= 0) dialog.languageList.setCurrentIndex(c.picked);
    dialog.OnOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(record.app_language, c.written);
    const auto shown = boxes.ShownBoxes();
    ASSERT_EQ(shown.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_EQ(shown[0].stringId, kMsgLanguageNextStart);
      EXPECT_EQ(shown[0].buttons, MsgButtons::Ok);
    }
  }
}

// Ticked and confirmed, it asks the caller to accept a new router; in the first password's
// setup there is none to accept.
TEST_F(OptionsDialogTest, ANewRouterIsAcceptedOnlyWhenTickedAndConfirmed) {
  struct Case {
    bool setup;
    bool tick;
    bool ok;
    bool accepted;
  };
  // The setup row leaves the box unticked, as it is disabled there.
  const Case cases[] = {
      {false, true, true, true},
      {false, false, true, false},
      {false, true, false, false},  // Cancel
      {true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.setup << c.tick << c.ok);
    AppSettings record = Record("secret", "10.0.0.1");
    OptionsDialog dialog(record, nullptr, c.setup, false, messages);
    dialog.show();
    auto* check = qobject_cast<QCheckBox*>(dialog.GetDlgItem(OptionsDialog::IDC_ACCEPT_NEW_ROUTER));
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(check->isEnabled(), !c.setup);
    // Beside the buttons, whole.
    EXPECT_LE(check->sizeHint().width(), check->width());
    // In Qt, right() is the last pixel inside, x + width - 1. A box at 10 with width 100 ends at
    // 109, so a button starting at 110 does not overlap it.
    EXPECT_LT(check->geometry().right(), dialog.GetDlgItem(1)->geometry().left());
    // Aimed at the box near the left edge. The default is the widget's centre, and a check box
    // wider than its text does not react there for certain.
    if (c.tick) QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
    EXPECT_EQ(check->isChecked(), c.tick);
    if (c.setup) dialog.passwordEdit.setText(QStringLiteral("new-secret"));
    QTest::mouseClick(dialog.GetDlgItem(c.ok ? 1 : 2), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(record.accept_new_router, c.accepted);
  }
}

TEST_F(OptionsDialogTest, CancelAndTheCloseBoxLeaveTheRecordAsItWas) {
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    AppSettings record = Record("old", "10.0.0.1");
    const AppSettings before = record;
    OptionsDialog dialog(record, nullptr, false, true, messages);
    dialog.show();
    dialog.passwordEdit.setText(QStringLiteral("typed"));
    // Differs from the stored address, so OK would raise the question here; leaving without OK
    // must not.
    dialog.addressEdit.setText(QStringLiteral("10.9.9.9"));
    if (closeBox) {
      // Takes the same path through the close event as the window's close box.
      dialog.close();
    } else {
      QTest::mouseClick(dialog.GetDlgItem(2), Qt::LeftButton);
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    ExpectSame(record, before);
  }
  // Looked at once after the loop, as both ways of leaving share these message boxes.
  EXPECT_TRUE(messages.ShownIds().empty());
}

TEST_F(OptionsDialogTest, EscapeDoesNothingAndEnterConfirms) {
  AppSettings record = Record("", "10.0.0.1");
  // Ordinary mode with an empty password leaves both fields enabled, so each of the four targets
  // below can have the focus.
  OptionsDialog dialog(record, nullptr, false, false, messages);
  ShowActive(dialog);
  // Counts the endings, since visibility alone would not show a dialog that ended twice.
  int finished = 0;
  QObject::connect(&dialog, &QDialog::finished, [&finished] { ++finished; });

  // The key is sent to each widget in turn, because a field or button may handle Escape itself or
  // pass it up to the dialog.
  for (QWidget* target :
       {static_cast<QWidget*>(&dialog.passwordEdit), static_cast<QWidget*>(&dialog.addressEdit),
        dialog.GetDlgItem(1), dialog.GetDlgItem(2)}) {
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Escape);
  }
  // Lets a close that was only posted take effect before the dialog is checked.
  test::ProcessPending();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(finished, 0);

  // The loop left the focus on Cancel; Enter is to be pressed in a field.
  dialog.passwordEdit.setFocus();
  QTest::keyClicks(&dialog.passwordEdit, QStringLiteral("pw"));
  QTest::keyClick(&dialog.passwordEdit, Qt::Key_Return);
  ASSERT_TRUE(ProcessUntil([&] { return !dialog.isVisible(); }));
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(record.connect_rt_pw, "pw");
  // One Enter ends the dialog once, and the Escapes before it added nothing.
  EXPECT_EQ(finished, 1);
}

TEST_F(OptionsDialogTest, EveryCharacterCanBeTypedIntoThePassword) {
  // An empty stored password keeps the field enabled in ordinary mode; a disabled one would take
  // no keys.
  AppSettings record = Record("", "10.0.0.1");
  OptionsDialog dialog(record, nullptr, false, false, messages);
  ShowActive(dialog);
  dialog.passwordEdit.setFocus();
  // The space, a letter of each case, a digit and all 32 ASCII punctuation marks, the quote and
  // the backslash being escaped for C++. A validator, shortcut or key handler that swallowed one
  // of them would make the texts differ.
  const QString typed = QStringLiteral("a Z-_!\"#$%&'()*+,./:;<=>?@[\\]^`{|}~9");
  QTest::keyClicks(&dialog.passwordEdit, typed);
  EXPECT_EQ(dialog.passwordEdit.text(), typed);
}

}  // namespace
}  // namespace korvo
