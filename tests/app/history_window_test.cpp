// The history window: its charts drawn from known records (pixels where the curve, the
// charging span, the 20 % line, the radio steps and the gaps must be), the span buttons, the
// estimate under the charts, and how the main window feeds and opens it.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>

#include "app/history_window.h"
#include "platform/menu_builder.h"
#include "res/resource_ids.h"
#include "support/window_harness.h"

namespace korvo {
namespace {

using test::WindowHarness;

HistoryRecord Sample(int64_t time, int32_t percent, int32_t radio = 5, int32_t type = 2) {
  HistoryRecord r;
  r.time = time;
  r.battery_percent = percent;
  r.charging = percent == -1;
  r.battery_bars = percent < 0 ? 6 : percent / 10;
  r.radio_level = radio;
  r.connection_type = type;
  return r;
}

int Distance(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
         std::abs(a.blue() - b.blue());
}

const QColor kAccent(0x15, 0x65, 0xC0);
const QColor kGreen(0x43, 0xA0, 0x47);
const QColor kOrange(0xFB, 0x8C, 0x00);
const QColor kRed(0xE5, 0x39, 0x35);

// `color` at `alpha` (0..255) painted over white.
QColor OverWhite(QColor color, int alpha) {
  auto mix = [alpha](int c) { return (c * alpha + 255 * (255 - alpha)) / 255; };
  return {mix(color.red()), mix(color.green()), mix(color.blue())};
}

// Whether a pixel close to `color` lies within `reach` pixels of `at` (antialiased lines).
bool Near(const QImage& image, QPointF at, QColor color, int reach = 1, int tolerance = 60) {
  const QPoint c = at.toPoint();
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint p = c + QPoint(dx, dy);
      if (image.rect().contains(p) && Distance(image.pixelColor(p), color) < tolerance) return true;
    }
  }
  return false;
}

// A morning as the history saw it, times relative to `now`: a drain from 80 %, the router
// unreachable, charging, and a drain again over public wireless LAN.
struct Morning {
  static constexpr int64_t now = 1'700'000'000;
  HistoryStore store{""};

  Morning() {
    for (int64_t t = now - 3600; t <= now - 1800; t += 20) {
      store.Append(Sample(t, static_cast<int32_t>(80 - (t - (now - 3600)) / 60)));
    }
    store.AppendGap(now - 1780);
    for (int64_t t = now - 1300; t <= now - 720; t += 20) store.Append(Sample(t, -1, 3));
    for (int64_t t = now - 700; t <= now; t += 20) {
      store.Append(Sample(t, static_cast<int32_t>(70 - (t - (now - 700)) / 60), 2, 1));
    }
    // Three days ago, only on the week's chart.
    for (int64_t t = now - 3 * 86400; t <= now - 3 * 86400 + 3600; t += 20) {
      store.Append(Sample(t, 30, 1, 2));
    }
  }
};

class HistoryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::EnsureApplication();
    clock.Advance(Morning::now - clock.Now());
    window = std::make_unique<HistoryWindow>(morning.store, clock, [] { return int64_t{21}; });
    window->SetSpan(HistoryWindow::Span::Hour);
    window->show();
    test::ProcessPending();
  }

  QImage Chart() { return test::Grab(window->chart()); }

  Morning morning;
  test::FakeClock clock;
  std::unique_ptr<HistoryWindow> window;
};

TEST_F(HistoryWindowTest, BatteryCurveChargingSpanAndLowLine) {
  const QImage image = Chart();
  const HistoryChart& chart = window->chart();
  const QRect plot = chart.BatteryPlot();
  const int64_t now = Morning::now;

  // 100 % at the top, 0 % at the bottom, the hour from the left edge to the right one.
  EXPECT_NEAR(chart.BatteryPoint(now, 100).y(), plot.top(), 1.0);
  EXPECT_NEAR(chart.BatteryPoint(now, 0).y(), plot.bottom(), 1.0);
  EXPECT_NEAR(chart.XOf(now - 3600), plot.left(), 1.0);
  EXPECT_NEAR(chart.XOf(now), plot.right(), 1.0);

  // On the curve, and clear of it above and below.
  for (int64_t t : {now - 3000, now - 2700, now - 2000, now - 400}) {
    SCOPED_TRACE(t);
    const int32_t percent = t > now - 720 ? static_cast<int32_t>(70 - (t - (now - 700)) / 60.0)
                                          : static_cast<int32_t>(80 - (t - (now - 3600)) / 60.0);
    const QPointF on = chart.BatteryPoint(t, percent);
    EXPECT_TRUE(Near(image, on, kAccent, 2));
    EXPECT_FALSE(Near(image, on - QPointF(0, 12), kAccent, 2));
    EXPECT_FALSE(Near(image, on + QPointF(0, 12), kAccent, 2));
  }

  // Charging: the span is shaded green over the whole height, and no blue curve in it.
  const double xCharging = chart.XOf(now - 1000);
  const QColor shade = image.pixelColor(static_cast<int>(xCharging), plot.top() + 8);
  EXPECT_GT(shade.green(), shade.red() + 10);
  EXPECT_GT(shade.green(), shade.blue() + 10);
  EXPECT_LT(shade.green(), 250) << "not white";
  for (int y = plot.top() + 2; y < plot.bottom() - 1; ++y) {
    EXPECT_GT(Distance(image.pixelColor(static_cast<int>(xCharging), y), kAccent), 60) << y;
  }

  // The 20 % line runs across, dashed, also where nothing else is drawn.
  const int yLow = static_cast<int>(std::lround(chart.BatteryPoint(now, 20).y()));
  int red = 0;
  for (int x = plot.left() + 2; x < plot.left() + 40; ++x) {
    red += Distance(image.pixelColor(x, yLow), kRed) < 60 ? 1 : 0;
  }
  EXPECT_GT(red, 10);
  EXPECT_LT(red, 38) << "dashed";
}

TEST_F(HistoryWindowTest, GapsStayEmpty) {
  const QImage image = Chart();
  const HistoryChart& chart = window->chart();
  const int64_t now = Morning::now;
  const QColor white(Qt::white);
  const int yLow = static_cast<int>(std::lround(chart.BatteryPoint(now, 20).y()));
  for (int64_t t : {now - 1700, now - 1500, now - 1350}) {
    SCOPED_TRACE(t);
    const int x = static_cast<int>(chart.XOf(t));
    for (const QRect& area : {chart.BatteryPlot(), chart.RadioPlot(), chart.ConnectionBand()}) {
      for (int y = area.top() + 1; y < area.bottom(); ++y) {
        if (y == yLow) continue;
        // White, or the faint grid.
        EXPECT_LT(Distance(image.pixelColor(x, y), white), 60) << y;
      }
    }
  }
}

TEST_F(HistoryWindowTest, RadioStepsAndConnectionBand) {
  const QImage image = Chart();
  const HistoryChart& chart = window->chart();
  const int64_t now = Morning::now;
  const QRect band = chart.ConnectionBand();
  const struct {
    int64_t time;
    int level;
    QColor step;
    QColor connection;
  } cases[] = {
      {now - 2700, 5, kGreen, kAccent},
      {now - 300, 2, kOrange, kOrange},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    const int x = static_cast<int>(chart.XOf(c.time));
    // The steps are filled in a lighter shade of their colour.
    const QColor step = OverWhite(c.step, 150);
    EXPECT_LT(Distance(image.pixelColor(x, static_cast<int>(chart.RadioY(c.level)) + 3), step), 12);
    EXPECT_GT(Distance(image.pixelColor(x, static_cast<int>(chart.RadioY(c.level)) - 3), step), 100)
        << "above the step";
    EXPECT_LT(Distance(image.pixelColor(x, band.center().y()), c.connection), 40);
  }
}

TEST_F(HistoryWindowTest, SpanButtonsChooseWhatIsShown) {
  const int64_t now = Morning::now;
  const int64_t threeDaysAgo = now - 3 * 86400 + 1800;
  const struct {
    HistoryWindow::Span span;
    bool oldRunShown;
  } cases[] = {
      {HistoryWindow::Span::Day, false},
      {HistoryWindow::Span::Week, true},
      {HistoryWindow::Span::Hour, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.span));
    window->SpanButton(c.span).click();
    test::ProcessPending();
    EXPECT_EQ(window->span(), c.span);
    EXPECT_TRUE(window->SpanButton(c.span).isChecked());
    const HistoryChart& chart = window->chart();
    const QImage image = Chart();
    // The newest sample sits at the right edge whatever the span.
    EXPECT_NEAR(chart.XOf(now), chart.BatteryPlot().right() - 1, 1.0);
    const QPointF old = chart.BatteryPoint(threeDaysAgo, 30);
    EXPECT_EQ(chart.BatteryPlot().contains(old.toPoint()) && Near(image, old, kAccent, 2),
              c.oldRunShown);
  }
  int checked = 0;
  for (auto span :
       {HistoryWindow::Span::Hour, HistoryWindow::Span::Day, HistoryWindow::Span::Week}) {
    checked += window->SpanButton(span).isChecked() ? 1 : 0;
  }
  EXPECT_EQ(checked, 1);
}

TEST_F(HistoryWindowTest, EstimateUnderTheCharts) {
  // 1 % a minute from 70 % for 700 s: about 58 minutes left.
  const QString text = window->EstimateText();
  ASSERT_TRUE(text.startsWith(QStringLiteral("残り約 "))) << text.toStdString();
  const int minutes = text.mid(4).chopped(1).toInt();
  EXPECT_GE(minutes, 55);
  EXPECT_LE(minutes, 62);

  const std::vector<HistoryRecord> draining = {Sample(0, 50)};
  const std::vector<HistoryRecord> charging = {Sample(0, -1)};
  HistoryRecord gap;
  gap.kind = HistoryRecord::Kind::Gap;
  const struct {
    std::vector<HistoryRecord> recent;
    std::optional<int64_t> seconds;
    const char* text;
  } cases[] = {
      {draining, 8100, "残り約 2時間15分"},
      {draining, 2700 + 29, "残り約 45分"},
      {draining, 3600, "残り約 1時間0分"},
      {draining, std::nullopt, "残り時間: 推定できません"},
      {charging, std::nullopt, "充電中"},
      {{Sample(0, -1), gap}, std::nullopt, "残り時間: 推定できません"},
      {{}, std::nullopt, "残り時間: 推定できません"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HistoryWindow::FormatEstimate(c.recent, c.seconds), QString::fromUtf8(c.text));
  }
}

TEST(HistoryFromTheMainWindow, MenuOpensItAndPollsFeedIt) {
  WindowHarness h("[application_info]\nreload_cycle=-1\n");
  h.historyPath = QDir(h.dir.path()).filePath(QStringLiteral("state/history.log")).toStdString();
  MainWindow& w = h.Open();
  ASSERT_TRUE(h.Settle());
  QAction* item = FindCommand(w.menuBar(), ID_HISTORY);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text(), QStringLiteral("履歴...(&Y)"));
  EXPECT_EQ(w.history().window(), nullptr) << "made when first asked for";

  item->trigger();
  HistoryWindow* history = w.history().window();
  ASSERT_NE(history, nullptr);
  EXPECT_TRUE(history->isVisible());
  EXPECT_FALSE(history->isModal());
  EXPECT_EQ(history->windowTitle(), QStringLiteral("履歴"));
  EXPECT_TRUE(h.messages.ShownIds().empty());

  // A failed poll is a gap; the open window follows.
  h.clock.Advance(21);
  h.router.PushFetch(kLinkNoConnection);
  w.controller().StartWorker(WorkerOperation::StatusPoll);
  ASSERT_TRUE(h.Settle());
  h.clock.Advance(21);
  h.router.SetStatus(test::MakeStatus(5, 50, 1, 3));
  w.controller().StartWorker(WorkerOperation::StatusPoll);
  ASSERT_TRUE(h.Settle());
  const std::vector<HistoryRecord> records = w.history().store()->Records(0);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].battery_percent, 80);
  EXPECT_TRUE(records[1].IsGap());
  EXPECT_EQ(records[2], Sample(h.clock.Now(), 50, 3, 1));
  const QPointF last = history->chart().BatteryPoint(h.clock.Now(), 50);
  EXPECT_TRUE(Near(test::Grab(history->chart()), last, kAccent, 2)) << "a lone sample's dot";

  item->trigger();
  EXPECT_EQ(w.history().window(), history) << "one window, raised again";

  // The next start reads the file.
  h.window.reset();
  QFile file(QString::fromStdString(h.historyPath));
  EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  WindowHarness next("[application_info]\nreload_cycle=-1\n");
  next.historyPath = h.historyPath;
  next.router.PushFetch(kLinkNoConnection);
  next.Open();
  ASSERT_TRUE(next.Settle());
  EXPECT_EQ(next.window->history().store()->Records(0).size(), 4u);
}

}  // namespace
}  // namespace korvo
