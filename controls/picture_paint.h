// Painting a control's picture, with a quiet stand-in where a picture failed to load.
#pragma once

#include <QPixmap>
#include <QRect>

class QPainter;

namespace korvo {

// Copies `picture` opaquely to `area`'s top-left corner; a null picture fills `area` with the
// colour of unlit parts so the window keeps its shape.
void PaintPicture(QPainter& painter, const QPixmap& picture, const QRect& area);

}  // namespace korvo
