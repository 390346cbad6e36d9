/*
 * Paints a gauge picture chosen by the controller's rule and writes the caption over it in
 * outlined figures. Discharging and charging pictures sit in two maps that are searched by the
 * same picture number. Each paint notes picture and caption together, which lets UpdateIfChanged
 * skip paints that would change nothing; only Refresh announces to screen readers.
 */
#include "controls/battery_indicator.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "controller/indicator_rules.h"
#include "controls/accessibility.h"
#include "controls/picture_paint.h"
#include "platform/fonts.h"
#include "res/picture_catalog.h"
#include "res/pictures.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {

Battery::Battery() {
  for (int id : kBatteryDischarge) dischargeImages[id] = LoadBitmap(id);
  for (int id : kBatteryCharge) chargeImages[id] = LoadBitmap(id);
  captionFont = ProgramFont(LoadString(kFaceBatteryCaption), 30, true);
}

int Battery::PictureId() const {
  return BatteryPicture(level, charging, unavailable).value_or(-1);
}

QString Battery::Caption() const {
  return QString::fromStdString(BatteryCaption(percent, charging, unavailable));
}

// A picture that failed to load counts as missing, so the control keeps its standard size.
QSize Battery::PictureSize() const {
  const int id = PictureId();
  for (const auto* series : {&dischargeImages, &chargeImages}) {
    const auto it = series->find(id);
    if (it != series->end() && !it->second.isNull()) {
      return PictureSizeOf(it->second, {kWidth, kHeight});
    }
  }
  return {kWidth, kHeight};
}

// Reads the width from `bounds`, so Draw has to set that first. For a picture 120 wide and a
// caption 51 wide the result is 60 - 25 = 35.
int Battery::CaptionX(const QString& caption) const {
  const int width = QFontMetrics(captionFont).horizontalAdvance(caption);
  return bounds.width() / 2 - width / 2;
}

void Battery::Draw(QPainter& painter) {
  const int id = PictureId();
  if (id < 0) return;
  const auto& series = dischargeImages.count(id) != 0 ? dischargeImages : chargeImages;
  const auto it = series.find(id);
  const QPixmap none;
  bounds = QRect(QPoint(0, 0), PictureSize());
  PaintPicture(painter, id, it == series.end() ? none : it->second, bounds);

  const QString caption = Caption();
  if (caption.isEmpty()) return;
  painter.setFont(captionFont);
  const int x = CaptionX(caption);
  // drawText places text by its baseline, so the ascent turns the caption's top into one.
  const int ascent = QFontMetrics(captionFont).ascent();
  // Black one pixel above white gives the white figures a dark top edge; on the pale cells of
  // a low or unknown level that edge alone leaves them unreadable, so the black is also set
  // one pixel left, right and below, which rings the figures.
  painter.setPen(Qt::black);
  const int baseline = bounds.top() + kCaptionTop + ascent;
  // With the caption top at 14 the black passes lie at 14, 15, 15 and 16, around the white one at
  // 15. White comes last, or the black would cover it.
  for (QPoint offset : {QPoint(0, 0), QPoint(-1, 1), QPoint(1, 1), QPoint(0, 2)}) {
    painter.drawText(QPoint(x, baseline) + offset, caption);
  }
  painter.setPen(Qt::white);
  painter.drawText(QPoint(x, bounds.top() + kCaptionTop + 1 + ascent), caption);
}

BatteryIndicator::BatteryIndicator(QWidget* parent) : QWidget(parent) {
  model_.owner = this;
  resize(model_.PictureSize());
  AttachAccessibility(this);
}

QSize BatteryIndicator::sizeHint() const {
  return model_.PictureSize();
}

void BatteryIndicator::Refresh() {
  if (size() != model_.PictureSize()) resize(model_.PictureSize());
  repaint();
  AnnounceAccessibleChanges(this);
}

bool BatteryIndicator::ShowsCurrentValues() const {
  // The caption is compared too, because the percentage can change while the gauge picture stays
  // the same.
  return painted_.Shows({model_.PictureId(), model_.Caption()});
}

void BatteryIndicator::UpdateIfChanged() {
  if (size() != model_.PictureSize()) resize(model_.PictureSize());
  if (!ShowsCurrentValues()) update();
}

void BatteryIndicator::paintEvent(QPaintEvent* event) {
  if (size() != model_.PictureSize()) resize(model_.PictureSize());
  QPainter painter(this);
  model_.Draw(painter);
  painted_.Note(*event, rect(), {model_.PictureId(), model_.Caption()});
}

}  // namespace korvo
