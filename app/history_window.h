// The history window: the battery level and the radio level over the last hour, day or week,
// drawn from the status history, with the time the battery has left under the charts.
#pragma once

#include <QButtonGroup>
#include <QColor>
#include <QLabel>
#include <QPointF>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "controller/history.h"
#include "controller/view.h"

namespace korvo {

// The two charts, painted from the records handed over.
class HistoryChart : public QWidget {
  Q_OBJECT

 public:
  static constexpr QSize kSize{560, 346};

  explicit HistoryChart(QWidget* parent = nullptr);

  // Records (oldest first) shown from `from` to `to`. Two samples further apart than three
  // poll cycles are not joined; the cycle is `pollInterval` or, when longer, the usual
  // distance of the samples shown.
  void SetData(std::vector<HistoryRecord> records, int64_t from, int64_t to, int64_t pollInterval);

  // Places on the widget, for painting and for the tests that look at the picture.
  QRect BatteryPlot() const;
  QRect RadioPlot() const;
  QRect ConnectionBand() const;
  double XOf(int64_t time) const;
  QPointF BatteryPoint(int64_t time, double percent) const;
  double RadioY(int level) const;

  static constexpr int kMaxRadioLevel = 6;

  // Where the last paint put each of its texts (for the tests that read them off the picture).
  const std::vector<QRect>& TextBoxes() const { return textBoxes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The colours of one paint, from the palette.
  struct Colours {
    QColor ground, text, secondary, quiet, warning, grid, frame, battery, charge, steps;
  };
  void UpdateColours();
  // Draws `text` in `colour` and notes where.
  void Label(QPainter& p, const QRect& box, int flags, const QString& text,
             const QColor& colour) const;

  void PaintGrid(QPainter& p) const;
  void PaintBattery(QPainter& p, const std::vector<std::vector<HistoryRecord>>& runs) const;
  void PaintRadio(QPainter& p, const std::vector<std::vector<HistoryRecord>>& runs) const;
  void PaintLegend(QPainter& p) const;
  // Where a sample's step ends: at the next sample, or one poll later for the last one.
  int64_t StepEnd(const std::vector<HistoryRecord>& run, size_t i) const;

  std::vector<HistoryRecord> records_;
  int64_t from_ = 0;
  int64_t to_ = 3600;
  int64_t pollInterval_ = 21;
  int64_t cycle_ = 21;  // pollInterval_, or the samples' usual distance when longer
  Colours colours_;
  mutable std::vector<QRect> textBoxes_;  // filled while painting
};

class HistoryWindow : public QWidget {
  Q_OBJECT

 public:
  enum class Span { Hour, Day, Week };

  // `pollInterval`: seconds between two status polls as the settings stand now.
  HistoryWindow(const HistoryStore& store, Clock& clock, std::function<int64_t()> pollInterval,
                QWidget* parent = nullptr);

  // Reads the history anew and repaints.
  void Refresh();
  void SetSpan(Span span);
  Span span() const { return span_; }
  static int64_t SpanSeconds(Span span);

  HistoryChart& chart() { return chart_; }
  QString EstimateText() const { return estimate_.text(); }
  QPushButton& SpanButton(Span span);

  // "残り約 2時間15分", "充電中", or that no estimate can be made.
  static QString FormatEstimate(const std::vector<HistoryRecord>& recent,
                                std::optional<int64_t> seconds);

 private:
  const HistoryStore& store_;
  Clock& clock_;
  std::function<int64_t()> pollInterval_;
  Span span_ = Span::Day;
  HistoryChart chart_;
  QPushButton hourButton_;
  QPushButton dayButton_;
  QPushButton weekButton_;
  QButtonGroup spanGroup_;
  QLabel estimate_;
};

}  // namespace korvo
