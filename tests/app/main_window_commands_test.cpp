// The main window's commands: the router buttons' questions, the two check-mark options, the
// close box and exits, the tray icon and its menu, the remembered position, the
// options flow and the online help.
#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include "platform/menu_builder.h"
#include "res/resource_ids.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::WindowHarness;

const QString kMinimise = QStringLiteral("最小化(&N)");
const QString kRestore = QStringLiteral("元のサイズに戻す(&R)");
const QString kExit = QStringLiteral("終了(&X)");

void Choose(MainWindow& w, int commandId) {
  QAction* action = FindCommand(w.menuBar(), commandId);
  ASSERT_NE(action, nullptr) << commandId;
  action->trigger();
}

TEST(MainWindowCommands, RouterButtonsAskFirstAndCancelDoesNothing) {
  struct Case {
    int button;
    int question;  // 0: none
    MsgAnswer answer;
    const char* call;  // expected router call, nullptr for none
  };
  const Case cases[] = {
      {IDC_REBOOT, 110, MsgAnswer::Cancel, nullptr},
      {IDC_REBOOT, 110, MsgAnswer::Ok, "command 0"},
      {IDC_STANDBY, 111, MsgAnswer::Cancel, nullptr},
      {IDC_STANDBY, 111, MsgAnswer::Ok, "command 1"},
      {IDC_CHECK, 162, MsgAnswer::Cancel, nullptr},
      {IDC_CHECK, 162, MsgAnswer::Ok, "check"},
      {IDC_SWITCH, 0, MsgAnswer::Ok, "command 3"},  // WiMAX now: switch to the LAN
      {IDC_RELOAD, 0, MsgAnswer::Ok, "fetch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "button " << c.button << " answer " << static_cast<int>(c.answer));
    WindowHarness h;
    MainWindow& w = h.Open();
    w.show();
    w.ToggleDetailArea();
    ASSERT_TRUE(h.Settle());
    const auto before = h.router.Calls().size();
    if (c.question != 0) h.messages.QueueAnswer(c.answer);
    QTest::mouseClick(w.GetDlgItem(c.button), Qt::LeftButton);
    ASSERT_TRUE(h.Settle());
    const auto shown = h.messages.ShownIds();
    if (c.question != 0) {
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.front(), c.question);
    } else {
      EXPECT_TRUE(shown.empty());
    }
    const auto calls = h.router.Calls();
    if (c.call == nullptr) {
      EXPECT_EQ(calls.size(), before);
    } else {
      ASSERT_EQ(calls.size(), before + 1);
      EXPECT_EQ(calls.back(), c.call);
    }
  }
}

TEST(MainWindowCommands, ButtonsAreRefusedOutsideTheirStates) {
  WindowHarness h;
  MainWindow& w = h.Open();
  // Still Initial: the first poll's end step has not run.
  h.messages.QueueAnswer(MsgAnswer::Ok);
  w.controller().OnButton(IDC_REBOOT);
  w.controller().OnButton(IDC_RELOAD);
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.router.Count("command"), 0u);
  EXPECT_EQ(h.router.Count("fetch"), 1u);
}

TEST(MainWindowCommands, KeepTaskAsksBeforeSwitchingOnAndNotOff) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  ASSERT_TRUE(w.ArrangeLayout());
  EXPECT_FALSE(w.IsMenuChecked(ID_TOGGLE_KEEP_TASK));

  h.messages.QueueAnswer(MsgAnswer::No);
  Choose(w, ID_TOGGLE_KEEP_TASK);
  EXPECT_EQ(h.messages.ShownIds(), std::vector<int>{161});
  EXPECT_FALSE(w.IsMenuChecked(ID_TOGGLE_KEEP_TASK));
  EXPECT_EQ(w.controller().settings().app_keep_task, 0);

  h.messages.QueueAnswer(MsgAnswer::Yes);
  Choose(w, ID_TOGGLE_KEEP_TASK);
  EXPECT_TRUE(w.IsMenuChecked(ID_TOGGLE_KEEP_TASK));
  EXPECT_EQ(w.controller().settings().app_keep_task, 1);

  Choose(w, ID_TOGGLE_KEEP_TASK);
  EXPECT_EQ(h.messages.ShownIds().size(), 2u) << "switching off asks nothing";
  EXPECT_FALSE(w.IsMenuChecked(ID_TOGGLE_KEEP_TASK));
  EXPECT_EQ(w.controller().settings().app_keep_task, 0);
  EXPECT_EQ(h.IniText().find("app_keep_task=1"), std::string::npos) << "saved only at the end";
}

TEST(MainWindowCommands, StartupEntryFollowsTheSettingAtStartAndEachToggle) {
  WindowHarness h("[application_info]\napp_startup=1\napp_keep_task=1\n");
  MainWindow& w = h.Open();
  ASSERT_TRUE(test::ProcessUntil([&] { return !h.startupShortcut.empty(); }));
  EXPECT_EQ(h.startupShortcut, std::vector<bool>{true});
  EXPECT_TRUE(w.IsMenuChecked(ID_TOGGLE_STARTUP));
  EXPECT_TRUE(w.IsMenuChecked(ID_TOGGLE_KEEP_TASK));

  Choose(w, ID_TOGGLE_STARTUP);
  EXPECT_FALSE(w.IsMenuChecked(ID_TOGGLE_STARTUP));
  EXPECT_EQ(w.controller().settings().app_startup, 0);
  Choose(w, ID_TOGGLE_STARTUP);
  EXPECT_TRUE(w.IsMenuChecked(ID_TOGGLE_STARTUP));
  EXPECT_EQ(h.startupShortcut, (std::vector<bool>{true, false, true}));
  ASSERT_TRUE(h.Settle());
}

TEST(MainWindowCommands, CloseBoxHidesOrEndsByKeepTaskAndExitAlwaysEnds) {
  struct Case {
    const char* ini;
    bool trayAvailable;
    int command;  // 0: the close box
    bool ends;
  };
  const Case cases[] = {
      {"", true, 0, true},
      {"[application_info]\napp_keep_task=1\n", true, 0, false},
      {"[application_info]\napp_keep_task=1\n", true, ID_EXIT, true},
      {"[application_info]\napp_keep_task=1\n", true, ID_TRAY_EXIT, true},
      // No tray: a hidden window could not be reached again.
      {"[application_info]\napp_keep_task=1\n", false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ini << " tray " << c.trayAvailable << " " << c.command);
    WindowHarness h(c.ini);
    h.trayIcon.SetAvailable(c.trayAvailable);
    MainWindow& w = h.Open();
    ASSERT_TRUE(h.Settle());
    w.show();
    QSignalSpy finished(&w, &QDialog::finished);
    // Escape and Enter do nothing.
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
      QTest::keyClick(&w, Qt::Key(key));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(finished.count(), 0);

    if (c.command == 0) {
      w.close();
    } else {
      w.OnCommand(c.command);
    }
    test::ProcessPending();
    EXPECT_EQ(finished.count(), c.ends ? 1 : 0);
    EXPECT_FALSE(w.isVisible());
    const auto shown = h.messages.ShownIds();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), 134), c.trayAvailable ? 0 : 1);
  }
}

TEST(MainWindowCommands, TrayIconFollowsTheStatus) {
  WindowHarness h;
  h.router.SetStatus(test::MakeStatus(2, 20, 2, 6));
  h.Open();
  ASSERT_FALSE(h.trayIcon.Calls().empty());
  EXPECT_EQ(h.trayIcon.Calls().front().kind, RecordingTrayIcon::Call::Add);
  EXPECT_EQ(h.trayIcon.IconId(), IDI_SMALL);
  EXPECT_EQ(h.trayIcon.Tip().toStdString(), "情報の取得に失敗しました。");
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(
      h.trayIcon.Tip().toStdString(),
      "接続状態： WiMAX\n通信強度： 強い\nバッテリ残量： 20％\nバッテリ残量が低下しています。");
  EXPECT_EQ(h.trayIcon.IconId(), 332);

  // The window's end takes the icon away.
  h.window.reset();
  EXPECT_FALSE(h.trayIcon.Visible());
}

TEST(MainWindowCommands, TrayMenuTextsFollowTheWindow) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.trayIcon.MenuTexts(), (QStringList{kRestore, QString(), kExit}));
  w.show();
  test::ProcessPending();
  // Kept current without opening: panels may read the menu before it shows.
  EXPECT_EQ(h.trayIcon.MenuTexts().front(), kMinimise);
  w.hide();
  EXPECT_EQ(h.trayIcon.OpenMenu().front(), kRestore);

  // Exit is grey while the About dialog is open.
  bool exitEnabledDuringAbout = true;
  h.modal.QueueScript([&](QDialog&) {
    for (QAction* action : h.trayIcon.Menu()->actions()) {
      if (action->text() == kExit) exitEnabledDuringAbout = action->isEnabled();
    }
  });
  Choose(w, ID_HELP_ABOUT);
  EXPECT_EQ(h.dialogs.aboutRuns, 1);
  EXPECT_FALSE(exitEnabledDuringAbout);
  EXPECT_FALSE(w.aboutOpen());
  EXPECT_TRUE(h.trayIcon.ChooseMenuItem(kExit));
}

TEST(MainWindowCommands, LeftClickShowsAHiddenWindowAndMinimisesAShownOne) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  h.trayIcon.Click();
  ASSERT_TRUE(test::ProcessUntil([&] { return w.isVisible(); }));
  EXPECT_FALSE(w.isMinimized());
  h.trayIcon.Click();
  ASSERT_TRUE(test::ProcessUntil([&] { return w.isMinimized(); }));
  h.trayIcon.Click();
  ASSERT_TRUE(test::ProcessUntil([&] { return !w.isMinimized() && w.isVisible(); }));
}

TEST(MainWindowCommands, PositionFollowsMovesButNotWhileMinimisedAndIsSaved) {
  WindowHarness h("[application_info]\nwindow_pos_x=40\nwindow_pos_y=30\n");
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(w.windowPos(), QPoint(40, 30));
  EXPECT_EQ(w.pos(), QPoint(40, 30));
  w.show();
  w.move(300, 200);
  test::ProcessPending();
  EXPECT_EQ(w.windowPos(), QPoint(300, 200));
  w.showMinimized();
  test::ProcessPending();
  w.move(-32000, -32000);
  test::ProcessPending();
  EXPECT_EQ(w.windowPos(), QPoint(300, 200));
  h.window.reset();
  const std::string ini = h.IniText();
  EXPECT_NE(ini.find("window_pos_x=300"), std::string::npos) << ini;
  EXPECT_NE(ini.find("window_pos_y=200"), std::string::npos) << ini;
}

TEST(MainWindowCommands, OptionsFlowCopiesTheRecordAndPolls) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  const size_t polls = h.router.Count("fetch");
  const std::string domain = w.controller().settings().connect_domain;

  h.CancelOptions();
  EXPECT_FALSE(w.RunOptionsDialog());
  EXPECT_EQ(w.controller().settings().connect_domain, domain);

  h.AcceptOptions([](AppSettings& record) { record.connect_domain = "127.0.0.1:8080"; });
  Choose(w, ID_OPTIONS);
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(w.controller().settings().connect_domain, "127.0.0.1:8080");
  EXPECT_EQ(h.router.Count("fetch"), polls + 1) << "a poll right after";
  EXPECT_EQ(h.IniText().find("127.0.0.1:8080"), std::string::npos) << "not saved yet";
  ASSERT_EQ(h.dialogs.optionsRuns.size(), 2u);
  EXPECT_FALSE(h.dialogs.optionsRuns[1].setupMode);
  EXPECT_FALSE(w.controller().dialogs().optionsOpen);

  // A second run while one is open does nothing.
  bool nested = true;
  h.modal.QueueScript([&](QDialog&) { nested = w.RunOptionsDialog(); });
  w.RunOptionsDialog();
  EXPECT_FALSE(nested);
  EXPECT_EQ(h.dialogs.optionsRuns.size(), 3u);
}

TEST(MainWindowCommands, SetupModeRetriesARefusedPasswordWithTheOldOneBack) {
  WindowHarness h;
  // The router has no administrator password yet: the first poll is refused.
  h.router.PushFetch(kLinkRefused);
  h.router.PushPassword(kLinkRefused);
  h.AcceptOptions([](AppSettings& record) { record.connect_rt_pw = "first-try"; });
  h.AcceptOptions([](AppSettings& record) { record.connect_rt_pw = "second-try"; });
  MainWindow& w = h.Open();
  ASSERT_TRUE(test::ProcessUntil([&] { return h.dialogs.optionsRuns.size() == 2; }));
  ASSERT_TRUE(h.Settle());

  const auto shown = h.messages.ShownIds();
  EXPECT_EQ(shown, (std::vector<int>{151, 157}));
  EXPECT_TRUE(h.dialogs.optionsRuns[0].setupMode);
  EXPECT_EQ(h.dialogs.optionsRuns[1].record.connect_rt_pw, "") << "the old password back";
  EXPECT_EQ(h.router.Count("password first-try"), 1u);
  EXPECT_EQ(h.router.Count("password second-try"), 1u);
  EXPECT_EQ(w.controller().settings().connect_rt_pw, "second-try");
  EXPECT_NE(h.IniText().find("connect_rt_pw="), std::string::npos) << "saved at once";
  EXPECT_FALSE(w.controller().dialogs().setupMode);
}

TEST(MainWindowCommands, SetupModeSaveFailureSaysSoAndDoesNotPoll) {
  WindowHarness h;
  h.router.PushFetch(kLinkRefused);
  const std::string tooLong(65, 'a');
  h.AcceptOptions([&](AppSettings& record) { record.connect_rt_pw = tooLong; });
  h.Open();
  ASSERT_TRUE(test::ProcessUntil([&] { return h.dialogs.optionsRuns.size() == 1; }));
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.messages.ShownIds(), (std::vector<int>{151, 148}));
  EXPECT_EQ(h.router.Count("fetch"), 1u) << "no poll after the failed save";
}

TEST(MainWindowCommands, RefusedCommandAsksForThePasswordOnceAndRepeatsIt) {
  WindowHarness h;
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  h.router.PushCommand(kLinkRefused);
  h.router.PushCommand(kLinkRefused);
  h.AcceptOptions([](AppSettings& record) { record.connect_rt_pw = "typed"; });
  QTest::mouseClick(w.GetDlgItem(IDC_SWITCH), Qt::LeftButton);
  ASSERT_TRUE(test::ProcessUntil([&] { return h.router.Count("command") == 2; }));
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(h.messages.ShownIds(), std::vector<int>{165}) << "asked once only";
  ASSERT_EQ(h.dialogs.optionsRuns.size(), 1u);
  EXPECT_TRUE(h.dialogs.optionsRuns[0].retryMode);
  EXPECT_EQ(w.GetDlgItemAs<NoticeBar>(IDC_NOTICE)->text.toStdString(),
            "管理者パスワードが違います。");
}

TEST(MainWindowCommands, OnlineHelpOpensTheMakersPage) {
  WindowHarness h("[router_info]\nmaker_host=127.0.0.1:8081\n");
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  Choose(w, ID_HELP_ONLINE);
  EXPECT_EQ(
      h.urls.Opened(),
      std::vector<QString>{QStringLiteral("http://127.0.0.1:8081/function/wimax/index.html")});
}

}  // namespace
}  // namespace korvo
