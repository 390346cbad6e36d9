// What a control last put on the screen, so a redraw can skip a control that already shows
// its values. Noted from the paint events themselves: a control painted behind the window's
// back (by its own Refresh, an expose) is known for what it shows as well.
#pragma once

#include <QPaintEvent>
#include <QRect>
#include <QRegion>
#include <optional>

namespace korvo {

// Whether `event` repaints all of `area` (a paint can cover only part of a control, for
// instance where another window uncovered it).
inline bool PaintCovers(const QPaintEvent& event, const QRect& area) {
  if (!event.rect().contains(area)) return false;
  return event.region().rectCount() == 1 || (QRegion(area) - event.region()).isEmpty();
}

template <typename Values>
class PaintedValues {
 public:
  // True when the screen holds a whole paint of `values`.
  bool Shows(const Values& values) const { return painted_.has_value() && *painted_ == values; }

  // After a paint of `values` over `event`: a paint of all of `area` is what the screen shows;
  // a part painted with other values than the rest leaves the screen mixed, known for nothing.
  void Note(const QPaintEvent& event, const QRect& area, const Values& values) {
    if (!event.region().intersects(area)) return;
    if (PaintCovers(event, area)) {
      painted_ = values;
    } else if (!Shows(values)) {
      painted_.reset();
    }
  }
  void Forget() { painted_.reset(); }

 private:
  std::optional<Values> painted_;
};

}  // namespace korvo
