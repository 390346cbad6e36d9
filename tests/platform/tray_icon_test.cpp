// The tray icon behind its interface, and the menus it and the window use.
#include <gtest/gtest.h>

#include <malloc.h>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <memory>

#include "res/pictures.h"

// Under a sanitizer its own allocator holds the memory, and malloc's statistics say nothing.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KORVO_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KORVO_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef KORVO_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>
#endif

#include "platform/menu_builder.h"
#include "platform/tray_icon.h"

namespace korvo {
namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "tray_icon_test";
  static char* argv[] = {name, nullptr};
  static auto* app = new QApplication(argc, argv);  // left for the process end
  return *app;
}

class TrayIconTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { App(); }
};

TEST_F(TrayIconTest, MainMenuFromItsResource) {
  QWidget window;
  QMenuBar* bar = BuildMenuBar(167, &window);
  ASSERT_NE(bar, nullptr);
  const QList<QAction*> popups = bar->actions();
  ASSERT_EQ(popups.size(), 2);
  EXPECT_EQ(popups[0]->text(), QStringLiteral("システム(&S)"));
  EXPECT_EQ(popups[1]->text(), QStringLiteral("ヘルプ(&H)"));
  QStringList system;
  for (QAction* a : popups[0]->menu()->actions()) system << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(system, (QStringList{"ログイン時に自動起動(&A)", "タスクトレイに常駐(&T)",
                                 "デスクトップ通知(&N)", "履歴...(&Y)", "-", "設定...(&S)", "-",
                                 "アプリケーションの終了(&X)"}));
  for (int id : {32781, 32783}) {
    QAction* toggle = FindCommand(bar, id);
    ASSERT_NE(toggle, nullptr) << id;
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_TRUE(toggle->isChecked());
  }
  QAction* about = FindCommand(bar, 32771);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->text(), QStringLiteral("バージョン情報...(&A)"));
  EXPECT_FALSE(about->isCheckable());
  EXPECT_EQ(FindCommand(bar, 32789)->text(), QStringLiteral("オンラインヘルプ(&H)"));
  EXPECT_EQ(FindCommand(bar, 32775), nullptr);  // the tray menu's command
  EXPECT_EQ(BuildMenuBar(999, &window), nullptr);
  EXPECT_EQ(BuildPopupMenu(174, 1, &window), nullptr);
}

TEST_F(TrayIconTest, RecorderFollowsIconTooltipAndRemoval) {
  RecordingTrayIcon icon;
  EXPECT_TRUE(icon.Add(244, QStringLiteral("情報の取得に失敗しました。")));
  EXPECT_TRUE(icon.Visible());
  icon.Modify(326, QStringLiteral("接続状態： WiMAX\nバッテリ残量： 80％"));
  EXPECT_EQ(icon.IconId(), 326);
  EXPECT_EQ(icon.Tip(), QStringLiteral("接続状態： WiMAX\nバッテリ残量： 80％"));
  icon.Remove();
  EXPECT_FALSE(icon.Visible());
  ASSERT_EQ(icon.Calls().size(), 3u);
  EXPECT_EQ(icon.Calls()[0].kind, RecordingTrayIcon::Call::Add);
  EXPECT_EQ(icon.Calls()[0].iconId, 244);
  EXPECT_EQ(icon.Calls()[2].kind, RecordingTrayIcon::Call::Remove);

  icon.SetAvailable(false);  // no tray host: Add reports it
  EXPECT_FALSE(icon.Add(244, QString()));
  icon.ShowDesktopNotification(QStringLiteral("Korvo WiMAX Tool"), QStringLiteral("休止状態中"));
  ASSERT_EQ(icon.DesktopNotifications().size(), 1u);
  EXPECT_EQ(icon.DesktopNotifications()[0].second, QStringLiteral("休止状態中"));
}

TEST_F(TrayIconTest, ClicksAndTheMenuKeptCurrent) {
  QWidget window;
  std::unique_ptr<QMenu> menu(BuildPopupMenu(174, 0, &window));
  ASSERT_NE(menu, nullptr);
  RecordingTrayIcon icon;
  icon.SetContextMenu(menu.get());
  EXPECT_EQ(icon.MenuTexts(), (QStringList{"元のサイズに戻す(&R)", "", "終了(&X)"}));

  int clicks = 0;
  icon.OnActivated([&] { ++clicks; });
  icon.Click();
  icon.Click();
  EXPECT_EQ(clicks, 2);

  // The texts change before the menu shows; a disabled item cannot be chosen.
  icon.OnMenuAboutToShow([&] {
    FindCommand(menu.get(), 32775)->setText(QStringLiteral("最小化(&N)"));
    FindCommand(menu.get(), 32776)->setEnabled(false);
  });
  EXPECT_EQ(icon.OpenMenu(), (QStringList{"最小化(&N)", "", "終了(&X)"}));
  int chosen = 0;
  QObject::connect(menu.get(), &QMenu::triggered, [&](QAction* a) { chosen = a->data().toInt(); });
  EXPECT_FALSE(icon.ChooseMenuItem(QStringLiteral("終了(&X)")));
  EXPECT_EQ(chosen, 0);
  EXPECT_TRUE(icon.ChooseMenuItem(QStringLiteral("最小化(&N)")));
  EXPECT_EQ(chosen, 32775);
  EXPECT_FALSE(icon.ChooseMenuItem(QStringLiteral("元のサイズに戻す(&R)")));

  // The menu outlives nothing it does not own.
  menu.reset();
  EXPECT_TRUE(icon.MenuTexts().isEmpty());
}

TEST_F(TrayIconTest, SystemTrayWithoutAHostDoesNotFail) {
  // The offscreen platform has no tray host.
  QtTrayIcon icon;
  EXPECT_FALSE(icon.IsAvailable());
  EXPECT_FALSE(icon.Add(244, QStringLiteral("情報の取得に失敗しました。")));
  icon.Modify(291, QStringLiteral("休止状態中"));
  icon.Modify(12345, QStringLiteral("no such picture"));  // keeps the picture it has
  QMenu menu;
  icon.SetContextMenu(&menu);
  int shown = 0;
  icon.OnMenuAboutToShow([&] { ++shown; });
  emit menu.aboutToShow();
  EXPECT_EQ(shown, 1);
  icon.Remove();
}

// Bytes the process holds from the allocator now.
size_t AllocatedBytes() {
#ifdef KORVO_SANITIZER_ALLOCATOR
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

TEST_F(TrayIconTest, SystemTrayKeepsOnePictureAndNoMemoryPerPoll) {
  QtTrayIcon icon;
  icon.Add(244, QStringLiteral("取得中..."));
  EXPECT_EQ(icon.IconId(), 244);
  EXPECT_EQ(icon.tray().icon().cacheKey(), LoadIcon(244).cacheKey());

  // Polls with nothing new: the icon is the one made for the picture, untouched.
  const QString tip = QStringLiteral("バッテリ残量: 80%");
  for (int i = 0; i < 100; ++i) icon.Modify(291, tip);
  EXPECT_EQ(icon.IconId(), 291);
  EXPECT_EQ(icon.tray().icon().cacheKey(), LoadIcon(291).cacheKey());
  EXPECT_EQ(icon.tray().toolTip(), tip);
  // An unknown picture keeps the one shown.
  icon.Modify(12345, tip);
  EXPECT_EQ(icon.IconId(), 291);

  // A picture that changes at every poll, as a tray host reads it (an XEmbed panel asks for
  // its own size): after the first rounds the process holds no more memory however long it
  // runs. A new icon per poll would leave a new pixmap behind each time.
  auto poll = [&](int i) {
    icon.Modify(i % 2 == 0 ? 293 : 332, i % 2 == 0 ? tip : QStringLiteral("充電中"));
    (void)icon.tray().icon().pixmap(QSize(22, 22));
  };
  for (int i = 0; i < 200; ++i) poll(i);
  const size_t before = AllocatedBytes();
  for (int i = 0; i < 2000; ++i) poll(i);
  const size_t after = AllocatedBytes();
  EXPECT_LT(after > before ? after - before : 0, 64u * 1024u) << before << " -> " << after;
  EXPECT_EQ(icon.tray().icon().cacheKey(), LoadIcon(332).cacheKey());
}

TEST_F(TrayIconTest, SystemTrayCountsLeftClicksAndADoubleClickAsTwo) {
  QtTrayIcon icon;
  int clicks = 0;
  icon.OnActivated([&] { ++clicks; });
  const std::pair<QSystemTrayIcon::ActivationReason, int> cases[] = {
      {QSystemTrayIcon::Trigger, 1}, {QSystemTrayIcon::DoubleClick, 1},
      {QSystemTrayIcon::Context, 0}, {QSystemTrayIcon::MiddleClick, 0},
      {QSystemTrayIcon::Unknown, 0},
  };
  for (const auto& [reason, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(reason));
    clicks = 0;
    emit icon.tray().activated(reason);
    EXPECT_EQ(clicks, expected);
  }
  // What an XEmbed tray reports for a double click: the first press, then the double click.
  clicks = 0;
  emit icon.tray().activated(QSystemTrayIcon::Trigger);
  emit icon.tray().activated(QSystemTrayIcon::DoubleClick);
  EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace korvo
