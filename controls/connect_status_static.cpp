/*
 * Shows one of five connection pictures, chosen from `state` by the controller's rule, and sizes
 * itself to it. Painting notes the picture number, which UpdateIfChanged compares to decide
 * whether a new paint is needed; Refresh paints at once and announces the change to screen
 * readers.
 */
#include "controls/connect_status_static.h"

#include <QPaintEvent>
#include <QPainter>

#include "controller/indicator_rules.h"
#include "controls/accessibility.h"
#include "controls/picture_paint.h"
#include "res/pictures.h"
#include "res/resource_ids.h"

namespace korvo {

CConnectStatusStatic::CConnectStatusStatic(QWidget* parent) : QWidget(parent) {
  for (int id : {IDB_CONNECT_NONE, IDB_CONNECT_WIMAX_ONLY, IDB_CONNECT_WIMAX, IDB_CONNECT_LAN,
                 IDB_CONNECT_EMPTY}) {
    images[id] = LoadBitmap(id);
  }
  // Without Qt's background clearing, the paint has to fill the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(PictureSize());
  AttachAccessibility(this);
}

int CConnectStatusStatic::PictureId() const {
  return ConnectionPicture(state);
}

QSize CConnectStatusStatic::PictureSize() const {
  const auto it = images.find(PictureId());
  return PictureSizeOf(it == images.end() ? QPixmap() : it->second, {kWidth, kHeight});
}

QSize CConnectStatusStatic::sizeHint() const {
  return PictureSize();
}

void CConnectStatusStatic::Refresh() {
  if (size() != PictureSize()) resize(PictureSize());
  repaint();
  AnnounceAccessibleChanges(this);
}

bool CConnectStatusStatic::ShowsCurrentValues() const {
  // Two states that share a picture count as equal, so moving between them asks for no paint.
  return painted_.Shows(PictureId());
}

void CConnectStatusStatic::UpdateIfChanged() {
  if (size() != PictureSize()) resize(PictureSize());
  if (!ShowsCurrentValues()) update();
}

void CConnectStatusStatic::paintEvent(QPaintEvent* event) {
  // Comes before rect() is read below, so the picture is drawn into the new size.
  if (size() != PictureSize()) resize(PictureSize());
  QPainter painter(this);
  const int id = PictureId();
  const auto it = images.find(id);
  PaintPicture(painter, id, it == images.end() ? QPixmap() : it->second, rect());
  painted_.Note(*event, rect(), id);
}

}  // namespace korvo
