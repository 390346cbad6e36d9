/*
 * Draws the recorded battery level, radio level and connection type over an hour, a day or a week,
 * with an estimate of the battery time left. HistoryWindow::Refresh reads the clock and the store
 * and hands a copy of the records to the chart through SetData, which schedules a repaint. The
 * paint splits the records into runs, so that lost contact leaves a hole, and draws the grid first
 * and the data over it. Both plots and the connection band share one time scale. Choosing a span
 * goes through SetSpan, which ends in the same Refresh.
 */
#include "app/history_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/fonts.h"
#include "platform/palette.h"
#include "platform/ui_text.h"
#include "res/draw/picture_colors.h"

namespace korvo {
namespace {

using namespace draw::colors;

// The battery's charging time behind the chart: the gauge's green, faint.
const QColor kChargingShade(kGreen.red(), kGreen.green(), kGreen.blue(), 56);

constexpr int kPlotLeft = 44;
constexpr int kPlotRight = 14;
constexpr int kLowBattery = 20;
// The contrast the chart's coloured texts are chosen for: above 4.5:1, because the thin
// strokes of its small figures do not reach their full colour on the screen.
constexpr double kTextContrast = 5.0;

// Radio levels from the first step up: red through orange and yellow to green, as the
// antenna's bars.
QColor RadioColor(int level) {
  if (level <= 1) return kRed;
  if (level == 2) return kOrange;
  if (level <= 4) return kYellow;
  return kGreen;
}

// 2 and 3 are both WiMAX (3: the router does not permit the switch).
QColor ConnectionColor(int type) {
  switch (type) {
    case 1:
      return kOrange;
    case 2:
    case 3:
      return kAccent;
    case 0:
      return kUnlit;
    default:
      return kInactive;
  }
}

// Tick distance and label format for a time span.
struct TickStyle {
  int64_t step;
  const char* format;
};

// Keeps the labels few enough to fit: an hour gets a tick each 10 minutes, a day one each 3 hours,
// and anything above two days one a day.
TickStyle TicksFor(int64_t span) {
  if (span <= 2 * 3600) return {600, "HH:mm"};
  if (span <= 2 * 86400) return {3 * 3600, "HH:mm"};
  return {86400, "M/d"};
}

// Calls `span(first, last)` for each stretch of `run` over which `key` stays the same.
template <typename Key, typename Span>
void ForEachSpan(const std::vector<HistoryRecord>& run, Key key, Span span) {
  // Indexes are inclusive. The loop runs one step past the end to close the last stretch, and
  // tests for the end first so that run[i] is not read there. Keys 1, 1, 2 give span(0, 1) and
  // span(2, 2); an empty run gives no call.
  size_t first = 0;
  for (size_t i = 1; i <= run.size(); ++i) {
    if (i == run.size() || key(run[i]) != key(run[first])) {
      span(first, i - 1);
      first = i;
    }
  }
}

QFont ChartFont(bool bold = false) {
  return ProgramFont("MS UI Gothic", 12, bold);
}

// `a` moved toward `b` by `amount` (0..1).
QColor Mix(const QColor& a, const QColor& b, double amount) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * amount,
                          a.greenF() + (b.greenF() - a.greenF()) * amount,
                          a.blueF() + (b.blueF() - a.blueF()) * amount);
}

}  // namespace

HistoryChart::HistoryChart(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("historyChart"));
  setFixedSize(kSize);
  // Qt then erases nothing beforehand, so paintEvent has to fill the whole widget itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void HistoryChart::SetData(std::vector<HistoryRecord> records, int64_t from, int64_t to,
                           int64_t pollInterval) {
  records_ = std::move(records);
  from_ = from;
  // At least one second of width, because XOf divides by to_ - from_.
  to_ = std::max(to, from + 1);
  pollInterval_ = std::max<int64_t>(pollInterval, 1);
  // The larger of the present setting and the interval found in the records: after the user
  // shortens the reload cycle, older records that lie farther apart still join up instead of
  // breaking into runs.
  cycle_ = std::max(pollInterval_, TypicalInterval(records_));
  update();
}

QRect HistoryChart::BatteryPlot() const {
  return {kPlotLeft, 28, kSize.width() - kPlotLeft - kPlotRight, 150};
}

// Twelve pixels a level, plus one so that level 0 and the highest level each fall on a pixel row
// of the plot.
QRect HistoryChart::RadioPlot() const {
  return {kPlotLeft, 210, kSize.width() - kPlotLeft - kPlotRight, 12 * kMaxRadioLevel + 1};
}

QRect HistoryChart::ConnectionBand() const {
  const QRect radio = RadioPlot();
  return {radio.left(), radio.bottom() + 4, radio.width(), 10};
}

// Maps from_ to the first pixel column and to_ to the last, hence width - 1. The battery plot
// serves for the others too, as all three areas have the same left edge and width. Times outside
// the span give an x outside the plot, which the painters' clipping cuts off.
double HistoryChart::XOf(int64_t time) const {
  const QRect plot = BatteryPlot();
  return plot.left() +
         static_cast<double>(time - from_) * (plot.width() - 1) / static_cast<double>(to_ - from_);
}

// 100 % lies on the top row and 0 % on the bottom one: with top 28 and height 150, 100 gives y 28
// and 0 gives y 177.
QPointF HistoryChart::BatteryPoint(int64_t time, double percent) const {
  const QRect plot = BatteryPlot();
  return {XOf(time), plot.top() + (100.0 - percent) * (plot.height() - 1) / 100.0};
}

double HistoryChart::RadioY(int level) const {
  const QRect plot = RadioPlot();
  const int clamped = std::clamp(level, 0, kMaxRadioLevel);
  return plot.bottom() - clamped * (plot.height() - 1) / static_cast<double>(kMaxRadioLevel);
}

// A sample holds until the next one in its run. The last has no successor and is taken to hold for
// one cycle, but not past the right edge: with a cycle of 21, a sample 5 seconds before to_ ends
// at to_.
int64_t HistoryChart::StepEnd(const std::vector<HistoryRecord>& run, size_t i) const {
  if (i + 1 < run.size()) return run[i + 1].time;
  return std::min(run[i].time + cycle_, to_);
}

void HistoryChart::UpdateColours() {
  // The chart follows the desktop's theme: its ground and texts are the palette's; the
  // program's colours keep their hue and are made light or dark enough to read on it (texts
  // at 4.5:1 as they show, lines at 3:1).
  Colours& c = colours_;
  c.ground = palette().color(QPalette::Base);
  c.text = palette().color(QPalette::Text);
  c.secondary = ReadableOn(kOutline, c.ground, kTextContrast);
  c.quiet = ReadableOn(kInactive, c.ground, kTextContrast);
  c.warning = ReadableOn(kRed, c.ground, kTextContrast);
  c.grid = Mix(c.ground, c.text, 0.07);
  c.frame = Mix(c.ground, c.text, 0.25);
  c.battery = ReadableOn(kAccent, c.ground, 3.0);
  c.charge = ReadableOn(kGreen.darker(125), c.ground, 3.0);
  c.steps = ReadableOn(kOutline, c.ground, 3.0);
}

// Sets the painter's pen and leaves it so; callers that draw lines afterwards must set their own
// again. The box the text really took, cut to the widget, is added to textBoxes_, which each paint
// starts afresh.
void HistoryChart::Label(QPainter& p, const QRect& box, int flags, const QString& text,
                         const QColor& colour) const {
  p.setPen(colour);
  QRect drawn;
  p.drawText(box, flags, text, &drawn);
  textBoxes_.push_back(drawn & rect());
}

void HistoryChart::paintEvent(QPaintEvent*) {
  UpdateColours();
  textBoxes_.clear();
  QPainter p(this);
  p.fillRect(rect(), colours_.ground);
  p.setFont(ChartFont());

  // Three cycles is the limit handed over for a break, so a single late or missed poll need not
  // tear the curve: with a cycle of 21 seconds it is 63.
  const auto runs = SplitIntoRuns(records_, 3 * cycle_);
  PaintGrid(p);
  PaintBattery(p, runs);
  PaintRadio(p, runs);
  PaintLegend(p);
}

void HistoryChart::PaintGrid(QPainter& p) const {
  const QRect battery = BatteryPlot();
  const QRect radio = RadioPlot();
  const QRect band = ConnectionBand();

  p.setFont(ChartFont(true));
  Label(p, QRect(4, 2, 300, 16), Qt::AlignLeft | Qt::AlignVCenter, Text(kHistoryBattery),
        colours_.text);
  Label(p, QRect(4, radio.top() - 24, 300, 16), Qt::AlignLeft | Qt::AlignVCenter,
        Text(kHistoryRadio), colours_.text);
  p.setFont(ChartFont());

  // Vertical lines at round local times, labelled under the connection band.
  const TickStyle ticks = TicksFor(to_ - from_);
  // Rounding is done in local time, so that daily ticks fall on local midnight and not on UTC
  // midnight. With from_ 1000000, an offset of 32400 and a step of 86400: 1032400 rounds up to
  // 1036800, and taking the offset off again gives 1004400.
  const int64_t offset = QDateTime::fromSecsSinceEpoch(from_).offsetFromUtc();
  int64_t first = from_ + offset;
  first = (first / ticks.step + (first % ticks.step != 0 ? 1 : 0)) * ticks.step - offset;
  p.setPen(colours_.grid);
  for (int64_t t = first; t <= to_; t += ticks.step) {
    const int x = static_cast<int>(std::lround(XOf(t)));
    p.drawLine(x, battery.top(), x, battery.bottom());
    p.drawLine(x, radio.top(), x, radio.bottom());
  }
  // A second pass over the same ticks, since Label changes the pen the grid lines need.
  for (int64_t t = first; t <= to_; t += ticks.step) {
    const int x = static_cast<int>(std::lround(XOf(t)));
    const QString label =
        QDateTime::fromSecsSinceEpoch(t).toString(QString::fromLatin1(ticks.format));
    QRect box(x - 30, band.bottom() + 3, 60, 14);
    // A tick near the right edge would have its label cut off; the box is moved left until it
    // fits, so the text may then sit off its line.
    if (box.right() > width() - 1) box.moveRight(width() - 1);
    Label(p, box, Qt::AlignHCenter | Qt::AlignVCenter, label, colours_.secondary);
  }

  // Horizontal lines: battery 0, 50 and 100 %, radio levels 0, 3 and 6.
  p.setPen(colours_.grid);
  for (int percent : {50}) {
    const int y = static_cast<int>(std::lround(BatteryPoint(from_, percent).y()));
    p.drawLine(battery.left(), y, battery.right(), y);
  }
  const int y3 = static_cast<int>(std::lround(RadioY(3)));
  p.drawLine(radio.left(), y3, radio.right(), y3);

  for (int percent : {0, 50, 100}) {
    const int y = static_cast<int>(std::lround(BatteryPoint(from_, percent).y()));
    Label(p, QRect(0, y - 7, kPlotLeft - 6, 14), Qt::AlignRight | Qt::AlignVCenter,
          QStringLiteral("%1%").arg(percent), colours_.secondary);
  }
  for (int level : {0, 3, 6}) {
    const int y = static_cast<int>(std::lround(RadioY(level)));
    Label(p, QRect(0, y - 7, kPlotLeft - 6, 14), Qt::AlignRight | Qt::AlignVCenter,
          QString::number(level), colours_.secondary);
  }
  p.setPen(colours_.frame);
  p.setBrush(Qt::NoBrush);
  // With a one pixel pen drawRect covers one column and one row more than the rectangle's size;
  // shrinking it puts the frame on the area's own outermost pixels. The painters clip to one pixel
  // inside, so the data does not cover the frame.
  p.drawRect(battery.adjusted(0, 0, -1, -1));
  p.drawRect(radio.adjusted(0, 0, -1, -1));
  p.drawRect(band.adjusted(0, 0, -1, -1));
}

void HistoryChart::PaintBattery(QPainter& p,
                                const std::vector<std::vector<HistoryRecord>>& runs) const {
  const QRect plot = BatteryPlot();
  p.save();
  p.setClipRect(plot.adjusted(1, 1, -1, -1));

  // Charging spans first, under everything else; each filled once, as the shade is
  // translucent.
  for (const auto& run : runs) {
    ForEachSpan(
        run, [](const HistoryRecord& r) { return r.charging ? 1 : 0; },
        [&](size_t first, size_t last) {
          if (!run[first].charging) return;
          const double x0 = XOf(run[first].time);
          // At least one pixel wide, so that a short charge stays visible on the week's scale.
          const double x1 = std::max(XOf(StepEnd(run, last)), x0 + 1);
          p.fillRect(QRectF(x0, plot.top(), x1 - x0, plot.height()), kChargingShade);
        });
  }

  // The 20 % line, where the program warns.
  const double yLow = std::round(BatteryPoint(from_, kLowBattery).y());
  p.setPen(QPen(kRed, 1, Qt::DashLine));
  p.drawLine(QPointF(plot.left(), yLow), QPointF(plot.right(), yLow));
  // The label stands left of the plot, so the clip has to go before it is drawn; it is set again
  // for the curves.
  p.restore();
  Label(p, QRect(0, static_cast<int>(yLow) - 7, kPlotLeft - 6, 14),
        Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1%").arg(kLowBattery),
        colours_.warning);

  p.save();
  p.setClipRect(plot.adjusted(1, 1, -1, -1));
  p.setRenderHint(QPainter::Antialiasing);
  // While charging the router gives no percentage: its gauge (tenths) is drawn dashed.
  const QPen levelPen(colours_.battery, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  const QPen chargePen(colours_.charge, 1.5, Qt::DashLine, Qt::FlatCap, Qt::RoundJoin);
  for (const auto& run : runs) {
    size_t i = 0;
    while (i < run.size()) {
      // Percentages and gauge values are different measures, so each stretch of one kind gets a
      // path of its own and no line joins the two. The inner loop takes at least the record that
      // set the kind, which keeps the outer loop moving. A gauge of 7 bars is drawn at 70 %.
      const bool charging = run[i].charging || run[i].battery_percent < 0;
      QPainterPath path;
      size_t count = 0;
      for (; i < run.size() && (run[i].charging || run[i].battery_percent < 0) == charging; ++i) {
        const double value = charging ? run[i].battery_bars * 10.0 : run[i].battery_percent;
        const QPointF point = BatteryPoint(run[i].time, std::clamp(value, 0.0, 100.0));
        if (count++ == 0) {
          path.moveTo(point);
        } else {
          path.lineTo(point);
        }
      }
      // A path with just a moveTo draws nothing, so a single sample would vanish.
      if (count == 1) {
        // A lone sample: a dot.
        p.setPen(Qt::NoPen);
        p.setBrush(charging ? chargePen.color() : levelPen.color());
        p.drawEllipse(path.currentPosition(), 2.0, 2.0);
        // Without this the next path would be filled as an area with the dot's colour.
        p.setBrush(Qt::NoBrush);
      } else {
        p.setPen(charging ? chargePen : levelPen);
        p.drawPath(path);
      }
    }
  }
  p.restore();
}

void HistoryChart::PaintRadio(QPainter& p,
                              const std::vector<std::vector<HistoryRecord>>& runs) const {
  const QRect plot = RadioPlot();
  const QRect band = ConnectionBand();
  p.save();
  p.setClipRect(plot.adjusted(1, 1, -1, -1));
  for (const auto& run : runs) {
    // Filled steps, then their tops as one outline.
    QPainterPath outline;
    ForEachSpan(
        run, [](const HistoryRecord& r) { return r.radio_level; },
        [&](size_t first, size_t last) {
          const int level = run[first].radio_level;
          const double x0 = XOf(run[first].time);
          // Within a run this is the time of the next stretch's first record, so the steps meet
          // without a gap.
          const double x1 = XOf(StepEnd(run, last));
          const double y = RadioY(level);
          if (level > 0) {
            QColor fill = RadioColor(level);
            fill.setAlpha(150);
            // Down to and including the plot's bottom row, hence the + 1; the translucent colour
            // lets the grid show through.
            p.fillRect(QRectF(x0, y, x1 - x0, plot.bottom() + 1 - y), fill);
          }
          // The first stretch starts the outline; later ones first draw the riser at x0 from the
          // old level to the new, then the flat top.
          if (first == 0) {
            outline.moveTo(x0, y);
          } else {
            outline.lineTo(x0, y);
          }
          outline.lineTo(x1, y);
        });
    p.setPen(QPen(colours_.steps, 1));
    p.drawPath(outline);
  }
  p.restore();

  p.save();
  p.setClipRect(band.adjusted(1, 1, -1, -1));
  for (const auto& run : runs) {
    ForEachSpan(
        run, [](const HistoryRecord& r) { return r.connection_type; },
        [&](size_t first, size_t last) {
          const double x0 = XOf(run[first].time);
          // As with charging, at least one pixel, so a brief change of connection does not
          // disappear.
          const double x1 = std::max(XOf(StepEnd(run, last)), x0 + 1);
          p.fillRect(QRectF(x0, band.top(), x1 - x0, band.height()),
                     ConnectionColor(run[first].connection_type));
        });
  }
  p.restore();
}

void HistoryChart::PaintLegend(QPainter& p) const {
  struct Entry {
    QColor color;
    QString text;
  };
  const Entry entries[] = {
      {kAccent, QStringLiteral("WiMAX")},
      {kOrange, Text(kPublicLan)},
      {kUnlit, Text(kHistoryNotConnected)},
      {kChargingShade, Text(kBatteryCharging)},
  };
  int x = kPlotLeft;
  const int y = height() - 16;
  const QFontMetrics metrics(p.font());
  for (const Entry& entry : entries) {
    // The charging colour is translucent: over the chart's ground it looks as it does in the plot.
    p.fillRect(QRect(x, y + 3, 10, 10), colours_.ground);
    p.fillRect(QRect(x, y + 3, 10, 10), entry.color);
    p.setPen(colours_.secondary);
    p.drawRect(QRect(x, y + 3, 9, 9));
    const int textWidth = metrics.horizontalAdvance(entry.text);
    Label(p, QRect(x + 14, y, textWidth + 1, 16), Qt::AlignLeft | Qt::AlignVCenter, entry.text,
          colours_.text);
    // 14 is the swatch with its space, 16 the distance to the next entry. What remains of the row
    // goes to the note about gaps, so longer translations leave that less room.
    x += 14 + textWidth + 16;
  }
  // Gaps need no key of their own: nothing is drawn where the router could not be read.
  Label(p, QRect(x, y, width() - x - kPlotRight, 16), Qt::AlignRight | Qt::AlignVCenter,
        Text(kHistoryGaps), colours_.quiet);
}

HistoryWindow::HistoryWindow(const HistoryStore& store, Clock& clock,
                             std::function<int64_t()> pollInterval, QWidget* parent)
    : QWidget(parent, Qt::Window),
      store_(store),
      clock_(clock),
      pollInterval_(std::move(pollInterval)),
      chart_(this),
      hourButton_(Text(kHistoryHour), this),
      dayButton_(Text(kHistoryDay), this),
      weekButton_(Text(kHistoryWeek), this),
      spanGroup_(this),
      estimate_(this) {
  setObjectName(QStringLiteral("historyWindow"));
  setWindowTitle(Text(kHistoryTitle));
  // A window of its own: it follows the desktop's theme (the chart takes its colours from
  // the palette too).
  setFont(ChartFont());

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(4);
  const std::pair<QPushButton*, Span> spans[] = {
      {&hourButton_, Span::Hour}, {&dayButton_, Span::Day}, {&weekButton_, Span::Week}};
  for (const auto& [button, span] : spans) {
    button->setCheckable(true);
    button->setAutoDefault(false);
    button->setMinimumWidth(64);
    spanGroup_.addButton(button);
    buttons->addWidget(button);
    // The init capture is needed because C++17 does not let a lambda capture a structured binding
    // directly. `clicked` comes from the user alone, so the setChecked in SetSpan does not call
    // back into it.
    connect(button, &QPushButton::clicked, this, [this, span = span] { SetSpan(span); });
  }
  spanGroup_.setExclusive(true);
  buttons->addStretch(1);

  estimate_.setObjectName(QStringLiteral("estimate"));
  estimate_.setFont(ChartFont(true));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(6);
  layout->addLayout(buttons);
  layout->addWidget(&chart_);
  layout->addWidget(&estimate_);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Comes last, as it checks the button and fills the chart and the estimate, which needs all of
  // the above in place.
  SetSpan(span_);
}

int64_t HistoryWindow::SpanSeconds(Span span) {
  switch (span) {
    case Span::Hour:
      return 3600;
    case Span::Day:
      return 86400;
    case Span::Week:
      return HistoryStore::kKeepSeconds;
  }
  return 86400;
}

QPushButton& HistoryWindow::SpanButton(Span span) {
  switch (span) {
    case Span::Hour:
      return hourButton_;
    case Span::Week:
      return weekButton_;
    case Span::Day:
      break;
  }
  return dayButton_;
}

void HistoryWindow::SetSpan(Span span) {
  span_ = span;
  // The exclusive group unchecks the other two buttons.
  SpanButton(span).setChecked(true);
  Refresh();
}

void HistoryWindow::Refresh() {
  const int64_t now = clock_.Now();
  const int64_t from = now - SpanSeconds(span_);
  // The fallback of 21 seconds applies when no function was given.
  const int64_t interval = pollInterval_ ? pollInterval_() : 21;
  chart_.SetData(store_.Records(from), from, now, interval);
  // The estimate reads its own window of records up to now, so the chosen span does not change it.
  estimate_.setText(FormatEstimate(store_.Records(now - HistoryStore::kEstimateWindow),
                                   store_.EstimateTimeToEmpty(now)));
}

QString HistoryWindow::FormatEstimate(const std::vector<HistoryRecord>& recent,
                                      std::optional<int64_t> seconds) {
  // The last record decides, and charging goes before any estimate. If that record is a gap the
  // state is unknown, and the estimate, if there is one, is shown.
  if (!recent.empty() && !recent.back().IsGap() &&
      (recent.back().charging || recent.back().battery_percent < 0)) {
    return Text(kBatteryCharging);
  }
  if (!seconds) return Text(kHistoryNoEstimate);
  // Rounds to the nearest minute before choosing the form: 3569 seconds give 59 minutes, 3570 give
  // 60 and so 1 hour 0 minutes, and 5400 give 1 hour 30.
  const int64_t minutes = (*seconds + 30) / 60;
  if (minutes < 60) return Text(kHistoryMinutesLeft, {QString::number(minutes)});
  return Text(kHistoryHoursLeft, {QString::number(minutes / 60), QString::number(minutes % 60)});
}

}  // namespace korvo
