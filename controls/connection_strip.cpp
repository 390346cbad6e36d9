/*
 * Turns `state` into one of five preloaded pictures and keeps the control exactly as large as that
 * picture. A caller sets `state`, then calls Refresh for a paint at once or UpdateIfChanged for a
 * later one. Both rely on paintEvent, which records the picture number it drew so that
 * UpdateIfChanged can skip needless paints.
 */
#include "controls/connection_strip.h"

#include <QPaintEvent>
#include <QPainter>

#include "controller/indicator_rules.h"
#include "controls/accessibility.h"
#include "controls/picture_paint.h"
#include "res/pictures.h"
#include "res/resource_ids.h"

namespace korvo {

ConnectionStrip::ConnectionStrip(QWidget* parent) : QWidget(parent) {
  for (int id : {IDB_CONNECT_NONE, IDB_CONNECT_WIMAX_ONLY, IDB_CONNECT_WIMAX, IDB_CONNECT_LAN,
                 IDB_CONNECT_EMPTY}) {
    images[id] = LoadBitmap(id);
  }
  // Qt no longer clears the background, so paintEvent has to cover the whole control itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(PictureSize());
  AttachAccessibility(this);
}

int ConnectionStrip::PictureId() const {
  return ConnectionPicture(state);
}

QSize ConnectionStrip::PictureSize() const {
  const auto it = images.find(PictureId());
  return PictureSizeOf(it == images.end() ? QPixmap() : it->second, {kWidth, kHeight});
}

QSize ConnectionStrip::sizeHint() const {
  return PictureSize();
}

void ConnectionStrip::Refresh() {
  if (size() != PictureSize()) resize(PictureSize());
  repaint();
  AnnounceAccessibleChanges(this);
}

bool ConnectionStrip::ShowsCurrentValues() const {
  return painted_.Shows(PictureId());
}

void ConnectionStrip::UpdateIfChanged() {
  if (size() != PictureSize()) resize(PictureSize());
  if (!ShowsCurrentValues()) update();
}

void ConnectionStrip::paintEvent(QPaintEvent* event) {
  if (size() != PictureSize()) resize(PictureSize());
  QPainter painter(this);
  const int id = PictureId();
  const auto it = images.find(id);
  PaintPicture(painter, id, it == images.end() ? QPixmap() : it->second, rect());
  // Measured against the size after any resize above: an event covering only part of it does not
  // newly record `id` as shown.
  painted_.Note(*event, rect(), id);
}

}  // namespace korvo
