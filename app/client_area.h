// The area below the main window's menu bar: the panel picture and, while the detail area is
// open, the detail picture with the four detail lines, which the area paints itself. Every
// control of the window stands on it. It knows which detail lines the screen shows, so a
// redraw paints only the lines that changed (app/paint_scheduler.h).
#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstddef>
#include <string>

#include "controls/painted_values.h"

namespace korvo {

class ClientArea : public QWidget {
  Q_OBJECT

 public:
  // Tops of the four detail lines, at x 10 in the detail area.
  static constexpr std::array<int, 4> kDetailLineTops{10, 25, 40, 55};
  static constexpr int kDetailLineX = 10;

  // `detailLines`: the controller's presentation, read at every paint; it must outlive this.
  ClientArea(const std::array<std::string, 4>& detailLines, QWidget* parent);

  // The panel and detail pictures; until they are loaded the area has no size of its own.
  void LoadPictures();
  bool picturesLoaded() const { return !panelRect_.isEmpty(); }
  const QRect& panelRect() const { return panelRect_; }
  const QRect& detailRect() const { return detailRect_; }
  // The detail area's top-left corner.
  QPoint detailOrigin() const { return {panelRect_.left(), panelRect_.height()}; }

  void SetDetailOpen(bool open) { detailOpen_ = open; }
  bool detailOpen() const { return detailOpen_; }
  // Whether the detail lines are on the screen: open, with the pictures loaded.
  bool detailShown() const { return detailOpen_ && picturesLoaded(); }
  void SetDetailFont(const QFont& font) { detailFont_ = font; }
  const QFont& detailFont() const { return detailFont_; }
  // The band of detail line `index` in the area, as it is painted.
  QRect DetailLineRect(std::size_t index) const;

  // Whether the screen shows the detail lines as the area would paint them now (closed:
  // nothing to show).
  bool ShowsCurrentValues() const;
  // Has the detail lines that the screen does not show yet painted with the next paint, each
  // line's band alone.
  void UpdateIfChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void PaintPictures(QPainter& painter);

  const std::array<std::string, 4>& detailLines_;
  QPixmap panelBitmap_;
  QRect panelRect_;
  QPixmap detailBitmap_;
  QRect detailRect_;
  QFont detailFont_;
  bool detailOpen_ = true;
  std::array<PaintedValues<std::string>, 4> paintedLines_;
};

}  // namespace korvo
