// A label that works as a link: a left click on it, Enter or Space while it has the focus,
// and the press action of screen readers all activate it. It takes the focus by Tab and
// shows it with the style's focus frame; otherwise it looks like any label.
#pragma once

#include <QLabel>

namespace korvo {

class LinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit LinkLabel(const QString& text, QWidget* parent = nullptr);

 signals:
  void activated();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvo
