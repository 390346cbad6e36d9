// When the main window paints what changed. Each poll says "fetching" at its start and takes it
// back at its end, and the one-second tick asks for a redraw though nothing changed most of the
// time: painting only what differs from what the screen shows, a settle time after it changed,
// keeps both off the display. A change taken back within the settle time is never painted; a
// stream of changes is still painted every settle time; the parts that differ are painted in
// one pass, so they reach the display in one flush. A hidden or minimised window paints nothing
// and waits for nothing: what changed is painted when it comes back.
#pragma once

#include <QTimer>
#include <functional>
#include <vector>

class QWidget;

namespace korvo {

class PaintScheduler {
 public:
  // How long a change waits before it is painted (250 ms unless a test wants another).
  static constexpr int kSettleMs = 250;

  // A part of the window that knows whether the screen shows its current values, and has
  // what differs painted with the window's next paint.
  struct Part {
    std::function<bool()> showsCurrentValues;
    std::function<void()> updateIfChanged;

    // A control with ShowsCurrentValues() and UpdateIfChanged() (controls/, ClientArea).
    template <typename Control>
    static Part Of(Control& control) {
      return {[&control] { return control.ShowsCurrentValues(); },
              [&control] { control.UpdateIfChanged(); }};
    }
  };

  // The parts of `window`, which must outlive this.
  PaintScheduler(QWidget& window, std::vector<Part> parts);

  // Something may have changed: the settle time starts when a part differs from the screen,
  // and a waiting paint is dropped when none does any more.
  void Schedule();
  // Paints now what differs (the end of a run, the window coming back).
  void PaintNow();
  // Whether a paint waits for its settle time.
  bool Pending() const { return settle_.isActive(); }
  void SetSettleMs(int ms) { settleMs_ = ms; }

 private:
  bool ScreenIsCurrent() const;

  QWidget& window_;
  std::vector<Part> parts_;
  QTimer settle_;
  int settleMs_ = kSettleMs;
};

}  // namespace korvo
