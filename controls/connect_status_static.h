// The connection status strip: over which network the router reaches the internet.
#pragma once

#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <map>

namespace korvo {

class CConnectStatusStatic : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 200;
  static constexpr int kHeight = 20;

  explicit CConnectStatusStatic(QWidget* parent = nullptr);

  // The picture `state` chooses (the empty bar for anything but 0..3).
  int PictureId() const;
  QSize PictureSize() const;
  void Refresh();
  QSize sizeHint() const override;

  int32_t state = -1;             // connection_type of the last trusted status, or -1
  std::map<int, QPixmap> images;  // by picture number

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvo
