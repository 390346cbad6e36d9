// The main window's redraws: a one-second tick that changes nothing paints nothing, and any
// change of what an indicator shows repaints it, also when the control was changed behind the
// window's back.
#include <gtest/gtest.h>

#include <QEvent>
#include <QObject>
#include <functional>
#include <map>

#include "res/resource_ids.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::WindowHarness;

constexpr int kIndicators[] = {IDC_ANTENNA, IDC_BATTERY, IDC_CONNECT_STATUS, IDC_NOTIFY};

// Counts the paint events of the indicator controls.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(CTessel3Dlg& window) {
    for (int id : kIndicators) {
      QWidget* control = window.GetDlgItem(id);
      ids_[control] = id;
      control->installEventFilter(this);
    }
  }
  int Of(int id) const {
    const auto it = counts_.find(id);
    return it == counts_.end() ? 0 : it->second;
  }
  int Total() const {
    int total = 0;
    for (const auto& [id, count] : counts_) total += count;
    return total;
  }
  void Reset() { counts_.clear(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts_[ids_[watched]];
    return false;
  }

 private:
  std::map<QObject*, int> ids_;
  std::map<int, int> counts_;
};

struct Opened {
  WindowHarness harness;
  CTessel3Dlg* window = nullptr;
};

// A window after its first poll, shown, with everything pending painted.
void Open(Opened& o) {
  o.harness.router.SetStatus(test::MakeStatus());
  o.window = &o.harness.Open();
  ASSERT_TRUE(o.harness.Settle());
  o.window->show();
  test::ProcessPending();
}

TEST(WindowRedraw, TicksThatChangeNothingPaintNothing) {
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  PaintCounter paints(*o.window);
  for (int tick = 0; tick < 5; ++tick) {
    o.window->controller().OnTimer(kTimerSecond);
    test::ProcessPending();
  }
  EXPECT_EQ(paints.Total(), 0);

  // A new notice is painted at the next tick.
  o.window->controller().appState.HandleEvent(AppState::PollStarted);
  o.window->controller().OnTimer(kTimerSecond);
  test::ProcessPending();
  EXPECT_GE(paints.Of(IDC_NOTIFY), 1);
}

TEST(WindowRedraw, EveryShownValueRepaintsWhenItChanges) {
  const struct {
    const char* what;
    std::function<void(Presentation&)> change;
  } cases[] = {
      {"antenna level", [](Presentation& p) { p.antenna.level += 1; }},
      {"antenna unavailable",
       [](Presentation& p) { p.antenna.unavailable = !p.antenna.unavailable; }},
      {"battery level", [](Presentation& p) { p.battery.level -= 1; }},
      {"battery percent", [](Presentation& p) { p.battery.percent -= 1; }},
      {"charging", [](Presentation& p) { p.battery.charging = !p.battery.charging; }},
      {"battery unavailable",
       [](Presentation& p) { p.battery.unavailable = !p.battery.unavailable; }},
      {"connection strip", [](Presentation& p) { p.state = p.state == 1 ? 2 : 1; }},
      {"notice", [](Presentation& p) { p.text += "!"; }},
  };
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  PaintCounter paints(*o.window);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    paints.Reset();
    c.change(o.window->controller().presentation);
    o.window->RedrawControls();
    for (int id : kIndicators) EXPECT_GE(paints.Of(id), 1) << "control " << id;
    paints.Reset();
    o.window->RedrawControls();
    EXPECT_EQ(paints.Total(), 0) << "drawn again with nothing new";
  }
}

TEST(WindowRedraw, AControlChangedDirectlyIsPutRightAtTheNextRedraw) {
  Opened o;
  ASSERT_NO_FATAL_FAILURE(Open(o));
  auto* antenna = static_cast<CAntennaStatic*>(o.window->GetDlgItem(IDC_ANTENNA));
  const int32_t shown = o.window->controller().presentation.antenna.level;
  PaintCounter paints(*o.window);

  // Painted with another value, then redrawn by the window: the presentation's value is back
  // on the screen.
  antenna->model().level = shown == 0 ? 1 : 0;
  antenna->Refresh();
  o.window->RedrawControls();
  EXPECT_EQ(antenna->model().level, shown);
  EXPECT_EQ(paints.Of(IDC_ANTENNA), 2);

  // Changed without a paint: the screen still shows the presentation's value, so nothing
  // needs painting, and the control holds that value again.
  paints.Reset();
  antenna->model().level = shown == 0 ? 1 : 0;
  o.window->RedrawControls();
  EXPECT_EQ(antenna->model().level, shown);
}

}  // namespace
}  // namespace korvo
