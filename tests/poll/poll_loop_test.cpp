#include "poll/poll_loop.h"

#include <gtest/gtest.h>

#include <climits>

namespace korvo {
namespace {

TEST(PollLoopTest, PeriodFromReloadCycle) {
  const std::pair<int32_t, int64_t> cases[] = {
      {INT32_MIN, 20000}, {-1, 20000},        {0, 1000},
      {1, 1000},          {999, 1000},        {1000, 1000},
      {20000, 20000},     {1234567, 1234567}, {INT32_MAX, INT32_MAX},
  };
  for (const auto& [reloadCycle, period] : cases) {
    EXPECT_EQ(PollPeriod(reloadCycle).count(), period) << reloadCycle;
  }
}

}  // namespace
}  // namespace korvo
