// Desktop notifications of the main window: the option in the first menu, and the low-battery
// warning, a lost status and its recovery announced once per event.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenuBar>

#include "platform/menu_builder.h"
#include "res/resource_ids.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::MakeStatus;
using test::WindowHarness;

// No periodic poll: every poll in these tests is started by the test.
const std::string kManualPolls = "[application_info]\nreload_cycle=-1\n";
// kManualPolls leaves app_notify out, and the tests below expect that to mean switched off.
const std::string kDesktopNotificationsOn = "[application_info]\nreload_cycle=-1\napp_notify=1\n";

const QString kTitle = QStringLiteral("Korvo WiMAX Tool");
const QString kLowBattery = QStringLiteral("バッテリ残量が低下しています。");

// The result is queued before the worker starts, so that the fetch finds it. The return value is
// Settle's, and callers assert it before they look at the notifications.
bool Poll(WindowHarness& h, LinkResult result = kLinkOk) {
  h.router.PushFetch(result);
  h.window->controller().StartWorker(WorkerOperation::StatusPoll);
  return h.Settle();
}

// Returns the texts of all notifications the harness has recorded so far, oldest first, so counts
// taken from it are running totals. The title is checked here on each call.
QStringList Texts(const WindowHarness& h) {
  QStringList texts;
  for (const auto& [title, text] : h.trayIcon.DesktopNotifications()) {
    EXPECT_EQ(title, kTitle);
    texts << text;
  }
  return texts;
}

TEST(DesktopNotifications, LowBatteryOncePerFallAndOnlyWhenSwitchedOn) {
  const struct {
    std::string ini;
    bool on;
  } modes[] = {{kManualPolls, false}, {kDesktopNotificationsOn, true}};
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.on ? "on" : "off");
    WindowHarness h(mode.ini);
    h.Open();
    ASSERT_TRUE(h.Settle());
    // 80 -> 21 -> 20 (falls: warns) -> 15 (stays low) -> charging -> 19 (falls again).
    const int32_t readings[] = {21, 20, 15, -1, 19};
    // Running totals, not counts per reading: 21 is still above the limit, 20 warns, 15 is already
    // low, charging (-1) re-arms the warning and 19 gives the second one.
    const int expectedCount[] = {0, 1, 1, 1, 2};
    for (size_t i = 0; i < std::size(readings); ++i) {
      SCOPED_TRACE(readings[i]);
      h.router.SetStatus(MakeStatus(readings[i] < 0 ? 6 : 2, readings[i]));
      ASSERT_TRUE(Poll(h));
      const QStringList texts = Texts(h);
      EXPECT_EQ(texts.size(), mode.on ? expectedCount[i] : 0);
      if (!texts.isEmpty()) {
        EXPECT_TRUE(texts.back().startsWith(kLowBattery)) << texts.back().toStdString();
      }
    }
    // Stops the test if a warning is missing, because front() on an empty list is not allowed.
    ASSERT_EQ(h.trayIcon.DesktopNotifications().empty(), !mode.on);
    if (mode.on) {
      EXPECT_TRUE(Texts(h).front().contains(QStringLiteral("20%")));
    }
    // The message box of the warning is shown either way.
    int boxes = 0;
    // The two falls, to 20 and to 19, should each give one box 163, also in the mode that has no
    // desktop notifications.
    for (int id : h.messages.ShownIds()) boxes += id == 163 ? 1 : 0;
    EXPECT_EQ(boxes, 2);
  }
}

TEST(DesktopNotifications, LostStatusOnceAndItsRecovery) {
  WindowHarness h(kDesktopNotificationsOn);
  h.Open();
  ASSERT_TRUE(h.Settle());
  ASSERT_TRUE(h.trayIcon.DesktopNotifications().empty()) << "a first success is no recovery";

  ASSERT_TRUE(Poll(h, kLinkNoConnection));
  EXPECT_TRUE(h.trayIcon.DesktopNotifications().empty()) << "one failed poll loses nothing yet";
  // One past the limit since the last good status, so the next failed poll counts as a lost
  // status.
  h.clock.Advance(Controller::StatusTimeout + 1);
  for (int i = 0; i < 3; ++i) {
    // The kind of failure changes in the middle run and back again; that must not count as a new
    // event.
    ASSERT_TRUE(Poll(h, i == 1 ? kLinkRefused : kLinkReceiveFailed));
    h.clock.Advance(30);
  }
  ASSERT_TRUE(h.window->controller().status().longFailure);
  QStringList texts = Texts(h);
  ASSERT_EQ(texts.size(), 1) << "once, not at every run while the status stays lost";
  const QString lost = texts.front();

  // The second good poll must add nothing, which the count of 2 below proves.
  ASSERT_TRUE(Poll(h));
  ASSERT_TRUE(Poll(h));
  texts = Texts(h);
  ASSERT_EQ(texts.size(), 2) << "one recovery";
  EXPECT_NE(texts[1], lost);

  // A second loss is a new event.
  ASSERT_TRUE(Poll(h, kLinkNoConnection));
  // Of the two failures around this line just one may be announced, so the total goes from 2 to 3.
  h.clock.Advance(Controller::StatusTimeout + 1);
  ASSERT_TRUE(Poll(h, kLinkNoConnection));
  texts = Texts(h);
  ASSERT_EQ(texts.size(), 3);
  EXPECT_EQ(texts[2], lost);
}

TEST(DesktopNotifications, MenuOptionFollowsAndStoresTheSetting) {
  const struct {
    std::string ini;
    bool checkedAtStart;
  } cases[] = {{kManualPolls, false}, {kDesktopNotificationsOn, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    WindowHarness h(c.ini);
    MainWindow& w = h.Open();
    ASSERT_TRUE(h.Settle());
    ASSERT_TRUE(w.ArrangeLayout());
    QAction* option = FindCommand(w.menuBar(), ID_TOGGLE_DESKTOP_NOTIFICATIONS);
    ASSERT_NE(option, nullptr);
    EXPECT_EQ(option->text(), QStringLiteral("デスクトップ通知(&N)"));
    EXPECT_TRUE(option->isCheckable());
    EXPECT_EQ(option->isChecked(), c.checkedAtStart);

    // trigger() acts like a click on the entry, so a checkable action flips its mark before the
    // setting is compared.
    option->trigger();
    EXPECT_EQ(option->isChecked(), !c.checkedAtStart);
    EXPECT_EQ(w.controller().settings().app_notify, c.checkedAtStart ? 0 : 1);
    EXPECT_TRUE(h.messages.ShownIds().empty()) << "switching asks nothing";

    // Switched on now, a low battery is announced; switched off, it is not.
    h.router.SetStatus(MakeStatus(1, 10));
    ASSERT_TRUE(Poll(h));
    // A drop from the opening 80 % to 10 % is one fall: 1 notification if just switched on, 0 if
    // just switched off.
    EXPECT_EQ(h.trayIcon.DesktopNotifications().size(), c.checkedAtStart ? 0u : 1u);

    h.window.reset();  // the settings are saved when the window ends
    const std::string saved = std::string("app_notify=") + (c.checkedAtStart ? "0" : "1");
    EXPECT_NE(h.IniText().find(saved), std::string::npos) << h.IniText();
  }
}

}  // namespace
}  // namespace korvo
