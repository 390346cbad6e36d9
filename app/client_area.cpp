/*
 * Paints the panel picture and, below it, the detail picture with four text lines taken from an
 * array the caller owns. LoadPictures sets the two rectangles by which painting and line positions
 * are worked out, so the area needs it before it can show its details. Each paint notes per line
 * what was drawn; ShowsCurrentValues and UpdateIfChanged compare those notes with the array, so a
 * changed value costs a repaint of its own band.
 */
#include "app/client_area.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "app/first_paint_report.h"
#include "res/pictures.h"
#include "res/resource_ids.h"

namespace korvo {

ClientArea::ClientArea(const std::array<std::string, 4>& detailLines, QWidget* parent)
    : QWidget(parent), detailLines_(detailLines) {
  setObjectName(QStringLiteral("clientArea"));
  // The pictures cover the whole area; nothing needs erasing first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ClientArea::LoadPictures() {
  // A null pixmap is no error here: fixed sizes stand in for it, and PaintPictures fills them with
  // a plain colour. Without a panel picture the detail area starts at y 180.
  panelBitmap_ = LoadBitmap(IDB_PANEL);
  detailBitmap_ = LoadBitmap(IDB_DETAIL);
  // Rectangles in the window's (logical) pixels, whatever ratio a picture was drawn for.
  panelRect_ = panelBitmap_.isNull() ? QRect(0, 0, 320, 180)
                                     : QRect(QPoint(0, 0), LogicalSize(panelBitmap_));
  detailRect_ = detailBitmap_.isNull() ? QRect(0, 0, 320, 95)
                                       : QRect(QPoint(0, 0), LogicalSize(detailBitmap_));
}

QRect ClientArea::DetailLineRect(std::size_t index) const {
  const QPoint origin = detailOrigin();
  return {origin.x(), origin.y() + kDetailLineTops.at(index), detailRect_.width(),
          QFontMetrics(detailFont_).height()};
}

void ClientArea::paintEvent(QPaintEvent* event) {
  NoteWindowPainted();
  QPainter painter(this);
  PaintPictures(painter);
  const bool shown = detailShown();
  for (std::size_t i = 0; i < paintedLines_.size(); ++i) {
    if (shown) {
      // The event goes along because a paint may cover just some of the bands.
      paintedLines_[i].Note(*event, DetailLineRect(i), detailLines_[i]);
    } else {
      // Notes from before the detail area closed must not count as on the screen when it opens
      // again.
      paintedLines_[i].Forget();
    }
  }
}

void ClientArea::PaintPictures(QPainter& painter) {
  // The pictures as drawn for the ratio of the screen the window is on.
  const double ratio = PaintRatio(painter);
  if (panelBitmap_.isNull()) {
    painter.fillRect(panelRect_, Qt::white);
  } else {
    painter.drawPixmap(0, 0, BitmapForRatio(IDB_PANEL, panelBitmap_, ratio));
  }
  if (!detailOpen_) return;
  const QPoint origin = detailOrigin();
  if (detailBitmap_.isNull()) {
    painter.fillRect(detailRect_.translated(origin), QColor(0xF7, 0xF9, 0xFA));
  } else {
    painter.drawPixmap(origin, BitmapForRatio(IDB_DETAIL, detailBitmap_, ratio));
  }
  painter.setFont(detailFont_);
  painter.setPen(Qt::black);
  // drawText takes the baseline, while the table holds line tops; the ascent turns one into the
  // other.
  const int ascent = QFontMetrics(detailFont_).ascent();
  for (size_t i = 0; i < detailLines_.size(); ++i) {
    if (detailLines_[i].empty()) continue;
    painter.drawText(origin + QPoint(kDetailLineX, kDetailLineTops[i] + ascent),
                     QString::fromStdString(detailLines_[i]));
  }
}

bool ClientArea::ShowsCurrentValues() const {
  if (!detailShown()) return true;
  for (std::size_t i = 0; i < paintedLines_.size(); ++i) {
    if (!paintedLines_[i].Shows(detailLines_[i])) return false;
  }
  return true;
}

void ClientArea::UpdateIfChanged() {
  if (!detailShown()) return;
  for (std::size_t i = 0; i < paintedLines_.size(); ++i) {
    if (!paintedLines_[i].Shows(detailLines_[i])) update(DetailLineRect(i));
  }
}

}  // namespace korvo
