// The main window on a desktop in English: in each state of a table, every text the window,
// its tray icon, its menus, its boxes, its desktop notifications, the history window and a
// screen reader show is the catalogue's English for it, the router's known texts included.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "app/history_window.h"
#include "controls/notice_bar.h"
#include "res/pictures.h"
#include "res/resource_ids.h"
#include "support/english.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::Catalogue;
using test::MakeStatus;
using test::WindowHarness;

QString Name(QWidget* control, QAccessible::Text text = QAccessible::Name) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
  return accessible != nullptr ? accessible->text(text) : QString();
}

QString Percent(int percent) {
  return Catalogue::Get()
      .English("kPercent")
      .replace(QStringLiteral("%d"), QString::number(percent));
}

bool Poll(WindowHarness& h, LinkResult result = kLinkOk) {
  h.router.PushFetch(result);
  h.window->controller().StartWorker(WorkerOperation::StatusPoll);
  return h.Settle();
}

class MainWindowInEnglish : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    english_.emplace();
    ASSERT_TRUE(english_->InEnglish());
  }
  void TearDown() override { english_.reset(); }

  std::optional<test::DesktopLocale> english_;
};

TEST_F(MainWindowInEnglish, EveryStateReadsAsTheCatalogue) {
  const Catalogue& c = Catalogue::Get();
  auto status = [](int32_t bars, int32_t percent, int32_t type, int32_t level, const char* text) {
    RouterStatus s = MakeStatus(bars, percent, type, level);
    s.connection_text = text;
    s.wifi_wan_link = "する";
    return s;
  };
  struct State {
    const char* name;
    std::optional<RouterStatus> status;  // nullopt: the router cannot be read
    QString notice;                      // empty: the blank notice
    QStringList tip;
    QString antenna;
    QString battery;
    QString connection;
    QString offered;  // the strip's description
  };
  const State states[] = {
      {"WiMAX",
       status(8, 80, 2, 5, "インターネット利用可能(WiMAX)"),
       {},
       {c.English("kTipConnection", {c.English("kRouterInternetWimax")}),
        c.English("kTipRadio", {c.English("kRadioStrong")}),
        c.English("kTipBattery", {Percent(80)})},
       c.English("kNameSignalLevel", {QStringLiteral("4")}),
       c.English("kNameBatteryPercent", {Percent(80)}),
       c.English("kNameOnWimax"),
       c.English("kNameCanSwitchToLan")},
      {"public wireless LAN, charging",
       status(6, -1, 1, 2, "インターネット利用可能(公衆無線LAN)"),
       {},
       {c.English("kTipConnection", {c.English("kRouterInternetLan")}),
        c.English("kTipRadio", {c.English("kRadioWeak")}),
        c.English("kTipBattery", {c.English("kBatteryCharging")})},
       c.English("kNameSignalLevel", {QStringLiteral("1")}),
       c.English("kNameBatteryCharging"),
       c.English("kNameOnPublicLan"),
       c.English("kNameCanSwitchToWimax")},
      {"no internet, a text of unknown meaning",
       status(10, 100, 0, 0, "インターネット利用不可(圏外)"),
       {},
       {c.English("kTipConnection", {QStringLiteral("インターネット利用不可(圏外)")}),
        c.English("kTipBattery", {Percent(100)})},
       c.English("kNameNoSignal"),
       c.English("kNameBatteryPercent", {Percent(100)}),
       c.English("kNoInternet"),
       {}},
      {"low battery",
       status(2, 15, 2, 2, "インターネット利用可能(WiMAX)"),
       c.English("kNoticeLowBattery"),
       {c.English("kTipConnection", {c.English("kRouterInternetWimax")}),
        c.English("kTipRadio", {c.English("kRadioWeak")}), c.English("kTipBattery", {Percent(15)}),
        c.English("kTipLowBattery")},
       c.English("kNameSignalLevel", {QStringLiteral("1")}),
       c.English("kNameBatteryPercent", {Percent(15)}),
       c.English("kNameOnWimax"),
       c.English("kNameCanSwitchToLan")},
      {"unreachable from the start",
       std::nullopt,
       c.English("kReadFailed"),
       {c.English("kReadFailed")},
       c.English("kNameSignalUnknown"),
       c.English("kNameBatteryUnknown"),
       c.English("kNameConnectionUnknown"),
       {}},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    WindowHarness h("[application_info]\nreload_cycle=-1\napp_notify=1\n");
    if (s.status) {
      h.router.SetStatus(*s.status);
    } else {
      h.router.PushFetch(kLinkNoConnection);
    }
    MainWindow& w = h.Open();
    ASSERT_TRUE(h.Settle());
    w.paints().PaintNow();
    if (!s.status) {
      h.clock.Advance(Controller::StatusTimeout + 1);
      ASSERT_TRUE(Poll(h, kLinkNoConnection));
    }
    w.ToggleDetailArea();

    const QString notice = w.GetDlgItemAs<NoticeBar>(IDC_NOTICE)->text.trimmed();
    EXPECT_EQ(notice, s.notice);
    EXPECT_EQ(h.trayIcon.Tip(), s.tip.join(QLatin1Char('\n')));
    EXPECT_EQ(Name(w.GetDlgItem(IDC_ANTENNA)), s.antenna);
    EXPECT_EQ(Name(w.GetDlgItem(IDC_BATTERY)), s.battery);
    EXPECT_EQ(Name(w.GetDlgItem(IDC_CONNECT_STATUS)), s.connection);
    EXPECT_EQ(Name(w.GetDlgItem(IDC_CONNECT_STATUS), QAccessible::Description), s.offered);
    if (!s.notice.isEmpty()) {
      EXPECT_EQ(Name(w.GetDlgItem(IDC_NOTICE)), s.notice);
    }

    // The detail lines, on the screen and for a screen reader.
    const QString dash = QStringLiteral("-");
    const QStringList lines = {
        c.English("kDetailWanAddress", {s.status ? QStringLiteral("10.64.12.7") : dash}),
        c.English("kDetailWifiWanLink", {s.status ? c.English("kWifiWanLinkOn") : dash}),
        c.English("kDetailDomainName", {s.status ? QStringLiteral("wimax.example.ne.jp") : dash}),
        c.English("kDetailFirmware", {s.status ? QStringLiteral("2.3.1") : dash})};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ToQString(w.controller().presentation().detailLines[static_cast<size_t>(i)]),
                lines[i]);
      auto* label = w.findChild<QWidget*>(QStringLiteral("detailLine%1").arg(i + 1));
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(Name(label), lines[i]);
    }
    // A strip with words shows them in English: not the Japanese picture the program embeds.
    if (s.status && s.status->connection_type != 3) {
      const int picture = w.GetDlgItemAs<ConnectionStrip>(IDC_CONNECT_STATUS)->PictureId();
      EXPECT_TRUE(test::SameAsPicture(test::Grab(*w.GetDlgItem(IDC_CONNECT_STATUS)), picture));
      SetLanguage(Language::Japanese);
      const QImage japanese = LoadBitmap(picture).toImage();
      SetLanguage(Language::English);
      EXPECT_NE(LoadBitmap(picture).toImage(), japanese) << "picture " << picture;
    }
  }
}

TEST_F(MainWindowInEnglish, ButtonsMenusBoxesAndNotificationsAreTheCatalogues) {
  const Catalogue& c = Catalogue::Get();
  WindowHarness h("[application_info]\nreload_cycle=-1\napp_notify=1\n");
  h.router.SetStatus(MakeStatus(2, 15));
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Korvo WiMAX Tool"));

  const struct {
    int id;
    const char* text;  // the button's, with its access key; null for a picture button
    const char* name;  // what a screen reader hears
  } buttons[] = {
      {IDC_STANDBY, "kButtonStandby", "kButtonStandby"},
      {IDC_REBOOT, "kButtonReboot", "kButtonReboot"},
      {IDC_CHECK, "kButtonCheck", "kButtonCheck"},
      {IDC_RELOAD, nullptr, "kNameReload"},
      {IDC_SWITCH, nullptr, "kNameSwitch"},
      {IDC_DETAIL, nullptr, "kNameShowDetails"},
  };
  for (const auto& b : buttons) {
    auto* button = qobject_cast<QAbstractButton*>(w.GetDlgItem(b.id));
    ASSERT_NE(button, nullptr);
    if (b.text != nullptr) {
      EXPECT_EQ(button->text(), c.English(b.text));
    }
    EXPECT_EQ(button->accessibleName(), b.text != nullptr ? c.Plain(b.name) : c.English(b.name));
  }

  // The menu bar and its menus, item by item.
  const struct {
    const char* title;
    std::vector<const char*> items;  // nullptr: a separator
  } menus[] = {
      {"kMenuSystem",
       {"kMenuStartAtLogin", "kMenuKeepInTray", "kMenuNotifications", "kMenuHistory", nullptr,
        "kMenuOptions", nullptr, "kMenuExit"}},
      {"kMenuHelp", {"kMenuOnlineHelp", "kMenuAbout"}},
  };
  const QList<QAction*> titles = w.menuBar()->actions();
  ASSERT_EQ(titles.size(), 2);
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(titles[m]->text(), c.English(menus[m].title));
    const QList<QAction*> items = titles[m]->menu()->actions();
    ASSERT_EQ(items.size(), static_cast<qsizetype>(menus[m].items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
      const char* item = menus[m].items[static_cast<size_t>(i)];
      EXPECT_EQ(items[i]->isSeparator(), item == nullptr);
      if (item != nullptr) {
        EXPECT_EQ(items[i]->text(), c.English(item));
      }
    }
  }
  // The tray menu, the window shown and hidden.
  w.show();
  test::ProcessPending();
  EXPECT_EQ(h.trayIcon.OpenMenu(),
            (QStringList{c.English("kTrayMinimize"), QString(), c.English("kTrayExit")}));
  w.hide();
  test::ProcessPending();
  EXPECT_EQ(h.trayIcon.OpenMenu().front(), c.English("kTrayRestore"));

  // The low battery's box and desktop notification.
  bool warned = false;
  for (const auto& box : h.messages.ShownBoxes()) {
    if (box.stringId != kMsgLowBattery) continue;
    warned = true;
    EXPECT_EQ(QString::fromStdString(box.text), c.English("kMsgLowBattery"));
  }
  EXPECT_TRUE(warned);
  ASSERT_FALSE(h.trayIcon.DesktopNotifications().empty());
  EXPECT_EQ(h.trayIcon.DesktopNotifications().back().second,
            c.English("kMsgLowBattery") + c.English("kNotifyBatteryLeft", {QStringLiteral("15")}));
  ASSERT_TRUE(Poll(h, kLinkNoConnection));
  h.clock.Advance(Controller::StatusTimeout + 1);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Poll(h, kLinkNoConnection));
    h.clock.Advance(30);
  }
  ASSERT_TRUE(w.controller().status().longFailure);
  EXPECT_EQ(h.trayIcon.DesktopNotifications().back().second, c.English("kNotifyStatusLost"));
  ASSERT_TRUE(Poll(h));
  EXPECT_EQ(h.trayIcon.DesktopNotifications().back().second, c.English("kNotifyStatusBack"));

  // The history window: its title, spans and estimate.
  w.OnCommand(ID_HISTORY);
  ASSERT_TRUE(test::ProcessUntil([&] { return w.history().window() != nullptr; }));
  HistoryWindow& history = *w.history().window();
  EXPECT_EQ(history.windowTitle(), c.English("kHistoryTitle"));
  QStringList spans;
  for (QPushButton* button : history.findChildren<QPushButton*>()) spans << button->text();
  spans.sort();
  QStringList expected = {c.English("kHistoryHour"), c.English("kHistoryDay"),
                          c.English("kHistoryWeek")};
  expected.sort();
  EXPECT_EQ(spans, expected);
  EXPECT_EQ(HistoryWindow::FormatEstimate({}, std::nullopt), c.English("kHistoryNoEstimate"));
  EXPECT_EQ(HistoryWindow::FormatEstimate({}, 50 * 60),
            c.English("kHistoryMinutesLeft", {QStringLiteral("50")}));
  EXPECT_EQ(HistoryWindow::FormatEstimate({}, 125 * 60),
            c.English("kHistoryHoursLeft", {QStringLiteral("2"), QStringLiteral("5")}));
}

}  // namespace
}  // namespace korvo
