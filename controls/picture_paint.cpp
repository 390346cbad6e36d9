/*
 * Draws a picture unscaled, so one larger than the given area is not cut to it here.
 */
#include "controls/picture_paint.h"

#include <QColor>
#include <QPainter>

namespace korvo {

void PaintPicture(QPainter& painter, const QPixmap& picture, const QRect& area) {
  if (picture.isNull()) {
    painter.fillRect(area, QColor(0xD5, 0xD8, 0xDC));
    return;
  }
  painter.drawPixmap(area.topLeft(), picture);
}

}  // namespace korvo
