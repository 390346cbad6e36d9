// The connection status strip: over which network the router reaches the internet.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <map>

#include "controls/painted_values.h"

namespace korvo {

class ConnectionStrip : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 20;

  explicit ConnectionStrip(QWidget* parent = nullptr);

  // The picture `state` chooses (the empty bar for anything but 0..3).
  int PictureId() const;
  QSize PictureSize() const;
  // Sizes the control to the chosen picture and repaints it at once.
  void Refresh();
  // Whether the screen shows the picture `state` chooses now.
  bool ShowsCurrentValues() const;
  // Sizes the control and, unless the screen shows its picture already, has it painted with
  // the window's next paint (not at once).
  void UpdateIfChanged();
  QSize sizeHint() const override;

  int32_t state = -1;             // connection_type of the last trusted status, or -1
  std::map<int, QPixmap> images;  // by picture number

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PaintedValues<int> painted_;  // picture number
};

}  // namespace korvo
