// The notice bar at the bottom of the main window: one line of white text on a grey bar.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>

#include "controls/painted_values.h"

namespace korvo {

class NoticeBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 20;
  // Where the text starts: its top-left corner.
  static constexpr int kTextX = 2;
  static constexpr int kTextY = 3;
  // The bar's grey (bitmap 226), also where the bitmap is missing: dark enough for the white
  // text to read at 4.5:1.
  static constexpr QColor kBarColour{118, 118, 118};

  explicit NoticeBar(QWidget* parent = nullptr);

  // Sizes the control to its bar and repaints it at once.
  void Refresh();
  // Whether the screen shows `text`.
  bool ShowsCurrentValues() const { return painted_.Shows(text); }
  // Sizes the control and, unless the screen shows `text` already, has it painted with the
  // window's next paint (not at once).
  void UpdateIfChanged();
  QSize sizeHint() const override;

  QPixmap background;
  QFont textFont;
  QString text;          // drawn in one line, cut at the bar's edge
  QRect backgroundRect;  // (0, 0, width, height) of the bar; the window sizes the control by it

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PaintedValues<QString> painted_;
};

}  // namespace korvo
