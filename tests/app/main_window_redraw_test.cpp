// The main window's redraws: only a control whose painted values changed is painted, all of
// them in one pass after a short settle time or at the end of a run; a tick or a poll that
// changes nothing paints nothing; and the tray icon is told only what changed.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <functional>
#include <map>

#include "res/resource_ids.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::WindowHarness;

constexpr int kControls[] = {IDC_ANTENNA, IDC_BATTERY, IDC_CONNECT_STATUS, IDC_NOTICE, IDC_RELOAD,
                             IDC_SWITCH,  IDC_DETAIL,  IDC_STANDBY,        IDC_REBOOT, IDC_CHECK};

// Counts the paint events of every control, and what of the client area (the panel and the
// detail area behind them) was painted.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(MainWindow& window) {
    for (int id : kControls) {
      QWidget* control = window.GetDlgItem(id);
      ids_[control] = id;
      control->installEventFilter(this);
    }
    window.clientArea().installEventFilter(this);
    client_ = &window.clientArea();
  }
  int Of(int id) const {
    const auto it = counts_.find(id);
    return it == counts_.end() ? 0 : it->second;
  }
  int Controls() const {
    int total = 0;
    for (const auto& [id, count] : counts_) total += count;
    return total;
  }
  int ClientPaints() const { return clientPaints_; }
  const QRegion& ClientRegion() const { return clientRegion_; }
  void Reset() {
    counts_.clear();
    clientPaints_ = 0;
    clientRegion_ = QRegion();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    if (watched == client_) {
      ++clientPaints_;
      clientRegion_ += static_cast<QPaintEvent*>(event)->region();
    } else {
      ++counts_[ids_[watched]];
    }
    return false;
  }

 private:
  QObject* client_ = nullptr;
  std::map<QObject*, int> ids_;
  std::map<int, int> counts_;
  int clientPaints_ = 0;
  QRegion clientRegion_;
};

struct Opened {
  WindowHarness harness;
  MainWindow* window = nullptr;

  bool Poll(const RouterStatus& status) {
    harness.router.SetStatus(status);
    window->controller().OnButton(IDC_RELOAD);
    return harness.Settle();
  }
  // What is due to be painted, painted now.
  void Paint() {
    window->paints().PaintNow();
    test::ProcessPending();
  }
};

// A window after its first poll, shown, with everything pending painted. Changes wait for an
// explicit paint unless a test shortens the settle time: nothing here depends on how fast a
// run or the test is.
void Open(Opened& o, bool detailOpen = false) {
  o.harness.router.SetStatus(test::MakeStatus());
  o.window = &o.harness.Open();
  o.window->paints().SetSettleMs(60'000);
  ASSERT_TRUE(o.harness.Settle());
  if (detailOpen) o.window->ToggleDetailArea();
  o.window->show();
  test::ProcessPending();
  o.Paint();
}

TEST(MainWindowRedraw, TicksThatChangeNothingPaintNothing) {
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  o.window->paints().SetSettleMs(20);
  PaintCounter paints(*o.window);
  for (int tick = 0; tick < 5; ++tick) {
    o.window->controller().OnTimer(kTimerSecond);
    EXPECT_FALSE(o.window->paints().Pending());
    test::ProcessPending();
  }
  EXPECT_EQ(paints.Controls(), 0);
  EXPECT_EQ(paints.ClientPaints(), 0);

  // A new notice waits for its settle time, then the notice bar alone is painted.
  o.window->controller().appStateForTest().HandleEvent(AppState::PollStarted);
  o.window->controller().OnTimer(kTimerSecond);
  EXPECT_TRUE(o.window->paints().Pending());
  ASSERT_TRUE(test::ProcessUntil([&] { return paints.Of(IDC_NOTICE) > 0; }));
  EXPECT_FALSE(o.window->paints().Pending());
  EXPECT_EQ(paints.Of(IDC_NOTICE), 1);
  EXPECT_EQ(paints.Controls(), 1);
}

TEST(MainWindowRedraw, AChangeTakenBackBeforeItsSettleTimeIsNeverPainted) {
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  PaintCounter paints(*o.window);
  Presentation& p = o.window->controller().presentationForTest();
  const std::string shown = p.text;
  p.text = "取得中...";
  o.window->RedrawControls();
  EXPECT_TRUE(o.window->paints().Pending());
  p.text = shown;
  o.window->RedrawControls();
  EXPECT_FALSE(o.window->paints().Pending());
  o.Paint();
  EXPECT_EQ(paints.Controls(), 0);
  EXPECT_EQ(paints.ClientPaints(), 0);
}

TEST(MainWindowRedraw, APollWithTheValuesShownPaintsNothing) {
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  PaintCounter paints(*o.window);
  const size_t trayCalls = o.harness.trayIcon.Calls().size();
  for (int poll = 0; poll < 3; ++poll) {
    SCOPED_TRACE(poll);
    // The notice says "fetching" while the poll runs and is back when it ends.
    ASSERT_TRUE(o.Poll(test::MakeStatus()));
    EXPECT_FALSE(o.window->paints().Pending());
    o.Paint();
    EXPECT_EQ(paints.Controls(), 0);
    EXPECT_EQ(paints.ClientPaints(), 0);
  }
  EXPECT_EQ(o.harness.trayIcon.Calls().size(), trayCalls) << "the tray was told again";
}

TEST(MainWindowRedraw, APollChangingTheBatteryPaintsTheBatteryAlone) {
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  PaintCounter paints(*o.window);
  // 8 bars at 80 % before; the run's end paints without waiting for the settle time.
  ASSERT_TRUE(o.Poll(test::MakeStatus(7, 70)));
  test::ProcessPending();
  EXPECT_EQ(paints.Of(IDC_BATTERY), 1);
  EXPECT_EQ(paints.Controls(), 1);
  // Behind the battery's picture the panel is painted; nothing else of it.
  const QRect battery = o.window->GetDlgItem(IDC_BATTERY)->geometry();
  EXPECT_TRUE((paints.ClientRegion() - QRegion(battery)).isEmpty())
      << "client area painted outside the battery";
  EXPECT_FALSE(o.window->paints().Pending());
}

TEST(MainWindowRedraw, EachShownValueRepaintsItsOwnControl) {
  const struct {
    const char* what;
    std::function<void(Presentation&)> change;
    int control;  // 0: nothing shows it
  } cases[] = {
      {"antenna level", [](Presentation& p) { p.antenna.level -= 1; }, IDC_ANTENNA},
      {"antenna unavailable",
       [](Presentation& p) { p.antenna.unavailable = !p.antenna.unavailable; }, IDC_ANTENNA},
      {"antenna connected (the tooltip's)",
       [](Presentation& p) { p.antenna.connected = !p.antenna.connected; }, 0},
      {"battery level", [](Presentation& p) { p.battery.level -= 1; }, IDC_BATTERY},
      {"battery percent", [](Presentation& p) { p.battery.percent -= 1; }, IDC_BATTERY},
      {"charging", [](Presentation& p) { p.battery.charging = !p.battery.charging; }, IDC_BATTERY},
      {"battery unavailable",
       [](Presentation& p) { p.battery.unavailable = !p.battery.unavailable; }, IDC_BATTERY},
      {"connection strip", [](Presentation& p) { p.state = p.state == 1 ? 2 : 1; },
       IDC_CONNECT_STATUS},
      {"notice", [](Presentation& p) { p.text += "!"; }, IDC_NOTICE},
      {"detail line (area closed)", [](Presentation& p) { p.detailLines[0] += "1"; }, 0},
  };
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  PaintCounter paints(*o.window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    paints.Reset();
    c.change(o.window->controller().presentationForTest());
    o.window->RedrawControls();
    o.window->InvalidateDetail();
    EXPECT_EQ(o.window->paints().Pending(), c.control != 0);
    o.Paint();
    if (c.control != 0) {
      EXPECT_EQ(paints.Of(c.control), 1);
    }
    // Besides, only what lies on the control (the switch button on the strip) is painted.
    for (int id : kControls) {
      if (id == c.control || paints.Of(id) == 0) continue;
      EXPECT_TRUE(c.control != 0 && o.window->GetDlgItem(id)->geometry().intersects(
                                        o.window->GetDlgItem(c.control)->geometry()))
          << "control " << id << " painted";
    }

    paints.Reset();
    o.window->RedrawControls();
    EXPECT_FALSE(o.window->paints().Pending());
    o.Paint();
    EXPECT_EQ(paints.Controls(), 0) << "drawn again with nothing new";
  }
}

TEST(MainWindowRedraw, ADetailLineThatChangesRepaintsItsBandAlone) {
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o, /*detailOpen=*/true));
  PaintCounter paints(*o.window);
  RouterStatus status = test::MakeStatus();
  status.firmware_version = "2.4.0";  // the fourth line
  ASSERT_TRUE(o.Poll(status));
  test::ProcessPending();
  EXPECT_EQ(paints.Controls(), 0) << "the detail area's buttons were painted";
  EXPECT_GE(paints.ClientPaints(), 1);
  EXPECT_EQ(paints.ClientRegion(), QRegion(o.window->clientArea().DetailLineRect(3)));

  paints.Reset();
  ASSERT_TRUE(o.Poll(status));
  o.Paint();
  EXPECT_EQ(paints.ClientPaints(), 0);
  EXPECT_EQ(paints.Controls(), 0);
}

TEST(MainWindowRedraw, AControlChangedDirectlyIsPutRightAtTheNextRedraw) {
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  auto* antenna = static_cast<AntennaIndicator*>(o.window->GetDlgItem(IDC_ANTENNA));
  const int32_t shown = o.window->controller().presentation().antenna.level;
  const int32_t other = shown == 0 ? 1 : 0;
  PaintCounter paints(*o.window);

  // Painted with another value, then redrawn by the window: the presentation's value is back
  // on the screen.
  antenna->model().level = other;
  antenna->Refresh();
  EXPECT_EQ(paints.Of(IDC_ANTENNA), 1);
  o.window->RedrawControls();
  EXPECT_EQ(antenna->model().level, shown);
  o.Paint();
  EXPECT_EQ(paints.Of(IDC_ANTENNA), 2);
  EXPECT_TRUE(antenna->ShowsCurrentValues());

  // Changed without a paint: the screen still shows the presentation's value, so nothing
  // needs painting, and the control holds that value again.
  paints.Reset();
  antenna->model().level = other;
  o.window->RedrawControls();
  EXPECT_EQ(antenna->model().level, shown);
  EXPECT_FALSE(o.window->paints().Pending());

  // A paint of part of the control with another value leaves the screen mixed: the whole
  // control is painted again.
  antenna->model().level = other;
  antenna->repaint(QRect(0, 0, 10, 10));
  EXPECT_EQ(paints.Of(IDC_ANTENNA), 1);
  o.window->RedrawControls();
  EXPECT_TRUE(o.window->paints().Pending());
  o.Paint();
  EXPECT_EQ(paints.Of(IDC_ANTENNA), 2);
  EXPECT_TRUE(antenna->ShowsCurrentValues());
}

TEST(MainWindowRedraw, AWindowAwayWaitsForNothingAndPaintsTheChangesWhenBack) {
  const struct {
    const char* how;
    std::function<void(MainWindow&)> away;
    std::function<void(MainWindow&)> back;
  } cases[] = {
      {"hidden", [](MainWindow& w) { w.hide(); }, [](MainWindow& w) { w.show(); }},
      {"minimised", [](MainWindow& w) { w.showMinimized(); },
       [](MainWindow& w) { w.showNormal(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Opened o;
    ASSERT_NO_FATAL_FAILURE(Open(o));
    auto* battery = static_cast<BatteryIndicator*>(o.window->GetDlgItem(IDC_BATTERY));
    c.away(*o.window);
    test::ProcessPending();
    o.window->controller().presentationForTest().battery.percent -= 1;
    o.window->RedrawControls();
    EXPECT_FALSE(o.window->paints().Pending()) << "a timer ran for a window nobody sees";
    EXPECT_FALSE(battery->ShowsCurrentValues());

    c.back(*o.window);
    ASSERT_TRUE(test::ProcessUntil([&] { return battery->ShowsCurrentValues(); }));
    EXPECT_FALSE(o.window->paints().Pending());
  }
}

TEST(MainWindowTray, TheIconIsToldOnlyWhatChanged) {
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  const RecordingTrayIcon& tray = o.harness.trayIcon;
  const auto callsAfter = [&](const RouterStatus& status) {
    const size_t before = tray.Calls().size();
    EXPECT_TRUE(o.Poll(status));
    return std::vector<RecordingTrayIcon::Call>(tray.Calls().begin() + before, tray.Calls().end());
  };
  const int firstIcon = tray.IconId();
  const QString firstTip = tray.Tip();
  EXPECT_NE(firstIcon, IDI_SMALL) << "the first poll's battery icon";

  EXPECT_TRUE(callsAfter(test::MakeStatus()).empty());

  // One bar less: a new picture and tooltip, in one call.
  auto calls = callsAfter(test::MakeStatus(7, 70));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, RecordingTrayIcon::Call::Modify);
  EXPECT_NE(calls[0].iconId, firstIcon);
  EXPECT_NE(calls[0].tip, firstTip);
  const int sevenBars = calls[0].iconId;

  // The same bars at one percent less: the tooltip alone changes.
  calls = callsAfter(test::MakeStatus(7, 69));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].iconId, sevenBars);
  EXPECT_TRUE(calls[0].tip.contains(QStringLiteral("69")));
  EXPECT_TRUE(callsAfter(test::MakeStatus(7, 69)).empty());

  // A failed poll changes nothing the icon shows until the status is lost.
  o.harness.router.PushFetch(kLinkNoConnection);
  EXPECT_TRUE(callsAfter(test::MakeStatus(7, 69)).empty());
}

}  // namespace
}  // namespace korvo
