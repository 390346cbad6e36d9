#include "app/paint_scheduler.h"

#include <QWidget>
#include <algorithm>
#include <utility>

namespace korvo {

PaintScheduler::PaintScheduler(QWidget& window, std::vector<Part> parts)
    : window_(window), parts_(std::move(parts)) {
  settle_.setSingleShot(true);
  QObject::connect(&settle_, &QTimer::timeout, &settle_, [this] { PaintNow(); });
}

bool PaintScheduler::ScreenIsCurrent() const {
  return std::all_of(parts_.begin(), parts_.end(),
                     [](const Part& part) { return part.showsCurrentValues(); });
}

void PaintScheduler::Schedule() {
  if (!window_.isVisible() || window_.isMinimized() || ScreenIsCurrent()) {
    settle_.stop();
  } else if (!settle_.isActive()) {
    // Not restarted by later changes: a stream of them is still painted every settle time.
    settle_.start(settleMs_);
  }
}

void PaintScheduler::PaintNow() {
  settle_.stop();
  // Marked dirty together, the changed parts are painted in one pass.
  for (const Part& part : parts_) part.updateIfChanged();
}

}  // namespace korvo
