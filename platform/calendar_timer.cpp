#include "platform/calendar_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

namespace korvo {

namespace {

// The stand-in's longest single wait.
constexpr int64_t kStandInMaxWaitMs = 3'600'000;

}  // namespace

CalendarTimer::CalendarTimer(std::function<void()> fired, QObject* parent, Source source)
    : QObject(parent), fired_(std::move(fired)) {
  if (source == Source::Calendar) fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
}

CalendarTimer::~CalendarTimer() {
  notifier_.reset();
  if (fd_ >= 0) close(fd_);
}

int64_t CalendarTimer::NowMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

void CalendarTimer::ArmAt(int64_t epochMilliseconds) {
  if (fd_ < 0) {
    if (standIn_ == nullptr) {
      standIn_ = std::make_unique<QTimer>();
      standIn_->setSingleShot(true);
      standIn_->setTimerType(Qt::PreciseTimer);
      connect(standIn_.get(), &QTimer::timeout, this, [this] { OnStandInTimeout(); });
    }
    standInMoment_ = epochMilliseconds;
    armed_ = true;
    // Never fires before the event loop runs again, also for a moment already passed.
    const int64_t wait = std::max<int64_t>(0, epochMilliseconds - NowMilliseconds());
    standIn_->start(static_cast<int>(std::min(wait, kStandInMaxWaitMs)));
    return;
  }
  if (notifier_ == nullptr) {
    // Made at the first use, by then on a thread with an event loop.
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { OnReadable(); });
  }
  // Zero would disarm: the earliest moment is the epoch's first nanosecond.
  itimerspec when{};
  if (epochMilliseconds <= 0) {
    when.it_value.tv_nsec = 1;
  } else {
    when.it_value.tv_sec = static_cast<time_t>(epochMilliseconds / 1000);
    when.it_value.tv_nsec = static_cast<long>(epochMilliseconds % 1000) * 1'000'000;
  }
  timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr);
  armed_ = true;
}

void CalendarTimer::OnStandInTimeout() {
  if (!armed_) return;
  const int64_t wait = standInMoment_ - NowMilliseconds();
  if (wait > 0) {
    // Not there yet (a wait cut at its longest, or the Qt timer was early): wait on.
    standIn_->start(static_cast<int>(std::min(wait, kStandInMaxWaitMs)));
    return;
  }
  armed_ = false;
  if (fired_) fired_();
}

void CalendarTimer::Disarm() {
  if (!armed_) return;
  if (fd_ < 0) {
    standIn_->stop();
    armed_ = false;
    return;
  }
  itimerspec off{};
  timerfd_settime(fd_, 0, &off, nullptr);
  armed_ = false;
  // An expiry not read yet would fire later.
  uint64_t expirations = 0;
  while (read(fd_, &expirations, sizeof expirations) > 0) {
  }
}

void CalendarTimer::OnReadable() {
  uint64_t expirations = 0;
  const ssize_t got = read(fd_, &expirations, sizeof expirations);
  // ECANCELED: the calendar was set. EAGAIN: nothing after all (disarmed meanwhile).
  if (got < 0 && errno != ECANCELED) return;
  if (got < 0) {
    // A cancelled timer stays armed for its old moment; that moment means nothing now.
    itimerspec none{};
    timerfd_settime(fd_, 0, &none, nullptr);
  }
  armed_ = false;
  if (fired_) fired_();
}

}  // namespace korvo
