#include "controls/picture_paint.h"

#include <QColor>
#include <QPainter>

#include "res/pictures.h"

namespace korvo {

void PaintPicture(QPainter& painter, int id, const QPixmap& picture, const QRect& area) {
  if (picture.isNull()) {
    painter.fillRect(area, QColor(0xD5, 0xD8, 0xDC));
    return;
  }
  // Drawn for the device's pixels, a picture maps one to one onto the screen: no smoothing.
  painter.drawPixmap(area.topLeft(), BitmapForRatio(id, picture, PaintRatio(painter)));
}

QSize PictureSizeOf(const QPixmap& picture, QSize fallback) {
  if (picture.isNull()) return fallback;
  return LogicalSize(picture);
}

}  // namespace korvo
