/*
 * Gives dialogs a registry of child controls, the conversion of dialog units to pixels, and timers
 * under numbers of their own. Qt hands out its own timer ids, so timers_ maps ours to Qt's:
 * SetTimer and KillTimer keep it current, and timerEvent searches it by Qt id to call OnTimer.
 * Timer events that match no entry go on to QDialog.
 */
#include "platform/dialog_base.h"

#include <QFontMetrics>
#include <QTimerEvent>
#include <cmath>

namespace korvo {
namespace {

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  if (c == 0) return 0;
  // In double, as a * b could overflow an int. With a = 7, b = 6, c = 4 the quotient 10.5 gives
  // 11, and a = -7 gives -11.
  return static_cast<int>(std::llround(static_cast<double>(a) * b / c));
}

}  // namespace

DialogBase::DialogBase(QWidget* parent) : QDialog(parent) {}

DialogBase::~DialogBase() = default;

void DialogBase::SetDlgItem(int id, QWidget* control) {
  items_[id] = control;
}

QWidget* DialogBase::GetDlgItem(int id) const {
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second.data();
}

QSize DialogBase::BaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  // Windows measures the 52 Latin letters and rounds their average width.
  const int extent = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // Halves the width per letter pair, rounding up: an extent of 338 gives 13, then 14 / 2 = 7.
  return QSize((extent / 26 + 1) / 2, metrics.height());
}

QRect DialogBase::MapDialogRect(const QRect& dialogUnits, QSize baseUnits) {
  return QRect(MulDiv(dialogUnits.x(), baseUnits.width(), 4),
               MulDiv(dialogUnits.y(), baseUnits.height(), 8),
               MulDiv(dialogUnits.width(), baseUnits.width(), 4),
               MulDiv(dialogUnits.height(), baseUnits.height(), 8));
}

QRect DialogBase::MapDialogRect(const QRect& dialogUnits) const {
  return MapDialogRect(dialogUnits, baseUnits_.isEmpty() ? BaseUnits(font()) : baseUnits_);
}

void DialogBase::SetTimer(int id, int intervalMs) {
  KillTimer(id);
  const int qtId = startTimer(std::max(0, intervalMs));
  // startTimer returns 0 on failure; the id then counts as not running.
  if (qtId != 0) timers_[id] = qtId;
}

void DialogBase::KillTimer(int id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  killTimer(it->second);
  timers_.erase(it);
}

bool DialogBase::IsTimerRunning(int id) const {
  return timers_.count(id) != 0;
}

void DialogBase::OnTimer(int) {}

void DialogBase::timerEvent(QTimerEvent* event) {
  for (const auto& [id, qtId] : timers_) {
    if (qtId == event->timerId()) {
      // The copy outlives the map entry, and the return below keeps the loop from stepping on from
      // an erased one.
      const int ourId = id;  // OnTimer may kill or restart timers
      OnTimer(ourId);
      return;
    }
  }
  QDialog::timerEvent(event);
}

}  // namespace korvo
