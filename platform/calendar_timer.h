// A single-shot timer for a moment of calendar time (CLOCK_REALTIME), for the window's
// one-second tick: it fires when the calendar reaches the moment, also when the time between
// was spent suspended, and at once when the calendar is set (a step by the user or by time
// synchronisation), so the owner can look at the new time. A timerfd watched by the UI thread's
// event loop; no thread of its own, no wake-up while nothing is armed. Where no timerfd can be
// made (no file descriptor left) a Qt timer on the monotonic clock stands in: it may come a
// little early or late against the calendar and waits at most an hour at a time (the owner
// then finds nothing due yet and arms again), but the owner still gets its tick.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace korvo {

class CalendarTimer : public QObject {
 public:
  // `fired` runs on the thread that arms the timer first (it needs that thread's event loop):
  // at the armed moment, or when the calendar was set while the timer was armed. Either way
  // the timer is disarmed first.
  enum class Source { Calendar, QtTimer };
  // `source` QtTimer: the stand-in only (as when no timerfd can be made).
  explicit CalendarTimer(std::function<void()> fired, QObject* parent = nullptr,
                         Source source = Source::Calendar);
  ~CalendarTimer() override;
  CalendarTimer(const CalendarTimer&) = delete;
  CalendarTimer& operator=(const CalendarTimer&) = delete;

  // Milliseconds since the epoch on the clock the timer follows.
  static int64_t NowMilliseconds();

  // Fires at `epochMilliseconds` (at once for a moment already passed); replaces an earlier
  // moment.
  void ArmAt(int64_t epochMilliseconds);
  void Disarm();
  bool Armed() const { return armed_; }
  // Whether the calendar's own timer is in use (false: the Qt stand-in).
  bool FollowsCalendar() const { return fd_ >= 0; }

 private:
  void OnReadable();
  void OnStandInTimeout();

  std::function<void()> fired_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QTimer> standIn_;
  int64_t standInMoment_ = 0;
  bool armed_ = false;
};

}  // namespace korvo
