// The calendar timer behind the window's one-second tick: it fires once, never before its
// moment, at once for a moment already passed, and not at all once disarmed or re-armed for a
// later moment.
#include "platform/calendar_timer.h"

#include <gtest/gtest.h>

#include <QTimer>
#include <vector>

#include "support/window_harness.h"

namespace korvo {
namespace {

class CalendarTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { test::EnsureApplication(); }

  std::vector<int64_t> fired;  // the calendar's milliseconds at each firing
  CalendarTimer timer{[this] { fired.push_back(CalendarTimer::NowMilliseconds()); }};

  // Runs the event loop for `ms` milliseconds of a Qt timer: long enough for what must not
  // happen to have happened.
  void RunFor(int ms) {
    bool over = false;
    QTimer::singleShot(ms, [&] { over = true; });
    ASSERT_TRUE(test::ProcessUntil([&] { return over; }));
  }
};

TEST_F(CalendarTimerTest, FiresOnceNotBeforeItsMoment) {
  const int64_t moment = CalendarTimer::NowMilliseconds() + 120;
  ASSERT_TRUE(timer.ArmAt(moment));
  EXPECT_TRUE(timer.Armed());
  ASSERT_TRUE(test::ProcessUntil([&] { return !fired.empty(); }));
  EXPECT_GE(fired[0], moment);
  EXPECT_FALSE(timer.Armed());
  RunFor(150);
  EXPECT_EQ(fired.size(), 1u) << "single shot";
}

TEST_F(CalendarTimerTest, AMomentAlreadyPassedFiresAtOnce) {
  for (int64_t moment : {CalendarTimer::NowMilliseconds() - 5000, int64_t{0}}) {
    fired.clear();
    ASSERT_TRUE(timer.ArmAt(moment));
    ASSERT_TRUE(test::ProcessUntil([&] { return !fired.empty(); })) << moment;
    EXPECT_EQ(fired.size(), 1u);
  }
}

TEST_F(CalendarTimerTest, DisarmedOrMovedLaterItDoesNotFire) {
  ASSERT_TRUE(timer.ArmAt(CalendarTimer::NowMilliseconds() + 30));
  timer.Disarm();
  EXPECT_FALSE(timer.Armed());
  ASSERT_TRUE(timer.ArmAt(CalendarTimer::NowMilliseconds() + 40));
  ASSERT_TRUE(timer.ArmAt(CalendarTimer::NowMilliseconds() + 60'000));  // replaces the first
  RunFor(200);
  EXPECT_TRUE(fired.empty());
  EXPECT_TRUE(timer.Armed());
}

TEST_F(CalendarTimerTest, AnExpiryNotYetHandledIsDroppedByDisarm) {
  // The moment passes while no event is handled; the disarm comes before the event loop sees
  // the expiry.
  ASSERT_TRUE(timer.ArmAt(CalendarTimer::NowMilliseconds() - 1));
  timer.Disarm();
  RunFor(100);
  EXPECT_TRUE(fired.empty());
}

}  // namespace
}  // namespace korvo
