/*
 * Draws `text` over a bar whose size is fixed once, in the constructor, as `backgroundRect`. After
 * changing `text`, a caller uses Refresh to paint at once or UpdateIfChanged to paint only if the
 * screen shows something else. Both depend on the text that paintEvent records.
 */
#include "controls/notice_bar.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "controls/accessibility.h"
#include "controls/picture_paint.h"
#include "platform/fonts.h"
#include "res/pictures.h"
#include "res/resource_ids.h"
#include "res/string_ids.h"
#include "res/strings.h"

namespace korvo {

NoticeBar::NoticeBar(QWidget* parent) : QWidget(parent) {
  textFont = ProgramFont(LoadString(kFaceNotice), 14, true);
  background = LoadBitmap(IDB_NOTICE_BAR);
  // Without the bitmap the bar is still 320 by 20, so the window keeps its layout.
  backgroundRect = QRect(QPoint(0, 0), PictureSizeOf(background, {kWidth, kHeight}));
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(backgroundRect.size());
  AttachAccessibility(this);
}

QSize NoticeBar::sizeHint() const {
  return backgroundRect.size();
}

void NoticeBar::Refresh() {
  if (size() != backgroundRect.size()) resize(backgroundRect.size());
  repaint();
  AnnounceAccessibleChanges(this);
}

void NoticeBar::UpdateIfChanged() {
  if (size() != backgroundRect.size()) resize(backgroundRect.size());
  if (!ShowsCurrentValues()) update();
}

void NoticeBar::paintEvent(QPaintEvent* event) {
  if (size() != backgroundRect.size()) resize(backgroundRect.size());
  QPainter painter(this);
  if (background.isNull()) {
    painter.fillRect(rect(), kBarColour);
  } else {
    painter.drawPixmap(0, 0, BitmapForRatio(IDB_NOTICE_BAR, background, PaintRatio(painter)));
  }
  // Noted before the return below, so an empty text counts as shown too and UpdateIfChanged does
  // not repaint it again and again.
  painted_.Note(*event, rect(), text);
  if (text.isEmpty()) return;
  painter.setFont(textFont);
  painter.setPen(Qt::white);
  // The painter clips at the control's edge: a long notice is cut there.
  painter.drawText(QPoint(kTextX, kTextY + QFontMetrics(textFont).ascent()), text);
}

}  // namespace korvo
