// The calendar timer behind the window's one-second tick: it fires once, never before its
// moment, at once for a moment already passed, and not at all once disarmed or re-armed for a
// later moment.
#include "platform/calendar_timer.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <vector>

#include "support/qt_app.h"

namespace korvo {
namespace {

// Each case runs with the calendar's timer and with the Qt stand-in used where no timerfd can
// be made.
class CalendarTimerTest : public ::testing::TestWithParam<CalendarTimer::Source> {
 protected:
  void SetUp() override { test::EnsureApplication(); }

  std::vector<int64_t> fired;  // the calendar's milliseconds at each firing
  CalendarTimer timer{[this] { fired.push_back(CalendarTimer::NowMilliseconds()); }, nullptr,
                      GetParam()};

  // Runs the event loop for `ms` milliseconds of a Qt timer: long enough for what must not
  // happen to have happened.
  void RunFor(int ms) {
    bool over = false;
    QTimer::singleShot(ms, [&] { over = true; });
    ASSERT_TRUE(test::ProcessUntil([&] { return over; }));
  }
};

TEST_P(CalendarTimerTest, FiresOnceNotBeforeItsMoment) {
  const int64_t moment = CalendarTimer::NowMilliseconds() + 120;
  EXPECT_EQ(timer.FollowsCalendar(), GetParam() == CalendarTimer::Source::Calendar);
  timer.ArmAt(moment);
  EXPECT_TRUE(timer.Armed());
  ASSERT_TRUE(test::ProcessUntil([&] { return !fired.empty(); }));
  EXPECT_GE(fired[0], moment);
  EXPECT_FALSE(timer.Armed());
  RunFor(150);
  EXPECT_EQ(fired.size(), 1u) << "single shot";
}

TEST_P(CalendarTimerTest, AMomentAlreadyPassedFiresAtOnce) {
  for (int64_t moment : {CalendarTimer::NowMilliseconds() - 5000, int64_t{0}}) {
    fired.clear();
    timer.ArmAt(moment);
    EXPECT_TRUE(fired.empty()) << "fires from the event loop, not from within ArmAt";
    ASSERT_TRUE(test::ProcessUntil([&] { return !fired.empty(); })) << moment;
    EXPECT_EQ(fired.size(), 1u);
  }
}

TEST_P(CalendarTimerTest, DisarmedOrMovedLaterItDoesNotFire) {
  timer.ArmAt(CalendarTimer::NowMilliseconds() + 30);
  timer.Disarm();
  EXPECT_FALSE(timer.Armed());
  timer.ArmAt(CalendarTimer::NowMilliseconds() + 40);
  timer.ArmAt(CalendarTimer::NowMilliseconds() + 60'000);  // replaces the first
  RunFor(200);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(timer.Armed());
}

TEST_P(CalendarTimerTest, AnExpiryNotYetHandledIsDroppedByDisarm) {
  // The moment passes while no event is handled; the disarm comes before the event loop sees
  // the expiry.
  timer.ArmAt(CalendarTimer::NowMilliseconds() - 1);
  timer.Disarm();
  RunFor(100);
  EXPECT_TRUE(fired.empty());
}

INSTANTIATE_TEST_SUITE_P(BothSources, CalendarTimerTest,
                         ::testing::Values(CalendarTimer::Source::Calendar,
                                           CalendarTimer::Source::QtTimer),
                         [](const ::testing::TestParamInfo<CalendarTimer::Source>& info) {
                           return info.param == CalendarTimer::Source::Calendar ? "Calendar"
                                                                                : "QtTimer";
                         });

}  // namespace
}  // namespace korvo
