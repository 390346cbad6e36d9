// The battery indicator: a gauge in eleven steps, with a charging bolt while the router
// charges, and the remaining charge in percent written across it.
#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>
#include <utility>

#include "controls/painted_values.h"

class QPainter;

namespace korvo {

class BatteryIndicator;

// The battery's values, pictures and caption font. Which picture and caption the values mean
// is the controller's rule.
class Battery {
 public:
  static constexpr int kWidth = 120;
  static constexpr int kHeight = 75;
  // Top of the caption's black pass; the white pass lies one pixel lower.
  static constexpr int kCaptionTop = 14;

  Battery();
  virtual ~Battery() = default;

  // The picture the values choose; -1 for a step outside 0..10, where nothing is drawn.
  int PictureId() const;
  QString Caption() const;
  // Draws picture and caption; for a step outside 0..10 nothing at all.
  void Draw(QPainter& painter);
  QSize PictureSize() const;
  // Left edge of the caption: centred on the picture, each half cut toward zero.
  int CaptionX(const QString& caption) const;

  BatteryIndicator* owner = nullptr;
  std::map<int, QPixmap> dischargeImages;  // by picture number
  std::map<int, QPixmap> chargeImages;
  QFont captionFont;
  QRect bounds;
  int32_t level = 0;    // gauge step 0..10
  int32_t percent = 0;  // -1 while charging
  bool charging = false;
  bool unavailable = true;
};

class BatteryIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit BatteryIndicator(QWidget* parent = nullptr);

  Battery& model() { return model_; }
  const Battery& model() const { return model_; }

  // Sizes the control to the chosen picture and repaints it at once.
  void Refresh();
  // Whether the screen shows the picture and caption the values choose now.
  bool ShowsCurrentValues() const;
  // Sizes the control and, unless the screen shows its values already, has it painted with the
  // window's next paint (not at once).
  void UpdateIfChanged();
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Battery model_;
  PaintedValues<std::pair<int, QString>> painted_;  // picture number and caption
};

}  // namespace korvo
