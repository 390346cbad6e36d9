// The signal indicator: an antenna with five bars, 0 to 5 of them lit by the radio level, or a
// faded picture while there is no valid reading.
#pragma once

#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <cstdint>
#include <map>

#include "controls/painted_values.h"

class QPainter;

namespace korvo {

class AntennaIndicator;

// The antenna's values and pictures. The values are written by the window from the
// controller's presentation; which picture they mean is the controller's rule.
class RadioAntenna {
 public:
  // Every picture is this size; a picture that failed to load still takes this room.
  static constexpr int kWidth = 100;
  static constexpr int kHeight = 100;

  RadioAntenna();
  virtual ~RadioAntenna() = default;

  // The number of the picture the values choose.
  int PictureId() const;
  // Draws that picture at (0, 0) and notes its size in `bounds`.
  void Draw(QPainter& painter);
  // The size of the picture the values choose.
  QSize PictureSize() const;

  AntennaIndicator* owner = nullptr;
  std::map<int, QPixmap> images;  // by picture number: 178 and 180..185
  QRect bounds;
  int32_t level = 0;
  bool connected = false;  // not drawn; the tooltip reads it
  bool unavailable = true;
};

class AntennaIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit AntennaIndicator(QWidget* parent = nullptr);

  RadioAntenna& model() { return model_; }
  const RadioAntenna& model() const { return model_; }

  // Sizes the control to the chosen picture and repaints it at once.
  void Refresh();
  // Whether the screen shows the picture the values choose now.
  bool ShowsCurrentValues() const;
  // Sizes the control to the chosen picture and, unless the screen shows it already, has it
  // painted with the window's next paint (not at once).
  void UpdateIfChanged();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  RadioAntenna model_;
  PaintedValues<int> painted_;  // picture number
};

}  // namespace korvo
