// The main window on desktops that differ: one that cannot minimise, mnemonics that clash
// with nothing, an end asked for while a dialog or box is open on the window, and a tray icon
// that outlives the window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <map>

#include "platform/menu_builder.h"
#include "res/menus.h"
#include "res/resource_ids.h"
#include "support/english.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::WindowHarness;

const QString kMinimise = QStringLiteral("最小化(&N)");
const QString kRestore = QStringLiteral("元のサイズに戻す(&R)");
const QString kExit = QStringLiteral("終了(&X)");

// The mnemonic letter of a text ("設定...(&S)" -> "S"), empty when it has none.
QString Mnemonic(const QString& text) {
  const QKeySequence key = QKeySequence::mnemonic(text);
  return key.isEmpty() ? QString() : key.toString().section(QLatin1Char('+'), -1);
}

TEST(MainWindowDesktop, WhereMinimiseDoesNothingTheToggleHidesAndShowsAgain) {
  struct Case {
    bool tookEffect;
    MainWindow::MinimizeSupport learnt;
  };
  for (const Case c : {Case{true, MainWindow::MinimizeSupport::Works},
                       Case{false, MainWindow::MinimizeSupport::Missing}}) {
    SCOPED_TRACE(c.tookEffect ? "minimise works" : "minimise does nothing");
    WindowHarness h;
    int checks = 0;
    h.minimizeTookEffect = [&](const QWidget&) {
      ++checks;
      return c.tookEffect;
    };
    MainWindow& w = h.Open();
    ASSERT_TRUE(h.Settle());
    w.show();
    test::ProcessPending();
    EXPECT_EQ(h.trayIcon.OpenMenu().front(), kMinimise);

    h.trayIcon.Click();
    ASSERT_TRUE(test::ProcessUntil([&] { return checks == 1; }));
    test::ProcessPending();
    EXPECT_EQ(w.minimizeSupport(), c.learnt);
    if (c.tookEffect) {
      EXPECT_TRUE(w.isMinimized());
    } else {
      EXPECT_FALSE(w.isVisible()) << "hidden to the tray";
      EXPECT_FALSE(w.isMinimized()) << "so it comes back as it was";
    }
    EXPECT_EQ(h.trayIcon.OpenMenu().front(), kRestore) << "the menu says what comes next";

    h.trayIcon.Click();
    ASSERT_TRUE(test::ProcessUntil([&] { return w.isVisible() && !w.isMinimized(); }));
    EXPECT_EQ(h.trayIcon.OpenMenu().front(), kMinimise);

    // What was learnt holds: no second look, straight to the tray or minimised.
    ASSERT_TRUE(h.trayIcon.ChooseMenuItem(kMinimise));
    ASSERT_TRUE(test::ProcessUntil([&] { return !w.isVisible() || w.isMinimized(); }));
    EXPECT_EQ(w.isVisible(), c.tookEffect);
    QTest::qWait(MainWindow::kMinimizeCheckMs + 100);  // past the time of a second look
    EXPECT_EQ(checks, 1);
  }
}

TEST(MainWindowDesktop, ARestoreBeforeTheCheckLeavesNothingToDecide) {
  WindowHarness h;
  int checks = 0;
  h.minimizeTookEffect = [&](const QWidget&) {
    ++checks;
    return false;
  };
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  w.show();
  h.trayIcon.Click();
  ASSERT_TRUE(test::ProcessUntil([&] { return w.isMinimized(); }));
  h.trayIcon.Click();  // back before the minimise was looked at
  ASSERT_TRUE(test::ProcessUntil([&] { return w.isVisible() && !w.isMinimized(); }));
  QTest::qWait(MainWindow::kMinimizeCheckMs + 100);  // past the time of a second look
  EXPECT_EQ(checks, 0);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.minimizeSupport(), MainWindow::MinimizeSupport::Unknown);
}

TEST(MainWindowDesktop, WithoutATrayTheWindowIsNeverHidden) {
  WindowHarness h;
  h.trayIcon.SetAvailable(false);
  h.minimizeTookEffect = [](const QWidget&) { return false; };  // nor can this desktop minimise
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  w.show();
  // The first request learns that minimising does nothing here; the second goes straight to
  // where a hidden window would go.
  for (int request = 0; request < 2; ++request) {
    SCOPED_TRACE(request == 0 ? "learning" : "learnt");
    w.OnCommand(ID_TRAY_RESTORE);
    ASSERT_TRUE(test::ProcessUntil(
        [&] { return w.minimizeSupport() == MainWindow::MinimizeSupport::Missing; }));
    test::ProcessPending();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
  }
}

TEST(MainWindowDesktop, ATrayIconThatOutlivesTheWindowLeadsNowhere) {
  WindowHarness h;
  h.Open();
  ASSERT_TRUE(h.Settle());
  ASSERT_NE(h.trayIcon.Menu(), nullptr);
  h.window.reset();
  // The application's icon goes after the window: a click or a right click then reaches
  // nothing of it.
  EXPECT_EQ(h.trayIcon.Menu(), nullptr);
  h.trayIcon.Click();
  EXPECT_TRUE(h.trayIcon.OpenMenu().isEmpty());
  test::ProcessPending();
  EXPECT_FALSE(h.trayIcon.Visible());
}

// Every mnemonic of the menus and the window in the language in use is used once where it is
// pressed; the tray menu's first item reads `restore` or `minimise`, its last `exit`.
void ExpectEachMnemonicOnce(const QString& restore, const QString& minimise, const QString& exit) {
  // Each popup of each menu: its items' letters.
  for (int menuId : {IDR_MAIN_MENU, IDR_TRAY_MENU}) {
    const MenuResource* menu = LoadMenu(menuId);
    ASSERT_NE(menu, nullptr);
    for (const MenuPopup& popup : menu->popups) {
      std::map<QString, QString> seen;
      for (const MenuItem& item : popup.items) {
        if (item.IsSeparator()) continue;
        const QString text = QString::fromUtf8(item.text.data(), item.text.size());
        const QString letter = Mnemonic(text);
        EXPECT_FALSE(letter.isEmpty()) << text.toStdString();
        EXPECT_TRUE(seen.emplace(letter, text).second)
            << text.toStdString() << " and " << seen[letter].toStdString();
      }
    }
  }
  // The tray menu's first item reads either of its two texts.
  EXPECT_NE(Mnemonic(restore), Mnemonic(exit));
  EXPECT_NE(Mnemonic(minimise), Mnemonic(exit));

  // The main window: the menu bar's popups and every button, with all buttons shown.
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  std::map<QString, QString> seen;
  for (QAction* popup : w.menuBar()->actions()) {
    const QString letter = Mnemonic(popup->text());
    EXPECT_TRUE(seen.emplace(letter, popup->text()).second) << popup->text().toStdString();
  }
  for (int id : {IDC_RELOAD, IDC_SWITCH, IDC_DETAIL, IDC_STANDBY, IDC_REBOOT, IDC_CHECK}) {
    auto* button = qobject_cast<QAbstractButton*>(w.GetDlgItem(id));
    ASSERT_NE(button, nullptr) << id;
    const QString letter = Mnemonic(button->text());
    EXPECT_FALSE(letter.isEmpty()) << id;
    EXPECT_TRUE(seen.emplace(letter, button->text()).second)
        << button->text().toStdString() << " and " << seen[letter].toStdString();
  }
}

TEST(MainWindowDesktop, EveryMnemonicIsUsedOnceWhereItIsPressed) {
  ExpectEachMnemonicOnce(kRestore, kMinimise, kExit);
}

TEST(MainWindowDesktop, EveryMnemonicIsUsedOnceWhereItIsPressedInEnglish) {
  test::EnsureApplication();
  test::DesktopLocale english;
  ASSERT_TRUE(english.InEnglish());
  const test::Catalogue& c = test::Catalogue::Get();
  ExpectEachMnemonicOnce(c.English("kTrayRestore"), c.English("kTrayMinimize"),
                         c.English("kTrayExit"));
}

TEST(MainWindowDesktop, AltSOpensTheSystemMenuWhileTheSwitchButtonIsShown) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_TRUE(w.GetDlgItem(IDC_SWITCH)->isVisible()) << "WiMAX: the switch button is there";
  QMenu* system = w.menuBar()->actions().front()->menu();
  ASSERT_NE(system, nullptr);

  QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(test::ProcessUntil([&] { return system->isVisible(); }));
  EXPECT_EQ(h.router.Count("command"), 0u) << "the switch was not pressed";
  QTest::keyClick(system, Qt::Key_Escape);
  QTest::keyClick(w.menuBar(), Qt::Key_Escape);
  ASSERT_TRUE(test::ProcessUntil([&] { return !system->isVisible(); }));

  // The switch button has a letter of its own (a mnemonic clicks a moment later).
  QTest::keyClick(&w, Qt::Key_W, Qt::AltModifier);
  ASSERT_TRUE(test::ProcessUntil([&] { return h.router.Count("command 3") == 1; }));
}

TEST(MainWindowDesktop, AnEndAskedForWhileADialogIsOpenClosesItAndShowsNoFurtherBox) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  w.show();
  // The options dialog is open; the tray menu's exit arrives meanwhile.
  bool closedByTheEnd = false;
  h.modal.QueueScript([&](QDialog& dialog) {
    EXPECT_EQ(QApplication::activeModalWidget(), &dialog) << "modal to the main window";
    EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
    w.OnCommand(ID_TRAY_EXIT);
    closedByTheEnd = !dialog.isVisible() && dialog.result() == QDialog::Rejected;
  });
  h.AcceptOptions();  // would be the next pass; never shown
  const size_t polls = h.router.Count("fetch");
  EXPECT_FALSE(w.RunOptionsDialog());
  EXPECT_TRUE(closedByTheEnd);
  EXPECT_TRUE(w.ending());
  EXPECT_EQ(h.dialogs.optionsRuns.size(), 1u);
  EXPECT_EQ(h.router.Count("fetch"), polls) << "no poll once the end began";

  // A step that would ask still gets its answer, the one that starts nothing, unshown.
  const size_t shown = h.messages.ShownIds().size();
  EXPECT_EQ(w.ShowMessage(kAskReboot, MsgButtons::OkCancel, MsgIcon::Question), MsgAnswer::Cancel);
  EXPECT_EQ(w.ShowMessage(kAskKeepTask, MsgButtons::YesNo, MsgIcon::Question), MsgAnswer::No);
  EXPECT_EQ(w.ShowMessage(kMsgSetAdminPasswordFailed, MsgButtons::Ok, MsgIcon::Error),
            MsgAnswer::Ok);
  EXPECT_EQ(h.messages.ShownIds().size(), shown);
  EXPECT_FALSE(w.RunOptionsDialog());
  w.OnCommand(ID_HELP_ABOUT);
  EXPECT_EQ(h.dialogs.aboutRuns, 0);
}

}  // namespace
}  // namespace korvo
