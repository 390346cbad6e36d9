/*
 * Loads the antenna pictures once, picks one by the controller's rule and keeps the widget as
 * large as that picture. Each paint notes the picture number, and UpdateIfChanged asks for a new
 * paint only when the model's number differs. Only Refresh also announces the change to screen
 * readers.
 */
#include "controls/antenna_indicator.h"

#include <QPaintEvent>
#include <QPainter>

#include "controller/indicator_rules.h"
#include "controls/accessibility.h"
#include "controls/picture_paint.h"
#include "res/picture_catalog.h"
#include "res/pictures.h"

namespace korvo {

RadioAntenna::RadioAntenna() {
  images[kAntennaFaded] = LoadBitmap(kAntennaFaded);
  for (int id : kAntennaLit) images[id] = LoadBitmap(id);
}

int RadioAntenna::PictureId() const {
  return AntennaPicture(level, unavailable);
}

QSize RadioAntenna::PictureSize() const {
  const auto it = images.find(PictureId());
  return PictureSizeOf(it == images.end() ? QPixmap() : it->second, {kWidth, kHeight});
}

void RadioAntenna::Draw(QPainter& painter) {
  const int id = PictureId();
  const auto it = images.find(id);
  // A named object lets the conditional yield a reference without copying a pixmap.
  const QPixmap none;
  const QPixmap& picture = it == images.end() ? none : it->second;
  bounds = QRect(QPoint(0, 0), PictureSize());
  PaintPicture(painter, id, picture, bounds);
}

AntennaIndicator::AntennaIndicator(QWidget* parent) : QWidget(parent) {
  model_.owner = this;
  // Qt no longer clears the background before a paint, so the picture has to cover the whole
  // widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(model_.PictureSize());
  AttachAccessibility(this);
}

QSize AntennaIndicator::sizeHint() const {
  return model_.PictureSize();
}

void AntennaIndicator::Refresh() {
  if (size() != model_.PictureSize()) resize(model_.PictureSize());
  repaint();
  AnnounceAccessibleChanges(this);
}

bool AntennaIndicator::ShowsCurrentValues() const {
  return painted_.Shows(model_.PictureId());
}

void AntennaIndicator::UpdateIfChanged() {
  if (size() != model_.PictureSize()) resize(model_.PictureSize());
  if (!ShowsCurrentValues()) update();
}

void AntennaIndicator::paintEvent(QPaintEvent* event) {
  // The model can be written without a call to Refresh, so the size is checked again before
  // drawing.
  if (size() != model_.PictureSize()) resize(model_.PictureSize());
  QPainter painter(this);
  model_.Draw(painter);
  painted_.Note(*event, rect(), model_.PictureId());
}

}  // namespace korvo
