// Painting a control's picture for the screen it is on, with a quiet stand-in where a picture
// failed to load.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QSize>

class QPainter;

namespace korvo {

// Copies picture `id`, as the control holds it in `picture`, opaquely to `area`'s top-left
// corner, drawn for the ratio `painter` paints at; a null picture fills `area` with the colour
// of unlit parts so the window keeps its shape.
void PaintPicture(QPainter& painter, int id, const QPixmap& picture, const QRect& area);

// The size a picture takes in the window (its device-independent size), or `fallback` for a
// picture that failed to load.
QSize PictureSizeOf(const QPixmap& picture, QSize fallback);

}  // namespace korvo
